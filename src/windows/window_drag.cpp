/*
 * Carries out title-bar drags, grow-box drags and zoom-box clicks, then brings a window's contents
 * into line with its new place or size. GrowZoomWin settles activation, tracks the mouse, limits
 * the size and resizes the window, then branches on the window kind, with separate follow-ups for
 * plan and 3D windows. ZoomPlanInPlace is a shorter route for a plan window that is not in front
 * while points are being entered. The old drawing rectangle must be read before the window changes
 * size, because the zoom history is stretched by the ratio of old to new.
 */
#include "windows/window_drag.h"

#include <algorithm>

#include "base/cursors.h"
#include "base/screen_mapping.h"
#include "base/user_break.h"
#include "plandraw/window_redraw.h"
#include "dimensions/area_calc_win.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/win32/system_info.h"
#include "shell/main_loop.h"
#include "shell/loop_tool_state.h"
#include "windows/snap_grid.h"
#include "windows/view3d_state.h"
#include "windows/activate_seams.h"
#include "windows/quick_views_palette.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_frames.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "windows/scroll_bars.h"
#include "windows/window_updates.h"
#include "windows/watch_palette.h"
#include "windows/zoom_display.h"
#include "shell/editor_hooks.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int32_t kDragBreakTicks = 5;
constexpr int16_t kDragCursor = 1;
constexpr int16_t kLoadingDragCursor = 22;
constexpr int16_t kAbortedDrag = -3000;  // a vertical offset at or below this: the drag was given up
constexpr int16_t kSharedPaletteDlg = 1329;
constexpr int16_t kWatchPaletteDlg = 1914;

tb::Rect gLastDrawRect{};
int16_t g3DImageWidth = 0;
int16_t g3DImageHeight = 0;

// The same kinds that GetWinClass puts in class 1; IsTextKind likewise matches class 3. A change
// to the ranges there has to be repeated here.
bool IsPlanKind(WinKind kind) { return kind >= 20 && kind <= 24; }
bool IsTextKind(WinKind kind) { return (kind >= 35 && kind <= 49) || kind == 51; }
int16_t Width(const tb::Rect& r) { return static_cast<int16_t>(r.right - r.left); }
int16_t Height(const tb::Rect& r) { return static_cast<int16_t>(r.bottom - r.top); }
// Keeps a sum of two 16-bit coordinates from wrapping round: 32760 + 100 gives 32767 instead of a
// negative position.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

// A failed query counts as outline dragging, so callers then take the path that activates and
// redraws more.
bool DragsFullWindows() {
  w32::BOOL on = 0;
  return w32::SystemParametersInfoA(w32::SPI_GETDRAGFULLWINDOWS, 0, &on, 0) != 0 && on != 0;
}

bool PointInputRuns() {
  const MainLoopState& loop = LoopState();
  return loop.firstPointInput != 0 || loop.furtherPointInput != 0;
}

// Gives 0 for a window that is no palette dialog, so that comparing the result with the dialog ids
// simply fails.
int16_t PaletteDlgOf(tb::WindowPtr window) {
  return GetWinKind(window) == 10 ? GetPaletteDlgId(window) : static_cast<int16_t>(0);
}

// The activation a drag asks for before (and, when the desktop drags outlines, after) the drag.
void ActivateForDrag(tb::WindowPtr window, WinKind kind, bool activateDocs) {
  // Kinds up to 15 are activated whatever activateDocs says; a document only when it is allowed
  // and not already current.
  if (kind <= 15 || (activateDocs && window != CurWin())) ActivateWin(window, false);
  const WinKind cur = CurWinKind();
  if (cur == 20 || cur == 22) KeepQuickViewsInFront(CurWin());
}

// The selection-mark world of the context window takes the new drawing rectangle; a beep when it
// could not be made (the marks are then inverted on the screen).
void ResizeMarkWorld(tb::WindowPtr window) {
  ResizeSelGWorld(window);
  if (CurSelFeedback().world == nullptr) Beep(1);
}

