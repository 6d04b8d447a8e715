/*
 * Keeps the scale, zoom percentage and picture size shown in a window's bar in step with the
 * values behind them. NewWinZoomRec gives a window its zoom record, and two checked getters return
 * nullptr for a window of the wrong kind, which is how the other functions skip it. The record
 * also remembers what the controls last displayed, so an unchanged value causes no drawing.
 * SetWinsScale writes a scale first and then lets UpdScaleControl read it back, while zoom and
 * size texts reach the screen through SetTitleAndDraw and RedrawWinControl.
 */
#include "windows/zoom_display.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/number_texts.h"
#include "base/platform_helpers.h"
#include "database/plan_db.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "windows/scroll_bars.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/window_frames.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kScaleMenuId = 1956;
constexpr int16_t kScaleCtlMetric = 4043;
constexpr int16_t kScaleCtlImperial = 4044;

uint32_t gRenderStartTick = 0;

bool IsPlanKind(int16_t k) { return k >= 20 && k <= 24; }
bool IsPictKind(int16_t k) { return k == 30 || k == 31; }

tb::Handle ZoomHandle(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->zoomRec : nullptr;
}

tb::ControlHandle Control(tb::WindowPtr window, int16_t slot) { return GetWinControl(window, slot); }

tb::Handle ControlsOf(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  return r != nullptr ? r->controls : nullptr;
}

void SetTitleAndDraw(tb::WindowPtr window, int16_t slot, const char* text) {
  tb::ControlHandle c = Control(window, slot);
  if (c == nullptr) return;
  tb::setcontroltitle(c, text);
  RedrawWinControl(ControlsOf(window), slot, window);
}

// (0, 0, height, width) of a rectangle.
tb::Rect SizeRect(const tb::Rect& r) {
  return tb::Rect{0, 0, static_cast<int16_t>(r.bottom - r.top), static_cast<int16_t>(r.right - r.left)};
}

bool IsEmptyRect(const tb::Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// The size of the window's stored image as (0, 0, height, width); empty without one.
tb::Rect StoredImageRect(tb::WindowPtr window) {
  tb::Handle image = GetWinImage(window);
  if (image == nullptr) return tb::Rect{0, 0, 0, 0};
  const bool whole = tb::GetHandleSize(image) >= static_cast<tb::Size>(sizeof(tb::Picture));
  const tb::Rect frame = whole ? SizeRect(reinterpret_cast<tb::PicHandle>(image)[0]->picFrame) : tb::Rect{0, 0, 0, 0};
  RestoreWinImageState(image);
  return frame;
}

}  // namespace

// The pointer leads into a relocatable block and is good only until something moves memory, so
// fetch it again after Toolbox calls that may allocate. The size test refuses a block too short
// for the record.
PlanZoomRec* GetPlanZoomRec(tb::WindowPtr window) {
  tb::Handle h = ZoomHandle(window);
  if (h == nullptr || !IsPlanKind(GetWinKind(window)) || tb::GetHandleSize(h) < static_cast<tb::Size>(sizeof(PlanZoomRec))) {
    return nullptr;
  }
  return reinterpret_cast<PlanZoomRec*>(*h);
}

PictZoomRec* GetPictZoomRec(tb::WindowPtr window) {
  tb::Handle h = ZoomHandle(window);
  if (h == nullptr || !IsPictKind(GetWinKind(window)) || tb::GetHandleSize(h) < static_cast<tb::Size>(sizeof(PictZoomRec))) {
    return nullptr;
  }
  return reinterpret_cast<PictZoomRec*>(*h);
}

// The new block is allocated before the old one is disposed, so a memory error leaves the window
// with the record it had. Kinds of neither family return 0 without allocating.
int16_t NewWinZoomRec(int16_t kind, tb::WindowPtr window) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr) return 0;
  tb::Handle h = nullptr;
  if (IsPlanKind(kind)) {
    const tb::OSErr err = NewHandleChecked(&h, sizeof(PlanZoomRec));
    if (err != tb::noErr) return err;
    auto* z = reinterpret_cast<PlanZoomRec*>(*h);
    z->scaleStyle = GetWorkingUnits().lengthUnit;
    z->zoom = -1.0f;
  } else if (IsPictKind(kind)) {
    const tb::OSErr err = NewHandleChecked(&h, sizeof(PictZoomRec));
    if (err != tb::noErr) return err;
  } else {
    return 0;
  }
  r = GetWinRec(window);
  if (r->zoomRec != nullptr) tb::DisposeHandle(r->zoomRec);
  r->zoomRec = h;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Scale

