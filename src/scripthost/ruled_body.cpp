/*
 * Builds the body of straight rulings between a curve in the plane z = 0 and a space curve with
 * the same number of points, paired one to one. Both curves first become vertices, then edges and
 * rulings, and the polygons are put together from the signed edge references those steps left
 * behind, so the order of the stages is fixed. A reference of 0 stands for an edge that does not
 * exist, and later stages drop it from their loops. When both curves are closed their repeated
 * last points are left out; a wire model ends after the edges.
 */
#include "scripthost/ruled_body.h"

#include <cmath>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "geom/planes_matrices.h"
#include "scripthost/model_builder.h"
#include "scripthost/surf_gen_frame.h"

namespace {

// The sum of the axis differences, not the straight-line length: an offset of (3, 4, 0) gives 7.
// It serves here to tell whether two points coincide.
double Dist(gen_items::V3 a, gen_items::V3 b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

}  // namespace

// Refusals before BeginItems leave st untouched; EndItems is reached only when each item was
// accepted.
int16_t MakeRuled(int16_t, int16_t pen, int16_t material, int32_t n, double* u, double* v, int16_t* status,
                  double* x, double* y, double* z, uint8_t reverse, int16_t mask, const Transf* tr,
                  BodyBuildState* st) {
  if (st == nullptr || n < 2 || n > surf_gen::kMaxSurfPoints) return kFail;
  if (!surf_gen::AllFinite(u, n) || !surf_gen::AllFinite(v, n) || !surf_gen::AllFinite(x, n) ||
      !surf_gen::AllFinite(y, n) || !surf_gen::AllFinite(z, n))
    return kFail;
  // The two curves in pairing order.
  std::vector<gen_items::V3> P, S;
  std::vector<int32_t> pv, sv, pe, se, rule;
  try {
    P.resize(static_cast<size_t>(n));
    S.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) {
      // Reversal affects the space curve alone: with n = 4, planar point 0 is paired with space
      // point 3.
      const int32_t k = reverse != 0 ? n - 1 - i : i;
      P[static_cast<size_t>(i)] = gen_items::V3{u[i], v[i], 0};
      S[static_cast<size_t>(i)] = gen_items::V3{x[k], y[k], z[k]};
    }
    // The zeros matter: an edge that is skipped later keeps reference 0, which the loops leave
    // out.
    for (auto* a : {&pv, &sv, &pe, &se, &rule}) a->assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  const bool sharp = (mask & 0x40) != 0;
  const bool planarClosed = Dist(P[0], P[n - 1]) < surf_gen::kSame,
             spaceClosed = Dist(S[0], S[n - 1]) < surf_gen::kSame;
  const bool bothClosed = planarClosed && spaceClosed;
  // One closed curve is not enough to drop the last pair, because the other curve still needs its
  // own last point. Two closed curves of n = 5 give N = 4.
  const int32_t N = bothClosed ? n - 1 : n;
  if (N < 2) return kFail;
  const bool sidesClose = bothClosed || (mask & 0x04) != 0;
  bool planarFace = (mask & 0x01) != 0, spaceFace = (mask & 0x02) != 0;
  // The space curve can carry a face only if its points lie in one plane. Otherwise the face is
  // dropped without failing, and the body is then not solid.
  if (spaceFace) {
    std::vector<double> sx, sy, sz;
    try {
      for (int32_t i = 0; i < N; i++) {
        sx.push_back(S[static_cast<size_t>(i)].x), sy.push_back(S[static_cast<size_t>(i)].y);
        sz.push_back(S[static_cast<size_t>(i)].z);
      }
    } catch (const std::bad_alloc&) {
      return kFail;
    }
    bool planar = false, degenerate = false;
    double a, b, c, d;
    if (CalcPolyPlane(N, sx.data(), sy.data(), sz.data(), &planar, &degenerate, &a, &b, &c, &d) != 0 || !planar ||
        degenerate)
      spaceFace = false;
  }
  const bool solid = spaceFace && planarFace && sidesClose;
  // The products are checked in 64 bits before the same ones are formed in 32. For n = 4 there are
  // up to 16 edges (two curves, rulings, diagonals), 10 polygons (two triangles a side and two
  // faces) and 32 edge references (24 and 8).
  const int64_t n64 = n;
  if (!surf_gen::CountsFit({2 * n64, 2 * n64 + 3, 4 * n64, 8 * n64, 2 * n64 + 2})) return kFail;
  // Room for the diagonals and triangles that non-planar sides need as well.
  if (gen_items::BeginItems(st, solid, 2 * n, 2 * n + 3, 4 * n, 8 * n, 2 * n + 2) != 0) return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const bool polys = st->modelKind != 0;
  const int32_t p0 = gen_items::Count(st->pgonFirst, st->pgonLast);

  // Vertices: a point equal to its predecessor, or the last point of a closed curve, reuses a vertex.
  auto addCurve = [&](const std::vector<gen_items::V3>& c, bool closedCurve, std::vector<int32_t>* ids) {
    for (int32_t i = 0; i < N; i++) {
      const size_t k = static_cast<size_t>(i);
      // The comparison is with the neighbour, so a run of coinciding points shares the vertex of
      // its first.
      if (i > 0 && Dist(c[k], c[k - 1]) < surf_gen::kSame) {
        (*ids)[k] = (*ids)[k - 1];
      } else if (i == n - 1 && closedCurve) {
        (*ids)[k] = (*ids)[0];
      } else if (((*ids)[k] = gen_items::AddPoints(st, &c[k], 1, tr)) < 0) {
        return false;
      }
    }
    return true;
  };
  if (!addCurve(P, planarClosed, &pv) || !addCurve(S, spaceClosed, &sv)) return kFail;
  surf_gen::NoCoorRefs(st);

  // Edges: each curve's, then the rulings. A null edge, or a ruling repeating the previous, is not
  // made (reference 0).
  auto addEdge = [&](int32_t a, int32_t b, uint16_t s) { return surf_gen::AddLaterEdge(st, pen, a, b, s); };
  auto curveEdges = [&](const std::vector<int32_t>& ids, bool closing, uint16_t s, std::vector<int32_t>* out) {
    for (int32_t i = 0; i < N; i++) {
      const int32_t j = i + 1 < N ? i + 1 : 0;
      // Without closing, the last slot stays 0.
      if (j == 0 && !closing) break;
      const int32_t r = addEdge(ids[static_cast<size_t>(i)], ids[static_cast<size_t>(j)], s);
      if (r == kFail) return false;
      (*out)[static_cast<size_t>(i)] = r;
    }
    return true;
  };
  // A face needs its curve closed even where the sides stay open, so either one asks for the
  // closing edge.
  if (!curveEdges(pv, sidesClose || planarFace, (mask & 0x10) != 0 ? 0 : 1, &pe) ||
      !curveEdges(sv, sidesClose || spaceFace, (mask & 0x20) != 0 ? 0 : 1, &se))
    return kFail;
  // The status goes with the planar curve's point, also when the space curve is reversed.
  auto smooth = [&](int32_t i) { return !sharp && status != nullptr && status[i] == 1; };
  for (int32_t i = 0; i < N; i++) {
    const size_t k = static_cast<size_t>(i);
    if (i > 0 && pv[k] == pv[k - 1] && sv[k] == sv[k - 1]) {
      rule[k] = rule[k - 1];
      continue;
    }
    if (smooth(i)) st->status |= kBodyHasFlag2;
    if ((rule[k] = addEdge(pv[k], sv[k], smooth(i) ? 2 : 0)) == kFail) return kFail;
  }

  if (polys) {
    const int32_t pairs = sidesClose ? N : N - 1;
    for (int32_t a = 0; a < pairs; a++) {
      const int32_t b = a + 1 < N ? a + 1 : 0;
      const size_t ka = static_cast<size_t>(a), kb = static_cast<size_t>(b);
      // A side is smooth when a ruling of its own is.
      const bool smoothFace = smooth(a) || smooth(b);
      const uint16_t faceStatus = smoothFace ? 2 : 0;
      int32_t loop[4], k = 0;
      // The loop runs along the planar curve, up the next ruling, back along the space curve and
      // down its own ruling; a minus sign means the edge is walked backwards. A null curve edge
      // leaves a triangle.
      for (int32_t r : {pe[ka], rule[kb], -se[ka], -rule[ka]}) {
        if (r != 0) loop[k++] = r;
      }
      // A ruling shared by both ends leaves no face.
      if (rule[ka] != 0 && rule[ka] == rule[kb]) continue;
      if (k < 3) continue;
      // Four corners out of one plane cannot make a flat polygon, so the side is split along the
      // diagonal from planar point a to space point b. The two triangles walk it in opposite
      // directions and keep the side's turning sense.
      if (k == 4 && !surf_gen::Coplanar4(P[ka], P[kb], S[kb], S[ka])) {
        const uint16_t diagStatus = sharp ? 0 : (smoothFace ? 2 : 1);
        const int32_t diag = addEdge(pv[ka], sv[kb], diagStatus);
        if (diag == kFail) return kFail;
        const int32_t t1[3] = {pe[ka], rule[kb], -diag}, t2[3] = {diag, -se[ka], -rule[ka]};
        if (surf_gen::AddPgonCalcNormal(st, mat, 3, t1, faceStatus) < 0 ||
            surf_gen::AddPgonCalcNormal(st, mat, 3, t2, faceStatus) < 0)
          return kFail;
        continue;
      }
      if (surf_gen::AddPgonCalcNormal(st, mat, k, loop, faceStatus) < 0) return kFail;
    }
    std::vector<int32_t> face;
    try {
      face.reserve(static_cast<size_t>(N));
    } catch (const std::bad_alloc&) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    if (planarFace) {
      // The sides walk these edges forwards, so the face takes them backwards and in reverse
      // order, with the upward normal negated to match.
      for (int32_t i = N - 1; i >= 0; i--) {
        if (pe[static_cast<size_t>(i)] != 0) face.push_back(-pe[static_cast<size_t>(i)]);
      }
      if (face.size() >= 3) {
        const int32_t up = surf_gen::AddUnitVect(st, tr, gen_items::V3{0, 0, 1});
        const int32_t nf = static_cast<int32_t>(face.size());
        if (up < 0 ||
            AddStatePgon(st, mat, 0, -up, nf, face.data(), surf_gen::ClassifyRefs(st, nf, face.data()), nullptr) != 0)
          return kFail;
      }
    }
    if (spaceFace) {
      face.clear();
      // The sides use these edges negated, so here they go forwards.
      for (int32_t i = 0; i < N; i++) {
        if (se[static_cast<size_t>(i)] != 0) face.push_back(se[static_cast<size_t>(i)]);
      }
      if (face.size() >= 3) {
        const int32_t nf = static_cast<int32_t>(face.size());
        if (surf_gen::AddPgonCalcNormal(st, mat, nf, face.data(), surf_gen::ClassifyRefs(st, nf, face.data())) < 0)
          return kFail;
      }
    }
    // This comes after the last polygon, and p0 was counted before the first, so the range covers
    // this body's polygons.
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  gen_items::EndItems(st, kRuledBodyType, pen, mat, solid);
  return 0;
}
