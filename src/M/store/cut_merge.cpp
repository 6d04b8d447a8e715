/*
 * Cleans up a body a cutter has just written by merging its added vertices into those they
 * coincide with, then writing the body anew. MergeCutVertices copies the body into local arrays
 * and works in stages, each resting on the map of the one before: vertices to their
 * representatives, edges to signed new numbers, polygons to contours of those numbers, and last
 * the edges and references that survive. CancelFoldedPairs tidies each changed contour before its
 * area is judged. The final numbers are settled before the first write, so edges can name polygons
 * that are added after them.
 */
#include "M/store/cut_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "M/store/model_arrays.h"

namespace m3d {

namespace {

struct MergePgon {
  ModelPgon rec;
  std::vector<std::vector<int32_t>> contours;  // signed edge numbers (offset + 1)
  // Set when one of its edges was dropped, joined to another or had an end moved. Polygons without
  // it skip the fold and area tests and are kept however thin they are.
  bool changed = false;
  // Tells a polygon that lost all its edges, which goes, from one that never listed any, which is
  // kept.
  bool hadEdges = false;
};

int32_t CutMergeCount(const BodyRange& r) { return RangeCount(r); }

// Takes out an edge walked forward and at once back (also round the contour's end).
void CancelFoldedPairs(std::vector<int32_t>* c) {
  // out works as a stack, so nested folds unwind too: 1 2 -2 -1 3 drops 2 -2 first, which brings 1
  // and -1 together, and leaves just 3.
  std::vector<int32_t> out;
  out.reserve(c->size());
  for (int32_t v : *c) {
    if (!out.empty() && out.back() == -v) {
      out.pop_back();
    } else {
      out.push_back(v);
    }
  }
  // A contour is closed, so its last edge also meets its first: 4 1 2 3 -4 becomes 1 2 3. The size
  // check stops the loop before an entry is compared with itself.
  size_t lo = 0;
  while (out.size() - lo >= 2 && out[lo] == -out.back()) {
    lo++;
    out.pop_back();
  }
  c->assign(out.begin() + static_cast<std::ptrdiff_t>(lo), out.end());
}

}  // namespace

CutMergeResult MergeCutVertices(const CutTarget& dst, BodyCtx* ctx, int32_t firstAdded, double tol) {
  const int32_t nV = CutMergeCount(ctx->vert);
  if (firstAdded < 0 || firstAdded >= nV) return kCutMergeNone;
  try {
    std::vector<ModelVert> verts(static_cast<size_t>(nV));
    for (int32_t i = 0; i < nV; i++) {
      ModelVert* vp;
      verts[static_cast<size_t>(i)] = *dst.vert(&vp, ctx->vert.first + i);
    }
    // Vertices merge by the order of x, looking only within tol of it.
    std::vector<int32_t> byX(static_cast<size_t>(nV));
    for (int32_t i = 0; i < nV; i++) byX[static_cast<size_t>(i)] = i;
    std::sort(byX.begin(), byX.end(), [&](int32_t a, int32_t b) {
      return verts[static_cast<size_t>(a)].x < verts[static_cast<size_t>(b)].x;
    });
    // Chains cannot arise: i runs upwards and joins only a lower vertex that stands for itself,
    // and that one's entry is settled by then. With tol 0.01 and added points at x = 0, 0.008 and
    // 0.016, the second joins the first, while the third stays, since the only point in its reach
    // no longer stands for itself.
    std::vector<int32_t> rep(static_cast<size_t>(nV));
    for (int32_t i = 0; i < nV; i++) rep[static_cast<size_t>(i)] = i;
    bool anyMerged = false;
    const double tol2 = tol * tol;
    for (int32_t i = firstAdded; i < nV; i++) {
      const ModelVert p = verts[static_cast<size_t>(i)];
      auto it = std::lower_bound(byX.begin(), byX.end(), p.x - tol,
                                 [&](int32_t a, double x) { return verts[static_cast<size_t>(a)].x < x; });
      int32_t best = i;
      for (; it != byX.end() && verts[static_cast<size_t>(*it)].x <= p.x + tol; ++it) {
        const int32_t j = *it;
        if (j >= best || rep[static_cast<size_t>(j)] != j) continue;
        const ModelVert q = verts[static_cast<size_t>(j)];
        const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        if (dx * dx + dy * dy + dz * dz <= tol2) best = j;
      }
      if (best != i) {
        rep[static_cast<size_t>(i)] = best;
        anyMerged = true;
      }
    }
    if (!anyMerged) return kCutMergeNone;

    // Edges: ends through the merge; none of no length; one with a merged end onto an edge already
    // joining its two vertices. eMap: signed new number (offset + 1) of each old edge, 0 gone.
    const int32_t nE = CutMergeCount(ctx->edge);
    std::vector<ModelEdge> edges;
    std::vector<int32_t> eMap(static_cast<size_t>(nE), 0);
    std::vector<bool> eChanged(static_cast<size_t>(nE), true);  // gone, merged, or an end merged
    std::vector<bool> eTouched;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> eMergedRefs;  // refs of edges merged in, in its direction
    std::map<std::pair<int32_t, int32_t>, int32_t> byEnds;
    for (int32_t i = 0; i < nE; i++) {
      ModelEdge* ep;
      ModelEdge e = *dst.edge(&ep, ctx->edge.first + i);
      if (e.v1 < 0 || e.v1 >= nV || e.v2 < 0 || e.v2 >= nV) return kCutMergeNone;
      const bool touched = rep[static_cast<size_t>(e.v1)] != e.v1 || rep[static_cast<size_t>(e.v2)] != e.v2;
      e.v1 = rep[static_cast<size_t>(e.v1)];
      e.v2 = rep[static_cast<size_t>(e.v2)];
      // Skipping here leaves the starting values, eMap 0 and eChanged true, which is how the
      // polygons learn that the edge has gone.
      if (e.v1 == e.v2) continue;
      eChanged[static_cast<size_t>(i)] = touched;
      const std::pair<int32_t, int32_t> key{std::min(e.v1, e.v2), std::max(e.v1, e.v2)};
      const auto found = byEnds.find(key);
      // Edges that shared both ends before the merge stay two edges; joining needs one of the pair
      // to have had an end moved or to have taken in another edge already.
      if (found != byEnds.end() && (touched || eTouched[static_cast<size_t>(found->second)])) {
        const int32_t k = found->second;
        const bool same = edges[static_cast<size_t>(k)].v1 == e.v1;
        eMap[static_cast<size_t>(i)] = same ? k + 1 : -(k + 1);
        // The references swap with the direction: if edge k runs from 3 to 7, an edge from 7 to 3
        // with polygons 4 and 9 is stored as 9 and 4.
        eMergedRefs[static_cast<size_t>(k)].emplace_back(same ? e.pgon1 : e.pgon2, same ? e.pgon2 : e.pgon1);
        eTouched[static_cast<size_t>(k)] = true;
        eChanged[static_cast<size_t>(i)] = true;
        continue;
      }
      const int32_t k = static_cast<int32_t>(edges.size());
      edges.push_back(e);
      eTouched.push_back(touched);
      eMergedRefs.emplace_back();
      if (found == byEnds.end()) byEnds.emplace(key, k);
      eMap[static_cast<size_t>(i)] = k + 1;
    }

    // Polygons, contour by contour.
    const int32_t nP = CutMergeCount(ctx->pgon);
    const int32_t nPedg = CutMergeCount(ctx->pedg);
    std::vector<MergePgon> pgons(static_cast<size_t>(nP));
    // Counted after edges were joined but before contours are folded, so that an edge that lost
    // its last polygon can be told from one that never had any, which stays.
    std::vector<int32_t> usesBefore(edges.size(), 0);
    for (int32_t p = 0; p < nP; p++) {
      ModelPgon* pp;
      MergePgon& mp = pgons[static_cast<size_t>(p)];
      mp.rec = *dst.pgon(&pp, ctx->pgon.first + p);
      if (mp.rec.pedgLast < mp.rec.pedgFirst) continue;
      if (mp.rec.pedgFirst < 0 || mp.rec.pedgLast >= nPedg) return kCutMergeNone;
      std::vector<int32_t> cur;
      // The loop runs one step past the last entry, where v stays 0, so the final contour is
      // stored by the same branch as one ended by a separator.
      for (int32_t j = mp.rec.pedgFirst; j <= mp.rec.pedgLast + 1; j++) {
        int32_t v = 0;
        if (j <= mp.rec.pedgLast) {
          int32_t* ip;
          v = *dst.pedg(&ip, ctx->pedg.first + j);
          if (v < -nE || v > nE) return kCutMergeNone;
        }
        if (v == 0) {
          if (!cur.empty()) mp.contours.push_back(std::move(cur));
          cur.clear();
          continue;
        }
        mp.hadEdges = true;
        const int32_t m = eMap[static_cast<size_t>(std::abs(v) - 1)];
        if (m != 0) usesBefore[static_cast<size_t>(std::abs(m) - 1)]++;
        if (eChanged[static_cast<size_t>(std::abs(v) - 1)]) mp.changed = true;
        // The signs multiply: an edge walked backwards whose replacement runs the other way is
        // walked forwards, so v = -5 with eMap -3 gives 3.
        if (m != 0) cur.push_back(v > 0 ? m : -m);
      }
    }
    auto startOf = [&](int32_t v) {
      const ModelEdge& e = edges[static_cast<size_t>(std::abs(v) - 1)];
      return v > 0 ? e.v1 : e.v2;
    };
    std::vector<int32_t> pMap(static_cast<size_t>(nP), -1);
    int32_t keptPgons = 0, pgonsWithArea = 0;
    for (int32_t p = 0; p < nP; p++) {
      MergePgon& mp = pgons[static_cast<size_t>(p)];
      const bool hadContours = mp.hadEdges;
      if (hadContours) pgonsWithArea++;
      if (mp.changed) {
        for (size_t c = 0; c < mp.contours.size(); c++) {
          std::vector<int32_t>& con = mp.contours[c];
          CancelFoldedPairs(&con);
          // Area (Newell) against the contour's length.
          double nx = 0, ny = 0, nz = 0, len = 0;
          for (size_t k = 0; k < con.size(); k++) {
            const ModelVert a = verts[static_cast<size_t>(startOf(con[k]))];
            const ModelVert b = verts[static_cast<size_t>(startOf(con[(k + 1) % con.size()]))];
            nx += (a.y - b.y) * (a.z + b.z);
            ny += (a.z - b.z) * (a.x + b.x);
            nz += (a.x - b.x) * (a.y + b.y);
            len += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
          }
          const double area = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
          // A strip 100 long and 0.01 wide has area 1 and outline length 200.02; with tol 0.01 the
          // limit is about 2, so it goes. Long strips go when narrower than about twice tol.
          if (con.size() < 3 || area <= tol * len) {
            if (c == 0) {
              // Clearing the list destroys the contour con refers to, so the loop has to end here.
              mp.contours.clear();
              break;
            }
            con.clear();
          }
        }
        mp.contours.erase(std::remove_if(mp.contours.begin(), mp.contours.end(),
                                         [](const std::vector<int32_t>& con) { return con.empty(); }),
                          mp.contours.end());
        if (hadContours && mp.contours.empty()) continue;
      }
      pMap[static_cast<size_t>(p)] = keptPgons++;
    }
    // A body whose polygons had no edges to begin with is not reported empty; it goes on and is
    // rebuilt.
    if (pgonsWithArea > 0) {
      bool anyArea = false;
      for (const MergePgon& mp : pgons) anyArea = anyArea || !mp.contours.empty();
      if (!anyArea) return kCutMergeEmpty;
    }

    // Edges no kept polygon uses any more, when polygons used them before.
    std::vector<int32_t> usesAfter(edges.size(), 0);
    for (int32_t p = 0; p < nP; p++) {
      if (pMap[static_cast<size_t>(p)] < 0) continue;
      for (const std::vector<int32_t>& con : pgons[static_cast<size_t>(p)].contours) {
        for (int32_t v : con) usesAfter[static_cast<size_t>(std::abs(v) - 1)]++;
      }
    }
    std::vector<int32_t> finalEdge(edges.size(), -1);
    int32_t nFinalEdges = 0;
    for (size_t k = 0; k < edges.size(); k++) {
      if (usesBefore[k] > 0 && usesAfter[k] == 0) continue;
      finalEdge[k] = nFinalEdges++;
    }
    auto mapRef = [&](int32_t r) { return r >= 0 && r < nP ? pMap[static_cast<size_t>(r)] : -1; };
    for (size_t k = 0; k < edges.size(); k++) {
      ModelEdge& e = edges[k];
      e.pgon1 = mapRef(e.pgon1);
      e.pgon2 = mapRef(e.pgon2);
      for (const auto& [r1, r2] : eMergedRefs[k]) {
        // The edge's own references were mapped first, so a place whose polygon has gone counts as
        // free here.
        if (e.pgon1 < 0) e.pgon1 = mapRef(r1);
        if (e.pgon2 < 0) e.pgon2 = mapRef(r2);
      }
    }
    std::vector<int32_t> finalVert(static_cast<size_t>(nV), -1);
    int32_t nFinalVerts = 0;
    for (int32_t i = 0; i < nV; i++) {
      if (rep[static_cast<size_t>(i)] == i) finalVert[static_cast<size_t>(i)] = nFinalVerts++;
    }
    const int32_t nVect = CutMergeCount(ctx->vect);
    std::vector<ModelVect> vects(static_cast<size_t>(nVect));
    for (int32_t i = 0; i < nVect; i++) {
      ModelVect* vp;
      vects[static_cast<size_t>(i)] = *dst.vect(&vp, ctx->vect.first + i);
    }

    // Rebuild in place of the old body.
    dst.dropBody(ctx);
    // The returns above leave the body as the cutter wrote it; from here on a failure leaves it
    // partly written.
    for (int32_t i = 0; i < nV; i++) {
      if (finalVert[static_cast<size_t>(i)] < 0) continue;
      const ModelVert v = verts[static_cast<size_t>(i)];
      if (dst.addVert(ctx, v.x, v.y, v.z) < 0) return kCutMergeFailed;
    }
    for (const ModelVect& v : vects) {
      if (dst.addVect(ctx, v.x, v.y, v.z) < 0) return kCutMergeFailed;
    }
    for (size_t k = 0; k < edges.size(); k++) {
      if (finalEdge[k] < 0) continue;
      const ModelEdge& e = edges[k];
      if (dst.addEdge(ctx, e.color, finalVert[static_cast<size_t>(e.v1)], finalVert[static_cast<size_t>(e.v2)], e.pgon1,
                      e.pgon2, e.status) < 0) {
        return kCutMergeFailed;
      }
    }
    std::vector<int32_t> list;
    for (int32_t p = 0; p < nP; p++) {
      if (pMap[static_cast<size_t>(p)] < 0) continue;
      const MergePgon& mp = pgons[static_cast<size_t>(p)];
      list.clear();
      for (const std::vector<int32_t>& con : mp.contours) {
        if (!list.empty()) list.push_back(0);
        for (int32_t v : con) {
          // Each edge in a kept contour was counted in usesAfter, so finalEdge is not -1 here and
          // the entry cannot turn into a 0, which would read as a contour separator.
          const int32_t f = finalEdge[static_cast<size_t>(std::abs(v) - 1)] + 1;
          list.push_back(v > 0 ? f : -f);
        }
      }
      if (dst.addPgon(ctx, mp.rec.iumat, mp.rec.irtxt, mp.rec.ivect, mp.rec.gpgonId, mp.rec.status,
                      static_cast<int32_t>(list.size()), list.data()) < 0) {
        return kCutMergeFailed;
      }
    }
    // These are signed vertex numbers, offset + 1, and keep their sign: -8, with vertex offset 7
    // merged into 2 and no lower one gone, becomes -3. 0 and numbers above nV stay as they are.
    for (int32_t& r : ctx->coorRef) {
      const int32_t k = r < 0 ? -r : r;
      if (r == 0 || k > nV) continue;
      const int32_t n = finalVert[static_cast<size_t>(rep[static_cast<size_t>(k - 1)])];
      r = r < 0 ? -(n + 1) : n + 1;
    }
  } catch (const std::bad_alloc&) {
    return kCutMergeFailed;
  }
  return kCutMergeDone;
}

}  // namespace m3d