void GetResMenuItemText(int16_t menuId, int16_t item, char* out) {
  if (out == nullptr) return;
  out[0] = '\0';
  const int16_t national = tb::GetNationalResFile();
  if (national == 0) return;
  const int16_t saved = tb::CurResFile();
  // GetMenu searches from the current resource file, so the national file is made current for the
  // lookup and the former one must be put back, or later lookups would start in the wrong file.
  tb::UseResFile(national);
  tb::MenuHandle menu = tb::GetMenu(menuId);
  if (menu != nullptr && item >= 1 && item <= tb::CountMenuItems(menu)) tb::getmenuitemtext(menu, item, out);
  tb::UseResFile(saved);
}

void SetScalePopup(int32_t scale, char* text) {
  if (text == nullptr) return;
  // Item 11 is 1:192 and item 12 1:120: the menu lists 192 before 120.
  static constexpr int32_t kStdScales[] = {4, 8, 12, 16, 24, 32, 48, 64, 96, 192, 120, 240, 360, 480, 600, 720, 960, 1920};
  // Index 0 goes with item 2, so 1:48 at index 6 takes item 8, while 1:100 is not in the table and
  // falls through to the plain number below.
  for (int16_t i = 0; i < static_cast<int16_t>(std::size(kStdScales)); ++i) {
    if (kStdScales[i] == scale) {
      GetResMenuItemText(kScaleMenuId, static_cast<int16_t>(i + 2), text);
      return;
    }
  }
  std::snprintf(text, 256, "1:%" PRId32, scale);
}

// The scale is read from wherever the window's database is at the moment: the live globals for the
// context window, the save area for a floor plan that is not live, otherwise the window's own
// handle. A stored denominator that is not positive gives the default scale of the kind.
int32_t GetWinScale(tb::WindowPtr window) {
  const int16_t kind = GetWinKind(window);
  ViewHolder* holder = GetViewHolder(window);
  const int32_t fallback = PrefScaleOfKind(kind);
  if (holder == nullptr) return fallback;
  if (window == DbWinRef()) return CurDrawScale().denom;
  if (kind == kWinKindPlan) {
    // The plan save area holds the floor plan's database only while another one is live.
    const DbGlobals& saved = SavedPlanGlobals();
    return saved.window == window && saved.scale.denom > 0 ? saved.scale.denom : fallback;
  }
  if (holder->db == nullptr || tb::GetHandleSize(holder->db) < static_cast<tb::Size>(sizeof(DbGlobals))) return fallback;
  const int32_t denom = reinterpret_cast<const DbGlobals*>(*holder->db)->scale.denom;
  return denom > 0 ? denom : fallback;
}

void UpdScaleControl(tb::WindowPtr window, int16_t style) {
  if (!IsPlanKind(GetWinKind(window)) || GetPlanZoomRec(window) == nullptr) return;
  const int32_t scale = GetWinScale(window);
  GetPlanZoomRec(window)->scaleStyle = style;
  bool replaced = false;
  tb::ControlHandle ctl = Control(window, kScaleCtlSlot);
  // The control is replaced on a change of style even when the template stays the same, as from 1
  // to 2; from 3 to 7 the template changes too. The old control is disposed only once the new one
  // exists, so a failed load keeps it.
  if (ctl != nullptr && style != GetPlanZoomRec(window)->scaleStyleBuilt) {
    const uint8_t hilite = (*ctl)->contrlHilite;
    tb::ControlHandle fresh = tb::GetNewControl(style < 5 ? kScaleCtlMetric : kScaleCtlImperial, window);
    if (fresh != nullptr) {
      tb::DisposeControl(ctl);
      tb::HideControl(fresh);
      tb::HiliteControl(fresh, hilite);
      // The slot must take the new handle, because the old control is gone and later drawing finds
      // its control through this array.
      reinterpret_cast<tb::ControlHandle*>(*ControlsOf(window))[kScaleCtlSlot] = fresh;
      ctl = fresh;
      replaced = true;
    }
  }
  // The record is fetched again, as creating and disposing controls may have moved it. A replaced
  // control goes on even with an unchanged scale, because its title has not been set yet.
  PlanZoomRec* z = GetPlanZoomRec(window);
  if (ctl == nullptr || (scale == z->scaleShown && !replaced)) return;
  char text[256];
  if (style > 4) {
    SetScalePopup(scale, text);
  } else {
    std::snprintf(text, sizeof text, "1:%" PRId32, scale);
  }
  tb::setcontroltitle(ctl, text);
  z->scaleShown = scale;
  z->scaleStyleBuilt = style;
  if (!replaced) {
    RedrawWinControl(ControlsOf(window), kScaleCtlSlot, window);
  } else if (LayoutWinBars(window, GetWinClass(kWinKindPlan))) {
    DrawWinControls(window);
  }
}

