#include "windows/window_frames.h"

#include <map>

namespace {

struct WinValues {
  tb::Handle image = nullptr;
  tb::RGBColor back{0xFFFF, 0xFFFF, 0xFFFF};
};

std::map<tb::GrafPtr, WinValues> gWins;
uint8_t gPictWinsShown = 1;
uint8_t gCtlBoxDrawing = 0;
std::vector<std::string> gLog;

}  // namespace

void DrawWinGrowIcon(tb::GrafPtr) { gLog.push_back("growIcon"); }
void DrawWinControls(tb::GrafPtr) { gLog.push_back("winControls"); }
void DrawControlsOf(tb::GrafPtr) { gLog.push_back("controls"); }
void ValidWinRect(tb::GrafPtr, const tb::Rect*) { gLog.push_back("valid"); }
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

uint8_t& CtlBoxDrawing() { return gCtlBoxDrawing; }
const std::vector<std::string>& GetWindowFrameLog() { return gLog; }
void ClearWindowFrameLog() { gLog.clear(); }

void ResetWindowFrames() {
  gWins.clear();
  gPictWinsShown = 1;
  gCtlBoxDrawing = 0;
  gLog.clear();
}
