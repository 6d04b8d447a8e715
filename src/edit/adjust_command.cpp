/*
 * Extends or cuts the selected elements to a reference that the user gives. DoAdjustCmd works out
 * for each element the point p on the reference and the direction d of the side to be cut away,
 * and passes both to the routine for its type. Those routines make a duplicate first, then remove
 * the old record and move one end of the duplicate, so that a failed duplicate leaves the element
 * as it was. They all rely on the undo step that DoAdjustCmd has open, and report a failure
 * through the shared memory-full flag, which ends the loop.
 */
#include "edit/adjust_command.h"

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/tools_typesets.h"
#include "database/edit_rights.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/cut_refs.h"
#include "edit/elem_dup.h"
#include "edit/split_at_point.h"
#include "edit/wall_ends.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edges.h"
#include "geom/points_boxes.h"
#include "plandraw/plan_draw_services.h"
#include "walls/wall2_links.h"
#include "walls/wall_node_join.h"

namespace {

constexpr int16_t kAdjustStep = 1040;
constexpr double kAdjustEps = 0.0001;

bool AdjustLive(ElemTypeCode type, int32_t ind) {
  return ind >= 1 && ind <= GetElemCount(type, nullptr, false) && GetElemRec(type, ind)->state > 0;
}
// Returns a copy, so the old geometry can still be used after the record is removed. T must be the
// record layout of the type given, and the index must have been tested, for example by AdjustLive.
template <class T>
T AdjustReadRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}
Coord Sub(Coord a, Coord b) { return Coord{a.x - b.x, a.y - b.y}; }

// Which end of a wall from b to e (arc angle alpha) moves to p, and whether the wall remains: a
// straight wall lying wholly on the cut side (direction d) goes; a curved wall whose staying end is p
// goes, and one that p lies off its arc remains only when the move extends it.
bool AdjustRemains(Coord b, Coord e, double alpha, Coord p, Coord d, int16_t* end) {
  // Straight case: the end lying further along d moves. For a wall from (0,0) to (10,0) with p
  // (6,0) and d (1,0) the products are -6 and 4, so the end moves and 0 to 6 remains. With p
  // (-2,0) they are 2 and 12: both ends are on the cut side and the wall goes.
  if (!(std::fabs(alpha) > kAdjustEps)) {
    const double d1 = DotVect(d, Sub(b, p)), d2 = DotVect(d, Sub(e, p));
    *end = d1 <= d2 ? 2 : 1;
    return !(d1 >= -kAdjustEps && d2 >= -kAdjustEps);
  }
  Coord c;
  // Curved case: the sign of the cross product tells whether d points counterclockwise at p, and
  // the sign of alpha which way the wall runs. With centre (0,0), p (1,0), d (0,1) and a positive
  // alpha, the cut side lies towards the wall's end, so end 2 moves.
  CalcArcCenter(&b, &e, alpha, &c);
  *end = (CrossVect(Sub(p, c), d) > 0.0) == (alpha <= 0.0) ? 1 : 2;
  const Coord staying = *end == 1 ? e : b;
  const Coord moving = *end == 1 ? b : e;
  ElemEdge edge{};
  edge.centre = c;
  edge.radius = DistCoord(&b, &c);
  edge.begPt = b;
  edge.endPt = e;
  edge.clockwise = alpha < 0.0 ? 1 : 0;
  // Moving the other end onto the one that stays would leave a wall without length.
  if (EqualCoord(&staying, &p)) return false;
  if (IsCoordOnArc(&edge, &p)) return true;
  // p is off the arc, so the move must lengthen the wall: the moving end has to lie on the side
  // that is kept.
  return DotVect(d, Sub(moving, p)) <= 0.0;
}

}  // namespace

