/*
 * Drives the bars in two ways that share the layout code. In a plan-type window SetScrollBars
 * turns the shown box into bar values; a click makes TrackWinControls copy the shown box to the
 * scroll target, which ScrollActionProc shifts step by step while it moves the pixels, and the
 * target and update region stay behind for the redraw. In an image window the bar values are the
 * scroll position itself, and drawing reads them back from the controls. An action procedure
 * receives just a control and a part, so file-level variables, set right before TrackControl, tell
 * it which press it serves.
 */
#include "windows/scroll_bars.h"

#include <algorithm>
#include <cmath>

#include "base/cursors.h"
#include "base/platform_helpers.h"
#include "base/screen_mapping.h"
#include "plandraw/plan_output.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "windows/text_win_doc.h"
#include "shell/main_loop.h"
#include "tools/input_globals.h"
#include "tools/loop_tools.h"
#include "windows/input_stack.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/window_frames.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {

constexpr double kEps = 1e-12;

// Set to the shown box when a click starts, then moved by ScrollActionProc or the thumb branch of
// TrackWinControls. It has the shown box's size, as scrolling never zooms.
Box gTarget{};
int16_t gNested = 0;
// Owned here. ScrollUpdateRgn lends the handle out, and DisposeScrollUpdateRgn is the way to
// release it, because it also clears this variable.
tb::RgnHandle gUpdRgn = nullptr;
int16_t gArrowStep = 10;
double gPageFraction = 0.45;
// The bar being tracked and its value when the button went down.
tb::ControlHandle gTrackedBar = nullptr;
int16_t gValueAtPress = 0;

bool IsPlanKind(int16_t k) { return k >= 20 && k <= 24; }

tb::Handle ControlsOf(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->controls : nullptr;
}

// The drawing rectangle of the current window.
tb::Rect CurDrawArea() { return GetWinDrawRect(CurWin(), 0); }

bool Near(double a, double b) { return std::fabs(a - b) <= kEps; }
bool SameBox(const Box& a, const Box& b) {
  return Near(a.xMin, b.xMin) && Near(a.yMin, b.yMin) && Near(a.xMax, b.xMax) && Near(a.yMax, b.yMax);
}

int16_t RoundThumb(double v) {
  // A division by zero in the caller's position formula gives NaN or infinity, which becomes 0
  // here. The clamp comes before the rounding so that the cast to 16 bits cannot overflow.
  if (!std::isfinite(v)) return 0;
  return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

// One axis of the scroll area: lo/hi of the area, shownLo/shownHi of the view, ext the extent.
void BuildAxis(double* lo, double* hi, double extLo, double extHi, double shownLo, double shownHi) {
  // The margin is a third of the view on both sides. With an extent of 0 to 90 and a view of 30 to
  // 60, the area becomes -10 to 100.
  const double size = shownHi - shownLo;
  *lo = extLo - size / 3.0;
  *hi = extHi + size / 3.0;
  const double below = *lo - shownLo;  // how far the view sticks out on the low side
  const double above = shownHi - *hi;  // and on the high side
  // The area must contain the view. An extent of 50 to 60 with a view of 0 to 120 first gives 10
  // to 100, so the view sticks out by 10 below and 20 above; the larger excess wins and the area
  // becomes -20 to 120.
  if (below > 0.0 && above > 0.0) {
    // The larger excess becomes a margin on the other side.
    if (below > above) {
      *lo = shownLo;
      *hi = shownHi + below;
    } else {
      *hi = shownHi;
      *lo = shownLo - above;
    }
  } else if (below > 0.0) {
    *hi += below;
    *lo = shownLo;
  } else if (above > 0.0) {
    *lo -= above;
    *hi = shownHi;
  }
  // An area equal to the view would leave the thumb no travel and make the position formula divide
  // by zero. A view of 0 to 3 is widened to -0.6 to 3.6.
  if (Near(*lo, shownLo) && Near(*hi, shownHi)) {
    *lo -= 0.2 * size;
    *hi += 0.2 * size;
  }
}

void SetBarValue(tb::WindowPtr window, int16_t slot, int16_t value) {
  tb::ControlHandle bar = GetWinControl(window, slot);
  // An unchanged value returns early, which spares the bar a needless redraw.
  if (bar == nullptr || tb::GetControlValue(bar) == value) return;
  tb::SetControlValue(bar, value);
  RedrawWinControl(ControlsOf(window), slot, window);
}

bool PolygonInputRuns() {
  const int16_t s = GetInputState();
  return (s == 10 || s == 4) && LoopTools().polygonFeedback;
}

}  // namespace

