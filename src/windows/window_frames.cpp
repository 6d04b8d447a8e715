#include "windows/window_frames.h"

#include <map>

namespace {

struct WinValues {
  tb::Handle image = nullptr;
  tb::RGBColor back{0xFFFF, 0xFFFF, 0xFFFF};
  tb::Rect drawRect{0, 0, 0, 0};
  bool pending = false;
};

std::map<tb::GrafPtr, WinValues> gWins;
uint8_t gPictWinsShown = 1;
uint8_t gCtlBoxDrawing = 0;
tb::GrafPtr gContext = nullptr;
std::vector<std::string> gLog;

}  // namespace

void DrawWinGrowIcon(tb::GrafPtr) { gLog.push_back("growIcon"); }
void DrawWinControls(tb::GrafPtr) { gLog.push_back("winControls"); }
void DrawControlsOf(tb::GrafPtr) { gLog.push_back("controls"); }
void ValidWinRect(tb::GrafPtr, const tb::Rect*) { gLog.push_back("valid"); }
void AddWinUpdateRgn(tb::GrafPtr, tb::RgnHandle, int16_t) { gLog.push_back("updateRgn"); }
void UpdInfoBox(int16_t mode) { gLog.push_back("infoBox " + std::to_string(mode)); }
void InvertGridIndicator() { gLog.push_back("gridIndicator"); }

tb::Handle GetWinImage(tb::GrafPtr window) {
  const auto it = gWins.find(window);
  return it != gWins.end() ? it->second.image : nullptr;
}

void SetWinImage(tb::GrafPtr window, tb::Handle picture) { gWins[window].image = picture; }
uint8_t& PictWinsShown() { return gPictWinsShown; }

tb::RGBColor GetWinBackColor(tb::GrafPtr window) {
  const auto it = gWins.find(window);
  return it != gWins.end() ? it->second.back : tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

void SetWinBackColor(tb::GrafPtr window, const tb::RGBColor& color) { gWins[window].back = color; }

tb::Rect GetWinDrawRect(tb::GrafPtr window, int16_t) {
  const auto it = gWins.find(window);
  return it != gWins.end() ? it->second.drawRect : tb::Rect{0, 0, 0, 0};
}

void SetWinDrawRect(tb::GrafPtr window, const tb::Rect& rect) { gWins[window].drawRect = rect; }

bool IsWinUpdatePending(tb::GrafPtr window) {
  const auto it = gWins.find(window);
  return it != gWins.end() && it->second.pending;
}

void SetWinUpdatePending(tb::GrafPtr window, bool on) { gWins[window].pending = on; }
uint8_t& CtlBoxDrawing() { return gCtlBoxDrawing; }
tb::GrafPtr CurContextWin() { return gContext; }

void LoadWinContextOf(tb::GrafPtr window) {
  gLog.push_back("context");
  gContext = window;
}

const std::vector<std::string>& GetWindowFrameLog() { return gLog; }
void ClearWindowFrameLog() { gLog.clear(); }

void ResetWindowFrames() {
  gWins.clear();
  gPictWinsShown = 1;
  gCtlBoxDrawing = 0;
  gContext = nullptr;
  gLog.clear();
}