// The live zoom history follows a drawing rectangle that changed from oldRect.
void StretchLiveZoom(const tb::Rect& oldRect, const tb::Rect& newRect) {
  LiveView& live = GetLiveView();
  // At least the first entry is stretched, even with a count of 0, and never more than
  // kZoomHistoryLen entries.
  const int32_t n = std::clamp<int32_t>(live.zoomCount, 1, kZoomHistoryLen);
  StretchZoomHistory(live.zoomHist, n, oldRect, newRect);
  gLastDrawRect = oldRect;
}

bool ImageHolds(tb::WindowPtr window, const tb::Rect& drawRect) {
  tb::Handle image = GetWinImage(window);
  tb::Rect frame{};
  const bool framed = image != nullptr && emu::GetDIBPictFrame(image, &frame);
  // GetWinImage leaves the picture locked. Its earlier state goes back as soon as the frame has
  // been read, so a mere size check does not keep it locked in memory.
  RestoreWinImageState(image);
  return framed && Width(drawRect) <= Width(frame) && Height(drawRect) <= Height(frame);
}

// Step 10 for the 3D windows: the image rectangle follows the window; a window that only became
// smaller keeps its picture, one that grew within its stored image is drawn from the image.
void Resized3DWin(tb::WindowPtr window, WinKind kind, bool zoom, const tb::Rect& oldRect) {
  if (kind == 27 && Is3DInput()) ResizeMarkWorld(window);
  const tb::Rect r = GetWinDrawRect(window, kind);
  SetView3DImageRect(r.top, r.left, r.bottom, r.right);
  ActivateWin(window, true);
  WinDrawFlags& flags = DrawFlags();
  // Growth in one direction is enough: going from 400 x 300 to 500 x 200 uncovers a strip that the
  // present picture does not fill.
  const bool grew = Width(r) > Width(oldRect) || Height(r) > Height(oldRect);
  if (flags.incomplete3D == 0 && !grew) {
    if (kind == 27) Store3DImageSize(r);
    return;
  }
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::SetPort(window);
  flags.contentsDrawing = 1;
  bool incomplete = true;
  // A complete image that is large enough is drawn with true; an incomplete or too small one goes
  // through the other branch.
  if (flags.incomplete3D == 0 && ImageHolds(window, r)) {
    if (zoom) {
      const tb::RGBColor back = GetWinBackColor(window);
      tb::RGBBackColor(&back);
      tb::EraseRect(&window->portRect);
    }
    incomplete = DrawWindowContents(window, true);
  } else {
    incomplete = DrawWindowContents(window, false);
    // Takes the whole port out of the update region, so that what was just drawn is not asked for
    // again by an update event.
    tb::ValidRect(&window->portRect);
  }
  flags.contentsDrawing = 0;
  // A drawing that was not finished leaves the flag set, so the next resize draws again even if
  // the window only shrinks.
  flags.incomplete3D = incomplete ? 1 : 0;
  LongOpStop();
  if (kind == 27) Store3DImageSize(r);
  tb::SetPort(old);
}

// Step 10 for plan-type windows: the marks' world and the zoom history follow the window, which is
// redrawn at the same scale.
void ResizedPlanWin(tb::WindowPtr window, const tb::Rect& oldRect, bool fullRedraw) {
  const tb::Rect r = GetWinDrawRect(window, 0);
  // The live zoom history belongs to the context window only; stretching it for another window
  // would change the wrong view.
  if (DbWinRef() == window) {
    ResizeMarkWorld(window);
    StretchLiveZoom(oldRect, r);
  }
  if (fullRedraw) ResizeWinByClass(window, GetWinClass(GetWinKind(window)));
  if (window == CurWin()) RedrawWindow(6, window);
  // The points of a running input no longer match the window.
  if (PointInputRuns()) {
    LoopState().result = 0;
    LoopState().leave = 1;
  }
  ActivateWin(window, true);
  SetWinCtxRect(window);
}

}  // namespace

tb::Rect& LastDrawRect() { return gLastDrawRect; }

