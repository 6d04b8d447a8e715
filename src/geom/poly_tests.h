// Predicates on polygons in the engine's form (geom/poly_types.h): point in polygon, signed area, the
// side of a plane, the split by a plane, the crossing test of two edges, the inverse edge length and
// the box of a description. They use the engine's tolerances (PolyEps, PolyMinLen of geom/poly_ops.h).
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"
#include "geom/geom_types.h"
#include "geom/poly_types.h"

// 0 inside, 1 outside, 2 on the boundary (within PolyEps, measured along x). With outerOnly only the
// first contour counts.
int16_t PointInPolygon(const PolySource& poly, Coord pt, bool outerOnly);

// Twice the net area (outline minus holes; positive for a counter-clockwise outline with clockwise
// holes); *holes (may be nil) receives the holes' part. Both negated when the description's flags
// have bit 0.
double PolyArea(const PolySource& poly, double* holes);

// Side of the outline's vertices against the plane a x + b y + c z = d: 1 all above, 2 all below,
// 3 all within PolyEps of it, 4 on both sides.
int16_t PolyPlaneSide(const PolySource& poly, double a, double b, double c, double d);

// Splits the polygon by the plane a x + b y + c z = d into the part below (a x + b y + c z <= d) and
// the part above, each written into a growable array of PolyVertex (emptied first; either array and
// its description may be nil) with its description (a copy of the source's with first 1, last the
// count and the box of its outline). *code: 1 nothing below, 2 nothing above, 3 nothing on either
// side (all on the plane), 4 both sides. 0, -108 when an array cannot grow, -1111 for an array whose
// element size is not that of PolyVertex.
int16_t SplitPolyByPlane(const PolySource& poly, double a, double b, double c, double d, PolyDesc* belowDesc,
                         DynArr* belowVerts, PolyDesc* aboveDesc, DynArr* aboveVerts, int16_t* code);

// Results of CrossEdges.
constexpr int16_t kEdgesApart = 0;
constexpr int16_t kEdgesCross = 1;       // a proper crossing, its point in *out
constexpr int16_t kEdgesSameStart = 2;   // p1 and q1 coincide
constexpr int16_t kEdgesQ1OnP = 3;       // q1 lies inside edge p
constexpr int16_t kEdgesP1OnQ = 4;       // p1 lies inside edge q
constexpr int16_t kEdgesBothOn = 5;      // both 3 and 4

// The crossing test of edges p1-p2 and q1-q2 with their inverse lengths (computed when not above 0).
int16_t CrossEdges(Coord p1, Coord p2, Coord q1, Coord q2, Coord* out, double invLenP, double invLenQ);

// 1 / |pq|, or -2 when |pq| <= PolyMinLen.
double InvEdgeLength(Coord p, Coord q);

// Sets the description's box (x, y and z) from the vertices of its first contour.
void DescBox(PolyDesc* desc, VertexAtProc vertexAt, void* ctx);
