/*
 * Draws hotspot elements and the user origin as small crosses, and registers them as snap points
 * while recording. DrwHot sends a hotspot to an export writer or to the screen, where it also
 * keeps a display-list record in step. Both marks share DrwHotMark, which replay calls again with
 * the recorded pixel point. InstallHotspotDrawers must run before the redraw can reach any of this
 * through its hooks.
 */
#include "plandraw/hotspot_draw.h"

#include <cstring>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/drawn_box.h"
#include "plandraw/export_sinks.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr WinKind kAreaCalcWinKind = 23;
constexpr int16_t kUserOriginSnapIndex = 1;

// Points exactly on an edge count as inside.
bool InBox(Coord p, const Box& b) { return p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax; }

// Adding and removing build the same key from kind and index, so a removal pass must be given the
// values used when the point was added.
void RegisterPoint(tb::Point pt, uint8_t kind, int32_t index) {
  const SnapKey key{kind, 0, 0};
  if (gRemoving() != 0) {
    RemoveSnapPoint(pt, key, index);
  } else {
    AddSnapPoint(pt, key, index);
  }
}

void ReplayHotspot(const DispReplayArgs& args) { DrwHotMark(args.point.h, args.point.v); }

void UserOriginPass(int16_t) { DrwUserOrigin(true); }
void UserOriginSnapPass(int16_t) { DrwUserOrigin(false); }

}  // namespace

// Paints with whatever pen the caller has set. In a miniature the cross shrinks to a single dot.
void DrwHotMark(int16_t h, int16_t v) {
  if (gMiniature() != 0) {
    tb::MoveTo(h, v);
    tb::LineTo(h, v);
    return;
  }
  // The state is only read, to learn the pen width. For a mark at (10, 10) the first stroke runs
  // from (7, 7) to (14, 14); the second runs from (13, 7) to (6, 14) with a thin pen, or from (14,
  // 7) to (7, 14) with a wide one.
  tb::PenState pen{};
  tb::GetPenState(&pen);
  tb::MoveTo(static_cast<int16_t>(h - 3), static_cast<int16_t>(v - 3));
  tb::Line(7, 7);
  // A wide pen paints right of and below the line: the second diagonal starts one column further.
  if (pen.pnSize.h > 1) {
    tb::Move(0, -7);
  } else {
    tb::Move(-1, -7);
  }
  tb::Line(-7, 7);
}

void DrwHotPoint(tb::Point* out, double x, double y, uint8_t snapKind, int32_t snapKey) {
  const tb::Point pt = XYToPt(x, y);
  if (out != nullptr) *out = pt;
  DrwHotMark(pt.h, pt.v);
  if (gRecording() != 0) RegisterPoint(pt, snapKind, snapKey);
}

// Indexes count from 1, and those out of range are ignored.
void DrwHot(int32_t index) {
  const uint8_t target = gDrawTarget();
  if (target == kTargetNone) return;
  if (index < 1 || index > GetElemCount(kHotType, nullptr, false)) return;
  Hot rec;
  std::memcpy(&rec, GetHotRec(index), sizeof rec);
  // The export branch comes before the layer and story tests, so only the state decides here; the
  // same value serves as the pen.
  if (target == kTargetExport) {
    if (rec.head.state > 0) GetDxfSinks().dxfHotspot(rec.head.state, rec.pt);
    return;
  }
  if (rec.head.state <= 0 || (GetLayerFlags(rec.head.layer) & kLayerHidden) != 0 ||
      rec.head.story != GetCurStory()) {
    return;
  }
  if (target == kTargetPagemonde) {
    // The group call has to come first, as it announces the element that the next primitive
    // belongs to.
    GetPagemondeSinks().putPQBegGroup(kHotType, &rec);
    GetPagemondeSinks().putPQHotspot(&rec);
    return;
  }
  if (CheckUserBreak()) {
    gDrawInterrupted() = 1;
    return;
  }
  // A mark of the screen: never plotted, printed, captured in a picture or written by a writer.
  if (gPlotPass() != 0 || gPrinting() != 0 || gDrawToPicture() != 0) return;
  if (!IsScreenTarget() && target != kTargetLtSample) return;
  if (IsScreenTarget()) {
    // The drawn box grows before the visibility test, so it also covers hotspots outside the
    // visible part.
    if (gRecording() != 0 && gRemoving() == 0) AddPtToDrawnBox(&rec.pt);
    if (!InBox(rec.pt, GetVisibleModelBox())) return;
  }
  // Removal repaints the same cross in the white pattern.
  if (gRemoving() != 0) PenPatWhite();
  SetPenFore(rec.head.state);
  tb::Point pt{};
  DrwHotPoint(&pt, rec.pt.x, rec.pt.y, kSnapKindHot, index);
  tb::PenNormal();
  if (gRecording() == 0) return;
  if (gRemoving() != 0) {
    RemoveDispRecs(kDispHotspot, index);
    return;
  }
  // The key is the element index, which RemoveDispRecs above uses to find the record again.
  DispHotspotRec r{};
  r.h.opcode = kDispHotspot;
  r.h.pen = static_cast<uint8_t>(rec.head.state);
  r.h.key = index;
  r.h.size = sizeof r;
  r.pt = pt;
  AddDispRec(&DispListOf(kDispHotspot), &r, sizeof r, false);
}

// Without the mark, the call only registers or removes the snap point.
void DrwUserOrigin(bool withMark) {
  if (gPrinting() != 0 || gDrawToPicture() != 0) return;
  if (tb::GrafPtr front = CurWin(); front != nullptr && GetWinKind(front) == kAreaCalcWinKind) return;
  const Coord origin = gUserOrigin();
  if (!InBox(origin, GetVisibleModelBox())) return;
  const tb::Point pt = XYToPt(origin.x, origin.y);
  if (withMark) {
    // The two-pixel width selects the wide-pen branch in DrwHotMark.
    tb::PenSize(2, 2);
    PenXorBlack();
    SetPenFore(255);
    DrwHotMark(pt.h, pt.v);
    tb::PenNormal();
  }
  if (gRecording() != 0) RegisterPoint(pt, kSnapKindUserOrigin, kUserOriginSnapIndex);
}

void InstallHotspotDrawers() {
  SetElemDrawer(kHotType, [](int32_t index, int16_t) { DrwHot(index); });
  SetPassDrawer(kUserOriginDrawer, UserOriginPass);
  SetPassDrawer(kUserOriginSnap, UserOriginSnapPass);
  SetDispReplayHook(kDispHotspot, ReplayHotspot);
}
