// Cut references of the split and adjust commands and their side tests.
//
// A reference is a straight line given by two points, or an element edge, arc, circle or spline
// picked with one click. Straight references count only within their segment; arcs within their
// angles; circles and splines whole. A spline reference keeps its BEZI block (negated when closed)
// and the curve parameter of the click; where a spline reference meets an edge more than once, the
// meeting nearest along the spline to the click counts.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "geom/elem_edge.h"
#include "geom/geom_types.h"

// Item kinds of the reference that are not straight.
constexpr uint8_t kCutRefSpline = 9;
constexpr uint8_t kCutRefArc = 28;
constexpr uint8_t kCutRefCircle = 30;

struct CutRef {
  uint8_t kind = 0;  // 9 spline, 28 arc (and curved element edges), 30 circle; else straight
  // Straight: the segment. Arc and circle: beg = centre, end.x = first angle, end.y = second angle
  // (the reference runs counter-clockwise from the first to the second).
  LineSeg geom{};
  double value = 0.0;  // arc and circle: the radius; spline: the curve parameter of the click
  int32_t spline = 0;  // spline: its BEZI block, negated when the spline is closed
  Coord side{};        // the side point
};

bool IsCurvedRef(const CutRef& ref);

// Asks for the reference (prompts 527/15, 527/17 and 527/19 for Split, 527/16 and 527/18 for
// Adjust) and, for Split, the side point; a drawn line is shown as a temporary line while the side
// point is asked. False when an input was cancelled.
bool InputCutRef(CutRef* ref, bool split);

// The reference's positive side: inside a circle; for an arc, left of the chord from the first to
// the second angle's point or inside its circle; for a straight reference, its left side.
bool IsOnRefSide(const CutRef& ref, Coord pt);
bool IsSameRefSide(const CutRef& ref, Coord p1, Coord p2);

// Whether a point on the segment's line lies between its ends: DotVect(point - begin, point - end)
// below 1e-8 with the ends included, below -1e-8 with them excluded.
bool IsWithinSeg(Coord pt, LineSeg seg, bool inclusive);

// The running direction of an element edge at a point on it: curved, the tangent in its sense;
// straight, end - begin.
Coord GetEdgeDirAt(LineSeg seg, bool isArc, const ElemEdge& edge, Coord pt);

// The point where an element's edge meets the reference. With split the point must lie strictly
// inside the edge; without it the edge's line or circle counts. keepFirst is 1 when the edge runs from
// the side point's side across the reference. normal (may be null) receives the reference's
// normal at the point, turned towards the side point.
bool EdgeRefInters(const CutRef& ref, LineSeg seg, bool isArc, const ElemEdge& edge, bool split, Coord* pt,
                   Coord* normal, uint8_t* keepFirst);

// Where a selected spline (BEZI block splineBlock, negated when closed) meets the reference, strictly
// inside the spline: of several meetings the one nearest to the side point. param is its curve
// parameter; keepFirst is 1 when the spline runs from the side point's side across the reference.
bool SplineRefInters(const CutRef& ref, int32_t splineBlock, Coord* pt, double* param, uint8_t* keepFirst);

// The midpoint of a selection entry's edge (a curved wall's or Wall2's the mean of five points along
// its arc); false when the entry names no edge.
bool GetElemMidPt(const SelItem& entry, Coord* pt);
// True when fewer of the selected walls, Wall2s and lines have their midpoint on the reference's
// positive side than on the other (ties: false).
bool IsMajorityOffRef(const CutRef& ref);

// The intersections of an element edge with a reference edge, the preferred one first: both arcs,
// the point on the reference's arc (else PickNearArcInters); a straight edge with an arc, the point
// within the edge's box; an arc with a straight reference, as for two arcs; two lines, their one
// point (both results equal). False when they do not meet.
bool CalcAdjustPoint(LineSeg elem, bool elemIsArc, const ElemEdge& elemEdge, LineSeg ref, bool refIsArc,
                     const ElemEdge& refEdge, uint8_t limitKind, LineSeg* out2);
// The candidate nearer to the arc's begin first, unless the other lies nearer to its end.
LineSeg PickNearArcInters(const ElemEdge& arc, Coord a, Coord b);
// Whether the point lies within the segment's extent widened by 0.0001, for the polygon edge kinds
// (11, 12, 15, 16, 18, 22, 23, 33, 47, 55, 56); true for every other kind.
bool IsInPolyEdgeBox(Coord pt, LineSeg seg, uint8_t kind);
