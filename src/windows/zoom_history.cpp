/*
 * Keeps a stack of the model rectangles a plan-type window has shown and turns zoom, pan, fit and
 * scale changes into new entries on it. The live view holds the stack; its top entry, ShownRect()
 * and the copy in the context window's view state must agree, so the functions that change the
 * stack end with SyncHistoryToWin. PushZoomRect reports whether the view changed, which callers
 * use to decide on a redraw or a beep. Windows of class 2 bypass the stack and go through the
 * editor hooks. Commands that ask for points do so between BeginViewInput and EndViewInput.
 */
#include "windows/zoom_history.h"
#include "shell/editor_hooks.h"
#include "windows/quick_views_palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/number_texts.h"
#include "base/platform_helpers.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "database/window_services.h"
#include "plandraw/draw_target.h"
#include "plandraw/plan_output.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/window_redraw.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "scripthost/model_build.h"
#include "shell/loop_tool_state.h"
#include "shell/main_loop.h"
#include "shell/menu_state.h"
#include "shell/point_input.h"
#include "tools/input_services.h"
#include "tools/marquee_services.h"
#include "tools/rubber_band.h"
#include "windows/extent_services.h"
#include "windows/input_stack.h"
#include "windows/loop_windows.h"
#include "windows/progress_win.h"
#include "windows/scroll_bars.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {

constexpr double kEps = 1e-12;
constexpr int16_t kRedrawZoom = 6;
constexpr int16_t kZoomIn = 6;
constexpr int16_t kZoomOut = 7;
constexpr int16_t kPromptList = 521;

Coord gZoomPoint{};
bool gZoomPointPending = false;

bool Near(double a, double b) { return std::fabs(a - b) <= kEps; }
bool SameBox(const Box& a, const Box& b) {
  return Near(a.xMin, b.xMin) && Near(a.yMin, b.yMin) && Near(a.xMax, b.xMax) && Near(a.yMax, b.yMax);
}

bool IsPlanKind(int16_t k) { return k >= 20 && k <= 24; }

// The count is held to at least 1, so Count() - 1 is a valid index even in a cleared view, where
// entry 0 serves as the top.
int16_t Count() { return std::clamp<int16_t>(GetLiveView().zoomCount, 1, kZoomHistoryLen); }

// The context window's view state takes the live history (the window transform reads it there).
void SyncHistoryToWin() {
  tb::WindowPtr w = DbWinRef();
  ViewHolder* h = GetViewHolder(w);
  if (h == nullptr || h->view == nullptr || !IsPlanKind(GetWinKind(w))) return;
  auto* v = reinterpret_cast<ViewState*>(*h->view);
  v->zoomCount = Count();
  std::memcpy(v->zoomHist, GetLiveView().zoomHist, sizeof v->zoomHist);
}

// Replaces the top entry instead of adding one, so PopZoomRect cannot return to the rectangle
// shown before.
void SetTop(const Box& box) {
  GetLiveView().zoomHist[Count() - 1] = box;
  ShownRect() = box;
  SyncHistoryToWin();
}

tb::Rect CurDrawArea() { return GetWinDrawRect(CurWin(), 0); }

Box Centred(const Box& around, double w, double h) {
  const double cx = (around.xMin + around.xMax) * 0.5, cy = (around.yMin + around.yMax) * 0.5;
  return Box{cx - w * 0.5, cy - h * 0.5, cx + w * 0.5, cy + h * 0.5};
}

bool MarqueeToolOn() { return GetLiveView().toolCode == kMarqueeTool; }

// Grid snap is switched off for the time of a view command's input (modes 1, 2 become 3, 4).
bool ToggleGridForInput() {
  const int16_t kind = GetWinKind(CurWin());
  if (!IsPlanKind(kind) || GridMode() >= 3 || GridMode() == 0) return false;
  ToggleGridMode(-1, false);
  return true;
}
// The mode is tested again because it may have changed during the input; if it is below 3 by now,
// toggling would switch it the wrong way.
void ToggleGridBack(bool toggled) {
  if (toggled && GridMode() >= 3) ToggleGridMode(-1, false);
}

// The frame of the view commands' point input.
void BeginViewInput(int16_t busy) {
  ViewCmdBusy() = busy;
  PushInputState(false);
  ResetInputState();
}
void EndViewInput() {
  PopInputState(false);
  ViewCmdBusy() = 0;
}

