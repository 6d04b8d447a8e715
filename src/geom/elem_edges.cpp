/*
 * Reads one edge of an element as a segment, with arc data when it is curved, and computes
 * bounding boxes of area shapes, arcs and element polygons. GetElemEdge splits its code into a
 * kind and a part; polygon kinds go through PolyOfKind to PolygonEdge, the others are read
 * straight from their records. Only polygon edges can be walked with iterate and pos. Point,
 * contour and arc counts are limited to what the data blocks hold before they are used. The box
 * routines either start from an inverted box or widen the one the caller passes in, so the caller
 * has to know which kind it is using.
 */
#include "geom/elem_edges.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/angles_arcs.h"
#include "geom/elem_ref_points.h"
#include "geom/points_boxes.h"
#include "base/screen_mapping.h"

namespace {

// Arc angles within this bound of zero count as straight, so no centre is worked out for an almost
// flat arc.
constexpr double kEdgeArcEps = 0.0001;

// The polygon sub-record of the element of a polygon item kind; false for other kinds.
bool PolyOfKind(uint8_t kind, int32_t ind, PolySubRec* out) {
  const char* rec;
  size_t at;
  switch (kind) {
    case 11:
    case 12: rec = reinterpret_cast<const char*>(GetCeilRec(ind)); at = offsetof(Ceil, poly); break;
    case 15:
    case 16:
    case 17: rec = reinterpret_cast<const char*>(GetNewRoofRec(ind)); at = offsetof(NewRoof, poly); break;
    case 18:
    case 33:
    case 47: rec = reinterpret_cast<const char*>(GetRoomRec(ind)); at = offsetof(Room, poly); break;
    case 22:
    case 23: rec = reinterpret_cast<const char*>(GetHatchRec(ind)); at = offsetof(Hatch, poly); break;
    default: return false;
  }
  // The sub-record is copied out, so callers work on their own copy and not on a pointer into the
  // element table.
  std::memcpy(out, rec + at, sizeof *out);
  return true;
}

// Fills the centre, end points and direction only; radius, begAng and endAng of edge keep whatever
// they held, so a caller that needs them must derive them.
void SetArcEdge(ElemEdge* edge, const LineSeg* seg, double arcAngle, uint8_t* isArcOut) {
  *isArcOut = 1;
  CalcArcCenter(&seg->beg, &seg->end, arcAngle, &edge->centre);
  edge->begPt = seg->beg;
  edge->endPt = seg->end;
  edge->clockwise = arcAngle < 0.0 ? 1 : 0;
}

// A polygon edge from point i to point i + 1 (never across the end of a contour). The counts of the
// record and of its block must agree with what the block really holds: the smaller ones are used.
bool PolygonEdge(bool iterate, LineSeg* seg, int32_t start, const PolySubRec& sub, int32_t* pos,
                 uint8_t* isArcOut, ElemEdge* edge) {
  const int32_t n = std::min(sub.pointCount, GetPolyPointCount(sub.poly));
  const int32_t contours = std::min(sub.contourCount, GetPolyContourCount(sub.poly));
  const int32_t arcs = std::min(sub.arcCount, GetPolyArcCount(sub.poly));
  const bool walking = iterate && pos != nullptr;
  int32_t i = walking ? *pos : start;
  const int32_t* ends = GetPolyEnds(sub.poly);
  // Entry 0 of the ends is skipped. A position on the last point of a contour moves on to the next
  // contour: with ends 5 and 9, position 5 yields the edge from 6 to 7. This holds for a fixed
  // start as well as for a walk.
  for (int32_t c = 1; ends != nullptr && c <= contours; ++c) {
    int32_t end;
    std::memcpy(&end, ends + c, sizeof end);
    if (i == end) {
      ++i;
      break;
    }
  }
  // The edge needs point i + 1 too, so the last usable start is n - 1. Failing here leaves seg and
  // pos unchanged.
  if (i < 1 || i >= n) return false;
  Coord b, e;
  if (!GetPolyCoord(sub.poly, i, &b) || !GetPolyCoord(sub.poly, i + 1, &e)) return false;
  *seg = {b, e};
  const PolyArc* arcArr = GetPolyArcs(sub.poly);
  for (int32_t a = 0; arcArr != nullptr && a < arcs; ++a) {
    PolyArc arc;
    std::memcpy(&arc, arcArr + a, sizeof arc);
    if (arc.begInd == i) {
      SetArcEdge(edge, seg, arc.arcAng, isArcOut);
      break;
    }
  }
  // The result says whether more edges follow, not whether this one was found, so a single lookup
  // answers false even on success.
  if (!walking) return false;
  *pos = i + 1;
  // On the last edge of a walk the result is false although seg has been filled: with n = 5,
  // position 4 gives the edge 4 to 5, sets pos to 5 and ends the walk. The caller must use seg
  // before it stops.
  return i + 1 < n;
}

Coord DimElemPt(int32_t ind) { return reinterpret_cast<const DimElem*>(GetDimElemRec(ind))->pt; }

bool InDimElems(int32_t ind) { return ind >= 1 && ind <= GetElemCount(kDimElemType, nullptr, false); }

// The last DimElem of the chain that starts at first, walked at most once over the table.
int32_t LastOfChain(int32_t first) {
  // Limiting the steps to the table size ends the walk even when the links form a ring. A first
  // element without a valid successor is its own last one.
  const int32_t count = GetElemCount(kDimElemType, nullptr, false);
  int32_t cur = first;
  for (int32_t steps = 0; steps < count; ++steps) {
    const int32_t next = reinterpret_cast<const DimElem*>(GetDimElemRec(cur))->nextLink;
    if (!InDimElems(next)) break;
    cur = next;
  }
  return cur;
}

}  // namespace

