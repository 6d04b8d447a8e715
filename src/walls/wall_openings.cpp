/*
 * Draws or erases the windows and doors of the wall held in the shared WallGeom() work area by
 * walking its two opening chains. For an opening, the record is copied, its corners are calculated
 * and turned into jamb points, the lines and the symbol are drawn, and the dimension and label
 * come last. While recording, a display-list group is opened before the pieces and closed with the
 * finished record after them. The wall must already be loaded, because the choice between lines
 * and arcs, the arc centre and the arc angle come from that shared state, not from the Wall passed
 * in.
 */
#include "walls/wall_openings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "geom/angles_arcs.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/export_sinks.h"
#include "plandraw/plot_sinks.h"
#include "plandraw/basic_elems.h"
#include "plandraw/dim_draw_other.h"
#include "plandraw/disp_list.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/symbol_draw.h"
#include "plandraw/text_draw.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/snap_grid.h"
#include "walls/wall_gaps.h"
#include "walls/wall_geom_work.h"

namespace ef = elemfields;

namespace {

ElemTypeCode TypeOf(int16_t kind) { return kind == 1 ? kDoorType : kWindType; }
uint8_t SnapKindOf(int16_t kind) { return kind == 1 ? 8 : 5; }
uint8_t OpcodeOf(int16_t kind) { return kind == 1 ? kDispWallB : kDispWall; }

// Copies the record out, so the callers work on a local Wind. Indexes run from 1 to the table's
// count; outside that range the result is false and out is not written.
bool ReadOpening(int32_t ind, int16_t kind, Wind* out) {
  const ElemTypeCode type = TypeOf(kind);
  if (ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  std::memcpy(out, GetElemRec(type, ind), sizeof *out);
  return true;
}

// Mode -1 forces the lines. In other modes the flag bit must be set and the depth must exceed
// 0.0001, so a flagged opening of depth 0 gets none.
bool WantsJambLines(const Wind& op) {
  if (OpeningDispMode() == -1) return true;
  const int16_t flags = ef::Read<int16_t>(&op, kOpeningFlagWord);
  return (flags & kOpeningJambFlag) != 0 && ef::Read<double>(&op, kOpeningJambDepth) > 0.0001;
}

// count comes back as either 4 or 8, and second may be read only when it is 8.
void OpeningCorners(int32_t ind, const Wall* wall, int16_t kind, Coord corners[4], int16_t* count, Coord second[8]) {
  *count = 4;
  CalcOpeningCorners(ind, wall, corners, count, second, kind);
  if (*count != 8) *count = 4;
}

void DrawDimAndLabel(const Wind& op) {
  if (OpeningDispMode() <= 0) return;
  if (op.winDim > 0) DrwWinDim(op.winDim);
  if (op.label > 0) DrwLabel(op.label);
}

// The two jamb lines with the opening's pen: straight lines, or arcs about the wall's centre.
void DrawJambLines(const Wall* wall, const Coord j[4], int16_t pen, int16_t width) {
  const WallGeomWork& w = WallGeom();
  if (w.isStraight) {
    Line line{};
    line.head.state = static_cast<int8_t>(pen);
    line.head.layer = wall->head.layer;
    line.lineType = 1;
    const Coord ends[2][2] = {{j[0], j[1]}, {j[2], j[3]}};
    for (const auto& e : ends) {
      line.beg = e[0];
      line.end = e[1];
      DrwLineRec(&line, 0, false, width);
    }
    return;
  }
  // Counter-clockwise arcs: on a clockwise wall the points are taken the other way round.
  const bool ccw = w.arcAng > 0.0;
  // The points go round the outline, so the second pair is reversed to make both arcs run the same
  // way along the wall before the turning direction is applied.
  const Coord arcs[2][2] = {{j[0], j[1]}, {j[3], j[2]}};
  for (const auto& a : arcs) {
    Arc arc{};
    arc.head.state = static_cast<int8_t>(pen);
    arc.head.layer = wall->head.layer;
    arc.lineType = 1;
    arc.centre = w.arcCentre;
    arc.beg = ccw ? a[0] : a[1];
    arc.end = ccw ? a[1] : a[0];
    // The radius is measured from the arc's own begin point, so the two faces get their own radii
    // about one centre.
    arc.radius = DistCoord(&arc.centre, &arc.beg);
    arc.begAng = CalcAng(&arc.centre, &arc.beg);
    arc.endAng = CalcAng(&arc.centre, &arc.end);
    DrwArcCore(&arc, 0, width);
  }
}

}  // namespace

void GetJambPoints(const Coord corners[4], int16_t count, const Coord secondCorners[8], Coord out[4]) {
  if (count == 8) {
    out[0] = secondCorners[0];
    out[1] = secondCorners[4];
    out[2] = secondCorners[7];
    out[3] = secondCorners[3];
    return;
  }
  for (int k = 0; k < 4; ++k) out[k] = corners[k];
}

void DrwWallOpening(int32_t wallInd, const Wall* wall, int32_t openingInd, int16_t kind) {
  Wind op;
  if (wall == nullptr || !ReadOpening(openingInd, kind, &op)) return;
  const uint8_t target = gDrawTarget();
  // The layer and group set here must be undone on both ways out below: the early plot return and
  // the normal end.
  if (target == kTargetPagemonde) {
    GetPagemondeSinks().pqSetDerivedLayer(wall->head.layer, kind == 1);
    GetPagemondeSinks().putPQBegAutoGroup();
  }
  const bool item = gRecording() != 0 && target != kTargetExport && target != kTargetPagemonde &&
                    target != kTargetNone;
  DispWallRec rec{};
  int32_t start = -1;
  if (item) {
    rec.h.opcode = OpcodeOf(kind);
    rec.h.key = openingInd;
    rec.h.size = sizeof rec;
    rec.ownSize = sizeof rec;
    // The record goes in before its contents are known, so that the symbol's records land behind
    // it inside the group. start stays -1 if this fails, and then nothing is closed later.
    if (AddDispRec(&gMainDispList(), &rec, sizeof rec, true) == 0) start = gMainDispList().openGroup;
  }
  const int16_t pen = op.head.state;
  const bool plotting = gPlotPass() != 0;
  // When neither the opening's pen nor pen 124 is active on a plot pass, lines and symbol are
  // skipped, but the group is still closed and the dimension and label still get their turn.
  if (plotting && !GetPlotSinks().activePen(pen, 0.0) && !GetPlotSinks().activePen(124, 0.0)) {
    if (start >= 0) CloseDispGroup(&gMainDispList(), &rec, sizeof rec, start);
    DrawDimAndLabel(op);
    if (target == kTargetPagemonde) {
      GetPagemondeSinks().putPQEndAutoGroup();
      GetPagemondeSinks().pqResetLayer();
    }
    return;
  }
  Coord corners[4], second[8];
  int16_t count = 4;
  OpeningCorners(openingInd, wall, kind, corners, &count, second);
  if (item) AddOpeningSnapPoints(openingInd, SnapKindOf(kind), corners, count, count == 8 ? second : nullptr);

  const int16_t width = GetPenPixWidth(pen);
  if ((!plotting || GetPlotSinks().activePen(pen, 0.0)) && target != kTargetDump && WantsJambLines(op)) {
    Coord j[4];
    GetJambPoints(corners, count, second, j);
    DrawJambLines(wall, j, pen, width);
    const WallGeomWork& w = WallGeom();
    // kind keeps its initial 0 when no jamb lines were drawn; 1 marks straight lines and 2 arcs.
    rec.h.kind = w.isStraight ? 1 : 2;
    rec.arcAngle = w.arcAng;
    rec.centre = w.arcCentre;
    rec.a1 = j[0];
    rec.a2 = j[1];
    rec.b1 = w.isStraight ? j[2] : j[3];
    rec.b2 = w.isStraight ? j[3] : j[2];
  }
  rec.h.pen = static_cast<uint8_t>(std::max<int8_t>(pen, 0));
  rec.h.width = width;
  rec.h.lineTypeInd = 1;
  const bool symbol = op.libInd >= 1 && OpeningDispMode() > 0;
  if (symbol) DrwLibPartSymbol(kind, openingInd, wallInd, 0, 0, nullptr, nullptr, nullptr);
  if (target == kTargetDump && !symbol) {
    // An opening whose symbol is not drawn still gets its block, at the place the symbol would have.
    Coord pos{};
    double angle = 0.0;
    if (GetLibElemPlace(kind, openingInd, wallInd, nullptr, &pos, &angle))
      GetPlanDumpSinks().dumpLibPartElem(kind, openingInd, op.libInd, pos, angle);
  }
  // Closing comes before the dimension and label, which keeps their records out of this opening's
  // group.
  if (start >= 0 && gOpAborted() == 0) CloseDispGroup(&gMainDispList(), &rec, sizeof rec, start);
  DrawDimAndLabel(op);
  if (target == kTargetPagemonde) {
    GetPagemondeSinks().putPQEndAutoGroup();
    GetPagemondeSinks().pqResetLayer();
  }
}

void EraseWallOpening(int32_t wallInd, const Wall* wall, int32_t openingInd, int16_t kind) {
  Wind op;
  if (wall == nullptr || !ReadOpening(openingInd, kind, &op)) return;
  const uint8_t savedRemoving = gRemoving();
  // Set even if the caller is not in an erase pass, so the symbol and snap-point calls below run
  // with removing on.
  gRemoving() = 1;
  PenPatWhite();
  if (op.libInd >= 1 && OpeningDispMode() > 0) DrwLibPartSymbol(kind, openingInd, wallInd, 0, 0, nullptr, nullptr, nullptr);
  tb::PenNormal();
  Coord corners[4], second[8];
  int16_t count = 4;
  OpeningCorners(openingInd, wall, kind, corners, &count, second);
  if (gRecording() != 0) AddOpeningSnapPoints(openingInd, SnapKindOf(kind), corners, count, count == 8 ? second : nullptr);
  // The depth is not tested here, unlike in WantsJambLines, so a flagged opening is painted over
  // whatever its depth.
  if (OpeningDispMode() == -1 || (ef::Read<int16_t>(&op, kOpeningFlagWord) & kOpeningJambFlag) != 0) {
    Coord j[4];
    GetJambPoints(corners, count, second, j);
    PenPatWhite();
    const int16_t width = std::max<int16_t>(GetPenPixWidth(op.head.state), 1);
    tb::PenSize(width, width);
    for (int k = 0; k < 4; k += 2) {
      const tb::Point a = CoordToPt(j[k]), b = CoordToPt(j[k + 1]);
      tb::MoveTo(a.h, a.v);
      tb::LineTo(b.h, b.v);
    }
    PenPatBlack();
    tb::PenSize(1, 1);
  }
  // The caller's value returns before the dimension and label are handled, so these follow the
  // caller's pass.
  gRemoving() = savedRemoving;
  if (gRecording() != 0) RemoveDispRecs(OpcodeOf(kind), openingInd);
  tb::PenNormal();
  DrawDimAndLabel(op);
}

void DrwWallOpenings(int32_t wallInd) {
  const WallGeomWork& w = WallGeom();
  if (w.wallInd != wallInd) return;
  // The openings are given a pointer to this copy, not to the shared work record.
  const Wall wall = w.work;
  const bool erase = gRemoving() != 0;
  const struct {
    ElemTypeCode type;
    int32_t first;
    int16_t kind;
  } chains[2] = {{kWindType, wall.firstWind, 2}, {kDoorType, wall.firstDoor, 1}};
  for (const auto& c : chains) {
    ForEachChainOpening(c.type, c.first, [&](int32_t op, const Wind& rec) {
      if (rec.head.state <= 0) return;
      if (erase) EraseWallOpening(wallInd, &wall, op, c.kind);
      else DrwWallOpening(wallInd, &wall, op, c.kind);
    });
  }
}
