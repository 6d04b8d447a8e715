// Boolean operations on planar polygons with holes: normalising one polygon, the topological relation
// of two, their union, intersection and difference. Polygons stay in their owners' storage and are
// read through accessor callbacks (geom/poly_types.h); results go out through vertexOut/polyOut.
// Geometry is done in x and y; a vertex's value travels with it.
//
// The engine keeps module state between calls: its working vertex and contour arrays, its
// tolerances and the retained first polygon. One operation runs at a time, from the one thread that
// runs the program; nothing calls it from another thread. The 3D views' start-up creates the working
// arrays (InitPolyOps) and the program's quit frees them (FreePolyOps); an operation that finds them
// freed creates them again.
//
// Results of the operations: 0 success; -108 memory ran out (nothing was written; the next operation
// empties the working arrays); 1 the result's outline links turned out inconsistent; 2 the polygon to
// normalise, or A, has no usable outline (fewer than 3 vertices, no area, a coordinate that is not
// finite, or a nil vertex); 3 the same for B; 4 (normalise only) two of its edges cross properly; or
// a non-zero result of an output callback, passed back unchanged.
#pragma once

#include <cstdint>

#include "geom/poly_types.h"

// Relation codes.
constexpr int16_t kPolyRelCross = 0;     // each has parts inside and outside the other
constexpr int16_t kPolyRelBInA = 1;      // B lies inside A
constexpr int16_t kPolyRelAInB = 2;      // A lies inside B
constexpr int16_t kPolyRelSame = 3;      // they cover the same area
constexpr int16_t kPolyRelApart = 4;     // disjoint
constexpr int16_t kPolyRelTouch = 5;     // outside each other, touching at points
constexpr int16_t kPolyRelShared = 6;    // outside each other, sharing edges

// Operation codes (the add-on host's polygon services name the operations by them).
constexpr int16_t kPolyOpNormalize = 1;
constexpr int16_t kPolyOpRelation = 2;
constexpr int16_t kPolyOpUnion = 4;
constexpr int16_t kPolyOpIntersect = 8;
constexpr int16_t kPolyOpDifference = 16;

// Creates the working arrays and sets the default tolerances (PolyEps 0.0001, PolyMinLen and
// PolyFineEps 0.00001, PolyShortInv 50); clears the state. 0 or -108.
int16_t InitPolyOps();
// Frees the working arrays (and forgets the retained polygon).
void FreePolyOps();
// Whether the working arrays exist.
bool PolyOpsReady();

// Sets the four tolerances and clears the short-edge and retain-first-polygon flags. A value that
// is not finite, or negative, refuses the whole call (-1111; the tolerances stay as they were).
int16_t SetPolyTolerances(double eps, double minLen, double fineEps, double shortInv);
double PolyEps();
double PolyMinLen();
double PolyFineEps();
double PolyShortInv();

// With the flag set, B of a two-polygon operation stays loaded for the next one that passes the
// same B (same description, accessor and context), which then skips loading it. SetPolyTolerances
// and InitPolyOps clear it.
void SetPolyRetainFirst(bool on);
// Whether a short edge (shorter than 1 / PolyShortInv) made the last operation use PolyFineEps.
bool PolyShortEdgeSeen();

// Joins the polygon's touching and overlapping contours and orients the result (outlines
// counter-clockwise, holes clockwise); contours marked as holes (bit 0 on their first vertex) are
// taken clockwise, others keep their turning relative to the first contour.
int16_t PolyNormalize(const PolySource& poly, const PolySink& out);
// The relation of A and B (*relation); writes no polygon.
int16_t PolyRelation(const PolySource& a, const PolySource& b, int16_t* relation);
// They write a result only for these relations: union for 0 and 6, intersection for 0, difference
// (A minus B) for 0 and 1; otherwise the caller uses the relation.
int16_t PolyUnion(const PolySource& a, const PolySource& b, const PolySink& out, int16_t* relation);
int16_t PolyIntersect(const PolySource& a, const PolySource& b, const PolySink& out, int16_t* relation);
int16_t PolyDifference(const PolySource& a, const PolySource& b, const PolySink& out, int16_t* relation);

// Whether the working contour from vertex first (following the vertices' next links, to last) turns
// counter-clockwise (positive area, y up).
bool IsContourCCW(int32_t first, int32_t last);
// The working vertex of an index (1-based), or nil; valid until the next operation.
const PolyWorkVertex* PolyWorkVertexAt(int32_t index);
int32_t PolyWorkVertexCount();