void RedrawCur() {
  tb::WindowPtr w = CurWin();
  if (w != nullptr) RedrawWindow(kRedrawZoom, w);
}

}  // namespace

bool PushZoomRect(const Box& rect) {
  LiveView& v = GetLiveView();
  int16_t n = Count();
  if (SameBox(rect, v.zoomHist[n - 1])) return false;
  // A full history keeps its length: with A B C D as the entries and N as the new one, the result
  // is A C D N. Going back step by step therefore still ends at the base.
  if (n >= kZoomHistoryLen) {
    // Entry 0 (the base) stays; entry 1 is dropped.
    std::memmove(&v.zoomHist[1], &v.zoomHist[2], sizeof(Box) * (kZoomHistoryLen - 2));
    v.zoomHist[kZoomHistoryLen - 1] = rect;
  } else {
    v.zoomHist[n] = rect;
    ++n;
  }
  v.zoomCount = n;
  ShownRect() = rect;
  SyncHistoryToWin();
  return true;
}

bool PopZoomRect() {
  LiveView& v = GetLiveView();
  const int16_t n = Count();
  if (n <= 1) return false;
  v.zoomCount = static_cast<int16_t>(n - 1);
  // The entry below the old top is now the top: with three entries, index 1 is shown and the count
  // becomes 2.
  ShownRect() = v.zoomHist[n - 2];
  SyncHistoryToWin();
  return true;
}

// The base goes on top as a new entry, so PopZoomRect still leads back to the present view; false
// means it is shown already.
bool PushFirstZoomRect() { return PushZoomRect(GetLiveView().zoomHist[0]); }

int16_t ZoomHistoryLength() { return Count(); }
Box ZoomHistoryEntry(int16_t index) {
  if (index < 0 || index >= Count()) return Box{};
  return GetLiveView().zoomHist[index];
}

void FitViewToExtent() {
  Box e{};
  GetDrawingExtent(false, &e);
  SetTop(e);
}

bool ZoomToExtent(bool test, Box* out, bool push) {
  Box e{};
  GetDrawingExtent(test, &e);
  // The shared project's reserved areas would widen the floor plan's extent here; no reservation
  // list is kept yet, so the extent is the drawing's.
  if (out != nullptr) *out = e;
  return push && PushZoomRect(e);
}

void ZoomToFitIfNeeded(bool force, bool redraw) {
  Box e{};
  GetDrawingExtent(false, &e);
  const Box shown = ShownRect();
  const Box u{std::min(e.xMin, shown.xMin), std::min(e.yMin, shown.yMin), std::max(e.xMax, shown.xMax),
              std::max(e.yMax, shown.yMax)};
  // The union of extent and shown rectangle differs from the shown one only where the drawing
  // sticks out: shown 0 to 10 and extent 2 to 12 give a union up to 12, so the drawing is fitted.
  const bool sticksOut = std::fabs(u.xMin - shown.xMin) >= 0.0001 || std::fabs(u.yMin - shown.yMin) >= 0.0001 ||
                         std::fabs(u.xMax - shown.xMax) >= 0.0001 || std::fabs(u.yMax - shown.yMax) >= 0.0001;
  const double ew = e.xMax - e.xMin, eh = e.yMax - e.yMin;
  // One direction is enough: a drawing 2 wide in a view 13 wide counts as lost in it and is
  // fitted.
  const bool farTooLarge = (shown.xMax - shown.xMin) > 6.0 * ew || (shown.yMax - shown.yMin) > 6.0 * eh;
  if (force || sticksOut || farTooLarge) PushZoomRect(e);
  if (redraw) RedrawCur();
}

void GetActualSizeRect(Box* out) {
  if (out == nullptr) return;
  const tb::Rect area = CurDrawArea();
  const double n = CurDrawScale().denom;
  // The screen's pixels per inch from the size of one of its pixels in metres.
  const double dpi = 0.0254 / GetScreenPixelSize();
  // 0.0127 is half an inch in metres. An area 720 pixels wide at 72 pixels per inch is 10 inches,
  // so at 1:100 the half width is 100 * 10 * 0.0127 = 12.7 m and the box is 25.4 m wide.
  const double halfW = n * ((area.right - area.left) / dpi) * 0.0127;
  const double halfH = n * ((area.bottom - area.top) / dpi) * 0.0127;
  *out = Centred(ShownRect(), 2.0 * halfW, 2.0 * halfH);
}