void AdjustLine(int32_t line, Coord p, Coord d) {
  if (!AdjustLive(kLineType, line)) return;
  const Line old = AdjustReadRec<Line>(kLineType, line);
  const double d1 = DotVect(d, Sub(old.beg, p)), d2 = DotVect(d, Sub(old.end, p));
  // Both ends lie on the cut side, so the line is removed without a replacement; the undo step
  // still holds the change.
  if (d1 >= -kAdjustEps && d2 >= -kAdjustEps) {
    DrawElemAs(kLineType, line, true);
    SetElemSelFlag(kLineType, line, true);
    RmveLine(line);
    return;
  }
  int32_t copy = 0;
  DupLine(line, &copy, false);
  // Tested before the original is touched: on failure the old line stays in place.
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return;
  }
  DrawElemAs(kLineType, line, true);
  SetElemSelFlag(kLineType, line, true);
  RmveLine(line);
  LogElemChange(kLineChange, copy);
  Line r = AdjustReadRec<Line>(kLineType, copy);
  // The end further along d moves; on a tie it is the line's end, the same choice AdjustRemains
  // makes for walls.
  if (d1 > d2) r.beg = p;
  else r.end = p;
  PutLineRec(copy, &r);
  DrawElemAs(kLineType, copy, false);
}

void AdjustWall(int32_t wall, Coord p, Coord d) {
  if (!AdjustLive(kWallType, wall)) return;
  const Wall old = AdjustReadRec<Wall>(kWallType, wall);
  // Node positions are read while the wall is still linked; the choice of the moving end depends
  // on them after that.
  const Coord b = NodePos(old.begNode), e = NodePos(old.endNode);
  int16_t end = 2;  // 1 moves the begin, 2 the end
  const bool remains = AdjustRemains(b, e, old.arcAngle, p, d, &end);
  int32_t copy = 0;
  if (remains) {
    DupWall(wall, &copy, false);
    if (MemFullFlag() != 0 || copy == 0) {
      SetMemFullFlag();
      return;
    }
  }
  DrawElemAs(kWallType, wall, true);
  // The wall leaves its nodes before its record is removed; its duplicate is joined to the nodes
  // only after its end has moved, so that it meets the neighbours at its new place.
  UnlinkWall(wall);
  RmveWall(wall);
  if (copy != 0) {
    LogElemChange(kWallChange, copy);
    int16_t status = 0;
    MoveWallEnd(copy, end, p, false, false, true, &status);
    JoinWallNodes(copy, 1, false);
    DrawElemAs(kWallType, copy, false);
  }
  SetElemSelFlag(kWallType, wall, true);
  // Done after both outcomes, whether the wall was replaced or removed, so its openings are
  // handled together with it.
  SelWallOpenings(wall);
}

void AdjustWall2(int32_t wall2, Coord p, Coord d) {
  if (!AdjustLive(kWall2Type, wall2)) return;
  // Unlike a wall, a Wall2 holds its end points in its own record, so no node lookup is needed.
  const Wall2 old = AdjustReadRec<Wall2>(kWall2Type, wall2);
  if (old.outlineKind >= 2) return;  // polygonal Wall2s are left alone
  int16_t end = 2;
  const bool remains = AdjustRemains(old.begC, old.endC, old.arcAngle, p, d, &end);
  int32_t copy = 0;
  if (remains) {
    DupWall2(wall2, &copy, false);
    if (MemFullFlag() != 0 || copy == 0) {
      SetMemFullFlag();
      return;
    }
  }
  DrawElemAs(kWall2Type, wall2, true);
  UnlinkWall2(wall2);
  RmveWall2(wall2);
  if (copy != 0) {
    LogElemChange(kWall2Change, copy);
    int16_t status = 0;
    // The false before the status asks for no further widening; ExtendTo in command_click.cpp
    // passes true there.
    MoveWall2End(copy, end, p, false, false, true, false, &status);
    UpdWall2Links(copy, 1, 0);
    DrawElemAs(kWall2Type, copy, false);
  }
  SetElemSelFlag(kWall2Type, wall2, true);
  SelWall2Openings(wall2);
}

