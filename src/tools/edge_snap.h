// Edge and intersection snap: when no registered point of the cursor's cell lies within the gravity,
// the edges that the cell's seven segment slots name are read back from the element records, and the
// point of an edge that the cursor means is found, then refined into the foot of a perpendicular, a
// tangent point or the crossing with another edge of the cell.
//
// Distances are Euclidean in model units, turned into whole pixels by the drawing scale (halves away
// from zero); a candidate passes when that distance does not exceed the snap gravity. The distance
// and angle locks are centred on InputRelRef, the centre the coordinate lock itself uses.
//
// Plan edges only: the edges of the 3D window, splines, cut planes, old roofs, angle dimensions,
// linear dimension chains and library-part hotspot lists answer no edge yet.
#pragma once

#include <cstdint>

#include "base/tools_typesets.h"
#include "geom/elem_edge.h"
#include "geom/geom_types.h"
#include "tools/snap_grid.h"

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

// The edge a reference stands for: the segment (or the arc's begin and end) and, for curves, the
// circle. A reference to a missing or deleted element gives kEdgeNone.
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

void SwapLineSegEnds(LineSeg* seg);
// The arc of circle from seg.beg to seg.end (counter-clockwise) as an edge record.
void MakeSnapArcEdge(const Circle* circle, const LineSeg* seg, ElemEdge* edge);
// The pixel distance of two model points at the current drawing scale.
int32_t SnapPixDist(Coord a, Coord b);
