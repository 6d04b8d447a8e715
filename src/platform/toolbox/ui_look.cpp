/*
 * Draws the shared pieces of the interface into the current port, with colours read from Windows
 * at each call. The two colour setters change the port and leave it changed, while the fill, frame
 * and edge helpers built on them put the caller's foreground back. Frames, edges and glyphs also
 * restore the pen state. Measuring and placing text depend on the port's current font, so the font
 * has to be set first.
 */
#include "platform/toolbox/ui_look.h"

#include <algorithm>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/win32/system_info.h"

namespace tb::look {

RGBColor SysColor(int index) {
  // A COLORREF keeps red in its low byte, then green, then blue. Multiplying by 0x101 repeats the
  // byte in both halves, so 0xC0 becomes 0xC0C0 and 0xFF reaches the full 0xFFFF.
  const w32::COLORREF c = w32::GetSysColor(index);
  return RGBColor{static_cast<uint16_t>((c & 0xFF) * 0x101), static_cast<uint16_t>(((c >> 8) & 0xFF) * 0x101),
                  static_cast<uint16_t>(((c >> 16) & 0xFF) * 0x101)};
}

void ForeSys(int index) {
  const RGBColor c = SysColor(index);
  RGBForeColor(&c);
}

void BackSys(int index) {
  const RGBColor c = SysColor(index);
  RGBBackColor(&c);
}

void FillSys(const Rect& r, int index) {
  RGBColor save;
  GetForeColor(&save);
  ForeSys(index);
  PaintRect(&r);
  RGBForeColor(&save);
}

namespace {

void Line2(int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  MoveTo(h1, v1);
  LineTo(h2, v2);
}

// The top-left and bottom-right sides of a 1-pixel ring inside r.
void Ring(const Rect& r, int topLeft, int bottomRight) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  const int16_t l = r.left, t = r.top, rr = static_cast<int16_t>(r.right - 1), b = static_cast<int16_t>(r.bottom - 1);
  ForeSys(bottomRight);
  Line2(l, b, rr, b);
  Line2(rr, t, rr, b);
  ForeSys(topLeft);
  // The top and left lines stop one pixel short, so the top-right and bottom-left corners keep the
  // bottom-right colour. In a box from 0 to 10 the top line covers 0 to 8 and the right line owns
  // column 9.
  Line2(l, t, static_cast<int16_t>(rr - 1), t);
  Line2(l, t, l, static_cast<int16_t>(b - 1));
}

}  // namespace

void Edge3D(const Rect& r, bool raised) {
  RGBColor save;
  GetForeColor(&save);
  // PenState holds no colour, so the foreground is saved separately.
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  Rect inner = r;
  InsetRect(&inner, 1, 1);
  if (raised) {
    Ring(r, w32::COLOR_3DLIGHT, w32::COLOR_3DDKSHADOW);
    Ring(inner, w32::COLOR_3DHILIGHT, w32::COLOR_3DSHADOW);
  } else {
    Ring(r, w32::COLOR_3DSHADOW, w32::COLOR_3DHILIGHT);
    Ring(inner, w32::COLOR_3DDKSHADOW, w32::COLOR_3DLIGHT);
  }
  SetPenState(&pen);
  RGBForeColor(&save);
}

void FrameSys(const Rect& r, int index) {
  RGBColor save;
  GetForeColor(&save);
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  ForeSys(index);
  FrameRect(&r);
  SetPenState(&pen);
  RGBForeColor(&save);
}

void DrawCheckGlyph(const Rect& box) {
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  const int16_t cx = static_cast<int16_t>((box.left + box.right) / 2);
  const int16_t cy = static_cast<int16_t>((box.top + box.bottom) / 2);
  // Seven pixels wide, three thick: down from the left, then up to the right.
  for (int16_t d = 0; d < 3; ++d) {
    // With the centre at (10, 10) the first pass runs from (7, 9) to (9, 11) to (13, 7); the next
    // two repeat it one pixel lower each.
    Line2(static_cast<int16_t>(cx - 3), static_cast<int16_t>(cy - 1 + d), static_cast<int16_t>(cx - 1),
          static_cast<int16_t>(cy + 1 + d));
    Line2(static_cast<int16_t>(cx - 1), static_cast<int16_t>(cy + 1 + d), static_cast<int16_t>(cx + 3),
          static_cast<int16_t>(cy - 3 + d));
  }
  SetPenState(&pen);
}

