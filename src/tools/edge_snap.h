// Edge and intersection snap: when no registered point of the cursor's cell lies within the gravity,
// the edges that the cell's seven segment slots name are read back from the element records, and the
// point of an edge that the cursor means is found, then refined into the foot of a perpendicular, a
// tangent point or the crossing with another edge of the cell.
//
// Distances are Euclidean in model units, turned into whole pixels by the drawing scale (halves away
// from zero); a candidate passes when that distance does not exceed the snap gravity. The distance
// and angle locks are centred on InputRelRef, the centre the coordinate lock itself uses.
//
// Edges of walls, Wall2, section lines and their depth lines, spline segments, slab, roof, room and
// fill polygons, old roof nets, angle dimension arcs, linear dimension lines, library-part hotspot
// lists (through the editor's reader), lines, arcs, circles and ellipses. Arcs and circles drawn as
// ellipses are snapped on their ellipse. Plan edges only: the edges of the 3D window answer nothing.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "geom/elem_edge.h"
#include "geom/geom_types.h"
#include "windows/snap_grid.h"

// Shape codes of GetSnapEdge.
constexpr int16_t kEdgeNone = 0;
constexpr int16_t kEdgeStraight = 1;
constexpr int16_t kEdgeArc = 2;
constexpr int16_t kEdgeEllipse = 3;
constexpr int16_t kEdgeSpline = 4;

// Results of the special-point and intersection refinements (as SnapCursorPt answers them).
constexpr int16_t kSnapOnEdge = 2;
constexpr int16_t kSnapIntersection = 3;
constexpr int16_t kSnapPerpendicular = 4;
constexpr int16_t kSnapTangent = 5;

// The edge a reference stands for: the segment (the ends of a curve, the ends of a spline segment)
// and, for arcs, circles and ellipses, the circle of the first radius. A reference to a missing or
// deleted element, or to a part the element does not have, gives kEdgeNone.
int16_t GetSnapEdge(const SnapRef& ref, LineSeg* seg, Circle* circle);
// The point of the reference's edge meant by point, under the coordinate lock; true (out set) when it
// passes the kinds, liveness, edit-right and gravity tests.
bool TestSnapEdge(const SnapRef& ref, const TypeSet* kinds, bool editableOnly, Coord point, Coord* out);
// The first slot of cell (row, col) whose edge passes, with the selection preference; slot gets 0..6.
bool FindSnapEdge(int16_t row, int16_t col, const TypeSet* kinds, Coord point, Coord* out, int16_t* slot,
                  bool preferSel, bool editableOnly);
// During a further-point input: the perpendicular foot (4) or tangent point (5) from InputRefCoord on
// the slot's edge near point; else 2 with out unchanged.
int16_t EdgeSpecialPt(int16_t row, int16_t col, int16_t slot, Coord point, Coord* out);
// The first crossing near point of the slot's edge with the edge of another element in the cell.
bool EdgeIntersectPt(int16_t row, int16_t col, int16_t slot, Coord point, Coord* out);

// The two net points an old roof edge reference names: the sub-index's low byte, and its high byte
// or, when that is 0, the flag byte.
void OldRoofEdgeEnds(const SnapRef& ref, int16_t* first, int16_t* second);

// Point n (from 0) of the library-part editor's hotspot list keyed by key. The editor installs the
// reader; without one (and for a point the list does not have) the answer is false.
using LibHotspotReader = bool (*)(int32_t key, int16_t n, Coord* out);
void SetLibHotspotReader(LibHotspotReader reader);
bool GetLibHotspotPt(int32_t key, int16_t n, Coord* out);

void SwapLineSegEnds(LineSeg* seg);
// The arc of circle from seg.beg to seg.end (counter-clockwise) as an edge record.
void MakeSnapArcEdge(const Circle* circle, const LineSeg* seg, ElemEdge* edge);
// The pixel distance of two model points at the current drawing scale.
int32_t SnapPixDist(Coord a, Coord b);
