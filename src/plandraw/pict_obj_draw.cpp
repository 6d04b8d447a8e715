/*
 * Decides what happens to one placed picture when the plan is drawn or the element is removed.
 * DrwPictObj filters by state, layer and story, then sends the picture to an export sink or a
 * plot, or carries on with culling, snap points and the display record. Captures, prints and the
 * QZL writer are drawn at once through DrwPictElem; for the screen the region is only invalidated,
 * and the replay of the record added here paints it later. The same function undoes its work when
 * the removing flag is set.
 */
#include "plandraw/pict_obj_draw.h"

#include <algorithm>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "geom/elem_edges.h"
#include "geom/elem_ref_points.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/export_sinks.h"
#include "plandraw/pict_draw.h"
#include "plandraw/poly_clip.h"
#include "plandraw/story_tests.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"
#include "windows/view_contexts.h"

namespace {

// Sets the port for the drawer's span and restores the previous one.
struct PortScope {
  tb::GrafPtr saved = nullptr;
  // A nil port leaves the current one in use.
  explicit PortScope(tb::GrafPtr port) {
    tb::GetPort(&saved);
    if (port != nullptr) tb::SetPort(port);
  }
  ~PortScope() {
    if (saved != nullptr) tb::SetPort(saved);
  }
};

}  // namespace

tb::RgnHandle GetPictObjRgn(tb::GrafPtr port, const PictObj& rec) {
  Coord corners[4];
  GetPictObjCorners(&rec, corners);
  tb::Handle pts = tb::NewHandle(static_cast<tb::Size>(sizeof corners));
  if (pts == nullptr) return nullptr;
  std::memcpy(*pts, corners, sizeof corners);
  // Holds the index of the last corner, not the count. Clipping can add corners: a turned square
  // cut at all four tips has eight, so last goes from 3 to 7.
  int32_t last = 3;
  const Box view = GetVisibleModelBox();
  ClipPolyToRect(&last, pts, &view);
  // Fewer than three corners enclose nothing. The size test makes sure the handle really holds
  // last + 1 corners of 16 bytes each before they are read.
  if (last + 1 < 3 || static_cast<int64_t>(tb::GetHandleSize(pts)) < (int64_t{last} + 1) * 16) {
    tb::DisposeHandle(pts);
    return nullptr;
  }
  tb::RgnHandle rgn = tb::NewRgn();
  if (rgn == nullptr) {
    tb::DisposeHandle(pts);
    return nullptr;
  }
  PortScope scope(port);
  auto at = [&](int32_t i) {
    Coord c;
    // The handle is not locked, so its address is taken afresh for each corner.
    std::memcpy(&c, *pts + static_cast<size_t>(i) * sizeof(Coord), sizeof c);
    return XYToPt(c.x, c.y);
  };
  tb::OpenRgn();
  const tb::Point first = at(0);
  tb::MoveTo(first.h, first.v);
  for (int32_t i = 1; i <= last; ++i) {
    const tb::Point p = at(i);
    tb::LineTo(p.h, p.v);
  }
  tb::LineTo(first.h, first.v);
  tb::CloseRgn(rgn);
  tb::InsetRgn(rgn, -1, -1);
  tb::DisposeHandle(pts);
  return rgn;
}

void DrwPictObj(tb::GrafPtr port, int32_t index) {
  // Indexes start at 1; anything outside the table is ignored.
  if (index < 1 || index > GetElemCount(kPictObjType, nullptr, false)) return;
  PictObj rec;
  std::memcpy(&rec, GetPictObjRec(index), sizeof rec);
  // The filter holds on every target, the export included.
  if (rec.head.state <= 0 || (GetLayerFlags(rec.head.layer) & kLayerHidden) != 0 ||
      rec.head.story != GetCurStory()) {
    return;
  }
  const uint8_t target = gDrawTarget();
  if (target == kTargetPagemonde) {
    // This export leaves before the interrupt test and the zoom culling, so it also receives
    // pictures outside the visible area.
    GetPagemondeSinks().putPQBegGroup(kPictObjType, &rec);
    GetPagemondeSinks().putPQPicture(&rec);
    return;
  }
  if (CheckUserBreak()) {
    // Records that the drawing was cut short, as this picture is left out.
    gDrawInterrupted() = 1;
    return;
  }
  // A plot takes the picture's frame; otherwise only the screen targets and the QZL writer take it.
  if (gPlotPass() != 0) {
    DrwPictElem(port, nullptr, rec);
    return;
  }
  if (!IsScreenTarget() && target != kTargetQzl) return;
  Coord corners[4];
  GetPictObjCorners(&rec, corners);
  Box box;
  CalcRotCoordsBox(4, corners, &box, false, 0.0);
  const bool printing = gPrinting() != 0, toPicture = gDrawToPicture() != 0;
  const bool recording = gRecording() != 0, removing = gRemoving() != 0;
  // Done before culling, so a picture outside the zoom still counts towards the drawn box.
  if (recording && !removing && !printing && !toPicture) AddToDrawnBox(&box);
  if (IsScreenTarget()) {
    const Box zoom = LiveZoomTop();
    if (IsBoxOutside(&box, &zoom)) return;
  }
  if (recording && !printing && !toPicture) {
    for (int16_t i = 0; i < 4; ++i) {
      // The corner number is part of the key, so removal must use the same numbering as adding.
      const SnapKey key{kSnapKindPictObj, 0, i};
      const tb::Point pt = XYToPt(corners[i].x, corners[i].y);
      if (removing) {
        RemoveSnapPoint(pt, key, index);
      } else {
        AddSnapPoint(pt, key, index);
      }
    }
  }
  if (recording) {
    if (removing) {
      RemoveDispRecs(kDispPictElem, index);
    } else {
      DispPictElemRec r{};
      r.h.opcode = kDispPictElem;
      r.h.pen = static_cast<uint8_t>(rec.head.state);
      r.h.key = index;
      r.h.size = sizeof r;
      BoxToPixRect(&r.box, box.xMin, box.yMin, box.xMax, box.yMax);
      AddDispRec(&DispListOf(kDispPictElem), &r, sizeof r, false);
    }
  }
  tb::GrafPtr into = port;
  if (into == nullptr) tb::GetPort(&into);
  // A picture, a print and the QZL writer take the picture now; a print is drawn at printer
  // resolution by the picture drawing.
  if (toPicture || printing || target == kTargetQzl) {
    // A removal has nothing to draw on these targets.
    if (!removing) DrwPictElem(into, nullptr, rec);
    return;
  }
  tb::RgnHandle rgn = GetPictObjRgn(into, rec);
  // With no region there is nothing to repaint now, but the record and snap points stay
  // registered.
  if (rgn == nullptr) return;
  {
    PortScope scope(into);
    tb::InvalRgn(rgn);
    // A removed picture is also whitened at once; the invalidated region then lets the update
    // redraw whatever lay beneath.
    if (removing) FillRgnWhite(rgn);
  }
  tb::DisposeRgn(rgn);
}

// The drawer's second argument is ignored, and the nil port means the current one.
void InstallPictObjDrawer() {
  SetElemDrawer(kPictObjType, [](int32_t index, int16_t) { DrwPictObj(nullptr, index); });
}
