/*
 * Derives a window's frame from its port and kind, and uses the same title bar rectangles to
 * hit-test the frame and to draw it, so both agree. The regions must be calculated again after the
 * port moves or changes size, since hit testing and drawing read them. A single screen port,
 * opened on first use and refreshed at each request, lets callers work in global coordinates.
 */
#include "platform/toolbox/window_frames.h"

#include "platform/toolbox/text.h"

namespace tb::wm {
namespace {

constexpr int16_t kTitleBarHeight = 19;  // above the content, bottom border line included
constexpr int16_t kBoxSize = 11;
constexpr int16_t kGrowSize = 15;

CGrafPort gScreenPort;
bool gScreenPortOpen = false;

// Sums are made in 32 bits and pinned here, so a window near the coordinate limit is squeezed
// rather than wrapped to the other side: 32760 + 19 gives 32767.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32767 ? -32767 : (v > 32767 ? 32767 : v)); }

Rect Outset(const Rect& r, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return Rect{Clamp16(int32_t{r.top} - top), Clamp16(int32_t{r.left} - left), Clamp16(int32_t{r.bottom} + bottom),
              Clamp16(int32_t{r.right} + right)};
}

}  // namespace

bool HasTitleBar(const WindowRecord* w) {
  switch (w->procID) {
    case documentProc: case noGrowDocProc: case movableDBoxProc: case zoomDocProc: case zoomNoGrow: case rDocProc:
      return true;
    default: return false;
  }
}

bool HasGrowBox(const WindowRecord* w) { return w->procID == documentProc || w->procID == zoomDocProc; }

Rect GlobalContentRect(const WindowRecord* w) {
  // The pixel map's bounds are in local coordinates. A port with portRect.left 0 and bounds.left
  // -100 has its content at global 100; shifting both by the same amount changes nothing.
  const Rect& b = (*w->port.portPixMap)->bounds;
  const Rect& p = w->port.portRect;
  return Rect{Clamp16(int32_t{p.top} - b.top), Clamp16(int32_t{p.left} - b.left), Clamp16(int32_t{p.bottom} - b.top),
              Clamp16(int32_t{p.right} - b.left)};
}

void CalcWindowRegions(WindowRecord* w) {
  const Rect c = GlobalContentRect(w);
  RectRgn(w->contRgn, &c);
  Rect s = c;
  if (HasTitleBar(w)) {
    s = Outset(c, kTitleBarHeight, 1, 1, 1);
  } else if (w->procID == dBoxProc) {
    // Three pixels each side: an outer line, a white gap and an inner line, as DrawFrame paints
    // them.
    s = Outset(c, 3, 3, 3, 3);
  } else if (w->procID == altDBoxProc) {
    // One pixel of border, plus two of shadow on the right and bottom.
    s = Outset(c, 1, 1, 3, 3);
  } else {
    s = Outset(c, 1, 1, 1, 1);
  }
  RectRgn(w->strucRgn, &s);
}

Rect TitleBarRect(const WindowRecord* w) {
  const Rect c = GlobalContentRect(w);
  return Rect{Clamp16(int32_t{c.top} - kTitleBarHeight), Clamp16(int32_t{c.left} - 1), c.top,
              Clamp16(int32_t{c.right} + 1)};
}

Rect GoAwayBoxRect(const WindowRecord* w) {
  const Rect t = TitleBarRect(w);
  // The 11-pixel box leaves 4 rows of the 19-pixel bar above and below it.
  return Rect{Clamp16(t.top + 4), Clamp16(t.left + 8), Clamp16(t.top + 4 + kBoxSize), Clamp16(t.left + 8 + kBoxSize)};
}

Rect ZoomBoxRect(const WindowRecord* w) {
  const Rect t = TitleBarRect(w);
  return Rect{Clamp16(t.top + 4), Clamp16(t.right - 8 - kBoxSize), Clamp16(t.top + 4 + kBoxSize), Clamp16(t.right - 8)};
}

Rect GrowBoxRect(const WindowRecord* w) {
  const Rect c = GlobalContentRect(w);
  return Rect{Clamp16(c.bottom - kGrowSize), Clamp16(c.right - kGrowSize), c.bottom, c.right};
}

int16_t HitPart(const WindowRecord* w, Point pt) {
  if (PtInRgn(pt, w->contRgn)) {
    if (w->hilited && HasGrowBox(w)) {
      const Rect g = GrowBoxRect(w);
      if (PtInRect(pt, &g)) return inGrow;
    }
    return inContent;
  }
  if (!HasTitleBar(w)) return inDrag;
  const Rect t = TitleBarRect(w);
  if (!PtInRect(pt, &t)) return inDrag;
  if (w->hilited && w->goAwayFlag) {
    const Rect g = GoAwayBoxRect(w);
    if (PtInRect(pt, &g)) return inGoAway;
  }
  if (w->hilited && w->spareFlag) {
    const Rect z = ZoomBoxRect(w);
    if (PtInRect(pt, &z)) {
      const Rect c = GlobalContentRect(w);
      // A content rectangle equal to userState, or an empty userState, means the window can zoom
      // out; a difference from a stored userState means zoom back in.
      return EqualRect(&c, &w->userState) || EmptyRect(&w->userState) ? inZoomOut : inZoomIn;
    }
  }
  return inDrag;
}

void DrawFrame(const WindowRecord* w) {
  const Rect c = GlobalContentRect(w);
  Rect s;
  GetRegionBounds(w->strucRgn, &s);
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&white);
  // This whitens the content area too; only the clip set by the caller keeps the window's
  // contents.
  PaintRect(&s);
  RGBForeColor(&black);
  PenNormal();
  if (w->procID == altDBoxProc) {
    Rect frame = Outset(c, 1, 1, 1, 1);
    FrameRect(&frame);
    // The shadow starts two pixels in from the frame's top and left. The structure rectangle
    // includes it, so this kind returns before that rectangle is framed.
    Rect right{Clamp16(frame.top + 2), frame.right, s.bottom, s.right};
    Rect bottom{frame.bottom, Clamp16(frame.left + 2), s.bottom, s.right};
    PaintRect(&right);
    PaintRect(&bottom);
    return;
  }
  FrameRect(&s);
  if (w->procID == dBoxProc) {
    Rect inner = Outset(c, 1, 1, 1, 1);
    FrameRect(&inner);
  }
  if (!HasTitleBar(w)) return;
  const Rect t = TitleBarRect(w);
  MoveTo(t.left, Clamp16(t.bottom - 1));
  LineTo(Clamp16(t.right - 1), Clamp16(t.bottom - 1));
  // The active window's title bar has six racing stripes; the title sits on white in the middle.
  if (w->hilited) {
    for (int16_t i = 0; i < 6; ++i) {
      // Rows 4, 6 and so on to 14 of the bar, within the same 11 rows the close and zoom boxes
      // fill.
      const int16_t y = Clamp16(t.top + 4 + 2 * i);
      MoveTo(Clamp16(t.left + 2), y);
      LineTo(Clamp16(t.right - 3), y);
    }
  }
  if (w->hilited && w->goAwayFlag) {
    Rect g = GoAwayBoxRect(w);
    Rect back = Outset(g, 0, 1, 0, 1);
    RGBForeColor(&white);
    PaintRect(&back);
    RGBForeColor(&black);
    FrameRect(&g);
  }
  if (w->hilited && w->spareFlag) {
    Rect z = ZoomBoxRect(w);
    Rect back = Outset(z, 0, 1, 0, 1);
    RGBForeColor(&white);
    PaintRect(&back);
    RGBForeColor(&black);
    FrameRect(&z);
    Rect inner{z.top, z.left, Clamp16(z.top + 6), Clamp16(z.left + 6)};
    FrameRect(&inner);
  }
  if (w->titleHandle != nullptr && *w->titleHandle != nullptr && (*w->titleHandle)[0] > 0) {
    TextFont(0);
    TextSize(12);
    const int16_t width = StringWidth(*w->titleHandle);
    const int32_t mid = (int32_t{t.left} + t.right) / 2;
    // Six pixels of white on each side: a bar from 0 to 200 and a title 100 wide give 44 to 156.
    // The widest title that fits that bar is 185.
    Rect back{Clamp16(t.top + 2), Clamp16(mid - width / 2 - 6), Clamp16(t.bottom - 2), Clamp16(mid + width / 2 + 6)};
    // A title that does not fit between the bar's ends with its margins is left out, as in a narrow
    // palette: the bar keeps its stripes rather than showing a piece of the title.
    if (back.left >= t.left + 2 && back.right <= t.right - 2) {
      RGBForeColor(&white);
      PaintRect(&back);
      RGBForeColor(&black);
      MoveTo(Clamp16(mid - width / 2), Clamp16(t.bottom - 5));
      DrawString(*w->titleHandle);
    }
  }
}