int32_t GetOldRoofPointCount(const OldRoof* roof) {
  // The point block holds count1 + 1 points (point 0 unused); GetNetMemoCoords has checked that
  // they lie inside it.
  const char* payload = GetNetMemoCoords(roof->pointBlock) != nullptr ? GetMemoData(roof->pointBlock, kMemoNet) : nullptr;
  if (payload == nullptr) return 0;
  // The block begins with its own point count. The smaller of that and the record's count is used,
  // and a negative count becomes 0.
  int32_t inBlock;
  std::memcpy(&inBlock, payload, sizeof inBlock);
  return std::max(0, std::min<int32_t>(roof->pointCount, inBlock));
}

bool GetOldRoofPoint(const OldRoof* roof, int32_t i, Coord* out) {
  // An unreadable block has a count of 0, so this test also keeps the copy below from using a null
  // pointer.
  if (i < 1 || i > GetOldRoofPointCount(roof)) return false;
  std::memcpy(out, GetNetMemoCoords(roof->pointBlock) + i, sizeof *out);
  return true;
}

bool GetElemEdge(bool iterate, LineSeg* seg, int32_t code, int32_t elemInd, int32_t* pos,
                 uint8_t* isArcOut, ElemEdge* edge) {
  *isArcOut = 0;
  // Cleared so that a straight edge does not keep the direction of an arc read earlier into the
  // same record.
  edge->clockwise = 0;
  // The low byte is the kind and the upper half a signed part number: 0x00030016 is kind 22, part
  // 3, and 0xFFFF0006 is kind 6, part -1. Bits 8 to 15 are ignored.
  const uint8_t kind = static_cast<uint8_t>(code & 0xFF);
  const int16_t part = static_cast<int16_t>(static_cast<uint32_t>(code) >> 16);
  PolySubRec sub;
  if (PolyOfKind(kind, elemInd, &sub)) return PolygonEdge(iterate, seg, part, sub, pos, isArcOut, edge);
  switch (kind) {
    case 1:
    case 2:
    case 3: {
      const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(elemInd));
      *seg = {NodePos(w->begNode),
              NodePos(w->endNode)};
      if (std::fabs(w->arcAngle) > kEdgeArcEps) SetArcEdge(edge, seg, w->arcAngle, isArcOut);
      break;
    }
    case 21:
    case 55:
    case 56: {
      const Wall2* w = reinterpret_cast<const Wall2*>(GetWall2Rec(elemInd));
      *seg = {w->begC, w->endC};
      if (std::fabs(w->arcAngle) > kEdgeArcEps) SetArcEdge(edge, seg, w->arcAngle, isArcOut);
      break;
    }
    case 6:
    case 37: {
      CutPlane cp;
      std::memcpy(&cp, GetCutPlaneRec(elemInd), sizeof cp);
      // A negative part asks for the depth line instead of a segment of the marker line.
      if (part < 0) {
        CalcCutPlaneDepthLine(&cp, &seg->beg, &seg->end);
        break;
      }
      // Segment part runs from point part + 1 to point part + 2 of the marker line.
      const int32_t points = std::clamp<int32_t>(cp.pointCount, 0, 10);
      // Three points allow parts 0 and 1; a higher part leaves seg as the caller had it.
      if (part + 2 <= points) *seg = {cp.pts[part], cp.pts[part + 1]};
      break;
    }
    case 14: {
      OldRoof roof;
      std::memcpy(&roof, GetOldRoofRec(elemInd), sizeof roof);
      // Here the part packs two 1-based point numbers, the first in its low byte: 0x0403 is the
      // edge from point 3 to point 4.
      const int32_t p1 = static_cast<uint8_t>(part & 0xFF), p2 = static_cast<uint8_t>((part >> 8) & 0xFF);
      Coord b, e;
      if (GetOldRoofPoint(&roof, p1, &b) && GetOldRoofPoint(&roof, p2, &e)) *seg = {b, e};
      break;
    }
    case 20: {
      const int32_t first = reinterpret_cast<const Dim*>(GetDimRec(elemInd))->firstDimElem;
      if (!InDimElems(first)) break;
      *seg = {DimElemPt(first), DimElemPt(LastOfChain(first))};
      break;
    }
    case 48:
    case 49: {
      const DimElem* de = reinterpret_cast<const DimElem*>(GetDimElemRec(elemInd));
      // The last element of a chain has no successor, so its edge runs to the element before it.
      const int32_t other = InDimElems(de->nextLink) ? de->nextLink : de->prevLink2;
      if (!InDimElems(other)) break;
      *seg = {de->pt, DimElemPt(other)};
      break;
    }
    case 25:
    case 26: {
      const Line* line = reinterpret_cast<const Line*>(GetLineRec(elemInd));
      *seg = {line->beg, line->end};
      break;
    }
    case 27:
    case 28: {
      // ElemEdge shares the arc record's layout, so this copy also brings in the radius, the
      // angles and the clockwise byte.
      std::memcpy(edge, GetArcRec(elemInd), sizeof *edge);
      *seg = {edge->begPt, edge->endPt};
      *isArcOut = 1;
      break;
    }
    default:
      break;
  }
  // These kinds have no walk, so the answer is false whether or not seg was filled.
  return false;
}

