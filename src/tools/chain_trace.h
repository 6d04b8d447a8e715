// Chain tracing: from a clicked linear element, the chain of elements of the current story joined to
// it end to end. A chain that closes back on the clicked element (a closed outline) is preferred;
// otherwise the open chain is followed in both directions from the clicked element.
//
// The search keeps a tree of nodes in a handle (numbered from 1, node 1 the clicked element): every
// node's children are the elements that start or end at its free end, kept in a ring of siblings.
// Candidates are live elements on the current story whose layer is not hidden: Lines, Arcs, open
// Splines, both sides of Walls (side 1 from corner 1 to 2, side 2 from corner 4 to 3, as their
// records cache the corners) and both faces of Wall2s with a band outline (face 1 from outline point
// 1 to 2, face 2 from 4 to 3). Arcs, curved sides and splines are divided by the contour settings
// (tools/elem_contour.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Element kinds of the chain (the contour kinds of the tools).
constexpr int16_t kChainWallSide1 = 1;
constexpr int16_t kChainWallSide2 = 2;
constexpr int16_t kChainLine = 25;
constexpr int16_t kChainArc = 27;
constexpr int16_t kChainSpline = 44;
constexpr int16_t kChainWall2Face1 = 55;
constexpr int16_t kChainWall2Face2 = 56;

// Node flags.
constexpr int16_t kChainBackward = 1;  // entered at its end and run backwards
constexpr int16_t kChainForward = 2;   // entered at its begin and run forwards
constexpr int16_t kChainEndMask = 3;
constexpr int16_t kChainClosesLoop = 4;  // another node's free end reaches this one again
constexpr int16_t kChainLoopLink = 8;    // this node's free end reaches loopTarget again
constexpr int16_t kChainExpanded = 0x10;

struct ChainNode {
  int32_t parent;       // 0 none
  int32_t nextSibling;  // the children of a node form a ring
  int32_t newestChild;  // 0 none
  int16_t kind;
  int32_t index;
  int16_t flags;
  int32_t loopTarget;   // the node this node's free end reaches again; 0 none
};
static_assert(sizeof(ChainNode) == 28);
static_assert(offsetof(ChainNode, kind) == 12);
static_assert(offsetof(ChainNode, index) == 16);
static_assert(offsetof(ChainNode, flags) == 20);
static_assert(offsetof(ChainNode, loopTarget) == 24);

// The end points of a chain element: its begin and end, exchanged when endFlags & 3 is 1 (run
// backwards). False when it is not a candidate (unknown kind, bad index, dead record, hidden layer,
// other story, a closed spline, a Wall2 with a polygon outline).
bool ElemEndPoints(int16_t kind, int32_t index, int16_t endFlags, Coord* start, Coord* end);

// A node handle with room for two cleared nodes; null when memory fails.
tb::Handle NewChainNodes();
// Node n (1-based) of the handle, null when n is outside the handle's nodes.
ChainNode* ChainNodeAt(tb::Handle nodes, int32_t n);

// Appends node *count + 1; with a parent, it goes into the parent's sibling ring after the parent's
// newest child and becomes the newest child. False when the handle cannot grow.
bool AddChainNode(tb::Handle nodes, int32_t* count, int32_t parent, int16_t kind, int32_t index,
                  int16_t endFlags);
// The node of the element, 0 when none.
int32_t FindChainNode(tb::Handle nodes, int32_t count, int16_t kind, int32_t index);
// Adds the elements joined at the node's free end as its children and marks loops; then marks the
// node expanded. 1 when a loop back to node 1 was closed, 0 otherwise, -1 when memory failed.
int32_t ExpandChainNode(tb::Handle nodes, int32_t* count, int32_t node);

// Appends the element's points in the direction of endFlags (the first point only when the list is
// empty; otherwise the piece must start at the last point). dir: in, the direction in which the
// previous piece left off; out, the direction in which this one leaves off (zero after a straight
// piece). False when the piece does not connect or memory fails.
bool AppendElemPoints(int16_t kind, int32_t index, int16_t endFlags, std::vector<Coord>* points,
                      Coord* dir, int32_t* count);

// Writes the nodes from `from` back through the parents to node 1, each against its direction
// of travel. False when a piece does not connect or the parent links do not lead to node 1.
bool WriteChainBack(tb::Handle nodes, int32_t count, int32_t from, std::vector<Coord>* points,
                    Coord* dir);

// Traces the chain from the clicked element into points (replaced). closedOnly: the polygon input
// wants an outline (a closing point equal to the first is dropped; fewer than 2 points give 0).
// Returns the number of points; 0 when nothing could be traced.
int32_t TraceChain(std::vector<Coord>* points, bool closedOnly, int16_t hitKind, int32_t index);
