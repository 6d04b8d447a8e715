/*
 * Draws the frame parts of a window, sets its clip and keeps its background colour. The frame
 * services first note their call in a shared log, then return early for ports that are not Window
 * Manager windows. The drawing itself runs inside scope objects that make the window the current
 * port and put port, clip and colours back at the end. Those scopes must end in the reverse order
 * of their start, because clip and colours belong to whichever port is current.
 */
#include "windows/window_frames.h"

#include <map>

#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "base/text_measure.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

struct WinValues {
  tb::RGBColor back{0xFFFF, 0xFFFF, 0xFFFF};
};

// Keyed by the port's address. SetWinBackColor makes the entries, and ResetWindowFrames drops them
// all together.
std::map<tb::GrafPtr, WinValues> gWins;
uint8_t gPictWinsShown = 1;
uint8_t gCtlBoxDrawing = 0;
std::vector<std::string> gLog;

// The port and clip of a window for one frame drawing: the window made the port with the clip at its
// port rectangle; port and clip put back when the scope ends.
class FrameScope {
 public:
  explicit FrameScope(tb::GrafPtr window) {
    tb::GetPort(&oldPort_);
    tb::SetPort(window);
    savedClip_ = tb::NewRgn();
    if (savedClip_ != nullptr) tb::GetClip(savedClip_);
    tb::ClipRect(&window->portRect);
  }
  ~FrameScope() {
    // The clip goes back before the port is switched, since SetClip works on the current port; the
    // other order would put this clip on the previous port.
    if (savedClip_ != nullptr) {
      tb::SetClip(savedClip_);
      tb::DisposeRgn(savedClip_);
    }
    // Without a saved clip the port rectangle stays the clip (never a clip narrower than the port).
    tb::SetPort(oldPort_);
  }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  tb::GrafPtr oldPort_ = nullptr;
  tb::RgnHandle savedClip_ = nullptr;
};

constexpr tb::RGBColor kBlack{0, 0, 0};
constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

// Foreground black and background white while the scope lives; the port's colours put back after.
class BlackOnWhite {
 public:
  BlackOnWhite() {
    tb::GetForeColor(&fore_);
    tb::GetBackColor(&back_);
    tb::RGBForeColor(&kBlack);
    tb::RGBBackColor(&kWhite);
  }
  ~BlackOnWhite() {
    tb::RGBForeColor(&fore_);
    tb::RGBBackColor(&back_);
  }
  BlackOnWhite(const BlackOnWhite&) = delete;
  BlackOnWhite& operator=(const BlackOnWhite&) = delete;

 private:
  tb::RGBColor fore_{}, back_{};
};

bool HasGrowBox(WinClass cls) { return cls == 1 || cls == 3 || cls == 4; }

bool HasFrame(tb::GrafPtr window) { return IsManagerWindow(window); }

}  // namespace

// Compares addresses only and reads nothing through the pointer given, so a port that is not a
// window can be passed too.
bool IsManagerWindow(tb::GrafPtr window) {
  if (window == nullptr) return false;
  for (tb::WindowPtr w = tb::GetWindowList(); w != nullptr; w = tb::GetNextWindow(w)) {
    if (w == window) return true;
  }
  return false;
}

void ClipToContent(tb::GrafPtr window, int16_t winClass) {
  if (window == nullptr) return;
  const WinKind kind = GetWinKind(window);
  // A class given by the caller wins over the class of the kind, while the drawing rectangle below
  // still follows the kind.
  const WinClass cls = winClass != 0 ? winClass : GetWinClass(kind);
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(window);
  if (cls == 2 || cls == 3) {
    tb::ClipRect(&window->portRect);
  } else if (cls == 1 || cls == 4) {
    const tb::Rect r = GetWinDrawRect(window, kind);
    tb::ClipRect(&r);
  }
  tb::SetPort(old);
}

void DrawWinGrowIcon(tb::GrafPtr window) {
  DrawWinGrowIcon(window, window != nullptr && window == CurWin() && !AppInBackground());
}

void DrawWinGrowIcon(tb::GrafPtr window, bool) {
  // Noted before the checks, so the log shows the request even when nothing is drawn.
  gLog.push_back("growIcon");
  if (!HasFrame(window) || !HasGrowBox(GetWinClass(GetWinKind(window)))) return;
  // The Window Manager draws the box in the window's highlight state, which the active look sets.
  FrameScope frame(window);
  tb::PenState pen{};
  tb::GetPenState(&pen);
  tb::PenNormal();
  {
    // The inner block puts the colours back before the pen state is restored and the frame scope
    // changes the port.
    BlackOnWhite colours;
    tb::DrawGrowIcon(window);
  }
  tb::SetPenState(&pen);
}

void DrawWinControls(tb::GrafPtr window) {
  gLog.push_back("winControls");
  if (!HasFrame(window)) return;
  const WinClass cls = GetWinClass(GetWinKind(window));
  if (cls == 0 || cls == 9) return;
  FrameScope frame(window);
  // Fractional fonts are off while the controls draw and go on again only if they were on before.
  const bool fract = SetFractFonts(false);
  tb::DrawControls(window);
  if (fract) SetFractFonts(true);
}

tb::Rect GetGrowArea(tb::GrafPtr window) {
  if (window == nullptr) return tb::Rect{};
  const tb::Rect& p = window->portRect;
  // A port of 0, 0, 300, 400 (top, left, bottom, right) gives 285, 385, 300, 400.
  return tb::Rect{static_cast<int16_t>(p.bottom - 15), static_cast<int16_t>(p.right - 15), p.bottom, p.right};
}

void InvalGrowArea(tb::GrafPtr window) {
  gLog.push_back("invalGrow");
  if (!HasFrame(window)) return;
  FrameScope frame(window);
  // Declared after the frame scope and so destroyed before it, while the window is still the
  // current port.
  BlackOnWhite colours;
  const tb::Rect area = GetGrowArea(window);
  tb::InvalRect(&area);
}

void DrawControlsOf(tb::GrafPtr) { gLog.push_back("controls"); }
void ValidWinRect(tb::GrafPtr, const tb::Rect*) { gLog.push_back("valid"); }
void InvertGridIndicator() { gLog.push_back("gridIndicator"); }

uint8_t& PictWinsShown() { return gPictWinsShown; }

tb::RGBColor GetWinBackColor(tb::GrafPtr window) {
  const auto it = gWins.find(window);
  // Looks the window up without adding an entry, so asking for a colour leaves the map unchanged.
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