// Holds xMin and yMax fixed and moves the other two edges, so the model size of a pixel stays the
// same. Going from 400 x 300 to 600 x 300 gives sx = 1.5 and sy = 1: an entry with x from 0 to 80
// then runs from 0 to 120, and 80/400 and 120/600 are both 0.2 units per pixel.
void StretchZoomHistory(Box* entries, int32_t count, const tb::Rect& oldRect, const tb::Rect& newRect) {
  if (entries == nullptr || count <= 0) return;
  const double oldW = Width(oldRect), oldH = Height(oldRect);
  // An empty old rectangle gives no scale to keep.
  if (oldW <= 0 || oldH <= 0) return;
  const double sx = Width(newRect) / oldW;
  const double sy = Height(newRect) / oldH;
  for (int32_t i = 0; i < count; ++i) {
    Box& b = entries[i];
    b.xMax = b.xMin + (b.xMax - b.xMin) * sx;
    b.yMin = b.yMax - (b.yMax - b.yMin) * sy;
  }
}

void Store3DImageSize(const tb::Rect& rect) {
  g3DImageWidth = Width(rect);
  g3DImageHeight = Height(rect);
}

// Either pointer may be null when only the other value is wanted; both values are 0 until a size
// has been stored.
void Get3DImageSize(int16_t* width, int16_t* height) {
  if (width != nullptr) *width = g3DImageWidth;
  if (height != nullptr) *height = g3DImageHeight;
}

void DragWin(tb::WindowPtr window, int16_t modifiers, tb::Point where, bool noActivate) {
  const WinKind kind = GetWinKind(window);
  // GetWinKind gives 0 for nil and 1 or 2 for windows outside the list, so this also turns away
  // foreign windows. It stands before the break interval is changed, which the end of the method
  // restores.
  if (window == nullptr || kind <= 2) return;
  const int32_t oldInterval = GetBreakInterval();
  SetBreakInterval(kDragBreakTicks);
  const bool activateDocs = !noActivate && (modifiers & tb::cmdKey) == 0;
  ActivateForDrag(window, kind, activateDocs);
  // When the button is already up, the click only activates the window and nothing is tracked.
  if (tb::StillDown()) {
    PushCursor(kind == 9 ? kLoadingDragCursor : kDragCursor);
    tb::GrafPtr oldPort = nullptr;
    tb::GetPort(&oldPort);
    tb::RgnHandle outline = tb::NewRgn();
    if (outline != nullptr) {
      // The drag works on a copy, because the structure region itself belongs to the window.
      tb::CopyRgn(reinterpret_cast<tb::WindowPeek>(window)->strucRgn, outline);
      const tb::Rect desk = (**tb::GetGrayRgn()).rgnBBox;
      // One rectangle serves as both limit and slop. Its fields run top, left, bottom, right: a
      // desktop of 1024 x 768 starting at 0, 0 gives 44, 4, 764, 1020.
      const tb::Rect limit{44, 4, static_cast<int16_t>(desk.bottom - 4), static_cast<int16_t>(desk.right - 4)};
      const int32_t offset = tb::DragGrayRgn(outline, where, &limit, &limit, tb::noConstraint, nullptr);
      // The high word holds the vertical and the low word the horizontal distance, both signed:
      // 0x000AFFFB means 10 down and 5 to the left.
      const auto dv = static_cast<int16_t>(static_cast<uint32_t>(offset) >> 16);
      const auto dh = static_cast<int16_t>(offset & 0xFFFF);
      // DragGrayRgn reports a release outside the slop rectangle as 0x80008000, which makes dv
      // -32768 and fails this test. A drag back to the starting point moves nothing either.
      if (dv > kAbortedDrag && (dv != 0 || dh != 0)) {
        tb::Rect g{};
        GetWinGlobalRect(window, &g);
        // The last argument keeps MoveWindow from bringing the window forward; the order of the
        // windows is left to the activation code.
        tb::MoveWindow(window, Clamp16(int32_t{g.left} + dh), Clamp16(int32_t{g.top} + dv), tb::kFalse);
      }
      tb::DisposeRgn(outline);
    }
    tb::SetPort(oldPort);
    PopCursor();
    if (IsPlanKind(kind)) SetWinCtxRect(window);
  }
  if (activateDocs) {
    if (!DragsFullWindows()) ActivateForDrag(window, kind, true);
    switch (kind) {
      case 22: ShowSectionWin(window); break;
      case 23: ShowAreaCalcWin(); break;
      case 24: ShowLibPartDrawWin(window); break;
      case 27:
      case 28: Refresh3DWin(window); break;
      case 37: GetEditorHooks().updListing(1); break;
      case 38: GetEditorHooks().updListing(2); break;
      default: break;
    }
  }
  SetBreakInterval(oldInterval);
}