// Only the size of the actual-size rectangle is used; its place comes from the top left of the
// extent, with a margin of 5 percent of the width at the left, so an extent from 0 to 40 starts at
// -2. The earlier history is discarded.
void ShowActualSizeAtTop() {
  Box e{};
  GetDrawingExtent(true, &e);
  e.xMin -= 0.05 * (e.xMax - e.xMin);
  Box actual{};
  GetActualSizeRect(&actual);
  const double w = actual.xMax - actual.xMin, h = actual.yMax - actual.yMin;
  LiveView& v = GetLiveView();
  v.zoomCount = 1;
  v.zoomHist[0] = Box{e.xMin, e.yMax - h, e.xMin + w, e.yMax};
  ShownRect() = v.zoomHist[0];
  SyncHistoryToWin();
}

void ShowWholeDrawingOnly() {
  Box e{};
  GetDrawingExtent(false, &e);
  LiveView& v = GetLiveView();
  v.zoomCount = 1;
  v.zoomHist[0] = e;
  ShownRect() = e;
  SyncHistoryToWin();
}

// Scales the shown width about its centre so that the magnification suits the new scale: 20 m at
// 1:100 becomes 10 m at 1:50. The height is passed as 0 and left to FitBoxToRect. The caller has
// to redraw.
void ZoomForScaleChange(int32_t oldScale, int32_t newScale) {
  if (oldScale <= 0 || newScale <= 0) return;
  const Box shown = ShownRect();
  Box r = Centred(shown, (shown.xMax - shown.xMin) / oldScale * newScale, 0.0);
  const tb::Rect area = CurDrawArea();
  FitBoxToRect(&r, &area);
  PushZoomRect(r);
}

bool ShowViewRect(const Box& rect) {
  Box r = rect;
  const tb::Rect area = CurDrawArea();
  FitBoxToRect(&r, &area);
  if (!PushZoomRect(r)) return false;
  KeepQuickViewsInFront(CurWin());
  RedrawCur();
  return true;
}

void AnimateZoomRect(const tb::Rect* from, const tb::Rect* to) {
  if (from == nullptr) return;
  const tb::Rect target = to != nullptr ? *to : CurDrawArea();
  auto width = [](const tb::Rect& r) { return r.right - r.left; };
  auto height = [](const tb::Rect& r) { return r.bottom - r.top; };
  const tb::Rect& smaller = width(*from) * height(*from) <= width(target) * height(target) ? *from : target;
  const int steps = (width(smaller) < 50 || height(smaller) < 50) ? 5 : 10;
  tb::PenState pen;
  tb::GetPenState(&pen);
  tb::PenNormal();
  // In this mode drawing a frame a second time restores the pixels beneath it, which the loop
  // below relies on.
  tb::PenMode(tb::patXor);
  auto lerp = [](int16_t a, int16_t b, int i, int n) {
    return static_cast<int16_t>(a + std::lround((static_cast<double>(b) - a) * i / n));
  };
  // Both ends are included, so 10 steps draw 11 frames; an edge going from 100 to 200 is at 130
  // when i is 3.
  for (int i = 0; i <= steps; ++i) {
    const tb::Rect r{lerp(from->top, target.top, i, steps), lerp(from->left, target.left, i, steps),
                     lerp(from->bottom, target.bottom, i, steps), lerp(from->right, target.right, i, steps)};
    // Each frame is shown for a tick and taken away again.
    tb::FrameRect(&r);
    tb::FrameRect(&r);
  }
  tb::SetPenState(&pen);
}

