// Wall2EdgeSpans: the visible parameter intervals of each edge of the Wall2 outline being drawn.
//
// For each edge a sorted list t0 < t1 < t2 < t3 ... read in pairs as visible intervals in the
// edge's own direction (0 at its first point, 1 at its second). An edge whose corners were moved
// also keeps its new extent [c, v] in its old parameters until RescaleSpans maps the intervals onto
// the moved edge.
//
// Storage: one handle of doubles and one of int32 edge start indexes (entry e is where edge e's block
// begins, entry e + 1 where it ends), kept from start-up to quit. Each edge's block holds its extent
// (two NaNs when none) and then its parameters. The double list grows by 20 entries and the index
// list by 10 (zeroed); an operation whose growth fails, or on an edge outside the edges that were
// reset, is skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/types.h"

struct Wall2EdgeSpans {
  tb::Handle values;   // doubles
  tb::Handle starts;   // int32 per-edge start indexes
  int32_t used;        // doubles in use
  int32_t maxEdge;     // highest edge that has spans
  int32_t valueRoom;   // capacity of values, in doubles
  int32_t startRoom;   // capacity of starts, in int32
};
Wall2EdgeSpans& Wall2Spans();

constexpr int32_t kSpanValueStep = 20;
constexpr int32_t kSpanStartStep = 10;
constexpr double kSpanEps = 0.00001;

// Allocates both handles (counts 0, capacities 20 and 10); false when memory ran out.
bool AllocWall2Spans();
void DisposeWall2Spans();

// Every edge 1..edgeCount gets the single span [0, 1] and no extent; maxEdge = edgeCount. False when
// the room cannot be had (no edge has spans then).
bool ResetSpans(int32_t edgeCount);
// Removes [min(t0, t1), max(t0, t1)] from the edge's visible intervals; nothing for a cut shorter
// than 0.00001.
void AddSpanCut(int32_t edge, double t0, double t1);
// Moves the first interval's start (the last interval's end) to t and records it as the edge's new
// start (end): a t before the start lengthens the first interval, a t after it drops what lies
// before (after) t.
void SetSpanStart(int32_t edge, double t);
void SetSpanEnd(int32_t edge, double t);
// Maps the parameters of every edge with a recorded extent [c, v] by t -> (t - c) / (v - c) and drops
// the extent (an edge of no length keeps no interval).
void RescaleSpans(int32_t edgeCount);
// The edge's parameters (pairs of visible intervals); empty for an edge without spans.
std::vector<double> GetEdgeSpans(int32_t edge);