bool ZoomPlanInPlace(tb::WindowPtr window, int16_t part, tb::Point where) {
  if (part != kZoomInPart && part != kZoomOutPart) return false;
  if (GetWinKind(window) != kWinKindPlan || !PointInputRuns()) return false;
  const int16_t code = part == kZoomInPart ? tb::inZoomIn : tb::inZoomOut;
  // A release outside the box still counts as handled. Returning false would make GrowZoomWin
  // activate the window, although the user gave up the click.
  if (!tb::TrackBox(window, where, code)) return true;
  tb::WindowPtr ctx = DbWinRef();
  // The running input may belong to another window. Its context is put aside and this window's
  // loaded, because the steps below work on the live view.
  const bool switched = ctx != window;
  if (switched) {
    // A context window that is no longer in the list is not stored, and not loaded again at the
    // end.
    if (ctx != nullptr && GetWinListIndex(ctx) >= 0) StoreWinContext(ctx);
    LoadWinContext(window, true);
  }
  const tb::Rect oldRect = GetWinDrawRect(window, kWinKindPlan);
  // Has to come before the zoom, while the grow area can still be computed at the old corner.
  InvalGrowArea(window);
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(window);
  tb::ZoomWindow(window, code, tb::kFalse);
  ClipToContent(window);
  ResizeMarkWorld(window);
  const tb::Rect r = GetWinDrawRect(window, kWinKindPlan);
  StretchLiveZoom(oldRect, r);
  ResizeWinByClass(window, GetWinClass(GetWinKind(window)));
  // Read after StretchLiveZoom, so that the transform, the snap grid and the scroll bars all take
  // the stretched view.
  const Box top = LiveZoomTop();
  SetWindowTransform(&r, &top, window);
  ResetSnapGrid(&r);
  UpdZoomFromRect(&r, &top, window);
  SetScrollBars(&top, window);
  DrwPlanElems(window);
  SetScrollBars(&top, window);
  SetWinCtxRect(window);
  if (switched) {
    // The changed view is saved under this window before the input's own context replaces it.
    StoreWinContext(window);
    if (ctx != nullptr && GetWinListIndex(ctx) >= 0) LoadWinContext(ctx, true);
  }
  tb::SetPort(oldPort);
  return true;
}

