#include "plandraw/plan_output.h"

namespace {

Box gExtent{0.0, 0.0, 0.0, 0.0};
PlanPaintProc gPaint = nullptr;
tb::RGBColor gBack{0xFFFF, 0xFFFF, 0xFFFF};
int16_t gDisplayMode = kStdDisplayMode;
uint8_t gFrozen = 0;
uint8_t gShareShown = 0;
bool gStoredImageOk = true;
bool gContentOk = true;
std::vector<std::string> gLog;

}  // namespace

void GetDrawingExtent(int16_t unused, Box* box) {
  (void)unused;
  if (box != nullptr) *box = gExtent;
}

void SetDrawingExtent(const Box& box) { gExtent = box; }

void DrwPlanElems(tb::GrafPtr port) {
  (void)port;
  gLog.push_back("plan");
  if (gPaint != nullptr) gPaint(nullptr);
}

void DrawElemList(int16_t pen, tb::Handle list, tb::GrafPtr window) {
  (void)window;
  gLog.push_back("list " + std::to_string(pen));
  if (gPaint != nullptr) gPaint(list);
}

void SetPlanPaintProc(PlanPaintProc proc) { gPaint = proc; }
tb::RGBColor& PlanBackColor() { return gBack; }
int16_t& PlanDisplayMode() { return gDisplayMode; }
void HideMarquee() { gLog.push_back("hideMarquee"); }
void ShowMarquee() { gLog.push_back("showMarquee"); }
uint8_t& MarqueeFrozen() { return gFrozen; }
void DrawPlanOverlays(tb::GrafPtr) { gLog.push_back("overlays"); }
void DrawShareOverlay(tb::GrafPtr) { gLog.push_back("share"); }
uint8_t& ShareOverlayShown() { return gShareShown; }
void DrawCtlBoxOverlay(tb::GrafPtr) { gLog.push_back("ctlBoxOverlay"); }

bool DrawWinContent(tb::GrafPtr window) {
  gLog.push_back("content");
  if (gPaint != nullptr) gPaint(nullptr);
  (void)window;
  return gContentOk;
}

void SetWinContentResult(bool ok) { gContentOk = ok; }

bool DrawWinStoredImage(tb::GrafPtr) {
  gLog.push_back("storedImage");
  return gStoredImageOk;
}

void SetWinStoredImageResult(bool ok) { gStoredImageOk = ok; }
const std::vector<std::string>& GetPlanOutputLog() { return gLog; }
void ClearPlanOutputLog() { gLog.clear(); }

void ResetPlanOutput() {
  gExtent = Box{0.0, 0.0, 0.0, 0.0};
  gPaint = nullptr;
  gBack = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  gDisplayMode = kStdDisplayMode;
  gFrozen = 0;
  gShareShown = 0;
  gStoredImageOk = true;
  gContentOk = true;
  gLog.clear();
}
