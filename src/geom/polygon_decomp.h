// Splitting a planar polygon with holes into triangles (or passing a convex one through whole) by one
// left-to-right sweep, and checking that a polygon can be split at all (no self-intersections, holes
// inside the outline, outline counter-clockwise).
//
// Plan polygons come as contour ends and 1-based coordinates (each contour closed by repeating its
// first point; the first contour is the outline). Model polygons come as signed edge entries read
// through the model's accessors and are first projected into their own plane.
//
// The working state (point and region pools, the sweep order, the invalid flag and the output list)
// lives in this module, so one decomposition runs at a time.
//
// The output list is a DynArr of int32: place 0 holds minus the number of pieces, then each piece is
// written as minus its point count followed by that many vertex numbers (1-based point indexes of a
// plan polygon, absolute vertex indexes of a model polygon). Triangles are pieces of 3, in
// counter-clockwise order.
#pragma once

#include <cstdint>

#include "M/store/model_arrays.h"
#include "base/dyn_arrays.h"
#include "geom/geom_types.h"

// Results of the sweep.
constexpr int32_t kSweepConvex = 0;        // passed through as one convex piece (or nothing left)
constexpr int32_t kSweepTriangles = 16;    // triangulated
constexpr int32_t kSweepTooFewPoints = 64; // fewer than three points: no sweep

// 0 when the plan polygon can be decomposed, -1111 when not (fewer than one contour or three points,
// memory, or an invalid polygon). Reorients the caller's contours in place first.
int16_t DecomposePoly(int32_t nContours, int32_t* contourEnds, int32_t nPoints, Coord* coords);

// Outline counter-clockwise, the other contours clockwise, by reversing their points in place.
// 4 as soon as a contour has (almost) no area, the later ones left as they are; else 0.
uint8_t NormPolyContours(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, Coord* coords);

// Triangulates copies of the arrays: *out receives a new block (NewBlock) of triangles, three Coords
// each, made as fans of the pieces. Returns the number of triangles, or -1111 with *out nil on any
// failure or an invalid polygon. A polygon that leaves no piece gives 0 and *out nil.
int32_t TriangulatePoly(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, const Coord* coords,
                        Coord** out);

// Over the module's output list: the number of fan triangles (sum of n - 2 over the pieces), and the
// triangles themselves (at most max, three Coords each, read through the vertex numbers) with the
// number of pieces read as the result.
int32_t CountPieceTriangles();
int32_t PiecesToTriangles(Coord* out, const Coord* coords, int32_t max);

// Sweeps one polygon of the model (primary or current arrays; pgonInd is the polygon's index in
// the array) into triangles. A list the caller passes in *out is freed first; *out receives the
// output list (empty for bodies that are not decomposed); the result is the sweep's, or -1111 when
// the list cannot be had. The caller frees the list (FreeDynArr). A polygon whose normal index is 0
// has no normal of its own and is seen from the side its outline turns counter-clockwise about.
int32_t DecomposeModelPgon(int32_t bodyInd, int32_t pgonInd, bool primary, DynArr* out);

// The same sweep over an edge entry list given by the caller, with its own normal. A list passed in
// *out is freed first. Only result 16 hands the output list over in *out; for any other result (also
// 0 and 64) *out is left empty.
int32_t DecomposeEdgeList(const int32_t* edges, int32_t count, int32_t edgeBase, int32_t vertBase,
                          GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal, DynArr* out);

// The sweep itself over the prepared point pool; order is the sort array, count the points filled.
// With emit clear nothing is written and the run stops at the first problem.
int32_t SweepPolygon(bool emit, int32_t* order, int32_t count, double range);

// Prepare the point pool: one ring per contour, range = the larger extent. 0, or -1111 when the
// pool cannot grow or the contour ends are not consistent (the first 0, each above the one before,
// none beyond nPoints, at least three points).
int16_t FillSweepPoints(int32_t nContours, const int32_t* contourEnds, int32_t nPoints, const Coord* coords,
                        double* rangeOut, int32_t* countOut);
int16_t FillModelSweepPoints(const int32_t* entries, int32_t count, int32_t edgeBase, int32_t vertBase,
                             GetEdgeProc getEdge, GetVertProc getVert, const Coord3D* normal,
                             double* rangeOut, int32_t* countOut);

// The sweep finds the open region around a point through the regions' order along the sweep line
// while that order holds, else through an interval tree of the regions' y ranges; both give the
// same answers. With false only the tree is used (to compare the two in tests and measurements).
void SetSweepRegionOrder(bool on);

// Create (count slots each) and release the point pool, the region pool and the order array; -1111
// when anything cannot be had (everything released).
int16_t InitSweepPools(int32_t count);
void FreeSweepPools();
int32_t* SweepOrder();
bool SweepInvalid();
