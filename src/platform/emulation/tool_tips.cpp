/*
 * Tips sit in one list in the order they were added, and Idle searches it once the mouse has
 * rested. Show paints straight onto the screen port and records the text id and rectangle, which
 * Hide needs to have the windows beneath repainted. New entries are appended without replacing old
 * ones, so a rebuild of a window's tips has to call RemoveToolTips first.
 */
#include "platform/emulation/tool_tips.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/toolbox/window_frames.h"
#include "platform/win32/system_info.h"

namespace emu {
namespace {

struct Tip {
  tb::WindowPtr window;
  tb::ControlHandle control;  // nil for a window's own tip
  tb::Rect rect;              // relative to the control, or local to the window
  int32_t textID;
};

std::vector<Tip> gTips;
ToolTipInitProc gInit = nullptr;
bool gEnabled = false;
// A place the mouse is not expected at, so the first idle look counts as a move and starts the
// rest time.
tb::Point gLastMouse{-32767, -32767};
uint32_t gRestSince = 0;
int32_t gShown = 0;
tb::Rect gShownRect{};  // global

// Saturates where a plain cast would wrap: 32760 + 20 gives 32767, not a negative coordinate.
int16_t ClampTip16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

// The tip's rectangle in the window's local coordinates (nothing for a hidden control).
bool LocalRect(const Tip& t, tb::Rect* r) {
  if (t.control == nullptr) {
    *r = t.rect;
    return true;
  }
  // The validity test must come before the handle is followed, as an entry stays listed until its
  // window's tips are removed.
  if (!tb::IsValidControl(t.control) || !(*t.control)->contrlVis) return false;
  *r = t.rect;
  // The offset is taken at each look, so the tip follows a moved control: a rect with top 0, left
  // 0, bottom 20, right 80 on a control at top 50, left 100 becomes 50, 100, 70, 180.
  tb::OffsetRect(r, (*t.control)->contrlRect.left, (*t.control)->contrlRect.top);
  return true;
}

void Hide() {
  if (gShown == 0) return;
  gShown = 0;
  tb::RgnHandle r = tb::NewRgn();
  tb::RectRgn(r, &gShownRect);
  tb::PaintBehind(tb::GetWindowList(), r);
  tb::DisposeRgn(r);
}

void Show(int32_t textID, tb::Point mouse) {
  char text[256];
  GetToolTipText(textID, text);
  // With no text gShown stays 0, so Idle tries again at the next null event.
  if (text[0] == '\0') return;
  tb::GrafPtr save;
  tb::GetPort(&save);
  tb::SetPort(tb::wm::ScreenPort());
  tb::look::UseSystemFont();
  const std::string s(text);
  const int16_t w = ClampTip16(tb::look::TextWidthOf(s) + 8);
  tb::Rect r{ClampTip16(mouse.v + 20), mouse.h, ClampTip16(mouse.v + 20 + 18), ClampTip16(mouse.h + w)};
  const tb::Rect screen = tb::wm::ScreenPort()->portRect;
  // On a 1024 x 768 screen with the mouse at h 980, v 760 and w 68, the right edge 1048 moves the
  // tip 24 left. The bottom edge 798 moves it 42 up, to 738..756, which ends 4 above the mouse
  // instead of covering it.
  if (r.right > screen.right) tb::OffsetRect(&r, ClampTip16(screen.right - r.right), 0);
  if (r.bottom > screen.bottom) tb::OffsetRect(&r, 0, ClampTip16(mouse.v - 4 - r.bottom));
  tb::ClipRect(&r);
  tb::look::FillSys(r, w32::COLOR_INFOBK);
  tb::look::FrameSys(r, w32::COLOR_INFOTEXT);
  tb::look::ForeSys(w32::COLOR_INFOTEXT);
  tb::look::DrawTextAt(s, ClampTip16(r.left + 4), tb::look::BaselineIn(r));
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::ClipRect(&screen);
  tb::SetPort(save);
  gShown = textID;
  gShownRect = r;
}

// Runs with every null event.
void Idle() {
  if (!gEnabled) return;
  const tb::Point mouse = tb::GetMousePlace();
  // btnState is set while the button is up, so a clear bit means it is down. A held button keeps
  // restarting the rest time.
  const bool down = (tb::GetModifiers() & tb::btnState) == 0;
  if (mouse.h != gLastMouse.h || mouse.v != gLastMouse.v || down) {
    Hide();
    gLastMouse = mouse;
    gRestSince = tb::TickCount();
    return;
  }
  if (gShown != 0 || tb::TickCount() - gRestSince < kRestTicks) return;
  tb::WindowPtr w = nullptr;
  if (tb::FindWindow(mouse, &w) != tb::inContent || w == nullptr) return;
  tb::GrafPtr save;
  tb::GetPort(&save);
  // GlobalToLocal works in the current port, so the window's port is set for the conversion and
  // the caller's put back.
  tb::SetPort(w);
  tb::Point local = mouse;
  tb::GlobalToLocal(&local);
  tb::SetPort(save);
  for (const Tip& t : gTips) {
    tb::Rect r;
    // The first match in the list wins where rectangles overlap.
    if (t.window == w && LocalRect(t, &r) && tb::PtInRect(local, &r)) {
      Show(t.textID, mouse);
      return;
    }
  }
}

void Add(tb::WindowPtr window, tb::ControlHandle control, int32_t textID, const tb::Rect& rect) {
  gTips.push_back(Tip{window, control, rect, textID});
  // Installed even while tips are off; Idle then returns at once.
  tb::SetNullEventProc(Idle);
}

}  // namespace

void RegisterToolTipInitProc(ToolTipInitProc proc) { gInit = proc; }

void EnableToolTips(bool on) {
  // Enabling twice does not run the init procedure again; RebuildToolTips does that.
  if (gEnabled == on) return;
  gEnabled = on;
  tb::SetNullEventProc(on ? Idle : nullptr);
  if (!on) Hide();
  if (on && gInit != nullptr) gInit();
}

bool AreToolTipsEnabled() { return gEnabled; }

void RebuildToolTips() {
  if (gEnabled && gInit != nullptr) gInit();
}

void AssociateToolTipToCntl(tb::ControlHandle control, int32_t textID, const tb::Rect* rect) {
  if (!tb::IsValidControl(control)) return;
  const tb::Rect& c = (*control)->contrlRect;
  const tb::Rect whole{0, 0, ClampTip16(int32_t{c.bottom} - c.top), ClampTip16(int32_t{c.right} - c.left)};
  Add((*control)->contrlOwner, control, textID, rect != nullptr ? *rect : whole);
}

void AddToolTip(tb::WindowPtr window, int32_t textID, const tb::Rect* rect) {
  if (window == nullptr || rect == nullptr) return;
  Add(window, nullptr, textID, *rect);
}

void RemoveToolTips(tb::WindowPtr window) {
  // Only the text id of the shown tip is kept, not its window, so a tip of another window is
  // hidden too.
  if (gShown != 0) Hide();
  gTips.erase(std::remove_if(gTips.begin(), gTips.end(), [&](const Tip& t) { return t.window == window; }), gTips.end());
}

int32_t CountToolTips(tb::WindowPtr window) {
  return static_cast<int32_t>(std::count_if(gTips.begin(), gTips.end(), [&](const Tip& t) { return t.window == window; }));
}

int32_t GetShownToolTip() { return gShown; }

void GetToolTipText(int32_t textID, char* out) {
  if (out == nullptr) return;
  out[0] = '\0';
  // Without this test the cast would wrap, and 65537 would fetch the text of id 1.
  if (textID < -32768 || textID > 32767) return;
  const int16_t id = static_cast<int16_t>(textID);
  tb::StringHandle s = tb::GetString(id);
  // The length byte must fit the handle: a length of 5 needs at least 6 bytes.
  if (s != nullptr && *s != nullptr && tb::GetHandleSize(reinterpret_cast<tb::Handle>(s)) >= 1 + (*s)[0]) {
    std::memcpy(out, *s + 1, (*s)[0]);
    out[(*s)[0]] = '\0';
    return;
  }
  // A string-table entry: a count of UTF-16 units and the units, little-endian.
  tb::Handle w = tb::GetResource(tb::FourCC("WSTR"), id);
  if (w == nullptr || *w == nullptr || tb::GetHandleSize(w) < 2) return;
  const auto* d = reinterpret_cast<const unsigned char*>(*w);
  // The stored count is limited to the units present: a 12-byte handle with a count of 9 yields 5.
  const int32_t count = std::min<int32_t>(d[0] | (d[1] << 8), (tb::GetHandleSize(w) - 2) / 2);
  std::string utf8;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t u = d[2 + 2 * i] | (d[3 + 2 * i] << 8);
    if (u < 0x80) {
      utf8 += static_cast<char>(u);
    } else if (u < 0x800) {
      // Unit 0xE9 becomes the bytes 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | (u >> 6));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (u >> 12));
      utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  std::string text = tb::Utf8ToWin1252(utf8, '?');
  // Cut after the conversion to one byte per character, so no character is split and the zero
  // still fits in 256 bytes.
  if (text.size() > 255) text.resize(255);
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

void ResetToolTips() {
  gTips.clear();
  gEnabled = false;
  gInit = nullptr;
  gShown = 0;
  gLastMouse = tb::Point{-32767, -32767};
  tb::SetNullEventProc(nullptr);
}

}  // namespace emu
