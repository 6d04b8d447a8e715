// What the hidden-line passes share: which bodies take part, the tolerance under which a visible
// piece is too short to keep, and the recorder that collects a body's visible edge pieces and
// appends them to the model's hEdge and hVert arrays.
//
// A body's pieces are collected in two growable lists (edges laid out as HEdge, vertices as HVert)
// numbered 1..n within the body; the flush appends both and sets the body's uBody range words. A
// piece vertex that lies on a model vertex carries that vertex's uVert index as its identity, any
// other one minus the index of the edge it lies on.
#pragma once

#include <cstdint>

#include "base/dyn_arrays.h"

namespace hline {

// Body status bits that keep a body out of every view pass.
constexpr uint16_t kBodyOutOfViews = 0x8000 | 0x4000 | 0x0800;
// uBody status bit set by a flush whose mark was set.
constexpr uint16_t kUBodyFlushMark = 0x0800;
// Body status bit of a solid (closed) body: faces seen from behind are left out.
constexpr uint16_t kBodySolid = 0x0001;
// Edge status: not drawn.
constexpr uint16_t kEdgeNotDrawn = 0x0001;

// True when body (current arrays) is a shadow body of type 30600 (also through its Bext type).
bool IsShadowLineBody(int32_t body);
// True when the body takes part in the passes: not deleted, temporary or kept out (0x8000, 0x4000,
// 0x0800), not a shadow body unless withShadows, and with view data (uBody without 0x2000).
bool BodyTakesPart(int32_t body, bool withShadows);

// The piece tolerance: pieces shorter than it in both x and y are not recorded.
void SetPieceTolerance(double tol);
double GetPieceTolerance();
// 2.5e-6 x sqrt(W x H) of the model limits.
double PieceToleranceOfLimits();

// The model edge the next pieces lie on: its two end points as the model orders them and their uVert
// indices.
void SetPieceEdge(const double a[3], const double b[3], int32_t uVertA, int32_t uVertB);

// The two lists of one body (HEdge and HVert elements, numbered from 1).
struct BodyPieces {
  DynArr edges{};
  DynArr verts{};
};
// Creates the lists with grow steps from the body's edge and vertex counts; 0 or -1111.
int16_t InitBodyPieces(BodyPieces* p, int32_t edgeCount, int32_t vertCount);
void FreeBodyPieces(BodyPieces* p);

// Records the piece from start to end of the current model edge (edge index edge); 0, or -1111 when
// a list cannot grow. Pieces shorter than the tolerance in x and in y are left out (0).
int16_t AddEdgePiece(int16_t pen, int32_t edge, uint16_t status, const double start[3], const double end[3],
                     BodyPieces* p);
// The whole current model edge as one piece, however short.
int16_t AddWholeEdgePiece(int16_t pen, int32_t edge, uint16_t status, BodyPieces* p);
// Appends the body's pieces to hEdge and hVert and sets its uBody range words: (0, -1) without pieces
// or on an error; the mark sets uBody bit 0x0800. The lists are freed. Returns error, or the append's
// failure.
int16_t FlushBodyPieces(int32_t body, BodyPieces* p, bool mark, int16_t error);

// Whether a polygon's polygon-edge offsets lie within its body's polygon-edge range (a model read
// from a file is checked before its polygons are walked).
bool PgonEdgesInBody(int32_t bodyPedgFirst, int32_t bodyPedgLast, int32_t pedgFirst, int32_t pedgLast);

// Sets a uBody's two hidden-line range pairs.
void SetUBodyHRanges(int32_t body, int32_t edgeFirst, int32_t edgeLast, int32_t vertFirst, int32_t vertLast);

}  // namespace hline