void GrowZoomWin(tb::WindowPtr window, int16_t part, tb::Point where) {
  const WinKind kind = GetWinKind(window);
  if (window == nullptr || kind <= 2) return;
  const bool grow = part == kGrowPart;
  if (grow && !tb::StillDown()) {
    ActivateWin(window, false);
    return;
  }
  const int16_t dlg = PaletteDlgOf(window);
  // These palettes can be resized without first being activated, even though they are not the
  // front document.
  const bool floating = kind == 14 || dlg == kSharedPaletteDlg || dlg == kWatchPaletteDlg;
  if (window != GetFrontDocWin(true) && !floating) {
    if (ZoomPlanInPlace(window, part, where)) return;
    ActivateWin(window, false);
  }
  const WinClass cls = GetWinClass(kind);
  // Class 5 covers kinds 50 and 52 to 57, of which only kind 50 can be resized here.
  if (cls == 5 && kind != 50) return;
  tb::GrafPtr oldPort = nullptr;
  tb::GetPort(&oldPort);
  tb::SetPort(window);
  tb::Rect limits{};
  GetWinSizeLimits(kind, window, &limits);
  // The limits are sizes, not a place: left and top hold the smallest width and height, right the
  // largest width.
  const int16_t minW = limits.left, minH = limits.top, maxW = limits.right;
  const tb::Rect port = window->portRect;
  int16_t width = Width(port), height = Height(port);
  const int16_t zoomCode = part == kZoomInPart ? tb::inZoomIn : tb::inZoomOut;
  if (grow) {
    const int32_t size = tb::GrowWindow(window, where, &limits);
    // GrowWindow returns 0 when the size did not change. Otherwise the low word is the width and
    // the high word the height: 0x012C0190 is 400 wide and 300 high.
    if (size == 0) {
      tb::SetPort(oldPort);
      return;
    }
    width = static_cast<int16_t>(size & 0xFFFF);
    height = static_cast<int16_t>(static_cast<uint32_t>(size) >> 16);
  } else if (!tb::TrackBox(window, where, zoomCode)) {
    tb::SetPort(oldPort);
    return;
  }
  // These values size the window only after a grow; a zoom takes its size from ZoomWindow.
  width = std::max(width, minW);
  height = std::max(height, minH);
  if (maxW - minW <= 1) {
    // Fixed-width windows (their limits leave at most one pixel) stay one pixel narrower than their
    // maximum.
    const bool changed = width != Width(port) || height != Height(port);
    // With limits of 200 and 201 the width becomes 200. Kind 14 takes it in any case, the others
    // only after a change, so that an untouched window still leaves by the early return below.
    if (kind == 14 || (changed && (dlg == kSharedPaletteDlg || dlg == kWatchPaletteDlg || kind == 50))) {
      width = static_cast<int16_t>(maxW - 1);
    }
  }
  if (grow && width == Width(port) && height == Height(port)) {
    tb::SetPort(oldPort);
    return;
  }
  const bool fullWindows = DragsFullWindows();
  // Only a grow on a desktop that drags full windows goes without the full redraw, unless the
  // height is adjusted below.
  bool fullRedraw = !(grow && fullWindows);
  if (grow && (kind == 14 || kind == 50)) {
    const int16_t adjusted = kind == 14 ? AdjustQuickViewsHeight(window, height) : AdjustLibPartWinHeight(window, height);
    if (adjusted != height) fullRedraw = true;
    height = adjusted;
  }
  // The last moment at which the old rectangle can be read; the follow-ups compare it with the new
  // one.
  const tb::Rect oldRect = GetWinDrawRect(window, kind);
  // Classes 1, 3 and 4 are those with a grow box. The old corner is invalidated before it moves,
  // or the old box could stay visible inside a larger window.
  if (!fullWindows && (cls == 1 || cls == 3 || cls == 4)) InvalGrowArea(window);
  if (grow) tb::SizeWindow(window, width, height, fullWindows ? tb::kFalse : tb::kTrue);
  else tb::ZoomWindow(window, zoomCode, tb::kFalse);
  // The clip still has the old size; without this a grown window would be drawn only within its
  // former content.
  ClipToContent(window);
  if (window == CurWin()) CurDrawRect() = GetWinDrawRect(window, kind);
  if (kind == 10) {
    if (dlg == kSharedPaletteDlg) LayoutSharedPalette(window, true, true);
    if (fullRedraw && dlg == kWatchPaletteDlg) FitWatchPaletteList(window);
  } else if (kind == 14) {
    if (fullRedraw) DrawQuickViewsPalette(window);
  } else if (IsPlanKind(kind)) {
    ResizedPlanWin(window, oldRect, fullRedraw);
  } else if (kind == 27 || kind == 28) {
    Resized3DWin(window, kind, !grow, oldRect);
  } else if (kind == 30 || kind == 31 || IsTextKind(kind)) {
    if (fullRedraw) ResizeWinByClass(window, GetWinClass(GetWinKind(window)));
  } else if (kind == 50) {
    if (fullRedraw) LayoutLibPartWin(window);
  }
  tb::SetPort(oldPort);
}
