// Polygon vertex fillet and edge offset: the largest radius that fits at a vertex, the replacement
// of a vertex by a tangent arc, the new place of a vertex when its edges move sideways, and the two
// arc helpers the polygon edits share.
//
// Polygons are the element POLY blocks: 1-based coordinates whose contours repeat their first point
// at their closing index, contour ends with entry 0 = 0, and arc entries keyed by their begin index
// (the edge from begInd to begInd + 1 is curved). Every count and index read from a block is
// checked before it is used: a block that does not hold a sound polygon is treated as unreadable.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The radius FilletPolyVertex uses (the length dialog's value).
double& FilletRadius();

// The signed sweep from newBeg to newEnd about centre that keeps the turning sense of oldAng,
// within [-2 pi, 2 pi]. Nothing is written for arcIndex -1 (a straight edge).
void RecalcArcAngle(Coord centre, Coord newBeg, Coord newEnd, double oldAng, int32_t arcIndex,
                    double* out);

// For arcIndex -1 nothing is written; else the entry's angle and the centre of the arc from beg to
// end. arcIndex must lie within 0 .. nArcs - 1, else nothing is written either.
void GetPolyEdgeArc(const PolyArc* arcs, int32_t nArcs, int32_t arcIndex, Coord beg, Coord end,
                    Coord* centre, double* angle);

// The new vertex when the edges A-B and B-C (each straight for arc index -1, else an arc about its
// centre sweeping its angle) move to their left by m (movePrev / moveNext say which move). With
// sideFlag the sign of m is chosen so that a positive m moves into the corner. False when the moved
// edges do not meet.
bool OffsetPolyVertex(Coord a, Coord b, Coord c, int32_t prevArc, Coord prevCentre, double prevAng,
                      int32_t nextArc, Coord nextCentre, double nextAng, bool movePrev, bool moveNext,
                      double m, bool sideFlag, Coord* out);

// One arc edge of a polygon as the limits of MaxFilletRadius see it.
struct FilletArc {
  Coord centre;
  double radius;
  Coord beg;     // the edge's begin point
  Coord end;     // the edge's end point
  double angle;  // signed sweep from beg to end
};
// Half the distance between the two constructed points less 0.0001, 0 when a point is not on its
// arc or edge. twoArcs: the points of both arcs on the line through their centres; otherwise the
// point of arc1 on the line from the foot H of its centre on the straight edge to the centre
// (H must lie within the edge), measured from H.
double HalfChordLimit(bool twoArcs, const FilletArc& arc1, const FilletArc& arc2, LineSeg edge);

// The largest radius that fits at the vertex (1-based point index), at least 0.0001 and below 1000;
// 1000 (and MemFullFlag) when the polygon cannot be read.
double MaxFilletRadius(const PolySubRec* poly, int32_t vertex);

// Results of FilletPolyVertex.
enum : int16_t {
  kFilletDone = 0,
  kFilletRefused = 1,  // beeped, polygon unchanged, MemFullFlag untouched
  kFilletFailed = 2,   // unreadable polygon or no memory: MemFullFlag set, polygon unchanged
};
// Replaces the vertex by a tangent arc of radius FilletRadius(). On success the sub-record names a
// new POLY block (written before the old one is freed), its point count changes by R - 1 (R the
// points inserted, 0..2) and its arc count is the new one; LastChangedItem() gets the vertex as its
// part and R - 1 as its vertex shift, and CurPolyEdit() the same as its first vertex and count change.
int16_t FilletPolyVertex(PolySubRec* poly, int32_t vertex);
