/*
 * Decides whether an element of the plan is hit by a selection area, in one of three modes. The
 * element routines reduce a record to points, a segment, an arc, a circle or a polygon and pass it
 * to ElemHitsSelRect, SegHitsArea or RotBoxHitsArea. A turned rectangle is never turned itself:
 * the element's points are turned back by its angle and compared with the upright box. Overlap
 * mode compares boxes, outside mode asks for a point beyond the area and inside mode for a point
 * within it, so one point is enough for a hit; SegHitsArea also accepts a crossing with the area's
 * outline.
 */
#include "tools/area_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "base/text_measure.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "geom/angles_arcs.h"
#include "geom/elem_edge.h"
#include "geom/elem_ref_points.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "plandraw/symbol_draw.h"
#include "tools/marquee_services.h"
#include "tools/point_in_poly.h"
#include "geom/elem_edges.h"

namespace {

// An axis whose arc angle is no larger than this is tested as a straight segment.
constexpr double kArcAngleMin = 0.0001;

// Kinds 1 and 2 are rectangles tested through area->box, kind 2 with area->angle as well; the
// remaining kind that the tests accept goes by its points.
bool IsBoxKind(const AreaShape* area) { return area->kind == 1 || area->kind == 2; }
bool Rotated(const AreaShape* area) { return area->kind == 2; }

// The area's points (kept in its handle by the marquee code), no more than the handle holds.
int32_t AreaPoints(const AreaShape* area, const Coord** pts) {
  if (area->points == nullptr || *area->points == nullptr || area->count <= 0) return 0;
  *pts = reinterpret_cast<const Coord*>(*area->points);
  // A count of 5 over a handle that has room for 4 points gives 4. The pointer handed out leads
  // into the handle's own block, so it must not be used after the block is resized or disposed.
  return std::min(area->count, GetHdlSize(area->points) / static_cast<int32_t>(sizeof(Coord)));
}

// The box a mode-1 test compares with: the rectangle in its own frame, or the polygon's box.
Box OverlapBox(const AreaShape* area) {
  if (IsBoxKind(area)) return area->box;
  Box box;
  GetAreaShapeBox(area, &box);
  return box;
}

bool BoxesOverlap(const Box& area, const Box& pts) {
  // Strict on all four sides, so boxes that only touch do not overlap: an area from 0 to 10 and
  // points from 10 to 12 fail at 10 > 10. A single point within the area still passes, though its
  // box has no size.
  return area.xMin < pts.xMax && area.xMax > pts.xMin && area.yMin < pts.yMax && area.yMax > pts.yMin;
}

// Point i turned by minus angle when rotate.
Coord Turned(const Coord& p, bool rotate, double s, double c) {
  if (!rotate) return p;
  Coord out;
  // Turns about the origin of the plan, so the box compared with must be kept in a frame turned
  // about that same origin. Callers pass the sine and cosine of the negated angle, worked out once
  // per list.
  RotVect(&p, &out, s, c);
  return out;
}

bool OnePointHits(int16_t mode, const Coord& pt, const AreaShape* area) {
  return ElemHitsSelRect(mode, 1, &pt, area);
}

ElemEdge ArcEdge(const Coord& beg, const Coord& end, const Coord& centre) {
  ElemEdge edge{};
  edge.centre = centre;
  edge.begPt = beg;
  edge.endPt = end;
  edge.radius = DistCoord(&centre, &beg);
  // The edge is marked counter-clockwise, so callers must hand over the ends in that order or the
  // complementary part of the circle is tested.
  edge.clockwise = 0;
  return edge;
}

template <typename T>
const T* RecAt(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const T*>(GetElemRec(type, ind));
}

}  // namespace

bool CoordsBoxHitsArea(int32_t count, const Coord* coords, const Box* box, bool rotate, double angle) {
  if (count < 1 || coords == nullptr || box == nullptr) return false;
  Box pts;
  // For an area turned by 90 degrees the point (0, 5) is brought back to (5, 0) before the boxes
  // are compared.
  CalcRotCoordsBox(count, coords, &pts, rotate, -angle);
  return BoxesOverlap(*box, pts);
}