// Starts from an inverted box that the first point replaces; with n = 0 the box stays inverted.
// The points are rotated in a local copy, and angle is in radians.
void CalcRotCoordsBox(int32_t n, const Coord* coords, Box* box, bool rotate, double angle) {
  *box = {1e25, 1e25, -1e25, -1e25};
  const double s = std::sin(angle), c = std::cos(angle);
  for (int32_t i = 0; i < n; ++i) {
    Coord p = coords[i];
    if (rotate) RotVect(&coords[i], &p, s, c);
    if (p.x < box->xMin) box->xMin = p.x;
    if (p.x > box->xMax) box->xMax = p.x;
    if (p.y < box->yMin) box->yMin = p.y;
    if (p.y > box->yMax) box->yMax = p.y;
  }
}

namespace {

// The polygon points of a shape, no more than its handle holds.
int32_t ShapePointCount(const AreaShape* shape) {
  if (shape->points == nullptr || *shape->points == nullptr || shape->count <= 0) return 0;
  // A count larger than the block is cut down to the whole points that fit in it.
  return std::min(shape->count, GetHdlSize(shape->points) / static_cast<int32_t>(sizeof(Coord)));
}

}  // namespace

// Kind 0 writes up to shape->count points and kinds 1 and 2 write four corners, so out needs room
// for the larger case. Other kinds write nothing.
void GetAreaShapeCoords(Coord* out, const AreaShape* shape) {
  if (shape->kind == 0) {
    const int32_t n = ShapePointCount(shape);
    if (n > 0) std::memcpy(out, *shape->points, static_cast<size_t>(n) * sizeof(Coord));
    return;
  }
  if (shape->kind != 1 && shape->kind != 2) return;
  BoxToCorners(out, &shape->box);
  if (shape->kind == 2) {
    const double s = std::sin(shape->angle), c = std::cos(shape->angle);
    for (int i = 0; i < 4; ++i) RotVect(&out[i], &out[i], s, c);
  }
}

void GetAreaShapeBox(const AreaShape* shape, Box* box) {
  switch (shape->kind) {
    case 0: {
      const int32_t n = ShapePointCount(shape);
      tb::Handle h = shape->points;
      // The block is locked while a raw pointer into it is in use, and its former state is put
      // back afterwards, so a handle the caller had locked stays locked.
      const tb::SignedByte state = h != nullptr ? LockHdlState(h) : 0;
      CalcRotCoordsBox(n, n > 0 ? reinterpret_cast<const Coord*>(*h) : nullptr, box, false, 0.0);
      if (h != nullptr) RestoreHdlState(h, state);
      break;
    }
    case 1:
      *box = shape->box;
      break;
    case 2: {
      Coord corners[4];
      BoxToCorners(corners, &shape->box);
      CalcRotCoordsBox(4, corners, box, true, shape->angle);
      break;
    }
    default:
      break;
  }
}

void GetAreaShapeRect(const AreaShape* shape, tb::Rect* rect) {
  // GetAreaShapeBox writes nothing for an unknown kind, so the zeros give the conversion below
  // defined input.
  Box box{0.0, 0.0, 0.0, 0.0};
  GetAreaShapeBox(shape, &box);
  BoxToPixRect(rect, box.xMin, box.yMin, box.xMax, box.yMax);
}