void AdjustArc(int32_t arc, Coord p, Coord d) {
  if (!AdjustLive(kArcType, arc)) return;
  const Arc old = AdjustReadRec<Arc>(kArcType, arc);
  const bool moveBeg = CrossVect(Sub(p, old.centre), d) > 0.0;
  const Coord moving = moveBeg ? old.beg : old.end;
  // An arc whose moving end already lies at p is left as it is, before a duplicate is made.
  if (EqualCoord(&moving, &p)) return;
  int32_t copy = 0;
  DupArc(arc, &copy, true);
  if (MemFullFlag() != 0 || copy == 0) {
    SetMemFullFlag();
    return;
  }
  DrawElemAs(kArcType, arc, true);
  SetElemSelFlag(kArcType, arc, true);
  RmveArc(arc);
  LogElemChange(kArcChange, copy);
  Arc r = AdjustReadRec<Arc>(kArcType, copy);
  // The record holds each end both as a point and as an angle about the centre, so the two are
  // changed together; the box is then worked out from the new values before the record is stored.
  if (moveBeg) {
    r.beg = p;
    r.begAng = CalcAng(&r.centre, &p);
  } else {
    r.end = p;
    r.endAng = CalcAng(&r.centre, &p);
  }
  UpdArcBox(&r);
  PutArcRec(copy, &r);
  DrawElemAs(kArcType, copy, false);
}

void DoAdjustCmd() {
  if (SelListCount() == 0) return;
  CutRef ref;
  // The reference is asked before the undo step is opened, so cancelling leaves no empty step.
  if (!InputCutRef(&ref, false)) return;
  BegUndoStep(kAdjustStep);
  // Counted once, before any element changes; otherwise elements already cut would shift the
  // majority for the rest.
  const bool majorityOff = IsMajorityOffRef(ref);
  // The count is fixed at the start, so that the loop does not depend on what the adjusting does
  // to the list.
  const int32_t count = SelListCount();
  for (int32_t i = 1; i <= count && MemFullFlag() == 0; ++i) {
    const SelItem* at = GetSelItemPtr(i);
    if (at == nullptr || at->kind == 0) continue;
    const SelItem item = *at;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    if (type != kWallType && type != kWall2Type && type != kLineType && type != kArcType) continue;
    // Elements that may not be edited and members of a group are passed over; the others are still
    // adjusted.
    if (!AdjustLive(type, item.index) || CheckElemEditRight(type, item.index, 2, false) != 0 ||
        GetElemTopGroup(type, item.index) != 0) {
      continue;
    }
    LineSeg seg{};
    uint8_t isArc = 0;
    ElemEdge edge{};
    // The kind fills the lower 16 bits and the part the upper 16: kind 6 with part 2 gives 131078.
    const int32_t code = static_cast<int32_t>(item.kind) | (static_cast<int32_t>(static_cast<uint16_t>(item.part)) << 16);
    GetElemEdge(false, &seg, code, item.index, nullptr, &isArc, &edge);
    Coord p, normal;
    uint8_t keepFirst = 0;
    // An element that gives no point on the reference stays unchanged.
    if (!EdgeRefInters(ref, seg, isArc != 0, edge, false, &p, &normal, &keepFirst)) continue;
    // D starts on the reference's positive side and turns to the side with fewer midpoints.
    Coord dir = ref.kind == kCutRefSpline ? normal
                : IsCurvedRef(ref)        ? Sub(ref.geom.beg, p)
                                          : Coord{-(ref.geom.end.y - ref.geom.beg.y), ref.geom.end.x - ref.geom.beg.x};
    // For a straight reference from (0,0) to (10,0) the starting direction is (0,10). If most
    // midpoints do not lie off the positive side, it becomes (0,-10) and the positive side is
    // kept.
    if (!majorityOff) dir = Coord{-dir.x, -dir.y};
    if (type == kWallType) AdjustWall(item.index, p, dir);
    else if (type == kWall2Type) AdjustWall2(item.index, p, dir);
    else if (type == kLineType) AdjustLine(item.index, p, dir);
    else AdjustArc(item.index, p, dir);
  }
  EndUndoStep(kAdjustStep);
}