Box& ScrollTarget() { return gTarget; }
int16_t& NestedScrollCount() { return gNested; }
tb::RgnHandle ScrollUpdateRgn() { return gUpdRgn; }
void DisposeScrollUpdateRgn() {
  if (gUpdRgn != nullptr) tb::DisposeRgn(gUpdRgn);
  gUpdRgn = nullptr;
}
void SetScrollSteps(int16_t arrowPixels, double pageFraction) {
  gArrowStep = arrowPixels;
  gPageFraction = pageFraction;
}

void ResetScrollBars() {
  gTarget = Box{};
  gNested = 0;
  DisposeScrollUpdateRgn();
  gArrowStep = 10;
  gPageFraction = 0.45;
  gTrackedBar = nullptr;
  gValueAtPress = 0;
}

// ---------------------------------------------------------------------------------------------
// Plan-type windows

void SetScrollBars(const Box* shown, tb::GrafPtr window) {
  PlanZoomRec* z = GetPlanZoomRec(window);
  if (shown == nullptr || ControlsOf(window) == nullptr || z == nullptr) return;
  const double w = shown->xMax - shown->xMin;
  const double h = shown->yMax - shown->yMin;
  // The extent starts from entry 0 of the zoom history and is widened to take in the drawn box,
  // when there is a valid one.
  Box e = GetLiveView().zoomHist[0];
  if (DrawnBoxValid() != 0) {
    const Box& d = DrawnBox();
    e = Box{std::min(e.xMin, d.xMin), std::min(e.yMin, d.yMin), std::max(e.xMax, d.xMax), std::max(e.yMax, d.yMax)};
  }
  Box& s = GetViewRects()[1];
  const bool inside = shown->xMin >= s.xMin && shown->xMax <= s.xMax && shown->yMin >= s.yMin && shown->yMax <= s.yMax;
  // The area is rebuilt only when the view's size or the extent has changed, or the view has left
  // the area. Plain scrolling inside it keeps the area fixed, so the thumb moves in proportion to
  // the view.
  if (!Near(w, z->lastWidth) || !Near(h, z->lastHeight) || !SameBox(e, z->lastExtent) || !inside) {
    BuildAxis(&s.yMin, &s.yMax, e.yMin, e.yMax, shown->yMin, shown->yMax);
    BuildAxis(&s.xMin, &s.xMax, e.xMin, e.xMax, shown->xMin, shown->xMax);
    z = GetPlanZoomRec(window);
    z->lastWidth = w;
    z->lastHeight = h;
    z->lastExtent = e;
  }
  // Model y grows upward while the bar grows downward, so the vertical value is measured from the
  // area's top. With an area of -10 to 100 and a view of 30 to 60, the result is 40 / 80 * 20000 =
  // 10000.
  const double v = (s.yMax - shown->yMax) / (s.yMax - s.yMin - h) * kScrollBarMax;
  const double hz = (shown->xMin - s.xMin) / (s.xMax - s.xMin - w) * kScrollBarMax;
  SetBarValue(window, kVertBarSlot, RoundThumb(v));
  SetBarValue(window, kHorzBarSlot, RoundThumb(hz));
}

