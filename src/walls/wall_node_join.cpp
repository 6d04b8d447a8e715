#include "walls/wall_node_join.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "database/wall_node_index.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/memory.h"
#include "walls/wall_geom_work.h"
#include "geom/elem_edges.h"

namespace {

constexpr double kJoinEps = 0.0001;
constexpr int16_t kNodeSkipped = 255;  // a use count that keeps a node out of the joining

// The reference line of the wall being joined.
struct WallAxis {
  Coord beg, end;
  bool curved = false;
  bool axisParallel = false;  // |dx| or |dy| of the chord below the tolerance
  Coord dir{};                // straight: the unit direction
  double length = 0.0;        // straight: the chord; curved: the arc
  Coord centre{};
  double radius = 0.0;
  double angLo = 0.0, angHi = 0.0;  // curved: the counter-clockwise angle range of the arc
  Box box{};                        // of the segment or arc, widened by the tolerance
  double bot = 0.0, top = 0.0;      // absolute elevations
};

bool IsCurved(double arcAngle) { return std::fabs(arcAngle) >= kWallArcEps; }

bool Coincide(Coord a, Coord b) { return std::fabs(a.x - b.x) < kJoinEps && std::fabs(a.y - b.y) < kJoinEps; }

Box SegBox(Coord a, Coord b) {
  return Box{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
}

// The box of the arc of a reference line from beg to end (turning counter-clockwise for a positive
// arc angle).
Box ArcBox(Coord beg, Coord end, Coord centre, double arcAngle) {
  Box b{};
  if (arcAngle > 0.0) CalcArcBox(&beg, &end, &centre, &b);
  else CalcArcBox(&end, &beg, &centre, &b);
  return b;
}

// Whether angle ang lies in the counter-clockwise range lo..hi widened by slack (the range may run
// through 0).
bool AngInRange(double lo, double hi, double ang, double slack) {
  const double span = std::fmod(hi - lo + 4.0 * kPi, 2.0 * kPi);
  const double rel = std::fmod(ang - lo + 4.0 * kPi, 2.0 * kPi);
  return rel <= span + slack || rel >= 2.0 * kPi - slack;
}

void WallElevs(const Wall& wall, double* bot, double* top) {
  *bot = GetWallBotElev(&wall);
  *top = *bot + wall.height;
}

bool CalcWallAxis(const Wall& wall, WallAxis* a) {
  if (!ReadWallNodes(wall, &a->beg, &a->end)) return false;
  const double dx = a->end.x - a->beg.x, dy = a->end.y - a->beg.y;
  a->curved = IsCurved(wall.arcAngle);
  a->axisParallel = std::fabs(dx) < kJoinEps || std::fabs(dy) < kJoinEps;
  if (!a->curved) {
    a->box = SegBox(a->beg, a->end);
    a->length = std::hypot(dx, dy);
    a->dir = a->length > 0.0 ? Coord{dx / a->length, dy / a->length} : Coord{dx, dy};
  } else {
    if (!CalcArcCenter(&a->beg, &a->end, wall.arcAngle, &a->centre)) return false;
    a->radius = DistCoord(&a->end, &a->centre);
    const double angBeg = CalcAng(&a->centre, &a->beg), angEnd = CalcAng(&a->centre, &a->end);
    a->angLo = wall.arcAngle > 0.0 ? angBeg : angEnd;
    a->angHi = wall.arcAngle > 0.0 ? angEnd : angBeg;
    a->box = ArcBox(a->beg, a->end, a->centre, wall.arcAngle);
    a->length = a->radius * std::fabs(wall.arcAngle);
  }
  a->box = Box{a->box.xMin - kJoinEps, a->box.yMin - kJoinEps, a->box.xMax + kJoinEps, a->box.yMax + kJoinEps};
  WallElevs(wall, &a->bot, &a->top);
  return true;
}

bool IsOnWallAxis(const WallAxis& a, Coord pt) {
  if (a.curved) {
    return std::fabs(a.radius - DistCoord(&a.centre, &pt)) <= kJoinEps &&
           AngInRange(a.angLo, a.angHi, CalcAng(&a.centre, &pt), kJoinEps);
  }
  // An axis-parallel segment's widened box is the band of the tolerance about it.
  if (a.axisParallel) return a.box.xMin < pt.x && pt.x < a.box.xMax && a.box.yMin < pt.y && pt.y < a.box.yMax;
  const double vx = pt.x - a.beg.x, vy = pt.y - a.beg.y;
  const double along = vx * a.dir.x + vy * a.dir.y;
  return std::fabs(vx * a.dir.y - vy * a.dir.x) < kJoinEps && along > kJoinEps && along < a.length - kJoinEps;
}

// Whether wall j (a record copy with valid nodes) runs along the axis: straight in the same or the
// opposite direction, or curved about the same centre.
bool AlongAxis(const WallAxis& a, const Wall& j) {
  if (a.curved != IsCurved(j.arcAngle)) return false;
  if (!a.curved) {
    const bool same = std::fabs(j.dirX - a.dir.x) < kJoinEps && std::fabs(j.dirY - a.dir.y) < kJoinEps;
    const bool opposite = std::fabs(j.dirX + a.dir.x) < kJoinEps && std::fabs(j.dirY + a.dir.y) < kJoinEps;
    return same || opposite;
  }
  Coord jb, je, c;
  if (!ReadWallNodes(j, &jb, &je) || !CalcArcCenter(&jb, &je, j.arcAngle, &c)) return false;
  return Coincide(c, a.centre);
}

// Wall ind of the table, live on the story, with its nodes in the Node table.
bool ReadJoinable(int32_t ind, int16_t story, Wall* out, Coord* beg, Coord* end) {
  return ReadWallRec(ind, out) && out->head.state > 0 && out->head.story == story && ReadWallNodes(*out, beg, end);
}

void StoreInPlace(ElemHead* rec) { UpdElemCheckSum(rec, false); }

void ChangeNodeUse(int32_t node, int16_t by) {
  Node* rec = reinterpret_cast<Node*>(GetNodeRec(node));
  rec->useCount = static_cast<int16_t>(rec->useCount + by);
  StoreInPlace(&rec->head);
}

// The walls from firstOther on that end at node nodeInd rest on the wall; at most refCount of them.
void LinkWallsAtNode(int32_t wallInd, int32_t firstOther, int32_t nodeInd, int16_t refCount, int16_t story,
                     const WallAxis& a) {
  std::vector<int32_t> atNode;
  GetWallsAtNode(nodeInd, &atNode);
  int32_t links = 0;
  for (int32_t j : atNode) {
    Wall wj;
    Coord jb, je;
    if (j < firstOther || j == wallInd || !ReadJoinable(j, story, &wj, &jb, &je)) continue;
    const bool atBegin = wj.begNode == nodeInd;
    if (!atBegin && wj.endNode != nodeInd) continue;
    double bot, top;
    WallElevs(wj, &bot, &top);
    if (!(top - kJoinEps > a.bot && bot + kJoinEps < a.top) || AlongAxis(a, wj)) continue;
    Wall* rec = reinterpret_cast<Wall*>(GetWallRec(j));
    (atBegin ? rec->conWall1 : rec->conWall2) = wallInd;
    StoreInPlace(&rec->head);
    if (++links >= refCount) break;
  }
}

void ScanNodesOnAxis(int32_t wallInd, int32_t firstOther, Wall* wall, const WallAxis& a) {
  Node begNode{}, endNode{};
  ReadNodeRec(wall->begNode, &begNode);
  ReadNodeRec(wall->endNode, &endNode);
  bool begMay = begNode.useCount == 1, endMay = endNode.useCount == 1;
  std::vector<int32_t> inBox;
  GetNodesInBox(a.box, &inBox);
  for (int32_t i : inBox) {
    Node n;
    if (!ReadNodeRec(i, &n)) continue;
    if (n.head.state <= 0 || n.useCount == 0 || n.useCount == kNodeSkipped || n.head.story != wall->head.story ||
        i == wall->begNode || i == wall->endNode) {
      continue;
    }
    const Coord p = n.pos;
    if (p.x < a.box.xMin || p.x > a.box.xMax || p.y < a.box.yMin || p.y > a.box.yMax) continue;
    if (endMay && Coincide(p, a.end)) {
      ChangeNodeUse(i, 1);
      ChangeNodeUse(wall->endNode, -1);
      wall->endNode = i;
      endMay = false;
    } else if (begMay && Coincide(p, a.beg)) {
      ChangeNodeUse(i, 1);
      ChangeNodeUse(wall->begNode, -1);
      wall->begNode = i;
      begMay = false;
    } else if (IsOnWallAxis(a, p)) {
      LinkWallsAtNode(wallInd, firstOther, i, n.useCount, wall->head.story, a);
    }
  }
}

bool SharesNode(const Wall& a, const Wall& b) {
  return a.begNode == b.begNode || a.begNode == b.endNode || a.endNode == b.begNode || a.endNode == b.endNode;
}

// Whether pt lies on wall p's reference line (p's box and its line or arc).
bool OnWallLine(const Wall& p, Coord pb, Coord pe, Coord pt) {
  const bool curved = IsCurved(p.arcAngle);
  ElemEdge edge{};
  Box box;
  if (curved) {
    if (!CalcArcCenter(&pb, &pe, p.arcAngle, &edge.centre)) return false;
    box = ArcBox(pb, pe, edge.centre, p.arcAngle);
  } else {
    box = SegBox(pb, pe);
  }
  if (!(box.xMin < pt.x + kJoinEps && box.xMax > pt.x - kJoinEps && box.yMin < pt.y + kJoinEps &&
        box.yMax > pt.y - kJoinEps)) {
    return false;
  }
  if (curved) {
    edge.begPt = pb;
    edge.endPt = pe;
    edge.radius = DistCoord(&edge.centre, &pb);
    edge.clockwise = p.arcAngle < 0.0 ? 1 : 0;
    return IsCoordOnArc(&edge, &pt);
  }
  if (std::fabs(p.dirX) < kJoinEps || std::fabs(p.dirY) < kJoinEps) return true;
  return std::fabs((pt.x - pb.x) * p.dirY - (pt.y - pb.y) * p.dirX) < kJoinEps;
}

void LinkOwnEnds(int32_t wallInd, int32_t firstOther, Coord endPt, Coord begPt, Wall* wall, const WallAxis& a) {
  if (wall->conWall1 != 0 && wall->conWall2 != 0) return;
  bool endFree = wall->conWall2 == 0, begFree = wall->conWall1 == 0;
  bool endLinked = false, begLinked = false;
  // Only walls whose reference line passes near one of the free ends can take it.
  std::vector<int32_t> near, nearBeg;
  if (endFree) GetWallsNearPoint(endPt, kJoinEps, &near);
  if (begFree) {
    GetWallsNearPoint(begPt, kJoinEps, &nearBeg);
    std::vector<int32_t> both;
    std::set_union(near.begin(), near.end(), nearBeg.begin(), nearBeg.end(), std::back_inserter(both));
    near.swap(both);
  }
  for (size_t k = 0; k < near.size() && (endFree || begFree); ++k) {
    const int32_t p = near[k];
    Wall pw;
    Coord pb, pe;
    if (p < firstOther || p == wallInd || !ReadJoinable(p, wall->head.story, &pw, &pb, &pe)) continue;
    if (!a.curved && !IsCurved(pw.arcAngle) && SharesNode(*wall, pw)) continue;
    double bot, top;
    WallElevs(pw, &bot, &top);
    if (!(top - kJoinEps >= a.bot && bot + kJoinEps <= a.top)) continue;
    if (endFree && OnWallLine(pw, pb, pe, endPt) && wall->endNode != pw.begNode && wall->endNode != pw.endNode) {
      wall->conWall2 = p;
      endLinked = true;
      if (!begFree) break;
      endFree = false;
    }
    if (begFree && OnWallLine(pw, pb, pe, begPt) && wall->begNode != pw.begNode && wall->begNode != pw.endNode) {
      wall->conWall1 = p;
      begLinked = true;
      if (!endFree) break;
      begFree = false;
    }
  }
  // An end resting on a wall that runs along the same line or circle is no T-joint.
  auto undoAlong = [&](bool linked, int32_t* field) {
    Wall other;
    if (linked && ReadWallRec(*field, &other) && AlongAxis(a, other)) *field = 0;
  };
  undoAlong(endLinked, &wall->conWall2);
  undoAlong(begLinked, &wall->conWall1);
}

}  // namespace

void JoinWallNodes(int32_t wallInd, int32_t firstOther, bool noOwnEnds) {
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  if (wallInd < 1 || wallInd > count || firstOther < 1 || firstOther > count) return;
  Wall wall;
  WallAxis axis;
  if (!ReadWallRec(wallInd, &wall) || wall.head.state <= 0 || !CalcWallAxis(wall, &axis)) return;

  tb::Handle table = nullptr;
  int32_t n = 0, recSize = 0;
  GetElemTableView(kWallType, &table, &n, &recSize);
  const tb::SignedByte lockState = table != nullptr ? tb::HGetState(table) : 0;
  if (table != nullptr) tb::HLock(table);

  ScanNodesOnAxis(wallInd, firstOther, &wall, axis);
  if (!noOwnEnds) LinkOwnEnds(wallInd, firstOther, axis.end, axis.beg, &wall, axis);
  Wall* rec = reinterpret_cast<Wall*>(GetWallRec(wallInd));
  std::memcpy(rec, &wall, sizeof wall);
  StoreInPlace(&rec->head);

  if (table != nullptr) tb::HSetState(table, lockState);
}