bool AnyCoordInArea(int32_t count, const Coord* coords, const Box* box, bool rotate, double angle) {
  if (coords == nullptr || box == nullptr) return false;
  double s = std::sin(-angle), c = std::cos(-angle);
  for (int32_t i = 0; i < count; ++i) {
    Coord p = Turned(coords[i], rotate, s, c);
    if (CoordInBox(&p, box)) return true;
  }
  return false;
}

bool AnyCoordOutsideBox(int32_t count, const Coord* coords, const Box* box, bool rotate, double angle) {
  if (coords == nullptr || box == nullptr) return false;
  double s = std::sin(-angle), c = std::cos(-angle);
  for (int32_t i = 0; i < count; ++i) {
    Coord p = Turned(coords[i], rotate, s, c);
    // One point outside is enough. An empty list gives false here as in AnyCoordInArea, so an
    // element without points is neither inside nor outside.
    if (!CoordInBox(&p, box)) return true;
  }
  return false;
}

bool ElemHitsSelRect(int16_t mode, int32_t count, const Coord* coords, const AreaShape* area) {
  if (area == nullptr || area->kind > 2) return false;
  switch (mode) {
    case kAreaModeOverlap: {
      // For a polygon area this compares only with the box around it; the other two modes go by
      // its real outline.
      Box box = OverlapBox(area);
      return CoordsBoxHitsArea(count, coords, &box, Rotated(area), area->angle);
    }
    case kAreaModeOutside:
      if (IsBoxKind(area)) return AnyCoordOutsideBox(count, coords, &area->box, Rotated(area), area->angle);
      return NotAllPtsInShape(count, coords, area);
    case kAreaModeInside:
      if (IsBoxKind(area)) return AnyCoordInArea(count, coords, &area->box, Rotated(area), area->angle);
      return AnyPtInShape(count, coords, area, false);
    default:
      return false;
  }
}

bool SegHitsArea(int16_t mode, const Coord* beg, const Coord* end, const Coord* centre, const AreaShape* area) {
  if (area == nullptr || beg == nullptr || area->kind > 2) return false;
  if (end == nullptr && centre == nullptr) return false;
  // The arguments choose the figure: no end means a full circle with its radius in beg->x, no
  // centre means a straight segment, and both together an arc counter-clockwise from beg to end.
  bool circle = end == nullptr;
  double radius = 0.0;
  Box elem;
  if (circle) {
    radius = std::fabs(beg->x);
    elem = {centre->x - radius, centre->y - radius, centre->x + radius, centre->y + radius};
  } else if (centre != nullptr) {
    CalcArcBox(&elem, beg, end, centre);
    radius = DistCoord(centre, beg);
  } else {
    elem = {std::min(beg->x, end->x), std::min(beg->y, end->y), std::max(beg->x, end->x), std::max(beg->y, end->y)};
  }
  // A quick way out for elements whose box lies clear of the area. Outside mode must not take it,
  // because an element far from the area is just what that mode reports.
  if (mode == kAreaModeOverlap || mode == kAreaModeInside) {
    Box a;
    GetAreaShapeBox(area, &a);
    if (a.xMin > elem.xMax || a.xMax < elem.xMin || a.yMin > elem.yMax || a.yMax < elem.yMin) return false;
  }
  // A full circle has no end points, and its beg holds a radius and not a place, so it must not be
  // tested as a point.
  if (!circle) {
    Coord ends[2] = {*beg, *end};
    if (ElemHitsSelRect(mode, 2, ends, area)) return true;
  }
  const Coord* pts = nullptr;
  int32_t n = AreaPoints(area, &pts);
  if (n == 0) return false;
  Circle c{};
  ElemEdge edge{};
  if (centre != nullptr) {
    c = {*centre, radius};
    if (!circle) edge = ArcEdge(*beg, *end, *centre);
  }
  for (int32_t k = 0; k < n; ++k) {
    // The last side closes the outline: with 4 points, k = 3 runs from point 3 back to point 0.
    LineSeg side{pts[k], pts[k + 1 < n ? k + 1 : 0]};
    if (centre == nullptr) {
      LineSeg seg{*beg, *end};
      Coord hit;
      if (SegSegInters(&seg, &side, &hit)) return true;
      continue;
    }
    LineSeg hits;
    // Bit 1 tells that hits.beg holds a crossing and bit 2 that hits.end does. Any crossing
    // settles a full circle, but for an arc it must also lie on the part between the ends.
    int bits = SegCircleInters(&c, &side, &hits);
    if (bits == 0) continue;
    if (circle) return true;
    if (((bits & 1) != 0 && IsCoordOnArc(&edge, &hits.beg)) || ((bits & 2) != 0 && IsCoordOnArc(&edge, &hits.end))) {
      return true;
    }
  }
  return false;
}