int16_t TrackWinControls(tb::WindowPtr window, tb::Point point) {
  if (window == nullptr || !IsPlanKind(GetWinKind(window)) || ControlsOf(window) == nullptr) return 0;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  // A clip region belongs to its port, so the port is switched before the clip is read, and at the
  // end the clip is put back before the old port.
  tb::SetPort(window);
  tb::RgnHandle savedClip = tb::NewRgn();
  if (savedClip != nullptr) tb::GetClip(savedClip);
  tb::ClipRect(&window->portRect);

  tb::ControlHandle ctl = nullptr;
  const int16_t part = tb::FindControl(point, window, &ctl);
  const bool marqueeTool = GetLiveView().toolCode == kMarqueeTool;
  const bool isBar = ctl != nullptr && (ctl == GetWinControl(window, kVertBarSlot) || ctl == GetWinControl(window, kHorzBarSlot));
  const bool arrowOrPage = isBar && part >= tb::inUpButton && part <= tb::inPageDown;
  int16_t result = 0;
  if (ctl != nullptr && (part == tb::inPopUpMenu || part == tb::inButton || (isBar && (arrowOrPage || part == tb::inThumb)))) {
    // Tracking works on a copy of the shown box. Comparing the two afterwards tells whether
    // anything was scrolled.
    gTarget = ShownRect();
    PushCursor(kArrowCursorKind);
    if (isBar) {
      if (arrowOrPage) {
        if (marqueeTool) HideMarquee();
        gValueAtPress = tb::GetControlValue(ctl);
        // The count stays raised when the view has moved, for the redraw that follows, and is
        // taken back below when nothing moved. A count above 1 here means that an earlier scroll
        // still awaits its redraw.
        ++gNested;
        if (gNested > 1 && PolygonInputRuns()) {
          // Strips uncovered by the earlier scroll are the part of the window where the polygon is
          // drawn again. Without such a region it is shown over the whole content.
          if (gUpdRgn != nullptr) {
            tb::SetClip(gUpdRgn);
            ShowInputPoly();
            tb::ClipRect(&window->portRect);
          } else {
            SetFeedbackInWin(window, true, true);
          }
        }
        if (gUpdRgn == nullptr) gUpdRgn = tb::NewRgn();
        // The rubber band is toggled under the caller's clip, and by the outermost scroll only, so
        // that a nested click does not toggle it again.
        if (LoopState().furtherPointInput != 0 && gNested == 1) {
          if (savedClip != nullptr) tb::SetClip(savedClip);
          ToggleRubberBand();
          tb::ClipRect(&window->portRect);
        }
        // ScrollActionProc ignores a control other than this one, so it must be set before
        // tracking starts. It is cleared as soon as the button is released.
        gTrackedBar = ctl;
        const int16_t tracked = tb::TrackControl(ctl, point, ScrollActionProc);
        gTrackedBar = nullptr;
        (void)tracked;
      } else {
        // A thumb drag moves no pixels. The strips collected so far are dropped, because the
        // redraw must not be limited to them after a jump.
        DisposeScrollUpdateRgn();
        ++gNested;
        if (tb::TrackControl(ctl, point, nullptr) == tb::inThumb) {
          // The target follows the thumb across the scroll area.
          const Box& s = GetViewRects()[1];
          const double p = tb::GetControlValue(ctl);
          const double w = gTarget.xMax - gTarget.xMin;
          const double h = gTarget.yMax - gTarget.yMin;
          if (ctl == GetWinControl(window, kHorzBarSlot)) {
            // The inverse of the formula in SetScrollBars: 0.00005 is 1 / kScrollBarMax. With an
            // area of -10 to 100, a width of 30 and a bar value of 10000, xMin is -10 + 80 * 0.5 =
            // 30.
            gTarget.xMin = s.xMin + (s.xMax - s.xMin - w) * p * 0.00005;
            gTarget.xMax = gTarget.xMin + w;
          } else {
            gTarget.yMax = s.yMax - (s.yMax - s.yMin - h) * p * 0.00005;
            gTarget.yMin = gTarget.yMax - h;
          }
        }
      }
      result = ctl == GetWinControl(window, kVertBarSlot) ? 16 : 17;
      // A press that moved nothing reports 0 and undoes its side effects: the nested count goes
      // down, and the marquee hidden before arrow or page tracking is shown again.
      if (SameBox(gTarget, ShownRect())) result = 0;
      if (result == 0) {
        if (gNested > 0) --gNested;
        if (arrowOrPage && marqueeTool) ShowMarquee();
      } else if (!arrowOrPage && marqueeTool) {
        // The thumb branch leaves the marquee alone while dragging, so it is hidden here, once the
        // view is known to have moved.
        HideMarquee();
      }
    } else if (tb::TrackControl(ctl, point, nullptr) != 0) {
      if (ctl == GetWinControl(window, kZoomButtonSlot)) {
        switch (tb::GetControlValue(ctl)) {
          case 1: result = 14; break;
          case 2: result = 15; break;
          case 3: result = 13; break;
          default: break;
        }
      } else if (ctl == GetWinControl(window, kScaleCtlSlot)) {
        result = 18;
      } else if (ctl == GetWinControl(window, kZoomCtlSlot)) {
        result = 20;
      } else if (ctl == GetWinControl(window, kBarExtraSlot)) {
        result = 19;
      }
    }
    PopCursor();
  }
  if (savedClip != nullptr) {
    tb::SetClip(savedClip);
    tb::DisposeRgn(savedClip);
  }
  tb::SetPort(savedPort);
  return result;
}

void SetFeedbackInWin(tb::WindowPtr window, bool polygon, bool on) {
  if (window == nullptr) return;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  tb::RgnHandle savedClip = tb::NewRgn();
  if (savedClip != nullptr) tb::GetClip(savedClip);
  // The port's clip may reach over the bars, so the feedback is confined to the content before it
  // is drawn or removed.
  ClipToContent(window);
  if (polygon) {
    if (on) ShowInputPoly();
    else HideInputPoly();
  } else if (on) {
    ShowMarquee();
  } else {
    HideMarquee();
  }
  if (savedClip != nullptr) {
    tb::SetClip(savedClip);
    tb::DisposeRgn(savedClip);
  }
  tb::SetPort(savedPort);
}

