/*
 * Gathers the visible stretches of model edges body by body and hands them over to the hEdge and
 * hVert arrays. A caller sets the tolerance, opens the two lists with InitBodyPieces, names an
 * edge with SetPieceEdge before adding its pieces, and closes with FlushBodyPieces, which frees
 * the lists whether or not it succeeds. The tolerance and the current edge are shared state, so a
 * change of edge must come before the pieces that lie on it.
 */
#include "views3d/passes/hline_pieces.h"

#include <cmath>
#include <cstring>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "base/big_arrays.h"

namespace hline {

namespace {

double gPieceTol = 0.0;
double gEdgeA[3] = {0, 0, 0};
double gEdgeB[3] = {0, 0, 0};
int32_t gEdgeVertA = 0;
int32_t gEdgeVertB = 0;

// The piece vertex at p: the one already listed for model vertex uVert when p lies on end (within
// the tolerance), a new one with that identity when none is listed, else a new one with identity
// -edge. Its number in the list, or -1111.
int32_t PieceVertex(BodyPieces* pieces, const double p[3], const double end[3], int32_t uVert, int32_t edge) {
  const double e = gPieceTol;
  // Only x and y are compared, so a depth difference does not stop an end from being shared.
  const bool onEnd = std::fabs(p[0] - end[0]) < e && std::fabs(p[1] - end[1]) < e;
  // A zero tolerance still shares an end that the piece reaches exactly.
  const bool exact = p[0] == end[0] && p[1] == end[1];
  if (onEnd || exact) {
    // The identity alone decides the match, so a reused vertex keeps the coordinates it was first
    // listed with. Points inside an edge skip this search, and two pieces meeting there get
    // separate vertices.
    for (int32_t k = pieces->verts.count; k >= 1; --k) {
      m3d::HVert v;
      std::memcpy(&v, DynArrItemPtr(&pieces->verts, k), sizeof v);
      if (v.from == uVert) return k;
    }
  }
  const int32_t k = NewDynArrItem(&pieces->verts);
  if (k < 1) return -1111;
  const m3d::HVert v{p[0], p[1], p[2], onEnd || exact ? uVert : -edge, 0};
  std::memcpy(DynArrItemPtr(&pieces->verts, k), &v, sizeof v);
  return k;
}

}  // namespace

bool IsShadowLineBody(int32_t body) {
  ModelBody* b;
  const int16_t type = GetCurBody(&b, body)->type;
  if (type == m3d::kTypeShadowLines) return true;
  if (type != m3d::kTypeInBext) return false;
  // An in-Bext body hides its real type behind the generic one, so the extension record has to be
  // asked.
  ModelBext* x;
  return m3d::GetCurBext(&x, body)->realType == m3d::kTypeShadowLines;
}

bool BodyTakesPart(int32_t body, bool withShadows) {
  ModelBody* b;
  if ((GetCurBody(&b, body)->status & kBodyOutOfViews) != 0) return false;
  if (!withShadows && IsShadowLineBody(body)) return false;
  m3d::UBodyRec* u;
  return (m3d::GetUBody(&u, body)->status & m3d::kUBodyNoView) == 0;
}

// NaN, infinite and negative values become 0. The strict comparisons then never hold, which leaves
// only the exact-equality tests in effect.
void SetPieceTolerance(double tol) { gPieceTol = std::isfinite(tol) && tol > 0 ? tol : 0.0; }
double GetPieceTolerance() { return gPieceTol; }

double PieceToleranceOfLimits() {
  double box[6];
  m3d::GetModelLimits(box);
  const double w = std::fabs(box[3] - box[0]), h = std::fabs(box[4] - box[1]);
  // The root of the area scales with the drawing: limits of 400 by 100 give 2.5e-6 x 200 = 0.0005.
  return 2.5e-6 * std::sqrt(w * h);
}

void SetPieceEdge(const double a[3], const double b[3], int32_t uVertA, int32_t uVertB) {
  std::memcpy(gEdgeA, a, sizeof gEdgeA);
  std::memcpy(gEdgeB, b, sizeof gEdgeB);
  gEdgeVertA = uVertA;
  gEdgeVertB = uVertB;
}

int16_t InitBodyPieces(BodyPieces* p, int32_t edgeCount, int32_t vertCount) {
  // A fifth of the count plus one keeps the step above zero: 12 edges give 3, no edges give 1.
  if (InitDynArr(&p->edges, (edgeCount > 0 ? edgeCount : 0) / 5 + 1, sizeof(m3d::HEdge)) != 0) return -1111;
  if (InitDynArr(&p->verts, (vertCount > 0 ? vertCount : 0) / 5 + 1, sizeof(m3d::HVert)) != 0) {
    FreeDynArr(&p->edges);
    return -1111;
  }
  return 0;
}

void FreeBodyPieces(BodyPieces* p) {
  FreeDynArr(&p->edges);
  FreeDynArr(&p->verts);
}

namespace {

int16_t RecordPiece(int16_t pen, int32_t edge, uint16_t status, const double start[3], const double end[3],
                    BodyPieces* p) {
  // The start is matched only against end A and the end only against end B, so pieces must run in
  // the direction given to SetPieceEdge.
  const int32_t v1 = PieceVertex(p, start, gEdgeA, gEdgeVertA, edge);
  if (v1 < 1) return -1111;
  const int32_t v2 = PieceVertex(p, end, gEdgeB, gEdgeVertB, edge);
  if (v2 < 1) return -1111;
  const int32_t k = NewDynArrItem(&p->edges);
  if (k < 1) return -1111;
  const m3d::HEdge e{pen, status, v1, v2, edge};
  std::memcpy(DynArrItemPtr(&p->edges, k), &e, sizeof e);
  return 0;
}

}  // namespace

int16_t AddEdgePiece(int16_t pen, int32_t edge, uint16_t status, const double start[3], const double end[3],
                     BodyPieces* p) {
  // Both extents must be short; a vertical piece with no x extent is kept if it is tall enough.
  if (std::fabs(end[0] - start[0]) < gPieceTol && std::fabs(end[1] - start[1]) < gPieceTol) return 0;
  if (end[0] == start[0] && end[1] == start[1]) return 0;
  return RecordPiece(pen, edge, status, start, end, p);
}

int16_t AddWholeEdgePiece(int16_t pen, int32_t edge, uint16_t status, BodyPieces* p) {
  return RecordPiece(pen, edge, status, gEdgeA, gEdgeB, p);
}

bool PgonEdgesInBody(int32_t bodyPedgFirst, int32_t bodyPedgLast, int32_t pedgFirst, int32_t pedgLast) {
  if (pedgFirst < 0 || pedgLast < pedgFirst || bodyPedgFirst < 1) return false;
  // The offsets count from the body's first polygon edge: with a range of 101..120, offset 19 fits
  // and 20 does not. The 64-bit sum cannot overflow on a corrupt offset.
  return static_cast<int64_t>(bodyPedgFirst) + pedgLast <= bodyPedgLast;
}

void SetUBodyHRanges(int32_t body, int32_t edgeFirst, int32_t edgeLast, int32_t vertFirst, int32_t vertLast) {
  m3d::SetUBodyMode(kBigArrReadWrite);
  m3d::UBodyRec* u;
  m3d::GetUBody(&u, body);
  u->hEdgeFirst = edgeFirst;
  u->hEdgeLast = edgeLast;
  u->hVertFirst = vertFirst;
  u->hVertLast = vertLast;
  m3d::SetUBodyMode(kBigArrRead);
}

int16_t FlushBodyPieces(int32_t body, BodyPieces* p, bool mark, int16_t error) {
  // The counts are copied now because the lists are freed before the ranges are written.
  const int32_t ne = p->edges.count, nv = p->verts.count;
  if (ne < 1 || error != 0) {
    SetUBodyHRanges(body, 0, -1, 0, -1);
    FreeBodyPieces(p);
    return error;
  }
  int32_t fe = 0, fv = 0;
  const int16_t rc = m3d::AppendHEdges(ne, &p->edges, &fe, nv, &p->verts, &fv);
  FreeBodyPieces(p);
  if (rc != 0) {
    SetUBodyHRanges(body, 0, -1, 0, -1);
    return rc;
  }
  SetUBodyHRanges(body, fe, fe + ne - 1, fv, fv + nv - 1);
  if (mark) {
    m3d::SetUBodyMode(kBigArrReadWrite);
    m3d::UBodyRec* u;
    m3d::GetUBody(&u, body)->status |= kUBodyFlushMark;
    m3d::SetUBodyMode(kBigArrRead);
  }
  return 0;
}

}  // namespace hline