namespace {

// A wall's straight or curved axis from beg to end by its signed arc angle.
bool AxisHitsArea(Coord beg, Coord end, double arcAngle, const AreaShape* area, int16_t mode) {
  if (std::fabs(arcAngle) <= kArcAngleMin) return SegHitsArea(mode, &beg, &end, nullptr, area);
  Coord centre;
  // The centre is worked out from the ends in their stored order, to which the sign of the angle
  // belongs; only then may a negative angle exchange them for the counter-clockwise test.
  CalcArcCenter(&beg, &end, arcAngle, &centre);
  if (arcAngle < 0.0) std::swap(beg, end);
  return SegHitsArea(mode, &beg, &end, &centre, area);
}

}  // namespace

bool WallHitsArea(const Wall* wall, const AreaShape* area, int16_t mode) {
  // A wall keeps its ends in nodes, which are looked up here, while a Wall2 carries its own
  // coordinates.
  return AxisHitsArea(NodePos(wall->begNode), NodePos(wall->endNode), wall->arcAngle, area, mode);
}

bool Wall2HitsArea(const Wall2* wall2, const AreaShape* area, int16_t mode) {
  return AxisHitsArea(wall2->begC, wall2->endC, wall2->arcAngle, area, mode);
}

bool ColuHitsArea(const Colu* colu, const AreaShape* area, int16_t mode) {
  Coord core[4], outline[4];
  // With a veneer the outer outline is what gets tested, otherwise the core.
  bool veneer = CalcColuCorners(colu, core, outline);
  return ElemHitsSelRect(mode, 4, veneer ? outline : core, area);
}

bool LibElemHitsArea(int16_t mode, const AreaShape* area, int32_t index, int16_t kind) {
  Coord corners[4];
  if (!GetVisObjCorners(index, kind, corners)) return false;
  // The frame's four corners do for the other modes. Inside mode goes on to the points of the
  // drawn symbol, so an area within the frame that holds none of them is no hit.
  if (mode != kAreaModeInside) return ElemHitsSelRect(mode, 4, corners, area);
  tb::Handle points = NewHdl(0);
  if (points == nullptr) return false;
  int32_t count = 0;
  DrwLibPartSymbol(kind, index, 0, 1, 1, &count, nullptr, points);
  int32_t held = GetHdlSize(points) / static_cast<int32_t>(sizeof(Coord));
  // The reported count is held to what the handle really contains, since it sets the length of the
  // copy below.
  count = std::clamp(count, 0, held);
  std::vector<Coord> pts(static_cast<size_t>(count));
  if (count > 0) std::memcpy(pts.data(), *points, static_cast<size_t>(count) * sizeof(Coord));
  // The points were copied out first, so the handle can go before the test and no return after
  // this has to free it.
  DisposeHdl(points);
  return ElemHitsSelRect(mode, count, pts.data(), area);
}

bool DimHitsArea(const Dim* dim, const AreaShape* area, int16_t mode) {
  int32_t count = GetElemCount(kDimElemType, nullptr, false);
  int32_t e = dim->firstDimElem;
  // The chain ends at an index outside 1 to count. The step limit ends it as well if the links run
  // in a circle, as no chain can have more members than there are records.
  for (int32_t steps = 0; steps < count && e >= 1 && e <= count; ++steps) {
    const DimElem* de = RecAt<DimElem>(kDimElemType, e);
    // Each point is tested by itself, so in overlap mode the stretch between two dimension points
    // does not count as a hit.
    if (OnePointHits(mode, de->pt, area)) return true;
    e = de->nextLink;
  }
  return false;
}