bool GetZoomRectInput(int16_t cmd, tb::Rect* out) {
  if (out == nullptr) return false;
  BeginViewInput(1);
  const bool gridToggled = ToggleGridForInput();
  SetUniformFeedbackCursor(cmd == kZoomOut ? 25 : 24);
  SetInputIndicators(1, 0);
  PushPrompt(kPromptList, 1, 0);
  Coord first{}, second{};
  SnapInfo snap{}, snap2{};
  bool ok = GetInputPoint(&first, &snap) != 0;
  PopPrompt();
  if (ok) {
    const tb::Point p = CoordToPt(first);
    const tb::Rect square{static_cast<int16_t>(p.v - 3), static_cast<int16_t>(p.h - 3), static_cast<int16_t>(p.v + 3),
                          static_cast<int16_t>(p.h + 3)};
    const tb::Rect area = CurDrawArea();
    // A second click within 3 pixels of the first asks for a standard rectangle, half the area's
    // width and height around the click: 400 by 300 pixels in an area of 800 by 600.
    if (WaitDoubleClick(LoopState().mouseDownTicks, square)) {
      const int16_t hw = static_cast<int16_t>((area.right - area.left) / 4);
      const int16_t hh = static_cast<int16_t>((area.bottom - area.top) / 4);
      *out = tb::Rect{static_cast<int16_t>(p.v - hh), static_cast<int16_t>(p.h - hw), static_cast<int16_t>(p.v + hh),
                      static_cast<int16_t>(p.h + hw)};
    } else {
      SetUniformFeedbackCursor(cmd == kZoomOut ? 25 : 24);
      PushPrompt(kPromptList, 2, 0);
      // The rubber band's rectangle figure from the first point to the cursor.
      LoopTools().feedbackMode = 2;
      // The figure flag is shared with other uses of the rubber band, so its former value is kept
      // and put back after the input.
      uint8_t& rectFigure = RubberModes().rect;
      const uint8_t keptRect = rectFigure;
      rectFigure = 1;
      ok = InputPointFrom(first, &second, snap, &snap2, nullptr) != 0;
      rectFigure = keptRect;
      PopPrompt();
      if (ok) {
        const tb::Point q = CoordToPt(second);
        *out = tb::Rect{std::min(p.v, q.v), std::min(p.h, q.h), std::max(p.v, q.v), std::max(p.h, q.h)};
        // The corners are sorted, so a drag in any direction works; one without width or height
        // counts as cancelled.
        ok = !tb::EmptyRect(out);
      }
    }
  }
  // Failed input also comes through here, since it only clears ok; an early return above would
  // leave the grid mode and the input state changed.
  ToggleGridBack(gridToggled);
  EndViewInput();
  return ok;
}