Rect DrawPopupBox(const Rect& box, bool dimmed, bool pressed) {
  FillSys(box, dimmed ? w32::COLOR_BTNFACE : w32::COLOR_WINDOW);
  Edge3D(box, false);
  const Rect button{static_cast<int16_t>(box.top + 2), static_cast<int16_t>(box.right - 2 - kScrollBarWidth),
                    static_cast<int16_t>(box.bottom - 2), static_cast<int16_t>(box.right - 2)};
  FillSys(button, w32::COLOR_BTNFACE);
  if (pressed) FrameSys(button, w32::COLOR_3DSHADOW);
  else Edge3D(button, true);
  // This colour is still set on return, unlike those of the fills and edges above, so text the
  // caller draws next takes it too.
  ForeSys(dimmed ? w32::COLOR_GRAYTEXT : w32::COLOR_BTNTEXT);
  DrawArrowGlyph(button, 1, 7);
  return Rect{static_cast<int16_t>(box.top + 2), static_cast<int16_t>(box.left + 2), static_cast<int16_t>(box.bottom - 2),
              button.left};
}

void DrawArrowGlyph(const Rect& box, int direction, int size) {
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  const int16_t cx = static_cast<int16_t>((box.left + box.right) / 2);
  const int16_t cy = static_cast<int16_t>((box.top + box.bottom) / 2);
  // Size 7 gives half 3: rows of 7, 5, 3 and 1 pixels, from one before the centre to two past it
  // in the pointing direction. Sizes below 4 give a base of three pixels.
  const int half = std::max(1, size / 2);
  // Rows of shrinking length from the base to the tip.
  for (int i = 0; i <= half; ++i) {
    const int len = half - i;
    switch (direction) {
      case 0: Line2(static_cast<int16_t>(cx - len), static_cast<int16_t>(cy + half / 2 - i), static_cast<int16_t>(cx + len), static_cast<int16_t>(cy + half / 2 - i)); break;
      case 1: Line2(static_cast<int16_t>(cx - len), static_cast<int16_t>(cy - half / 2 + i), static_cast<int16_t>(cx + len), static_cast<int16_t>(cy - half / 2 + i)); break;
      case 2: Line2(static_cast<int16_t>(cx + half / 2 - i), static_cast<int16_t>(cy - len), static_cast<int16_t>(cx + half / 2 - i), static_cast<int16_t>(cy + len)); break;
      default: Line2(static_cast<int16_t>(cx - half / 2 + i), static_cast<int16_t>(cy - len), static_cast<int16_t>(cx - half / 2 + i), static_cast<int16_t>(cy + len)); break;
    }
  }
  SetPenState(&pen);
}

void DrawTextAt(const std::string& text, int16_t h, int16_t v) {
  MoveTo(h, v);
  // The width measurement has the same limit, so the two agree for long text. Empty text still
  // moves the pen.
  const int16_t n = static_cast<int16_t>(std::min<size_t>(text.size(), 255));
  if (n > 0) DrawText(text.data(), 0, n);
}

int16_t TextWidthOf(const std::string& text) {
  const int16_t n = static_cast<int16_t>(std::min<size_t>(text.size(), 255));
  return n > 0 ? TextWidth(text.data(), 0, n) : 0;
}

void UseSystemFont() {
  TextFont(0);
  TextSize(12);
  TextFace(normal);
  TextMode(srcOr);
}

int16_t BaselineIn(const Rect& r) {
  FontInfo fi;
  GetFontInfo(&fi);
  const int32_t lineH = fi.ascent + fi.descent;
  // Leading is left out. With ascent 12, descent 3 and a 20-pixel box at top 10, the baseline is
  // 10 + 2 + 12 = 24.
  return static_cast<int16_t>(r.top + ((r.bottom - r.top) - lineH) / 2 + fi.ascent);
}

}  // namespace tb::look