bool RadDimHitsArea(const RadDim* radDim, const AreaShape* area, int16_t mode) {
  Coord pts[4];
  int32_t n = 0;
  // pt4 is read only when the record says it has one, so the list holds three or four points.
  if (radDim->hasPt4 != 0) pts[n++] = radDim->pt4;
  pts[n++] = radDim->pt1;
  pts[n++] = radDim->pt2;
  pts[n++] = radDim->pt3;
  return ElemHitsSelRect(mode, n, pts, area);
}

bool AngDimHitsArea(const AngDim* angDim, const AreaShape* area, int16_t mode) {
  Coord pts[3] = {angDim->leg1End, angDim->leg2End, angDim->textPt};
  return ElemHitsSelRect(mode, 3, pts, area);
}

bool LabelHitsArea(const Label* label, const AreaShape* area, int16_t mode) {
  Coord pts[2] = {label->pointerPt1, label->pointerPt2};
  return ElemHitsSelRect(mode, 2, pts, area);
}

bool WordHitsArea(const Word* word, const AreaShape* area, int16_t mode) {
  // The text block at the database's drawing scale, its corners turned about the anchor.
  Coord pts[5];
  Box block;
  CalcTextBox(pts, &block, CurDrawScale().denom, word->anchorCode, word->blockWidth, word->blockHeight, word->angle,
              &word->anchor);
  // The middle between opposite corners is added as a fifth point, so an area drawn within a large
  // text block can still hit it in inside mode.
  MidCoord(&pts[0], &pts[2], &pts[4]);
  return ElemHitsSelRect(mode, 5, pts, area);
}

bool PictObjHitsArea(const PictObj* pictObj, const AreaShape* area, int16_t mode) {
  Coord corners[4];
  GetPictObjCorners(pictObj, corners);
  return ElemHitsSelRect(mode, 4, corners, area);
}

bool LineHitsArea(const Line* line, const AreaShape* area, int16_t mode) {
  return SegHitsArea(mode, &line->beg, &line->end, nullptr, area);
}

bool ArcHitsArea(const Arc* arc, const AreaShape* area, int16_t mode) {
  if (OnePointHits(mode, arc->centre, area)) return true;
  // A clockwise arc (its record's clockwise byte) runs counter-clockwise from its end to its begin.
  bool cw = arc->clockwise != 0;
  const Coord& b = cw ? arc->end : arc->beg;
  const Coord& e = cw ? arc->beg : arc->end;
  return SegHitsArea(mode, &b, &e, &arc->centre, area);
}

bool CircHitsArea(const Circ* circ, const AreaShape* area, int16_t mode) {
  // A circle lying wholly within the area crosses none of its sides and has no ends to test; its
  // centre is what finds it.
  if (OnePointHits(mode, circ->centre, area)) return true;
  // Packs the radius into the x of a point, the form SegHitsArea expects when no end is given.
  Coord radius{circ->radius, 0.0};
  return SegHitsArea(mode, &radius, nullptr, &circ->centre, area);
}

bool PolyElemHitsArea(int16_t mode, int32_t count, const Coord* coords, const PolySubRec* poly,
                      const AreaShape* area) {
  if (area == nullptr || area->kind > 2) return false;
  // Overlap mode takes its box from the polygon record itself; the other modes test the
  // coordinates handed in, so the caller must supply both for the same element.
  if (mode == kAreaModeOverlap) {
    Box box = OverlapBox(area);
    return RotBoxHitsArea(poly, &box, Rotated(area), area->angle);
  }
  return ElemHitsSelRect(mode, count, coords, area);
}

bool RotBoxHitsArea(const PolySubRec* poly, const Box* box, bool rotate, double angle) {
  if (poly == nullptr || box == nullptr) return false;
  // Starts inside out so that the first addition sets all four sides. If nothing is added, the
  // test below fails, since no area begins below -1e9.
  Box b{1e9, 1e9, -1e9, -1e9};
  AddRotatedBox(poly, &b, rotate, -angle);
  return BoxesOverlap(*box, b);
}
