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

#include "M/store/cut_records.h"
#include "geom/transformations.h"
#include "script/body_build_state.h"
#include "scripthost/wall3d_holes.h"

constexpr int16_t kCurvedWallBodyType = 3300;

// Facet number of arc length s: s / (alpha R) to the nearest integer, halves away from zero.
int64_t ArcFacetOf(double s, double radius, int32_t resolution);

// A row of vertices along the arc at one offset and height: its start point, the facet corners it
// passes and its end point.
struct ArcRowRec {
  uint16_t direction = 0;   // 0 increasing arc length, 2 decreasing
  int64_t firstFacet = 0;   // the facet of its start
  int32_t count = 0;        // vertices without the end point (the start point and the corners)
  int32_t firstVertex = 0;  // 0-based within the body
  int32_t firstEdge = 0;    // 1-based, its first edge along the row
  double startAngle = 0;    // of its start, about the centre
  double height = 0;
};

// One corner of a row: the soft edges along the corner lines join a corner's items in pairs.
struct FacetItem {
  uint16_t flags = 0;  // the row's direction bits; 0x200 on the row's last corner; 0x100 taken
  int64_t corner = 0;
  int32_t row = 0;
  int32_t vertex = 0;
  int32_t softEdge = 0;
  double z = 0;
};

// One item per corner of every row (rows before groupSplit form group 1, the rest group 2), each
// group sorted by corner and then by height, both ascending: in the run of one corner the items at
// even places are the lower ends of its soft edges, those at odd places the upper ends. split is
// where group 2 begins; minCorner and maxCorner the smallest and largest corner over both groups, or
// with no items F + 1 and F, F being row 0's first facet (less 1 when row 0 decreases).
void CollectFacetItems(int32_t groupSplit, int32_t rowCount, const ArcRowRec* rows, std::vector<FacetItem>* items,
                       int32_t* split, int64_t* minCorner, int64_t* maxCorner);

// True when the piece, from min(x1, x4) to max(x2, x3), turns at most once round its centre: a
// longer one would overlap itself.
bool CurvedPieceWithinOneTurn(double x1, double x2, double x3, double x4, double radius);

// True when each end of the piece lies in a single facet on both faces: n(x1) = n(x4), n(x2) = n(x3).
bool CurvedEndsInOneFacet(int32_t resolution, double x1, double x2, double x3, double x4, double t, double radius);

// A curved piece without openings or cuts whose ends each lie in one facet. 0, or -1111 for a radius
// or inner radius below 0.00001, a piece of more than one full turn, or a memory shortage (then
// status bit 0x8000).
int16_t MakeCurvedWall(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                       double height, double x1, double x2, double x3, double x4, double t, double radius,
                       int32_t resolution, uint16_t mask1, uint16_t mask2, uint16_t mask3, uint16_t mask4,
                       const Transf* tr, BodyBuildState* st);

// The cut of a slanted end of a curved piece (isStart: at x1/x4, else at x2/x3; sA the end's arc
// length on the reference line, sB on the face at y = t). With P = E(sA, 0) and Q = E(sB, t),
// exchanged when t < 0 so that Q is the end point nearer the centre, n = unit(P - Q): a bounded cut
// (kind 0x420 at the start, 0x820 at the end) whose main plane is n . x = n . Q', Q' = Q - 0.01 R n,
// within the slab of width |1.1 t| beyond the end line along m = n turned by -90 degrees (start) or
// +90 degrees (end). It takes what the piece has beyond its slanted end and nothing more, however
// far round the piece turns.
void MakeArcEndCut(m3d::CutRec* rec, bool isStart, double sA, double sB, double t, double radius);

// The ends of each face of a curved piece with a face region (face 0 at min(t, 0), face 1 at
// max(t, 0)): the arc lengths its end facets run to, and the region coordinates whose vertices are
// moved onto that face's own slanted end (coordinate, arc length).
struct CurvedFaceEnds {
  double sStart[2], sEnd[2];
  std::vector<std::pair<int32_t, double>> moved[2];
};

// The curved twin of ExtrudeFaceRegion: the current face region, x in arc lengths, faceted along the
// arcs, with a face per facet strip (contours joined by soft edges on the corner lines) and a side
// face per region segment. 0, or -1111 for a bad radius, more than one full turn, or a shortage
// (then status bit 0x8000).
int16_t ExtrudeCurvedRegion(int16_t pen, int16_t matFace1, int16_t matFace2, int16_t matHoriz, int16_t matEnds,
                            double t, double radius, int32_t resolution, const CurvedFaceEnds& ends, double height,
                            const WallBodyProcs& procs, BodyBuildState* st);