void ScrollActionProc(tb::ControlHandle control, int16_t part) {
  // The Control Manager calls this repeatedly while the button is down, with part 0 when the
  // pointer has left the part. That call falls outside the range and scrolls nothing.
  if (control == nullptr || control != gTrackedBar || part < tb::inUpButton || part > tb::inPageDown) return;
  tb::WindowPtr window = (*control)->contrlOwner;
  const bool vertical = control == GetWinControl(window, kVertBarSlot);
  const tb::Rect area = CurDrawArea();
  const double areaSize = vertical ? area.bottom - area.top : area.right - area.left;
  if (areaSize <= 0.0) return;
  const bool back = part == tb::inUpButton || part == tb::inPageUp;  // up or left
  // Arrows move a fixed number of pixels, page parts a rounded fraction of the area: 0.45 of 400
  // pixels is 180.
  double pix = (part == tb::inUpButton || part == tb::inDownButton) ? gArrowStep : std::round(gPageFraction * areaSize);
  if (back) pix = -pix;
  Box& s = GetViewRects()[1];
  Box& t = gTarget;
  // Along the bar: positions grow from the start edge (the top for the vertical bar, the left for
  // the horizontal one); a positive step moves the target away from the start edge.
  const double shownSize = vertical ? t.yMax - t.yMin : t.xMax - t.xMin;
  // Converts pixels to model units at the current zoom. If 400 pixels show 200 units, an arrow
  // step of 10 pixels is 5 units.
  double modelStep = pix * shownSize / areaSize;
  auto startPos = [&]() { return vertical ? s.yMax - t.yMax : t.xMin - s.xMin; };
  auto placeAt = [&](double pos) {  // the target at a distance from the start edge
    if (vertical) {
      t.yMax = s.yMax - pos;
      t.yMin = t.yMax - shownSize;
    } else {
      t.xMin = s.xMin + pos;
      t.xMax = t.xMin + shownSize;
    }
  };
  const double areaLen = vertical ? s.yMax - s.yMin : s.xMax - s.xMin;
  const int16_t value = tb::GetControlValue(control);
  const int16_t limit = back ? tb::GetControlMinimum(control) : tb::GetControlMaximum(control);
  // The bar value is rounded, so a thumb at its limit does not prove that the target touches the
  // edge. Both are tested before the area is allowed to grow.
  const bool atEdge = back ? Near(startPos(), 0.0) : Near(startPos(), areaLen - shownSize);
  bool placed = false;
  int16_t newValue = value;
  if (value == limit && atEdge) {
    // At the end of the bar: scrolling goes on past the drawing only when the press began there.
    if (gValueAtPress != limit) return;
    // The area grows at both ends and the target is put on the new edge, so it moves by exactly
    // one step while the thumb stays at its limit. An area of 0 to 100 with a step of 5 becomes -5
    // to 105.
    const double grow = std::fabs(modelStep);
    if (vertical) {
      s.yMin -= grow;
      s.yMax += grow;
    } else {
      s.xMin -= grow;
      s.xMax += grow;
    }
    // The length is computed afresh, since areaLen still holds the size from before the growth.
    placeAt(back ? 0.0 : (vertical ? s.yMax - s.yMin : s.xMax - s.xMin) - shownSize);
    placed = true;
  } else {
    const double room = std::fabs(areaLen - shownSize);
    const double moved = startPos() + modelStep;
    // With no room to travel, the value is forced out of range on the side of the step, so the
    // edge branch below handles it and nothing is divided by zero.
    const double raw = room > 0.0 ? moved / room * kScrollBarMax : (modelStep < 0.0 ? -1.0 : kScrollBarMax + 1.0);
    const int16_t lo = tb::GetControlMinimum(control), hi = tb::GetControlMaximum(control);
    if (raw < lo || raw > hi) {
      const int16_t edge = raw < lo ? lo : hi;
      // The pixel step is shortened to the part that fits. From value 19900 a step leading to
      // 20100 is cut at 20000, so 10 pixels become 10 * 100 / 200 = 5.
      if (raw != value) pix *= (value - static_cast<double>(edge)) / (value - raw);
      newValue = edge;
      placeAt(raw < lo ? 0.0 : areaLen - shownSize);
      placed = true;
    } else {
      newValue = RoundThumb(raw);
    }
  }
  if (newValue != value) tb::SetControlValue(control, newValue);
  const int16_t step = static_cast<int16_t>(std::lround(pix));
  // The pixels move against the scroll: going down shifts the content up, hence the negated step.
  const int16_t dh = vertical ? 0 : static_cast<int16_t>(-step);
  const int16_t dv = vertical ? static_cast<int16_t>(-step) : 0;
  // Strips from earlier steps are still undrawn and travel with the content, so their region is
  // shifted before the new strip is added. Otherwise the redraw would fill the wrong places.
  if (gUpdRgn != nullptr && !tb::EmptyRgn(gUpdRgn)) tb::OffsetRgn(gUpdRgn, dh, dv);
  const bool poly = PolygonInputRuns();
  // The polygon is removed before the pixels move and shown again afterwards; if it stayed,
  // ScrollRect would carry its image along.
  if (poly) SetFeedbackInWin(window, true, false);
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  tb::RgnHandle uncovered = tb::NewRgn();
  if (uncovered != nullptr) {
    tb::ScrollRect(&area, dh, dv, uncovered);
    if (gUpdRgn == nullptr) gUpdRgn = tb::NewRgn();
    if (gUpdRgn != nullptr) tb::UnionRgn(gUpdRgn, uncovered, gUpdRgn);
    tb::DisposeRgn(uncovered);
  }
  tb::SetPort(savedPort);
  if (poly) SetFeedbackInWin(window, true, true);
  // A target already placed on an edge stays exactly there. Otherwise it moves by the whole-pixel
  // step given to ScrollRect, so that the model box and the picture on screen agree.
  if (!placed) {
    modelStep = step * shownSize / areaSize;
    placeAt(startPos() + modelStep);
  }
}

