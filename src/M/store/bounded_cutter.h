// The bounded-plane cutter: cuts one body with a bounded half-space record (kind 0x0020): the
// positive side of the main plane, limited to the slab between the second plane and, unless the
// record has kind 0x0040, the depth plane parallel to it. Its faces (face 0 the main plane, face 1 the
// second plane, face 2 the depth plane) meet in fold lines along the record's edge direction; the
// cutter runs the prism cutter's engine over them as an open outline face 1, face 0, face 2 (engine
// sides 0, 1, 2; fold line 1 is corner 1, fold line 2 corner 2). A polygon the region's surface
// crosses is rebuilt by a walk of its own: each kept stretch of its boundary is closed by a path
// over the region's surface back to where the stretch began, and the concave repair re-pairs the
// paths that overlap.
#pragma once

#include <cstdint>
#include <vector>

#include "M/store/CP/region_cut.h"
#include "M/store/cap_repair.h"
#include "M/store/cut_records.h"

namespace m3d {

CutResult CutBodyByBoundedPlane(const CutterEnv& env);

// Replaces a point of the region's surface by its unfolded coordinates: face code (-1 face 1, 0 face 0,
// 1 face 2; 2 and error 645 for a point off the surface), position along the unfolded outline (face 1
// below 0, face 0 from 0 to the depth, face 2 beyond), position along the edge direction.
void UnfoldCutPoint(const CutRec& rec, double* x, double* y, double* z);
// -1 below -0.5, 1 from 0.5 up, else 0.
int16_t RoundFaceCode(double code);
// The region of a bounded record; false for a record of another kind.
bool BoundedRegion(const CutRec& rec, CutRegion* region);

// Unfolded points: face code exact, then the position within 0.00001, then the along coordinate
// within 1e-10 (`CompareUnfoldedAlong`: the along coordinate before the position, for polygons
// nearly parallel to the edge direction). Three-way.
int CompareUnfolded(const double* a, const double* b);
int CompareUnfoldedAlong(const double* a, const double* b);
// Segments by first point and, on equal first points, by second point in reverse.
bool CompareUnfoldedSegs(const CapSeg& a, const CapSeg& b);
bool CompareUnfoldedSegsAlong(const CapSeg& a, const CapSeg& b);

// One new edge of a rebuilt polygon's path over the region's surface, held until the concave repair
// has re-paired the paths: its ends (a vertex of the target, or `FoldPointRef(j)` for the polygon's
// point on corner line j, made only when an edge that is kept names it) and the side it lies on.
struct BoundedPathEdge {
  int32_t v1, v2;
  int32_t side;
  bool givenUp;
  int32_t made;  // the target edge once made, -1 before
};
constexpr int32_t FoldPointRef(int32_t corner) { return -10 - corner; }
constexpr bool IsFoldPointRef(int32_t v) { return v <= -10; }
constexpr int32_t FoldPointCorner(int32_t v) { return -10 - v; }

// What the relink callback works on: the path edges of the polygon (list entry L + 1 + k names
// path[k]).
struct BoundedRelink {
  int32_t L = 0;
  std::vector<BoundedPathEdge>* path = nullptr;
};

// Appends the path from vertex x on side sx to vertex s on side ss: one edge on each side between,
// through the fold points where the sides meet. Records named in reuse (path indices) are taken
// first. Its list entries go to entries: the path edges negative, the last one positive. Their
// count (1 to 3), or -1 when memory is short.
int32_t MakeBoundedPath(BoundedRelink* rl, int32_t x, int32_t sx, int32_t s, int32_t ss, const int32_t* reuse,
                        int32_t nReuse, int32_t entries[3]);

// The relink callback of the concave repair for this cutter (user: a BoundedRelink). The two
// segments exchange their ends: the first's start is joined with the second's end and the second's
// start with the first's end, each by a path of its own; the edges of the old paths that the new ones
// do not take are given up. Negative on failure: (2, 334) a segment not found in the list, (13, 715)
// a single cap edge paired with a path, (13, 655) / (13, 665) a path whose edges do not join.
int16_t SwapBoundedCapLinks(CapSeg* first, CapSeg* second, int16_t code, const std::vector<int32_t>& list,
                            CapRelink* out, void* user);

// Steps position i of a polygon's edge list to the next entry of the same contour, wrapping to the
// contour's first entry at a 0 separator or at the list end.
int32_t NextContourStart(const std::vector<int32_t>& list, int32_t i);

}  // namespace m3d
