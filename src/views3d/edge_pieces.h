// Collinear edge pieces for vector output: for each edge of a body, the edges of the same and of
// neighbouring bodies that lie on its straight line are gathered; stretches of the same pen are
// joined into one list of parameter intervals along the line, stretches of other pens cut it, and
// the line goes out once with its intervals. Edges joined into a line are marked and not output
// again. WirePiecesToProc works on the wireframe path (model edges through the view arrays, or the
// front elevation), HLinePiecesToProc on the hidden-line result (hEdge/hVert).
//
// How the drawing pass calls it: NewEdgeMask with the number of projected edges (wireframe path;
// in elevation mode without view data the model's edge count) or hidden-line edges before its body
// loop, one pieces drawer call per body that passes its filters, FreeEdgeMask after the loop. It
// fills an EdgePiecesSink whose pieces callback sets the pass's output line record from the
// attributes (pen; layer and element id unless "keep") and calls the target's piecesProc; its
// optional hooks give the per-body attribute records (LoadBodyAttrs) and apply the section rule and
// the opening ids of the body drawers to one edge.
//
// A line P(t) = (x1 + t (x2 - x1), y1 + t (y2 - y1)) runs between the current edge's end points; its
// visible stretches are P(tBeg[i]) .. P(tEnd[i]), sorted and disjoint. Joining keeps at most ten
// stretches (a further separate stretch is output as a line of its own); cutting may split a line into
// any number of stretches, so that a hidden stretch is never drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

// The attributes of one output line: its pen; the layer (0: the pass's layer stays) and the element
// id (-1: the pass's stays) of the body that gave it.
struct PieceLineAttrs {
  int16_t pen;
  int16_t layer;
  int32_t elemId;
};

// The per-body attribute record the drawers read (the drawing pass's CurBodyAttrs).
struct PieceBodyAttrs {
  int16_t layer;
  int16_t elemKind;  // 1 wall, 6 and 8 the other kinds the section rule applies to
  int32_t elemId;
  int32_t elemIndex;
};

struct EdgePiecesSink {
  void* ctx;
  // One line and its visible stretches, offsets added; a negative result ends the body.
  int16_t (*pieces)(void* ctx, const PieceLineAttrs* attrs, int16_t count, double x1, double y1, double x2, double y2,
                    const double* tBeg, const double* tEnd);
  // The attribute record index (a body, or the record a junction body's edge names); false when there
  // is none. Nil: no per-body layers or element ids.
  bool (*bodyAttrs)(void* ctx, int32_t index, PieceBodyAttrs* out);
  // Called before and after the edges of a body are drawn (the opening ranges of a wall are loaded and
  // freed there). Nil: nothing.
  void (*beginBody)(void* ctx, int32_t body, const PieceBodyAttrs* attrs, bool section, bool openings);
  void (*endBody)(void* ctx, int32_t body);
  // The section rule and the opening tagging of the body drawers for one edge: on the wireframe path
  // edge is the index of the body's Edge in the current arrays, on the hidden-line path the hEdge's
  // source tag. False skips the edge; *elemId may become the opening's id. Nil: every edge is kept.
  bool (*edgeRule)(void* ctx, int32_t body, int32_t edge, bool section, bool openings, int32_t* elemId);
};

// ---- The edge mask ----

// Bits for edges 0..n, all clear: 0, or -1111 when the memory cannot be had.
int16_t NewEdgeMask(int32_t n);
void FreeEdgeMask();
bool EdgeMasked(int32_t index);

// ---- Near bodies ----
// The bodies whose boxes come within 0.00001 of body's box in x and y (and, for MarkNearBodiesXYZ,
// whose greatest z reaches its least z), that are drawn (not deleted, temporary or kept out, with edges,
// with view data; with hiddenLine also with hidden-line edges). They are found through a grid of the
// boxes made once per edge mask (again for another model or processing pass); the result is the same
// set as a scan over every body.
// MarkNearBodiesXY: bodies body..last; MarkNearBodiesXYZ: bodies 1..last; MarkNearBodiesElev: bodies
// body..last by their model boxes turned into the front elevation. False when memory is short.
bool MarkNearBodiesXY(bool hiddenLine, int32_t body, int32_t last);
bool MarkNearBodiesXYZ(bool hiddenLine, int32_t body, int32_t last);
bool MarkNearBodiesElev(int32_t body, int32_t last);
// The near bodies of the last mark, ascending; and whether body j is one of them.
const std::vector<int32_t>& GetNearBodies();
bool IsNearBody(int32_t j);

// ---- Piece lists ----

struct PieceList {
  int16_t pen = 0;
  std::vector<double> tBeg, tEnd;
  int16_t Count() const { return static_cast<int16_t>(tBeg.size()); }
};
// At most this many stretches are joined into one line.
constexpr int16_t kMaxJoinedPieces = 10;

// One stretch [0, 1]; the list's pen becomes pen.
void StartPieceList(int16_t pen, PieceList* list);
// Adds the stretch t1..t2 of a collinear edge of pen. With the list's pen and merge set it is joined
// (*merged true; false when it touches no stretch and the list already holds ten), otherwise cut out
// of the list. True when the line has nothing left.
bool AddPiece(int16_t pen, PieceList* list, bool merge, double t1, double t2, bool* merged);

// ---- The drawers ----

// The visible hidden-line edges of body as lines with their pieces. type is the body's type (30800:
// junction body, whose edges name the attribute records of their layers). shadow: a pen word marked
// as a shadow contour gives pen 1. penFilter above 0: only lines of that pen.
void HLinePiecesToProc(int32_t body, int32_t bodyCount, int16_t type, bool perBodyLayer, bool shadow, double xOff,
                       double yOff, const Box* clipBox, int16_t penFilter, const EdgePiecesSink& sink, bool section,
                       bool openings);
// The edges of body on the wireframe path as lines with their pieces; with elevation the model
// vertices mapped to the front elevation (x, -z).
void WirePiecesToProc(int32_t body, int32_t bodyCount, int16_t type, bool perBodyLayer, bool shadow, double xOff,
                      double yOff, const Box* clipBox, int16_t penFilter, const EdgePiecesSink& sink, bool section,
                      bool openings, bool elevation);