// ---------------------------------------------------------------------------------------------
// Layout

bool LayoutWinBars(tb::WindowPtr window, int16_t winClass) {
  tb::Handle controls = ControlsOf(window);
  if (controls == nullptr) return false;
  tb::ControlHandle vbar = GetWinControl(window, kVertBarSlot);
  tb::ControlHandle hbar = GetWinControl(window, kHorzBarSlot);
  if (vbar == nullptr || hbar == nullptr) return false;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  const tb::Rect r = window->portRect;
  // Adds up the widths of the bottom controls while hiding the whole set. Hiding first keeps
  // half-finished positions off the screen.
  int32_t sum = 0;
  for (int16_t slot = 0; slot < 8; ++slot) {
    tb::ControlHandle c = GetWinControl(window, slot);
    if (c == nullptr) continue;
    tb::HideControl(c);
    if (slot >= 2 && slot != kOptionPopupSlot) sum += (*c)->contrlRect.right - (*c)->contrlRect.left;
  }
  // The bar overlaps the port's edge by one pixel: in a port 400 wide and 300 high it spans 385 to
  // 401 across and -1 to 286 down, leaving the corner free for the grow icon.
  tb::MoveControl(vbar, static_cast<int16_t>(r.right - 15), static_cast<int16_t>(r.top - 1));
  tb::SizeControl(vbar, 16, static_cast<int16_t>(r.bottom - r.top - 13));
  const bool newShell = HasNewShell();
  const int32_t room = winClass == 1 ? 100 : 60;
  const int32_t portWidth = r.right - r.left;
  int32_t x = newShell ? r.left : r.left - 1;
  const int32_t startX = x;
  for (int16_t slot = 7; slot >= 2; --slot) {
    if (slot == kOptionPopupSlot) continue;
    tb::ControlHandle c = GetWinControl(window, slot);
    if (c == nullptr) continue;
    const int32_t width = (*c)->contrlRect.right - (*c)->contrlRect.left;
    // Controls are dropped from slot 7 downward until the others fit. With widths of 50, 60 and 80
    // in that order, room 60 and a port 240 wide, 190 + 60 is too much; without the first, 140 +
    // 60 fits.
    if (portWidth < sum + room) {
      // No room: the control waits below the window, out of sight.
      tb::MoveControl(c, static_cast<int16_t>(x), static_cast<int16_t>(r.bottom + 10));
      sum -= width;
    } else {
      tb::MoveControl(c, static_cast<int16_t>(x), static_cast<int16_t>(r.bottom - 15));
      tb::ShowControl(c);
      // Without the new shell, neighbours share a one-pixel border, so each starts one pixel
      // early.
      x += newShell ? width : width - 1;
    }
  }
  // Reverses that rule for the joint with the horizontal bar: it overlaps the last control by a
  // pixel in the new shell and starts right at its edge otherwise.
  if (x > startX) x += newShell ? -1 : 1;
  tb::MoveControl(hbar, static_cast<int16_t>(x), static_cast<int16_t>(r.bottom - 15));
  // The right end lands at r.right - 14, one pixel over the vertical bar's left edge. A very
  // narrow window gets width 0 instead of a negative one.
  tb::SizeControl(hbar, static_cast<int16_t>(std::max<int32_t>(r.right - x - 14, 0)), 16);
  tb::ShowControl(vbar);
  tb::ShowControl(hbar);
  DrawWinGrowIcon(window);
  tb::SetPort(savedPort);
  return true;
}