// The rectangle comes from the first source that applies: a pending point, a double click on the
// zoom button, or the user's own input. Zooming in makes that rectangle fill the window; zooming
// out shrinks the present view into it.
void DoZoomCommand(int16_t cmd) {
  if (cmd != kZoomIn && cmd != kZoomOut) return;
  if (!IsViewCmdAllowed()) return;
  tb::WindowPtr window = CurWin();
  if (window == nullptr) return;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  const int16_t kind = GetWinKind(window);
  const bool marquee = MarqueeToolOn();
  if (marquee) HideMarquee();
  const tb::Rect area = CurDrawArea();
  tb::Rect r{};
  bool haveRect = true;
  tb::ControlHandle zoomButton = GetWinControl(window, kZoomButtonSlot);
  if (gZoomPointPending) {
    const tb::Point p = CoordToPt(gZoomPoint);
    // An eighth to each side makes a rectangle a quarter of the area's width, 200 pixels of 800.
    const int16_t hw = static_cast<int16_t>((area.right - area.left) / 8);
    const int16_t hh = static_cast<int16_t>((area.bottom - area.top) / 8);
    r = tb::Rect{static_cast<int16_t>(p.v - hh), static_cast<int16_t>(p.h - hw), static_cast<int16_t>(p.v + hh),
                 static_cast<int16_t>(p.h + hw)};
    // Moved inside the drawing area.
    const int16_t dh = static_cast<int16_t>(std::max(0, area.left - r.left) - std::max(0, r.right - area.right));
    // A rectangle starting 20 pixels above the area moves down by 20, and one ending 15 pixels
    // below it moves up by 15.
    const int16_t dv = static_cast<int16_t>(std::max(0, area.top - r.top) - std::max(0, r.bottom - area.bottom));
    tb::OffsetRect(&r, dh, dv);
    gZoomPointPending = false;
  } else if (zoomButton != nullptr && WaitDoubleClick(LoopState().mouseDownTicks, (*zoomButton)->contrlRect)) {
    const int16_t hw = static_cast<int16_t>((area.right - area.left) / 4);
    const int16_t hh = static_cast<int16_t>((area.bottom - area.top) / 4);
    const int16_t cv = static_cast<int16_t>((area.top + area.bottom) / 2), ch = static_cast<int16_t>((area.left + area.right) / 2);
    r = tb::Rect{static_cast<int16_t>(cv - hh), static_cast<int16_t>(ch - hw), static_cast<int16_t>(cv + hh),
                 static_cast<int16_t>(ch + hw)};
  } else {
    haveRect = GetZoomRectInput(cmd, &r);
  }
  if (haveRect) {
    // The port is set again, as the input may have left another one current.
    tb::SetPort(window);
    if (!XorPatMode()) {
      if (cmd == kZoomIn) AnimateZoomRect(&r, &area);
      else AnimateZoomRect(&area, &r);
    }
    if (GetWinClass(kind) == 2) {
      // The 3D window zooms its own view.
      GetEditorHooks().zoom3DView(cmd == kZoomIn, &r);
      RedrawWinContents(window);
      StopProgress();
      ClearModelForBuild();
    } else if (IsPlanKind(kind)) {
      const Box shown = ShownRect();
      Box next{};
      if (cmd == kZoomIn) {
        PixRectToBox(&r, &next);
      } else {
        // The shown rectangle is put where R lies; the drawing area then shows the new rectangle.
        Box rb{static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right), static_cast<double>(r.bottom)};
        FitBoxToRect(&rb, &area);
        tb::Rect fitted{static_cast<int16_t>(std::lround(rb.yMin)), static_cast<int16_t>(std::lround(rb.xMin)),
                        static_cast<int16_t>(std::lround(rb.yMax)), static_cast<int16_t>(std::lround(rb.xMax))};
        if (tb::EmptyRect(&fitted)) fitted = r;
        // With the shown rectangle mapped onto the smaller one, reading the whole drawing area
        // back gives the larger view: 10 m squeezed into 400 of 800 pixels makes the area 20 m
        // wide.
        SetWindowTransform(&fitted, &shown, window);
        const tb::Rect draw = gDrawRect();
        PixRectToBox(&draw, &next);
        // The usual transform has to be put back before the limits are tested, because a refused
        // zoom leaves the window as it is.
        SetWindowTransform(&draw, &shown, window);
      }
      FitBoxToRect(&next, &area);
      const double w = next.xMax - next.xMin, h = next.yMax - next.yMin;
      const double mag = GetPixPerMM();
      bool refused = false;
      // The limits test both the present magnification and the size of the new rectangle; reaching
      // either refuses the zoom with one beep, whereas two beeps mean that the view would not
      // change.
      if (cmd == kZoomIn) refused = mag > gPixLimit || w <= 0.0001 || h <= 0.0001;
      else refused = mag < 0.0001 || w >= 1000000.0 || h >= 1000000.0;
      if (refused) {
        Beep(1);
      } else if (!PushZoomRect(next)) {
        Beep(1);
        Beep(1);
      } else {
        RedrawWindow(kRedrawZoom, window);
      }
    }
  }
  if (marquee) ShowMarquee();
  UpdMenusForWindow(false);
  tb::SetPort(savedPort);
}

void DoPanCommand() {
  if (!IsViewCmdAllowed()) return;
  tb::WindowPtr window = CurWin();
  if (window == nullptr) return;
  const int16_t kind = GetWinKind(window);
  const bool hid = IsPlanKind(kind) && MarqueeToolOn() && IsMarqueeShown() && CurMarquee().area.empty == 0;
  if (hid) HideMarquee();
  BeginViewInput(2);
  const bool gridToggled = ToggleGridForInput();
  SetInputIndicators(1, 0);
  SetUniformFeedbackCursor(26);
  PushPrompt(kPromptList, 3, 0);
  Coord first{}, second{};
  SnapInfo snap{}, snap2{};
  bool ok = GetInputPoint(&first, &snap) != 0;
  PopPrompt();
  if (ok) {
    // The window's outline follows the cursor as a rubber shape.
    const tb::Rect area = CurDrawArea();
    Coord corners[4];
    PixRectToCorners(&area, corners);
    // Without a buffer the input still goes on, only the outline is not supplied.
    if (AllocCoordBuf(4)) PutCoordBuf(4, corners);
    LoopTools().feedbackMode = 2;
    PushPrompt(kPromptList, 4, 0);
    ok = InputPointFrom(first, &second, snap, &snap2, nullptr) != 0;
    PopPrompt();
    FreeCoordBuf();
  }
  ToggleGridBack(gridToggled);
  EndViewInput();
  if (ok) {
    if (GetWinClass(kind) == 2) {
      // The 3D window moves its own view with the drag, measured in pixels.
      const ScreenMappingRec& m = ScreenMapping();
      // A scale of 0 would divide by zero, so the drag is then ignored. At 0.02 m per pixel a drag
      // of 1 m becomes 50 pixels; the vertical sign is turned because pixel rows count downwards.
      if (m.scaleH != 0 && m.scaleV != 0)
        GetEditorHooks().pan3DView((second.x - first.x) / m.scaleH, -(second.y - first.y) / m.scaleV);
      RedrawWinContents(window);
      StopProgress();
      ClearModelForBuild();
    } else if (IsPlanKind(kind)) {
      Box moved = ShownRect();
      // The view moves against the drag so that the drawing follows the cursor: dragging 3 m to
      // the right turns 0 to 10 into -3 to 7.
      const double dx = first.x - second.x, dy = first.y - second.y;
      moved.xMin += dx;
      moved.xMax += dx;
      moved.yMin += dy;
      moved.yMax += dy;
      if (PushZoomRect(moved)) RedrawWindow(kRedrawZoom, window);
    }
  }
  if (hid) ShowMarquee();
  UpdMenusForWindow(false);
}