void SetWinsScale(int16_t kind, int32_t scale, int16_t style) {
  const double factor = scale * 0.001;
  // Writes the scale where the window's database is, live or stored. It has to run before
  // UpdScaleControl, which reads the scale back through GetWinScale.
  auto setDbScale = [&](tb::WindowPtr w) {
    if (scale <= 0) return;
    if (w == DbWinRef()) {
      CurDrawScale() = DrawScaleRec{scale, factor};
      return;
    }
    ViewHolder* h = GetViewHolder(w);
    if (h != nullptr && h->db != nullptr && tb::GetHandleSize(h->db) >= static_cast<tb::Size>(sizeof(DbGlobals))) {
      reinterpret_cast<DbGlobals*>(*h->db)->scale = DrawScaleRec{scale, factor};
    }
  };
  // The context window counts as having a database even with a null handle, since its data is in
  // the live globals.
  auto hasDb = [](tb::WindowPtr w) {
    ViewHolder* h = GetViewHolder(w);
    return h != nullptr && (h->db != nullptr || w == DbWinRef());
  };
  switch (kind) {
    // Only the floor plan's scale is written here; windows of kinds 20, 22 and 23 then refresh
    // their controls, each from its own scale.
    case 20: {
      if (scale > 0) {
        tb::WindowPtr plan = FindWin(kWinKindPlan);
        if (plan != nullptr && plan == DbWinRef()) {
          CurDrawScale() = DrawScaleRec{scale, factor};
        } else {
          SavedPlanGlobals().scale = DrawScaleRec{scale, factor};
        }
      }
      for (int32_t i = 0; i < CountWinList(); ++i) {
        tb::WindowPtr w = GetWinListWindow(i);
        const int16_t k = GetWinKind(w);
        if ((k == 20 || k == 22 || k == 23) && GetViewHolder(w) != nullptr) UpdScaleControl(w, style);
      }
      break;
    }
    // These two kinds change together in all their windows that have a database, whereas kind 22
    // below changes in the current window alone.
    case 21:
    case 24:
      for (int32_t i = 0; i < CountWinList(); ++i) {
        tb::WindowPtr w = GetWinListWindow(i);
        const int16_t k = GetWinKind(w);
        if ((k == 21 || k == 24) && hasDb(w)) {
          setDbScale(w);
          UpdScaleControl(w, style);
        }
      }
      break;
    case 22: {
      tb::WindowPtr w = CurWin();
      if (GetWinKind(w) == 22 && hasDb(w)) {
        setDbScale(w);
        UpdScaleControl(w, style);
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Zoom percentage

void FormatZoomPercent(float zoom, char* out) {
  // Decimals go down as the number grows, which keeps the text short: 0.05 becomes "0.0500 %", 0.5
  // becomes "0.50 %" and 150 has none. From 100000 the space is dropped, from 1000000 the percent
  // sign too.
  if (out == nullptr) return;
  const double z = zoom;
  if (z < 0.1) {
    std::snprintf(out, 32, "%6.4f%s", z, " %");
  } else if (z < 1.0) {
    std::snprintf(out, 32, "%4.2f%s", z, " %");
  } else if (z < 10.0) {
    std::snprintf(out, 32, "%4.1f%s", z, " %");
  } else if (z < 100000.0) {
    std::snprintf(out, 32, "%6.0f%s", z, " %");
  } else if (z < 1000000.0) {
    std::snprintf(out, 32, "%6.0f%s", z, "%");
  } else {
    std::snprintf(out, 32, "%8.0f", z);
  }
}

void UpdZoomFromRect(const tb::Rect* pixels, const Box* model, tb::GrafPtr window) {
  PlanZoomRec* z = GetPlanZoomRec(window);
  if (z == nullptr || pixels == nullptr || model == nullptr) return;
  // Pixels per metre of model, times the scale and the pixel size, is the size on screen over the
  // nominal size. With 500 pixels for 10 m at 1:100 and a pixel of 0.00035 m this is 50 * 100 *
  // 0.00035 = 1.75, hence 175 percent.
  const double modelWidth = model->xMax - model->xMin;
  const double pixelWidth = static_cast<double>(pixels->right) - pixels->left;
  // A shown rectangle of no width has no percentage: it is shown as the largest one.
  double zoom = modelWidth > 0.0 ? pixelWidth / modelWidth * CurDrawScale().denom * GetScreenPixelSize() * 100.0 : -1.0;
  if (!std::isfinite(zoom) || zoom > 3.0e38) zoom = -1.0;
  // The comparison is made in float, the type the record stores; in double, rounding alone would
  // make most values look changed.
  if (static_cast<float>(zoom) != z->zoom) ShowZoomPercent(window, static_cast<float>(zoom));
}

void ShowZoomPercent(tb::WindowPtr window, float zoom) {
  PlanZoomRec* z = GetPlanZoomRec(window);
  if (z == nullptr) return;
  // The stored percentage is then 32000 as well, so a repeated call without a valid value stops at
  // the zoomShown test.
  if (zoom < 0.0f) zoom = 32000.0f;
  z->zoom = zoom;
  if (zoom == z->zoomShown || Control(window, kZoomCtlSlot) == nullptr) return;
  char text[32];
  FormatZoomPercent(zoom, text);
  z->zoomShown = zoom;
  SetTitleAndDraw(window, kZoomCtlSlot, text);
}

// ---------------------------------------------------------------------------------------------
// Drawing one control

void RedrawWinControl(tb::Handle controls, int16_t slot, tb::WindowPtr window) {
  // The controls record is an array of handles, so both the slot number and the real size of the
  // block are checked before the slot is read.
  if (controls == nullptr || window == nullptr || slot < 0 || slot >= 8) return;
  if (tb::GetHandleSize(controls) < static_cast<tb::Size>((slot + 1) * sizeof(tb::ControlHandle))) return;
  tb::ControlHandle ctl = reinterpret_cast<tb::ControlHandle*>(*controls)[slot];
  if (ctl == nullptr) return;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  tb::RgnHandle savedClip = tb::NewRgn();
  if (savedClip != nullptr) tb::GetClip(savedClip);
  // The clip in force may leave out the control, so it is widened to the whole port for the
  // drawing and put back afterwards.
  tb::ClipRect(&window->portRect);
  const bool fract = tb::GetFractEnable();
  if (fract) tb::SetFractEnable(tb::kFalse);
  tb::Draw1Control(ctl);
  if (fract) tb::SetFractEnable(tb::kTrue);
  // In picture windows the control's area is taken out of the pending update, so the next update
  // event does not draw it again.
  if (IsPictKind(GetWinKind(window))) tb::ValidRect(&(*ctl)->contrlRect);
  if (savedClip != nullptr) {
    tb::SetClip(savedClip);
    tb::DisposeRgn(savedClip);
  } else {
    const tb::Rect area = GetWinDrawRect(window, 0);
    tb::ClipRect(&area);
  }
  tb::SetPort(savedPort);
}

// ---------------------------------------------------------------------------------------------
// Picture windows

void SetPictWinRects(tb::WindowPtr window, const tb::Rect* viewRect, const tb::Rect* pictRect) {
  PictZoomRec* z = GetPictZoomRec(window);
  if (z == nullptr) return;
  const int16_t kind = GetWinKind(window);
  // A picture rectangle counts only together with a view rectangle; otherwise the size comes from
  // the stored image.
  const tb::Rect pict = (pictRect != nullptr && viewRect != nullptr) ? SizeRect(*pictRect) : StoredImageRect(window);
  tb::Rect view = viewRect != nullptr ? SizeRect(*viewRect) : pict;
  // The view has a lower limit per kind: with a minimum window width of 100 the first term is 85,
  // so kind 31 gets 92 and kind 30 gets 106. Only the view is enlarged; the picture keeps its
  // size.
  const int16_t minW = std::max<int16_t>(static_cast<int16_t>(GetMinWinWidth() - 15), kind == 31 ? 92 : 106);
  const int16_t minH = static_cast<int16_t>(GetMinWinHeight() - 15);
  view.right = std::max(view.right, minW);
  view.bottom = std::max(view.bottom, minH);
  z = GetPictZoomRec(window);
  z->pictRect = pict;
  z->viewRect = view;
}

void GetPictWinRects(tb::WindowPtr window, tb::Rect* viewRect, tb::Rect* pictRect) {
  const PictZoomRec* z = GetPictZoomRec(window);
  const tb::Rect stored = StoredImageRect(window);
  tb::Rect view = z != nullptr ? z->viewRect : tb::Rect{0, 0, 0, 0};
  tb::Rect pict = z != nullptr ? z->pictRect : tb::Rect{0, 0, 0, 0};
  if (IsEmptyRect(view)) view = stored;
  if (IsEmptyRect(pict)) pict = stored;
  if (viewRect != nullptr) *viewRect = view;
  if (pictRect != nullptr) *pictRect = pict;
}

void SetPictSizeText(tb::WindowPtr window, int16_t h, int16_t v) {
  PictZoomRec* z = GetPictZoomRec(window);
  if (z == nullptr || Control(window, kZoomButtonSlot) == nullptr) return;
  if (z->sizeShownH == h && z->sizeShownV == v) return;
  char text[32];
  std::snprintf(text, sizeof text, "%dx%d", h, v);
  z->sizeShownH = h;
  z->sizeShownV = v;
  SetTitleAndDraw(window, kZoomButtonSlot, text);
}

void ShowPictWinSize(tb::WindowPtr window) {
  const PictZoomRec* z = GetPictZoomRec(window);
  if (z == nullptr) return;
  const tb::Rect r = IsEmptyRect(z->pictRect) ? z->viewRect : z->pictRect;
  SetPictSizeText(window, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top));
}

// Shows the picture position of a point, or the picture's size when the point lies outside. With
// global set, the point is in screen coordinates and is converted here; otherwise it is tested
// against viewRect as it stands.
void ShowPictPixelInfo(tb::WindowPtr window, int16_t h, int16_t v, bool global) {
  const PictZoomRec* z = GetPictZoomRec(window);
  if (z == nullptr) return;
  if (global) {
    if (window != CurWin()) return;
    tb::Point p{v, h};
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(window);
    tb::GlobalToLocal(&p);
    tb::SetPort(saved);
    const tb::Rect area = GetWinDrawRect(window, 0);
    if (tb::PtInRect(p, &area)) {
      const tb::ControlHandle hb = GetWinControl(window, kHorzBarSlot);
      const tb::ControlHandle vb = GetWinControl(window, kVertBarSlot);
      // The scroll bar values are added as the offset of the shown part: a point at 120, 80 with
      // bars at 200 and 50 gives 320x130. The sum is made in 32 bits and clamped, as it can exceed
      // a 16-bit coordinate.
      const int32_t x = p.h + (hb != nullptr ? tb::GetControlValue(hb) : 0);
      const int32_t y = p.v + (vb != nullptr ? tb::GetControlValue(vb) : 0);
      SetPictSizeText(window, static_cast<int16_t>(std::clamp<int32_t>(x, INT16_MIN, INT16_MAX)),
                      static_cast<int16_t>(std::clamp<int32_t>(y, INT16_MIN, INT16_MAX)));
      return;
    }
  } else {
    const tb::Point p{v, h};
    if (tb::PtInRect(p, &z->viewRect)) {
      SetPictSizeText(window, h, v);
      return;
    }
  }
  ShowPictWinSize(window);
}

void SetRenderClockStart(uint32_t tick) { gRenderStartTick = tick; }

// Sixty ticks make a second and the fraction is dropped, so 750 ticks give 12.
void SetRenderSeconds(tb::WindowPtr window) {
  if (gRenderStartTick == 0 || GetWinKind(window) != kWinKindPicture || GetPictZoomRec(window) == nullptr) return;
  SetRenderSeconds(window, static_cast<int32_t>((tb::TickCount() - gRenderStartTick) / 60u));
}

// The start tick only tells whether a rendering is being timed; the mark does not depend on the
// time elapsed.
void MarkRenderTime(tb::WindowPtr window) {
  if (gRenderStartTick == 0 || GetWinKind(window) != kWinKindPicture || GetPictZoomRec(window) == nullptr) return;
  SetRenderSeconds(window, 301);
}

int32_t GetRenderSeconds(tb::WindowPtr window) {
  const PictZoomRec* z = GetPictZoomRec(window);
  return z != nullptr ? z->seconds : 0;
}