void ResizeWinByClass(tb::WindowPtr window, int16_t winClass) {
  LayoutWinBars(window, winClass);
  switch (winClass) {
    case 4: {
      tb::ControlHandle h = GetWinControl(window, kHorzBarSlot), v = GetWinControl(window, kVertBarSlot);
      // The values are noted before FitImageBars, because a smaller maximum can pull them down. If
      // 120 drops to 80, the picture shifts by 40 pixels and the marquee has to follow.
      const int16_t h0 = h != nullptr ? tb::GetControlValue(h) : 0, v0 = v != nullptr ? tb::GetControlValue(v) : 0;
      FitImageBars(window);
      const int16_t dh = static_cast<int16_t>((h != nullptr ? tb::GetControlValue(h) : 0) - h0);
      const int16_t dv = static_cast<int16_t>((v != nullptr ? tb::GetControlValue(v) : 0) - v0);
      // The marquee is kept in the window's pixels: it moves against the picture's offset.
      if ((dh != 0 || dv != 0) && IsMarqueeDrawn()) MoveMarqueeBox(-dh, dv);
      break;
    }
    case 1: DrawWinControls(window); break;
    case 3: ResizeTextWin(window); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Image windows

namespace {

tb::Rect ImageContentRect(tb::WindowPtr window) {
  tb::Rect r = window->portRect;
  InsetRectBy15(&r);
  return r;
}

void SetImageBarMax(tb::WindowPtr window, int16_t slot, int32_t max, bool* changedMax, bool* clamped) {
  tb::ControlHandle bar = GetWinControl(window, slot);
  if (bar == nullptr) return;
  // Control values are 16-bit, so a larger range is cut. Both flags must be read before the new
  // maximum is set, since setting it may already change the value.
  const int16_t m = static_cast<int16_t>(std::clamp<int32_t>(max, 0, INT16_MAX));
  *changedMax = tb::GetControlMaximum(bar) != m;
  *clamped = tb::GetControlValue(bar) > m;
  tb::SetControlMaximum(bar, m);
}

}  // namespace

void FitImageBars(tb::WindowPtr window) {
  if (window == nullptr || ControlsOf(window) == nullptr) return;
  tb::Rect view{}, pict{};
  GetPictWinRects(window, &view, &pict);
  const tb::Rect content = ImageContentRect(window);
  const bool empty = tb::EmptyRect(&pict);
  // The range is the part of the picture that does not fit: 500 pixels of height in a content of
  // 285 give 215. A picture that fits gives 0.
  const int32_t vmax = empty ? 0 : std::max(0, (pict.bottom - pict.top) - (content.bottom - content.top));
  const int32_t hmax = empty ? 0 : std::max(0, (pict.right - pict.left) - (content.right - content.left));
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  const int16_t slots[2] = {kVertBarSlot, kHorzBarSlot};
  const int32_t maxima[2] = {vmax, hmax};
  for (int i = 0; i < 2; ++i) {
    bool changedMax = false, clamped = false;
    SetImageBarMax(window, slots[i], maxima[i], &changedMax, &clamped);
    // A clamped value means a new picture offset, so the whole content must be drawn again.
    if (clamped) tb::InvalRect(&content);
    if (!changedMax) RedrawWinControl(ControlsOf(window), slots[i], window);
  }
  tb::SetPort(savedPort);
}

void SetImageWinBars(tb::WindowPtr window, const tb::Rect* pictRect) {
  if (window == nullptr) return;
  // Stored before the layout, as FitImageBars reads the picture rectangle back to work out the
  // ranges.
  if (pictRect != nullptr) SetPictWinRects(window, pictRect, pictRect);
  LayoutWinBars(window, 4);
  FitImageBars(window);
  if (GetWinKind(window) == kWinKindPicture) SetWinChanged(window, true);
}

void DrawImageContent(tb::WindowPtr window, tb::PicHandle picture, const tb::Rect* rect) {
  if (window == nullptr || rect == nullptr) return;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  PushCursor(kWatchCursorKind);
  tb::RgnHandle savedClip = tb::NewRgn();
  if (savedClip != nullptr) tb::GetClip(savedClip);
  const bool front = window == CurWin() && !AppInBackground();
  const bool marquee = front && IsMarqueeDrawn();
  // The marquee is hidden before the clip shrinks to rect and shown after the old clip is back.
  // Under the narrow clip only a part of it would be handled.
  if (marquee) HideMarquee();
  tb::ClipRect(rect);
  if (picture != nullptr) {
    tb::Rect view{}, pict{};
    GetPictWinRects(window, &view, &pict);
    const tb::ControlHandle h = GetWinControl(window, kHorzBarSlot), v = GetWinControl(window, kVertBarSlot);
    tb::OffsetRect(&pict, static_cast<int16_t>(-(h != nullptr ? tb::GetControlValue(h) : 0)),
                   static_cast<int16_t>(-(v != nullptr ? tb::GetControlValue(v) : 0)));
    // The strips of rect that the picture does not reach are erased.
    if (pict.right < rect->right) {
      // The max keeps the strip inside rect when the scrolled picture ends to the left of it.
      const tb::Rect strip{rect->top, std::max(pict.right, rect->left), rect->bottom, rect->right};
      tb::EraseRect(&strip);
    }
    if (pict.bottom < rect->bottom) {
      const tb::Rect strip{std::max(pict.bottom, rect->top), rect->left, rect->bottom, rect->right};
      tb::EraseRect(&strip);
    }
    tb::DrawPicture(picture, &pict);
  } else {
    tb::EraseRect(rect);
  }
  // Takes the area out of the window's update region, so that no further update event asks for
  // what was just drawn.
  tb::ValidRect(rect);
  if (savedClip != nullptr) {
    tb::SetClip(savedClip);
    tb::DisposeRgn(savedClip);
  }
  if (marquee) ShowMarquee();
  PopCursor();
  tb::SetPort(savedPort);
}

void DrawImageWin(tb::WindowPtr window) {
  if (window == nullptr) return;
  const tb::Rect content = ImageContentRect(window);
  tb::Handle image = GetWinImage(window);
  DrawImageContent(window, reinterpret_cast<tb::PicHandle>(image), &content);
  RestoreWinImageState(image);
}

namespace {

tb::ControlHandle gImageBar = nullptr;
int16_t gImagePart = 0;

// Expects the window's port to be current. The uncovered region is thrown away; callers draw the
// gap themselves with DrawImageBand once the bars have their final values.
void ScrollImageBy(tb::WindowPtr window, int16_t dh, int16_t dv) {
  const tb::Rect content = ImageContentRect(window);
  tb::RgnHandle rgn = tb::NewRgn();
  tb::ScrollRect(&content, static_cast<int16_t>(-dh), static_cast<int16_t>(-dv), rgn);
  if (rgn != nullptr) tb::DisposeRgn(rgn);
  if (IsMarqueeDrawn()) MoveMarqueeBox(-dh, dv);
}

void ImageScrollAction(tb::ControlHandle bar, int16_t part) {
  if (bar != gImageBar || part != gImagePart) return;
  const int16_t step = (part == tb::inUpButton || part == tb::inDownButton) ? 1 : 50;
  const int16_t sign = (part == tb::inUpButton || part == tb::inPageUp) ? -1 : 1;
  const int16_t old = tb::GetControlValue(bar);
  // The sum is clamped before it is narrowed, and the picture then moves by the real change. From
  // value 30, a page up of 50 scrolls 30 pixels.
  const int16_t now = static_cast<int16_t>(std::clamp<int32_t>(old + sign * step, tb::GetControlMinimum(bar), tb::GetControlMaximum(bar)));
  if (now == old) return;
  tb::SetControlValue(bar, now);
  tb::WindowPtr window = (*bar)->contrlOwner;
  const bool vertical = bar == GetWinControl(window, kVertBarSlot);
  ScrollImageBy(window, vertical ? 0 : static_cast<int16_t>(now - old), vertical ? static_cast<int16_t>(now - old) : 0);
}

}  // namespace

namespace {

// Draws the band of the content that a scroll by change pixels along one bar brought into view,
// limited to 15 pixels inside the port's right and bottom edges.
void DrawImageBand(tb::WindowPtr window, bool vertical, int32_t change) {
  if (change == 0) return;
  tb::Rect band = ImageContentRect(window);
  const int32_t n = std::abs(change);
  if (vertical) {
    // In a content of 0 to 285, a change of 40 gives the band 245 to 285 and a change of -40 gives
    // 0 to 40. A change larger than the content gives all of it.
    if (change > 0) band.top = static_cast<int16_t>(std::max<int32_t>(band.top, band.bottom - n));
    else band.bottom = static_cast<int16_t>(std::min<int32_t>(band.bottom, band.top + n));
  } else {
    if (change > 0) band.left = static_cast<int16_t>(std::max<int32_t>(band.left, band.right - n));
    else band.right = static_cast<int16_t>(std::min<int32_t>(band.right, band.left + n));
  }
  band.right = std::min<int16_t>(band.right, static_cast<int16_t>(window->portRect.right - 15));
  band.bottom = std::min<int16_t>(band.bottom, static_cast<int16_t>(window->portRect.bottom - 15));
  tb::Handle image = GetWinImage(window);
  DrawImageContent(window, reinterpret_cast<tb::PicHandle>(image), &band);
  RestoreWinImageState(image);
}

bool IsImageKind(WinKind kind) { return kind == 27 || kind == 28 || kind == 30 || kind == 31; }

// The shift of the content that brings [lo, hi) inside [from, to): none when it lies inside; a span
// longer than the content shows its start.
int32_t ShiftIntoView(int32_t lo, int32_t hi, int32_t from, int32_t to) {
  if (lo < from) return lo - from;
  // In a content of 0 to 200, a span of 250 to 270 needs 70. A span of 50 to 300 is too long: the
  // min picks 50 instead of 100, which puts its start at the content's edge.
  if (hi > to) return std::min(hi - to, lo - from);
  return 0;
}

// Moves one bar of an image window by up to want pixels within its range; the change made.
int32_t MoveImageBar(tb::ControlHandle bar, int32_t want) {
  if (bar == nullptr || want == 0) return 0;
  const int32_t old = tb::GetControlValue(bar);
  const int32_t now = std::clamp<int32_t>(old + want, tb::GetControlMinimum(bar), tb::GetControlMaximum(bar));
  if (now != old) tb::SetControlValue(bar, static_cast<int16_t>(now));
  return now - old;
}

}  // namespace

void ScrollWinTo(tb::WindowPtr window, const tb::Rect& target) {
  if (window == nullptr || !IsImageKind(GetWinKind(window)) || ControlsOf(window) == nullptr) return;
  if (target.right < target.left || target.bottom < target.top) return;
  const tb::Rect content = ImageContentRect(window);
  if (tb::EmptyRect(&content)) return;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  // An empty target counts as one pixel. The bars move first, because their clamped change decides
  // how far the pixels may go and DrawImageContent takes the picture's offset from them.
  const int32_t dh = MoveImageBar(GetWinControl(window, kHorzBarSlot),
                                  ShiftIntoView(target.left, std::max<int32_t>(target.right, target.left + 1), content.left, content.right));
  const int32_t dv = MoveImageBar(GetWinControl(window, kVertBarSlot),
                                  ShiftIntoView(target.top, std::max<int32_t>(target.bottom, target.top + 1), content.top, content.bottom));
  if (dh != 0 || dv != 0) {
    ScrollImageBy(window, static_cast<int16_t>(dh), static_cast<int16_t>(dv));
    DrawImageBand(window, false, dh);
    DrawImageBand(window, true, dv);
  }
  tb::SetPort(savedPort);
}

void ScrollWinToMarquee(tb::WindowPtr window) {
  if (!IsMarqueeDrawn()) return;
  const Box box = GetMarqueeBox();
  const tb::Point a = CoordToPt(Coord{box.xMin, box.yMin});
  const tb::Point b = CoordToPt(Coord{box.xMax, box.yMax});
  // The converted corners may come out in either order, so min and max sort them into top, left,
  // bottom, right.
  const tb::Rect r{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
  ScrollWinTo(window, r);
}

void TrackImageWinScroll(tb::Point globalPoint) {
  tb::WindowPtr window = CurWin();
  if (window == nullptr || !IsImageKind(GetWinKind(window))) return;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  tb::Point p = globalPoint;
  tb::GlobalToLocal(&p);
  tb::ControlHandle bar = nullptr;
  const int16_t part = tb::FindControl(p, window, &bar);
  const bool vertical = bar != nullptr && bar == GetWinControl(window, kVertBarSlot);
  // Parts below the arrow codes, including 0 for a miss, are refused, as are controls other than
  // the two bars.
  if (bar == nullptr || (!vertical && bar != GetWinControl(window, kHorzBarSlot)) || part < tb::inUpButton) {
    tb::SetPort(savedPort);
    return;
  }
  const int16_t before = tb::GetControlValue(bar);
  // The picture stands still during a thumb drag and is shifted once at the end. For the other
  // parts ImageScrollAction shifts it on each call.
  if (part == tb::inThumb) {
    tb::TrackControl(bar, p, nullptr);
    const int16_t change = static_cast<int16_t>(tb::GetControlValue(bar) - before);
    if (change != 0) ScrollImageBy(window, vertical ? 0 : change, vertical ? change : 0);
  } else {
    gImageBar = bar;
    gImagePart = part;
    tb::TrackControl(bar, p, ImageScrollAction);
    gImageBar = nullptr;
    gImagePart = 0;
  }
  // The tracked part is fixed, so the steps of one press run in one direction and a single band of
  // the total change covers the gap.
  DrawImageBand(window, vertical, tb::GetControlValue(bar) - before);
  tb::SetPort(savedPort);
}

void FitImageWinToPict(tb::WindowPtr window) {
  if (window == nullptr) return;
  tb::Rect view{}, pict{};
  GetPictWinRects(window, &view, &pict);
  if (tb::EmptyRect(&pict)) return;
  tb::Rect r = pict;
  GrowRectBy15(&r);
  tb::SizeWindow(window, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top), tb::kTrue);
  // The current window's drawing rectangle is stored globally and must follow the new size before
  // anything is laid out or drawn.
  if (window == CurWin()) gDrawRect() = GetWinDrawRect(window, 0);
  ClipToContent(window);
  // The layout also refits the bars, and their values set the picture's offset, so it has to come
  // before DrawImageWin.
  ResizeWinByClass(window, 4);
  DrawImageWin(window);
  DrawWinControls(window);
}