// Makes the scroll target the shown rectangle and draws what scrolling uncovered; both accepted
// keys do the same. The marquee flag is cleared during the redraw and then put back, and the port
// and clip are saved before anything changes them.
void DoZoomKey(tb::WindowPtr window, int16_t key) {
  if (key != '/' && key != '.') return;
  if (window == nullptr) return;
  LiveView& live = GetLiveView();
  const uint8_t marqueeShown = live.marqueeShown;
  live.marqueeShown = 0;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  tb::RgnHandle savedClip = tb::NewRgn();
  if (savedClip != nullptr) tb::GetClip(savedClip);
  const MainLoopState& loop = LoopState();
  // True when the event loop has some other state waiting. The window is then marked for
  // rebuilding after the strips are drawn, and the marquee and the scroll region are left alone at
  // the end.
  const bool otherPending = loop.pendingState != kStateNone && loop.pendingState != kStateZoomKey16 &&
                            loop.pendingState != kStateZoomKey17;
  if (PushZoomRect(ScrollTarget())) {
    const int32_t interval = GetBreakInterval();
    SetBreakInterval(5);
    tb::RgnHandle rgn = ScrollUpdateRgn();
    if (rgn != nullptr && tb::EmptyRgn(rgn)) {
      DisposeScrollUpdateRgn();
    } else if (rgn != nullptr) {
      // Only the strips uncovered while scrolling are drawn, with a little room.
      tb::RgnHandle clip = tb::NewRgn();
      if (clip != nullptr) {
        tb::CopyRgn(rgn, clip);
        tb::InsetRgn(clip, -2, -2);
        tb::RgnHandle content = tb::NewRgn();
        if (content != nullptr) {
          tb::RectRgn(content, &window->portRect);
          // The added margin of two pixels must not reach beyond the window's port, so the region
          // is cut to it.
          tb::SectRgn(clip, content, clip);
          tb::DisposeRgn(content);
        }
        tb::SetClip(clip);
        tb::DisposeRgn(clip);
      }
    }
    RedrawWindow(kRedrawZoom, window);
    if (otherPending) SetWinRebuild(window, 1);
    SetBreakInterval(interval);
  } else {
    RedrawWindow(kRedrawZoom, window);
  }
  tb::SetPort(window);
  if (savedClip != nullptr) {
    tb::SetClip(savedClip);
    tb::DisposeRgn(savedClip);
  }
  ClipToContent(window);
  live.marqueeShown = marqueeShown;
  if (!otherPending) {
    if (MarqueeToolOn() && CurMarquee().area.empty == 0) ShowMarquee();
    DisposeScrollUpdateRgn();
  }
  // The rubber band is toggled only when the outermost scroll ends, and the count below does not
  // fall under 0.
  if (loop.furtherPointInput != 0 && NestedScrollCount() == 1) ToggleRubberBand();
  if (NestedScrollCount() > 0) --NestedScrollCount();
  tb::SetPort(savedPort);
}

void InitExtentsModule() {
  gZoomPoint = Coord{};
  gZoomPointPending = false;
  DrawnBox() = Box{};
  DrawnBoxValid() = 0;
}

// The point is in model coordinates and is used up by the next DoZoomCommand that gets as far as
// choosing a rectangle; a command that returns earlier leaves it pending.
void SetPendingZoomPoint(const Coord& point) {
  gZoomPoint = point;
  gZoomPointPending = true;
}

bool IsZoomPointPending() { return gZoomPointPending; }
