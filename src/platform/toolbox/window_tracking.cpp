// Tracking the mouse over a window's frame: dragging, growing, the close and zoom boxes.
//
// Each loop polls StillDown and the mouse, so the headless script and a real mouse drive it alike.
// Feedback (the dragged outline, the pressed box) is drawn with XOR on the screen and taken away
// again before the call returns, leaving the screen as it was.
#include "platform/toolbox/window_frames.h"
#include "platform/toolbox/windows.h"

namespace tb {
namespace {

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(v < -32767 ? -32767 : (v > 32767 ? 32767 : v)); }

int32_t Pin(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// XOR feedback on the screen port, unclipped by windows.
struct ScreenXor {
  GrafPtr save;
  ScreenXor() {
    GetPort(&save);
    SetPort(wm::ScreenPort());
    ClipRect(&qd.thePort->portRect);
    PenNormal();
    PenMode(patXor);
    PenPat(&qd.gray);
  }
  ~ScreenXor() {
    PenNormal();
    SetPort(save);
  }
};

// Tracks a box: it shows pressed while the mouse is inside; true when released inside.
Boolean TrackRect(const Rect& box) {
  GrafPtr save;
  GetPort(&save);
  SetPort(wm::ScreenPort());
  ClipRect(&qd.thePort->portRect);
  Rect inner = box;
  InsetRect(&inner, 1, 1);
  bool shown = false;
  Point p = wm::GlobalMouse();
  while (StillDown()) {
    p = wm::GlobalMouse();
    const bool in = PtInRect(p, &box) != 0;
    if (in != shown) {
      InvertRect(&inner);
      shown = in;
    }
  }
  if (shown) InvertRect(&inner);
  p = wm::GlobalMouse();
  SetPort(save);
  return PtInRect(p, &box);
}

}  // namespace

int32_t DragGrayRgn(RgnHandle theRgn, Point startPt, const Rect* limitRect, const Rect* slopRect, int16_t axis,
                    void*) {
  if (theRgn == nullptr || limitRect == nullptr || slopRect == nullptr) return kDragAborted;
  ScreenXor screen;
  RgnHandle outline = NewRgn();
  CopyRgn(theRgn, outline);
  FrameRgn(outline);
  int32_t dh = 0, dv = 0;
  bool inSlop = true;
  auto follow = [&](Point p) {
    inSlop = PtInRect(p, slopRect) != 0;
    // The pointer is pinned inside the limit rectangle; the outline follows the pinned pointer.
    const int32_t h = Pin(p.h, limitRect->left, limitRect->right - 1);
    const int32_t v = Pin(p.v, limitRect->top, limitRect->bottom - 1);
    int32_t nh = axis == vAxisOnly ? 0 : h - startPt.h;
    int32_t nv = axis == hAxisOnly ? 0 : v - startPt.v;
    if (!inSlop) nh = nv = 0;
    if (nh == dh && nv == dv) return;
    FrameRgn(outline);
    OffsetRgn(outline, Clamp16(nh - dh), Clamp16(nv - dv));
    dh = nh;
    dv = nv;
    FrameRgn(outline);
  };
  while (StillDown()) follow(wm::GlobalMouse());
  follow(wm::GlobalMouse());
  FrameRgn(outline);
  DisposeRgn(outline);
  if (!inSlop) return kDragAborted;
  return static_cast<int32_t>((static_cast<uint32_t>(dv & 0xFFFF) << 16) | static_cast<uint32_t>(dh & 0xFFFF));
}

void DragWindow(WindowPtr theWindow, Point startPt, const Rect* boundsRect) {
  auto* w = reinterpret_cast<WindowPeek>(theWindow);
  if (w == nullptr || boundsRect == nullptr) return;
  // With the command key down the window is dragged without being brought forward.
  if ((GetModifiers() & cmdKey) == 0) SelectWindow(theWindow);
  const int32_t offset = DragGrayRgn(w->strucRgn, startPt, boundsRect, boundsRect, noConstraint, nullptr);
  if (offset == kDragAborted || offset == 0) return;
  const auto dh = static_cast<int16_t>(offset & 0xFFFF), dv = static_cast<int16_t>(offset >> 16);
  const Rect c = wm::GlobalContentRect(w);
  MoveWindow(theWindow, Clamp16(int32_t{c.left} + dh), Clamp16(int32_t{c.top} + dv), kFalse);
}

int32_t GrowWindow(WindowPtr theWindow, Point startPt, const Rect* sizeRect) {
  auto* w = reinterpret_cast<WindowPeek>(theWindow);
  if (w == nullptr || sizeRect == nullptr) return 0;
  const Rect c = wm::GlobalContentRect(w);
  const int32_t width0 = int32_t{c.right} - c.left, height0 = int32_t{c.bottom} - c.top;
  int32_t width = width0, height = height0;
  ScreenXor screen;
  Rect outline = c;
  FrameRect(&outline);
  auto follow = [&](Point p) {
    const int32_t nw = Pin(width0 + p.h - startPt.h, sizeRect->left, sizeRect->right);
    const int32_t nh = Pin(height0 + p.v - startPt.v, sizeRect->top, sizeRect->bottom);
    if (nw == width && nh == height) return;
    FrameRect(&outline);
    width = nw;
    height = nh;
    outline.right = Clamp16(c.left + width);
    outline.bottom = Clamp16(c.top + height);
    FrameRect(&outline);
  };
  while (StillDown()) follow(wm::GlobalMouse());
  follow(wm::GlobalMouse());
  FrameRect(&outline);
  if (width == width0 && height == height0) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(height) << 16) | static_cast<uint32_t>(width));
}

Boolean TrackGoAway(WindowPtr theWindow, Point) {
  auto* w = reinterpret_cast<WindowPeek>(theWindow);
  if (w == nullptr || !w->goAwayFlag) return kFalse;
  return TrackRect(wm::GoAwayBoxRect(w));
}

Boolean TrackBox(WindowPtr theWindow, Point, int16_t) {
  auto* w = reinterpret_cast<WindowPeek>(theWindow);
  if (w == nullptr || !w->spareFlag) return kFalse;
  return TrackRect(wm::ZoomBoxRect(w));
}

// The grow box and the lines of the scroll bars' places, drawn in the window's own port so that they
// keep to its visible region.
void DrawGrowIcon(WindowPtr theWindow) {
  auto* w = reinterpret_cast<WindowPeek>(theWindow);
  if (w == nullptr || !w->visible || !wm::HasGrowBox(w)) return;
  GrafPtr save;
  GetPort(&save);
  SetPort(theWindow);
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  const Rect& r = theWindow->portRect;
  const auto right = static_cast<int16_t>(r.right - 15), bottom = static_cast<int16_t>(r.bottom - 15);
  MoveTo(right, r.top);
  LineTo(right, static_cast<int16_t>(r.bottom - 1));
  MoveTo(r.left, bottom);
  LineTo(static_cast<int16_t>(r.right - 1), bottom);
  if (w->hilited) {
    Rect box{static_cast<int16_t>(bottom + 4), static_cast<int16_t>(right + 4), static_cast<int16_t>(r.bottom - 2),
             static_cast<int16_t>(r.right - 2)};
    FrameRect(&box);
    Rect small{static_cast<int16_t>(bottom + 4), static_cast<int16_t>(right + 4), static_cast<int16_t>(bottom + 9),
               static_cast<int16_t>(right + 9)};
    FrameRect(&small);
  }
  SetPenState(&pen);
  SetPort(save);
}

}  // namespace tb
