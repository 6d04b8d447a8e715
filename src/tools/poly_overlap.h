// Overlap removal of an element polygon whose outline crosses itself after an edge or contour
// offset: every edge is split at every crossing, only the edges that bound the region from outside
// are kept, and the kept edges are traced into closed contours again, with the old and new vertex
// numbers mapped both ways.
//
// Polygons are in the shared form of the POLY blocks: 1-based Coords (entry 0 unused), contour ends
// (ends[0] = 0, then the index of each contour's closing point, which repeats its first point) and
// PolyArc entries with absolute vertex numbers. The first contour is the outline, later ones holes.
//
// Crossings and the outward ray tests search a uniform grid of the edges' boxes, so that a drag
// that re-runs the clean-up per mouse move stays interactive for outlines of thousands of edges; the
// results are those of testing every pair of edges and every ray against every edge. The outward
// ray of an edge runs along its left normal or the compass direction within 60 degrees of it that
// leaves the outline's box soonest (the parity it counts is the same).
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The polygon handles of an edit, as growable arrays.
struct PolyBufs {
  std::vector<Coord> coords{Coord{0.0, 0.0}};  // entry 0 unused
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  int32_t PointCount() const { return static_cast<int32_t>(coords.size()) - 1; }
  int32_t ContourCount() const { return static_cast<int32_t>(ends.size()) - 1; }
  int32_t ArcCount() const { return static_cast<int32_t>(arcs.size()); }
};

// One vertex of the work polygon: the vertex it was before the crossings were inserted (for an
// inserted crossing the first vertex of the edge it lies on), its parameter on that edge (distance
// from the edge's first vertex, or on an arc the signed sweep from the arc's begin), whether the
// edge from it to the next vertex is kept, and its position.
struct PolyWorkRec {
  int32_t origin;
  double param;
  uint8_t retain;
  Coord pos;
};

// The signed area of every contour (index = contour number, entry 0 unused), curved edges included:
// positive for a counter-clockwise contour.
std::vector<double> ContourAreas(const PolyBufs& p);

// 0 done, -1 failure (memory), -4 nothing retained. With testOnly the polygon is only tested (the
// steps end after the kept edges are marked). With wantMap, oldToNew (entry 0 the old point count,
// entry v the new number of old vertex v) is composed with the clean-up's renumbering. newToOld, when
// given, receives per new vertex (1-based, entry 0 unused) the old vertex whose edge it starts. poly,
// when given, gets the new counts.
int16_t CleanPolySelfInters(PolySubRec* poly, PolyBufs* bufs, bool testOnly, bool wantMap,
                            std::vector<int32_t>* oldToNew, std::vector<int32_t>* newToOld);

// The steps, on the work state of one clean-up (exposed for the tests of each step).
struct PolyWork {
  std::vector<PolyWorkRec> v;       // 1-based, entry 0 unused
  std::vector<double> arcAng;       // per vertex: the sweep of the edge it starts, 0 straight
  std::vector<int32_t> ends;        // contour ends in work numbering
  std::vector<double> areas;        // per contour
};
// Splits the polygon's edges at their crossings into w; maps old vertices to work vertices when
// oldToNew is given.
bool CollectPolyInters(const PolyBufs& p, PolyWork* w, std::vector<int32_t>* oldToNew);
// Marks the kept edges; false when their chords sum to less than 1e-9.
bool MarkKeptEdges(PolyWork* w);
bool IsEdgeKept(const PolyWork& w, int32_t a, bool outward);
void ResolveCoincidentEdges(PolyWork* w);
void MapRemovedVertices(const PolyWork& w, std::vector<int32_t>* oldToNew);
void TraceKeptContours(PolyWork* w, PolyBufs* out, std::vector<int32_t>* workToNew,
                       std::vector<int32_t>* newToOld);

// Search by grid (true, the default) or by testing every pair; the benchmark compares the two.
void SetPolyCleanGrid(bool on);
