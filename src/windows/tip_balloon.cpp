/*
 * Wraps a short text, measures it, draws it framed straight into the screen port and waits there
 * until the button is released or the cursor moves off. ShowTipText runs the whole sequence:
 * TipLines breaks and measures the text, PlaceTipRect chooses the spot, the pixels there are
 * saved, and after the wait they are copied back. The measuring helpers work in the current port's
 * font, so a caller sets the port and calls UseTipFont before them. The last rectangle, text and
 * count stay in file-level variables for the query functions at the end.
 */
#include "windows/tip_balloon.h"
#include "windows/loop_windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/copybits.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/toolbox/window_frames.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/system_info.h"

namespace {

constexpr int16_t kWrapSide = 160;   // the text is wrapped within a square of this side
constexpr int16_t kBalloonGap = 3;          // between the cursor and the balloon
constexpr int16_t kInsetH = 3;       // text inset from the frame
constexpr int16_t kInsetV = 2;
constexpr int16_t kDragThreshold = 4;  // a cursor moved further is no longer "held where it was"
constexpr int16_t kTipFontSize = 9;

// Written just before ShowTipText starts to wait, so they describe the balloon while it is still
// up. A call that finds the button already released leaves them alone.
tb::Rect gLastTip{};
std::string gLastTipText;
int32_t gTipsShown = 0;

// Sums made in 32 bits are pinned to the coordinate range here instead of wrapping round to the
// other side of the screen.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

// The tip font: the application font, small, plain.
void UseTipFont() {
  tb::TextFont(1);
  tb::TextSize(kTipFontSize);
  tb::TextFace(0);
}

// The count passed to TextWidth is 16 bits wide, hence the cap at 32767 characters.
int16_t WidthOf(const std::string& s) {
  return s.empty() ? 0 : tb::TextWidth(s.data(), 0, static_cast<int16_t>(std::min<size_t>(s.size(), 32767)));
}

// The text in lines no wider than the wrap side: broken at blanks, a word wider than the side at
// the last character that fits, and at every CR or LF.
std::vector<std::string> WrapTip(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // Pushed even when empty, so blank lines survive. CR and LF count one by one: "a", CR, LF,
      // "b" gives three lines, the middle one empty.
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    // A blank at the start of the text or after a line break gives an empty word here; the blank
    // skipping at the end of the loop is what moves past it. Runs of blanks between words shrink
    // to one.
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\r' && text[end] != '\n') ++end;
    std::string word = text.substr(i, end - i);
    const std::string joined = line.empty() ? word : line + " " + word;
    if (WidthOf(joined) <= kWrapSide) {
      line = joined;
    } else {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      while (WidthOf(word) > kWrapSide && word.size() > 1) {
        // Starts one short of the whole word and never goes below 1, so each round removes at
        // least one character and the loop ends even if a single character is wider than the side.
        size_t n = word.size() - 1;
        while (n > 1 && WidthOf(word.substr(0, n)) > kWrapSide) --n;
        lines.push_back(word.substr(0, n));
        word.erase(0, n);
      }
      // The rest of a split word stays open as the current line, and the next word may still join
      // it.
      line = word;
    }
    i = end;
    while (i < text.size() && text[i] == ' ') ++i;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int16_t LineHeight() {
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  return static_cast<int16_t>(fi.ascent + fi.descent + fi.leading);
}

// The lines of the text that fit the wrap square, in the tip font of the current port.
std::vector<std::string> TipLines(const char* text, int16_t* width, int16_t* height) {
  std::vector<std::string> lines = WrapTip(text != nullptr ? text : "");
  // At least 1, because the next line divides by it.
  const int16_t lh = std::max<int16_t>(1, LineHeight());
  const size_t room = static_cast<size_t>(kWrapSide / lh);
  // Lines beyond the square are dropped without a mark: at a line height of 12, 160 / 12 leaves
  // room for 13.
  if (lines.size() > room) lines.resize(room);
  // Stays 0 for a text without lines, which makes the balloon 6 by 4, the insets alone.
  int16_t w = 0;
  for (const std::string& l : lines) w = std::max(w, WidthOf(l));
  *width = static_cast<int16_t>(w + 2 * kInsetH);
  *height = static_cast<int16_t>(static_cast<int16_t>(lines.size()) * lh + 2 * kInsetV);
  return lines;
}

bool Inside(const tb::Rect& r, const tb::Rect& screen) {
  return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom;
}

// Each axis is tested by itself: 4 pixels across and 4 down still count as held, 5 on either axis
// do not.
bool MovedAway(tb::Point from, tb::Point now) {
  return std::abs(now.h - from.h) > kDragThreshold || std::abs(now.v - from.v) > kDragThreshold;
}

}  // namespace

tb::Rect PlaceTipRect(tb::Point at, int16_t width, int16_t height, const tb::Rect& screen) {
  // Example: cursor h 100, v 50 and a 60 by 20 balloon give top 50 - 3 - 20 = 27 and left 103.
  // With v 10 the top would be -13, off a screen that starts at 0, so the place below, top 13, is
  // taken.
  const int32_t x = at.h, y = at.v;
  const int32_t right = x + kBalloonGap, left = x - kBalloonGap - width;
  const int32_t above = y - kBalloonGap - height, below = y + kBalloonGap;
  const tb::Rect places[4] = {
      {Clamp16(above), Clamp16(right), Clamp16(above + height), Clamp16(right + width)},
      {Clamp16(below), Clamp16(right), Clamp16(below + height), Clamp16(right + width)},
      {Clamp16(above), Clamp16(left), Clamp16(above + height), Clamp16(left + width)},
      {Clamp16(below), Clamp16(left), Clamp16(below + height), Clamp16(left + width)},
  };
  for (const tb::Rect& r : places)
    if (Inside(r, screen)) return r;
  return places[3];
}

// Measures in the same port and font that ShowTipText draws with, so both get the same size.
// Either result pointer may be null.
void MeasureTipText(const char* text, int16_t* width, int16_t* height) {
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::SetPort(tb::wm::ScreenPort());
  UseTipFont();
  int16_t w = 0, h = 0;
  TipLines(text, &w, &h);
  tb::SetPort(save);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
}

// Blocks its caller for as long as the balloon is up, and does nothing when the button is already
// released.
void ShowTipText(const char* text) {
  if (!tb::StillDown()) return;
  const tb::Point at = tb::GetMousePlace();
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::GrafPtr screen = tb::wm::ScreenPort();
  tb::SetPort(screen);
  UseTipFont();
  int16_t width = 0, height = 0;
  const std::vector<std::string> lines = TipLines(text, &width, &height);
  const tb::Rect place = PlaceTipRect(at, width, height, screen->portRect);
  // The pixels under the balloon, put back when it goes.
  tb::GWorldPtr under = nullptr;
  // The balloon's size moved to the origin; equal sizes keep both copies unscaled.
  const tb::Rect local{0, 0, height, width};
  if (tb::NewGWorld(&under, 32, &local, nullptr, nullptr, 0) != tb::noErr) under = nullptr;
  tb::RgnHandle oldClip = tb::NewRgn();
  tb::GetClip(oldClip);
  const tb::Rect all = screen->portRect;
  tb::ClipRect(&all);
  if (under != nullptr) {
    tb::LockPixels(tb::GetGWorldPixMap(under));
    tb::CopyBits(tb::GetPortBitMapForCopyBits(screen), tb::GetPortBitMapForCopyBits(under), &place, &local, tb::srcCopy,
                 nullptr);
  }
  // Drawing is held to the rectangle whose pixels were saved, since nothing outside it is put
  // back.
  tb::ClipRect(&place);
  tb::look::FillSys(place, w32::COLOR_INFOBK);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::FrameRect(&place);
  tb::look::ForeSys(w32::COLOR_INFOTEXT);
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  // The first baseline lies one ascent below the top inset: top 27 and ascent 9 give 38. Each
  // further step equals LineHeight, which TipLines used for the balloon's height.
  int16_t baseline = static_cast<int16_t>(place.top + kInsetV + fi.ascent);
  for (const std::string& l : lines) {
    tb::MoveTo(static_cast<int16_t>(place.left + kInsetH), baseline);
    tb::DrawText(l.data(), 0, static_cast<int16_t>(l.size()));
    baseline = static_cast<int16_t>(baseline + fi.ascent + fi.descent + fi.leading);
  }
  tb::RGBForeColor(&black);
  gLastTip = place;
  gLastTipText = text != nullptr ? text : "";
  ++gTipsShown;
  // Held where it was pressed: the balloon stays.
  while (tb::StillDown() && !MovedAway(at, tb::GetMousePlace())) {
  }
  tb::ClipRect(&all);
  if (under != nullptr) {
    tb::CopyBits(tb::GetPortBitMapForCopyBits(under), tb::GetPortBitMapForCopyBits(screen), &local, &place, tb::srcCopy,
                 nullptr);
    tb::UnlockPixels(tb::GetGWorldPixMap(under));
    tb::DisposeGWorld(under);
  } else {
    // Without room for the pixels the windows under the balloon draw themselves again.
    tb::RgnHandle r = tb::NewRgn();
    tb::RectRgn(r, &place);
    tb::PaintBehind(tb::GetWindowList(), r);
    tb::DisposeRgn(r);
  }
  // SetClip works on the current port, so the clip goes back before the caller's port does.
  tb::SetClip(oldClip);
  tb::DisposeRgn(oldClip);
  tb::SetPort(save);
}

tb::Rect LastTipRect() { return gLastTip; }
// The pointer is good only until the next balloon replaces the text.
const char* LastTipText() { return gLastTipText.c_str(); }
int32_t TipsShown() { return gTipsShown; }
