// Point in polygon tests for polygons with holes and circular-arc edges, and the wrappers by which the
// rest of the system uses them: on an element's polygon sub-record, on the polygon being entered and
// on the marquee shape.
//
// Polygons are in the shared form: 1-based Coords (entry 0 unused); contour ends (ends[0] = 0, then
// the index of each contour's last point, which repeats the contour's first); PolyArc entries naming
// the curved edges by their begin index. Every on-edge and crossing decision has the tolerance
// 0.0001 model units. The first contour is the outline, the further ones are holes.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/elem_edges.h"
#include "geom/geom_types.h"

constexpr int16_t kPtOutside = 0;
constexpr int16_t kPtInside = 1;
constexpr int16_t kPtOnEdge = 2;

// 0 outside, 1 inside, 2 on an edge (*edge, when given, gets that edge's begin index). A polygon of no
// contours holds every point.
int16_t PtInPolyArcs(int32_t nContours, int32_t nArcs, const Coord* coords, const int32_t* ends, const PolyArc* arcs,
                     Coord pt, int32_t* edge);

// The extent of the arc edge from begin to end with the sweep (radians, positive counter-clockwise)
// about centre; the direction flags say whether the arc leaves its begin and reaches its end going
// up (1) or down (2).
void CalcArcExtent(Coord centre, Coord begin, Coord end, double sweep, double radius, double* yMin, double* yMax,
                   double* xMin, double* xMax, int16_t* begDir, int16_t* endDir);

// The test on the POLY block that the sub-record names; 0 when it names none or the block is not
// sound. The record heap stays locked during the test.
int16_t PtInPolyRef(const PolySubRec* ref, Coord pt, int32_t* edge);
// Inside or on the polygon being entered (InputPolyBuf); false while it has fewer than five points.
bool PtInInputPoly(Coord pt);
// Some point lies in the marquee shape: inside or on its outline, or with strict strictly inside.
bool AnyPtInShape(int32_t n, const Coord* points, const AreaShape* shape, bool strict);
// Some point does not lie strictly inside the shape.
bool NotAllPtsInShape(int32_t n, const Coord* points, const AreaShape* shape);
