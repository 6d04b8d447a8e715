// Intersection lines: where two bodies penetrate each other (a beam through a wall) the model has no
// edge along the seam; this generation step computes the seams and adds them as line bodies (type
// 30300: vertices and edges only), one per source body, carrying that body's colour and attribute
// set. Status slot 16 records whether the lines are current.
#pragma once

#include <cstdint>
#include <vector>

#include "M/store/body_build.h"
#include "geom/geom_types.h"

// The step: 1 when the lines are current, else the first new body (also when none was added), or
// -1111. With process the new bodies are cut by the view frame and projected. A user break keeps the
// bodies made and leaves slot 16 due, so that the next step makes the lines anew.
int32_t GenerateIntersectionLines(bool process);
// Removes the old line bodies and builds new ones over the model proper; count receives the number of
// bodies added. The first new body index, or -1111.
int32_t BuildIntersectionLines(int32_t* count, bool skipSelf);
// The general pass: each body of list A (nil: 1..nA) against each body of list B (nil: 1..nB) at or
// after it whose box meets its box. viewDir (may be nil) and useDerived leave out the polygons of
// one-sided bodies that face away. With storePerBody each source body's seams become one line body.
// The pairs of boxes are found by a sweep along x, visited in the order of the nested loop.
int16_t IntersectBodies(int32_t nA, const int32_t* listA, int32_t nB, const int32_t* listB, int16_t phase,
                        const Coord3D* viewDir, bool useDerived, bool skipSelf, bool skipShadows, bool storePerBody,
                        m3d::BodyCtx* ctx);
// The crossing lists (with makeLists) and ctx as an empty line body; -1111 when the lists cannot be had.
int16_t InitLineCtx(m3d::BodyCtx* ctx, bool makeLists);
void FreeCrossingLists();

// Points where a polygon's boundary crosses another polygon's plane.
struct CrossingList {
  std::vector<Coord3D> pts;
};

// Crossings of the boundary of a polygon (its polygon-edge range, absolute, in a body of the given
// edge and vertex ranges) with the plane n . p = d, appended to list; 0 or -1111.
int16_t PlaneCrossings(const Coord3D& n, double d, int32_t pedgFirst, int32_t pedgLast, int32_t edgeFirst,
                       int32_t edgeLast, int32_t vertFirst, CrossingList* list);
// -1, 0 or 1 by x, then y, then z, each within 0.00001 counting as equal.
int16_t ComparePoints(const Coord3D& p, const Coord3D& q);
// Sorted along the line; points closer than 0.00001 (sum of the coordinate differences) count once.
void SortCrossings(CrossingList* list);
// Emits the pieces of the line that lie in both lists' intervals (points 1-2, 3-4 ...); intervals
// that meet in one point only give nothing.
void PairCrossings(const CrossingList* a, const CrossingList* b, m3d::BodyCtx* ctx,
                   int16_t (*emit)(m3d::BodyCtx* ctx, const Coord3D& p, const Coord3D& q));
// One segment of the line body: two vertices of its own and an edge between them; 0 or -1111.
int16_t EmitLineSegment(m3d::BodyCtx* ctx, const Coord3D& p, const Coord3D& q);
