/*
 * Builds averaged normals for one smooth body by summing polygon normals at each vertex, then
 * scaling the sums to unit length and appending them to rVect. Polygons with their own edge list
 * are handled in a first loop; those without one are noted there and resolved in a second loop
 * over the body's edges. Indices inside the body's records are relative to the body, so each fetch
 * adds the first index of the matching range.
 */
#include "M/store/vertex_normals.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"

namespace m3d {

namespace {


// The getters of one set of arrays: the current ones or the primary ones.
struct Source {
  ModelBody* (*body)(ModelBody**, int32_t);
  ModelPgon* (*pgon)(ModelPgon**, int32_t);
  int32_t* (*pedg)(int32_t**, int32_t);
  ModelEdge* (*edge)(ModelEdge**, int32_t);
  ModelVect* (*vect)(ModelVect**, int32_t);
  BigArray* (*arr)(ModelArr);
};
// Both tables follow the member order of Source. The member types all differ, so a swapped entry
// would not compile.
constexpr Source kCurrent{GetCurBody, GetCurPgon, GetCurPedg, GetCurEdge, GetCurVect, CurArr};
constexpr Source kPrimary{GetBody, GetPgon, GetPedg, GetEdge, GetVect, PrimArr};

// Records in an inclusive range: 5..9 gives 5, and an empty or unset range such as 0..-1 gives 0.
int32_t Span(int32_t first, int32_t last) { return first >= 1 && last >= first ? last - first + 1 : 0; }

void Hint(BigArray* a, int32_t first, int32_t last, int16_t mode) {
  if (a != nullptr) SetBigArrRange(a, first, last, mode);
}

struct Sums {
  std::vector<double> v;  // x, y, z per vertex of the body
  int32_t verts;
  void Add(int32_t vert, const double n[3]) {
    // Vertex numbers are 0-based in the body. One outside it is dropped, which keeps bad model
    // data from writing past the sums.
    if (vert < 0 || vert >= verts) return;
    double* p = &v[static_cast<size_t>(vert) * 3];
    p[0] += n[0];
    p[1] += n[1];
    p[2] += n[2];
  }
};

}  // namespace

int16_t CalcVertexNormals(int32_t body, bool current, bool keep, NormalTransform transform, int32_t* first,
                          int32_t* last) {
  *first = 0;
  *last = -1;
  const Source& s = current ? kCurrent : kPrimary;
  BigArray* bodies = s.arr(kArrBody);
  if (bodies == nullptr || body < 1 || body > bodies->count) return 0;
  ModelBody* bp;
  // Records are copied out by value, so later fetches from the same array cannot change them.
  const ModelBody b = *s.body(&bp, body);
  if ((b.status & kBodyDeleted) != 0 || (b.status & kBodySmooth) == 0 || (b.status & kBodyNoNormals) != 0) {
    return 0;
  }
  const int32_t nVert = Span(b.vertFirst, b.vertLast);
  const int32_t nPgon = Span(b.pgonFirst, b.pgonLast);
  const int32_t nPedg = Span(b.pedgFirst, b.pedgLast);
  const int32_t nEdge = Span(b.edgeFirst, b.edgeLast);
  const int32_t nVect = Span(b.vectFirst, b.vectLast);

  Sums sums{{}, nVert};
  std::vector<double> chainNormals;  // per polygon of the body: the normal of an edge-less smoothing one
  std::vector<uint8_t> isChain;
  try {
    sums.v.assign(static_cast<size_t>(nVert) * 3, 0.0);
  } catch (const std::bad_alloc&) {
    return kFail;
  }

  // The edge's two vertices (0-based in the body), false for an edge outside the body.
  auto edgeVerts = [&](int32_t rel, int32_t* a, int32_t* c) {
    if (rel < 0 || rel >= nEdge) return false;
    ModelEdge* ep;
    const ModelEdge e = *s.edge(&ep, b.edgeFirst + rel);
    *a = e.v1;
    *c = e.v2;
    return true;
  };

  Hint(s.arr(kArrPgon), b.pgonFirst, b.pgonLast, kBigArrRead);
  bool anyChain = false;
  for (int32_t i = 0; i < nPgon; i++) {
    ModelPgon* pp;
    const ModelPgon pg = *s.pgon(&pp, b.pgonFirst + i);
    if ((pg.status & kPgonSmooth) == 0) continue;
    // The sign of ivect gives the side: -3 takes the body's third vector, reversed. Zero means no
    // vector and is skipped.
    const int32_t iv = std::abs(pg.ivect);
    if (iv < 1 || iv > nVect) continue;
    ModelVect* vp;
    const ModelVect vec = *s.vect(&vp, b.vectFirst + iv - 1);
    const double sign = pg.ivect < 0 ? -1.0 : 1.0;
    const double n[3] = {sign * vec.x, sign * vec.y, sign * vec.z};
    if (pg.pedgLast < pg.pedgFirst) {
      // Made from a chain of edges: its vertices are found through the edges that name it.
      try {
        // Allocated at the first such polygon; the edge loop below relies on anyChain to know that
        // these lists exist.
        if (chainNormals.empty()) {
          chainNormals.assign(static_cast<size_t>(nPgon) * 3, 0.0);
          isChain.assign(static_cast<size_t>(nPgon), 0);
        }
      } catch (const std::bad_alloc&) {
        return kFail;
      }
      isChain[static_cast<size_t>(i)] = 1;
      for (int k = 0; k < 3; k++) chainNormals[static_cast<size_t>(i) * 3 + k] = n[k];
      anyChain = true;
      continue;
    }
    if (pg.pedgFirst < 0 || pg.pedgLast >= nPedg) continue;
    for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; j++) {
      int32_t* ep;
      const int32_t value = *s.pedg(&ep, b.pedgFirst + j);
      int32_t a = 0, c = 0;
      // Edge references are 1-based with a sign for direction: -5 means relative edge 4. The
      // direction does not matter here, since both ends receive the normal. Zero is not an edge.
      if (value == 0 || !edgeVerts(std::abs(value) - 1, &a, &c)) continue;
      // In a closed polygon each corner is reached from two edges and so gets the normal twice.
      // The common factor of 2 disappears when the sum is made unit length.
      sums.Add(a, n);
      sums.Add(c, n);
    }
  }
  if (anyChain) {
    for (int32_t e = 0; e < nEdge; e++) {
      ModelEdge* ep;
      const ModelEdge edge = *s.edge(&ep, b.edgeFirst + e);
      for (int32_t p : {edge.pgon1, edge.pgon2}) {
        // The polygon numbers in an edge are 0-based, unlike its number in the polygon edge list.
        // Polygons with their own edge list are skipped, as the first loop has already added them.
        if (p < 0 || p >= nPgon || isChain[static_cast<size_t>(p)] == 0) continue;
        const double* n = &chainNormals[static_cast<size_t>(p) * 3];
        sums.Add(edge.v1, n);
        sums.Add(edge.v2, n);
        if (edge.pgon2 == edge.pgon1) break;  // an edge naming one polygon twice adds it once
      }
    }
  }
  Hint(s.arr(kArrPgon), -1, -2, kBigArrRead);

  // Called after the summing, so running out of memory above leaves rVect untouched.
  const int32_t at = AddRVects(keep, nVert);
  if (at < 1) return kFail;
  for (int32_t i = 0; i < nVert; i++) {
    double* p = &sums.v[static_cast<size_t>(i) * 3];
    // Applied to the sum before it is scaled, so a change of length made by the transform does not
    // reach the record.
    if (transform != nullptr) transform(&p[0], &p[1], &p[2]);
    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Sums that are zero or have cancelled out are stored as they are, since dividing by so small
    // a length would give a meaningless direction. A sum of (0, 0, 2) becomes (0, 0, 1).
    if (len > 1e-10) {
      for (int k = 0; k < 3; k++) p[k] /= len;
    }
  }
  // The sums are laid out as the records are: three doubles each.
  static_assert(sizeof(ModelVect) == 3 * sizeof(double));
  if (nVert > 0 && PutBigArrItems(&CurModel()->rVect, at, sums.v.data(), nVert) != 0) return kFail;
  // A body without vertices succeeds with the empty run 0..-1 set at the start.
  if (nVert > 0) {
    *first = at;
    *last = at + nVert - 1;
  }
  return 0;
}

}  // namespace m3d