// ---------------------------------------------------------------------------------------------
// Boxes of arcs and element polygons

namespace {

void WidenByPoint(Box* box, Coord p) {
  // Four separate tests are needed, because the first point put into an inverted box has to set
  // both the lower and the upper limits.
  if (p.x < box->xMin) box->xMin = p.x;
  if (p.x > box->xMax) box->xMax = p.x;
  if (p.y < box->yMin) box->yMin = p.y;
  if (p.y > box->yMax) box->yMax = p.y;
}

// Points on an axis go to a fixed neighbour: 0 degrees counts as quadrant 4, 90 as 2, 180 and 270
// as 3.
int Quadrant(Coord d) {
  if (d.y > 0.0) return d.x > 0.0 ? 1 : 2;
  return d.x > 0.0 ? 4 : 3;
}

}  // namespace

// Takes the arc as running counter-clockwise from beg to end. The box of the end points is widened
// by each axis point the arc passes, and the radius is measured at beg.
void CalcArcBox(const Coord* beg, const Coord* end, const Coord* centre, Box* box) {
  const Coord c = *centre, b = *beg, e = *end;
  const Coord db{b.x - c.x, b.y - c.y}, de{e.x - c.x, e.y - c.y};
  const double r = std::hypot(db.x, db.y);
  *box = {std::min(b.x, e.x), std::min(b.y, e.y), std::max(b.x, e.x), std::max(b.y, e.y)};
  int q = Quadrant(db);
  const int qe = Quadrant(de);
  if (q == qe) {
    // Within one quadrant the arc is either short or runs almost all the way round. From 10 to 80
    // degrees the cross product is positive and the end points suffice; from 80 to 10 it is
    // negative and all four axis points are passed.
    if (CrossVect(db, de) < 0.0) *box = {c.x - r, c.y - r, c.x + r, c.y + r};
    return;
  }
  // The axis points passed going counter-clockwise from the begin quadrant to the end quadrant.
  while (q != qe) {
    // From 45 to 200 degrees the walk goes from quadrant 1 to 3 and raises yMax, then lowers xMin.
    switch (q) {
      case 1: box->yMax = std::max(box->yMax, c.y + r); break;  // 90 degrees
      case 2: box->xMin = std::min(box->xMin, c.x - r); break;  // 180
      case 3: box->yMin = std::min(box->yMin, c.y - r); break;  // 270
      default: box->xMax = std::max(box->xMax, c.x + r); break;  // 0
    }
    q = q % 4 + 1;
  }
}

void WidenBoxByArc(Box* box, Coord b, Coord e, double arcAngle) {
  Coord c;
  CalcArcCenter(&b, &e, arcAngle, &c);
  Box arcBox;
  if (arcAngle < 0.0) CalcArcBox(&arcBox, &e, &b, &c);
  else CalcArcBox(&arcBox, &b, &e, &c);
  // Two opposite corners carry all four limits of the arc's box.
  WidenByPoint(box, {arcBox.xMin, arcBox.yMin});
  WidenByPoint(box, {arcBox.xMax, arcBox.yMax});
}

// Widens box without resetting it, so the caller has to initialise it and can gather several
// polygons in one box.
bool AddRotatedBox(const PolySubRec* poly, Box* box, bool rotate, double angle) {
  const int32_t n = std::min(poly->pointCount, GetPolyPointCount(poly->poly));
  const int32_t arcs = std::min(poly->arcCount, GetPolyArcCount(poly->poly));
  const double s = std::sin(angle), c = std::cos(angle);
  auto point = [&](int32_t i, Coord* p) {
    if (!GetPolyCoord(poly->poly, i, p)) return false;
    // Rotating the points before the boxes are taken gives a tighter box than rotating a finished
    // one. A rotation leaves an arc's sweep unchanged, so arcAng still fits the rotated end
    // points.
    if (rotate) RotVect(p, p, s, c);
    return true;
  };
  Coord p;
  for (int32_t i = 1; i <= n; ++i) {
    if (point(i, &p)) WidenByPoint(box, p);
  }
  const PolyArc* arcArr = GetPolyArcs(poly->poly);
  for (int32_t a = 0; arcArr != nullptr && a < arcs; ++a) {
    PolyArc arc;
    std::memcpy(&arc, arcArr + a, sizeof arc);
    Coord b, e;
    // An arc whose end points fall outside the usable range or cannot be read is left out, while
    // the polygon's points still count.
    if (arc.begInd < 1 || arc.endInd > n || !point(arc.begInd, &b) || !point(arc.endInd, &e)) continue;
    WidenBoxByArc(box, b, e, arc.arcAng);
  }
  return n > 0;
}