GrafPtr ScreenPort() {
  if (!gScreenPortOpen) {
    OpenCPort(&gScreenPort);
    gScreenPortOpen = true;
  }
  // The screen may have been made again since: take its current pixel map and size.
  GDHandle dev = GetMainDevice();
  // The contents of the pixel map are copied, not its handle, so the port keeps its own handle.
  // With no main device the port keeps its previous values.
  if (dev != nullptr && (*dev)->gdPMap != nullptr && gScreenPort.portPixMap != nullptr) {
    **gScreenPort.portPixMap = **(*dev)->gdPMap;
    gScreenPort.portRect = (*gScreenPort.portPixMap)->bounds;
    RectRgn(gScreenPort.visRgn, &gScreenPort.portRect);
  }
  return &gScreenPort;
}

void CloseScreenPort() {
  if (!gScreenPortOpen) return;
  CloseCPort(&gScreenPort);
  gScreenPortOpen = false;
}

Point GlobalMouse() {
  GrafPtr save;
  // Saved before ScreenPort is called, because opening a port makes it current. GetMouse answers
  // in the current port's coordinates, hence the switch.
  GetPort(&save);
  SetPort(ScreenPort());
  Point p;
  GetMouse(&p);
  SetPort(save);
  return p;
}

}  // namespace tb::wm
