// Bodies of curved wall pieces: the piece follows a circular reference line of radius R whose centre
// lies at (0, R, 0) in the piece's local plan; x is the arc length along the reference line (y = 0),
// y the offset across the wall (towards the centre for positive values), z the height. The arcs are
// faceted by a polygon of `resolution` segments per full circle, the ends of the piece stay exactly
// on the arcs through chord facets, and the edges between facets are soft (status 2).
//
// As for straight pieces, the x1/x2 side lies at y = 0 and the x4/x3 side at y = t, and the first
// face is the one at min(t, 0).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geom/transformations.h"
#include "script/body_build_state.h"
#include "scripthost/wall3d_holes.h"

constexpr int16_t kCurvedWallBodyType = 3300;

// Facet number of arc length s: s / (alpha R) to the nearest integer, halves away from zero.
int64_t ArcFacetOf(double s, double radius, int32_t resolution);

// True when each end of the piece lies in a single facet on both faces: n(x1) = n(x4), n(x2) = n(x3).
bool CurvedEndsInOneFacet(int32_t resolution, double x1, double x2, double x3, double x4, double t, double radius);

// A curved piece without openings or cuts whose ends each lie in one facet. 0, or -1111 for a radius
// or inner radius below 0.00001, a piece of more than four full turns, or a memory shortage (then
// status bit 0x8000).
int16_t MakeCurvedWall(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                       double height, double x1, double x2, double x3, double x4, double t, double radius,
                       int32_t resolution, uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4,
                       const Transf* tr, BodyBuildState* st);

// The ends of each face of a curved piece with a face region (face 0 at min(t, 0), face 1 at
// max(t, 0)): the arc lengths its end facets run to, and the region coordinates whose vertices are
// moved onto that face's own slanted end (coordinate, arc length).
struct CurvedFaceEnds {
  double sStart[2], sEnd[2];
  std::vector<std::pair<int32_t, double>> moved[2];
};

// The curved twin of ExtrudeFaceRegion: the current face region, x in arc lengths, faceted along the
// arcs, with a face per facet strip (contours joined by soft edges on the corner lines) and a side
// face per region segment. 0, or -1111 for a bad radius, more than four full turns, or a shortage
// (then status bit 0x8000).
int16_t ExtrudeCurvedRegion(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                            double t, double radius, int32_t resolution, const CurvedFaceEnds& ends, double height,
                            const WallBodyProcs& procs, BodyBuildState* st);
