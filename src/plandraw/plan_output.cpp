/*
 * Redraws a window's content by its kind and keeps the plan's display state, which callers read
 * and change through references. The overlay, list and stored-image calls add a line to a log in
 * call order, which GetPlanOutputLog returns until it is cleared.
 */
#include "plandraw/plan_output.h"

#include "plandraw/plan_redraw.h"
#include "shell/editor_hooks.h"
#include "windows/model_windows.h"
#include "windows/window_list.h"

namespace {

tb::RGBColor gBack{0xFFFF, 0xFFFF, 0xFFFF};
int16_t gDisplayMode = kStdDisplayMode;
uint8_t gFrozen = 0;
uint8_t gShareShown = 0;
bool gStoredImageOk = true;
std::vector<std::string> gLog;

}  // namespace

// Only the pen reaches the log; the list is neither read nor disposed.
void DrawElemList(int16_t pen, tb::Handle list, tb::GrafPtr window) {
  (void)window;
  (void)list;
  gLog.push_back("list " + std::to_string(pen));
}

tb::RGBColor& PlanBackColor() { return gBack; }
int16_t& PlanDisplayMode() { return gDisplayMode; }
uint8_t& MarqueeFrozen() { return gFrozen; }
void DrawPlanOverlays(tb::GrafPtr) { gLog.push_back("overlays"); }
void DrawShareOverlay(tb::GrafPtr) { gLog.push_back("share"); }
uint8_t& ShareOverlayShown() { return gShareShown; }
void DrawCtlBoxOverlay(tb::GrafPtr) { gLog.push_back("ctlBoxOverlay"); }

// Kinds without a drawer here count as drawn and give true. The 3D hook reports success as 0,
// hence the comparison.
bool DrawWinContent(tb::GrafPtr window) {
  const WinKind kind = GetWinKind(window);
  if (kind >= kWinKindPlan && kind <= 24) return RedrawWindow(0, window);
  if (kind == kWinKind3D) return GetEditorHooks().draw3DPass(0, 0, 0) == 0;
  // A library part's 3D window draws the library part's model and view state.
  if (kind == kWinKind3DLinked) {
    // Must come before the pass, which takes no window argument.
    Set3DModeForKind(window, kind);
    return GetEditorHooks().draw3DPass(0, 0, 0) == 0;
  }
  return true;
}

// The log line is written first, so it appears for linked 3D windows too.
bool DrawWinStoredImage(tb::GrafPtr window) {
  gLog.push_back("storedImage");
  // A library part's 3D window keeps no picture of its own: the 3D pass draws its model.
  if (window != nullptr && GetWinKind(window) == kWinKind3DLinked) return DrawWinContent(window);
  return gStoredImageOk;
}

void SetWinStoredImageResult(bool ok) { gStoredImageOk = ok; }
const std::vector<std::string>& GetPlanOutputLog() { return gLog; }
void ClearPlanOutputLog() { gLog.clear(); }

void ResetPlanOutput() {
  gBack = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  gDisplayMode = kStdDisplayMode;
  gFrozen = 0;
  gShareShown = 0;
  gStoredImageOk = true;
  gLog.clear();
}
