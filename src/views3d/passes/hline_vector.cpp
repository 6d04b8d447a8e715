/*
 * Clips the model's edges against triangles of viewer-facing polygons and stores the stretches
 * that stay visible as pieces. RunVectHiddenPass sets the tolerances, has plane and triangle
 * records prepared, builds the box grid and passes an ordered body list to VectHiddenBodies, which
 * calls TraceBody for each body taking part. There an edge starts as the interval 0 to 1, and
 * HideByTriangle cuts hidden parts out until the occluders or the interval run out. PassState
 * carries the grid and reused buffers; gVectDepthTol is file-wide state that must be set before
 * tracing. Slot 8 is marked as running meanwhile and reset on each exit.
 */
#include "views3d/passes/hline_vector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "geom/view_projections.h"
#include "views3d/passes/hline_pieces.h"
#include "views3d/passes/hline_planes.h"

namespace hline {

namespace {

// Relative slack for both triangle weights and edge parameters, independent of the model's size.
// kTriTop is the matching upper bound 1 + kTriEps, so change the two together.
constexpr double kTriEps = 2.5e-6;
constexpr double kTriTop = 1.0000025;
constexpr int16_t kVectSlot = 8;

// Depth slack in view units. Edge ends are raised by it and smaller depth differences count as 0,
// so rounding does not hide an edge that lies on a polygon.
double gVectDepthTol = 0.0;

double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

struct Weights {
  double w[3];
  int bits;
};

// The weights are linear in x and y, so callers may interpolate them along an edge. Dividing by
// the signed t[0] makes them positive inside for either winding; t[0] must not be zero.
Weights WeightsAt(const double* t, double x, double y) {
  Weights r;
  r.w[0] = (t[1] * x + t[2] * y + t[0] - t[3] - t[6]) / t[0];
  r.w[1] = (t[4] * x + t[5] * y + t[3]) / t[0];
  r.w[2] = 1.0 - r.w[0] - r.w[1];
  r.bits = 0;
  for (int k = 0; k < 3; ++k) {
    if (r.w[k] < -kTriEps) r.bits |= 1 << k;
  }
  return r;
}

// The crossing of the edge with side k (where weight k is 0): its t and depth; false when it lies off
// the side or outside the edge.
bool CrossTriSide(const EdgeAgainstPlane& e, const Weights& a, const Weights& b, int k, double* t, double* depth) {
  // Weight k changes linearly: with 0.5 at the start and -0.5 at the end, dw is -1 and the
  // crossing lies at t = 0.5. Practically no change means the edge is parallel to the side.
  const double dw = b.w[k] - a.w[k];
  if (std::fabs(dw) <= 1e-20) return false;
  const double tt = -a.w[k] / dw;
  if (tt < -kTriEps || tt > kTriTop) return false;
  // With weight k at 0 the other two sum to 1, so one of them within 0 to 1 proves the point is on
  // the side itself and not on its extension.
  const int other = k == 0 ? 1 : 0;
  const double w = a.w[other] + tt * (b.w[other] - a.w[other]);
  if (!(w > -kTriEps && w < kTriTop)) return false;
  double d = e.rawAb * (1 - tt) + e.rawAe * tt;
  if (std::fabs(d) < e.depthTol) d = 0;
  *t = tt;
  *depth = d;
  return true;
}

// Takes [v, u] out of the ascending intervals (pairs of values), as the walk in order does.
void CutIntervals(std::vector<double>* iv, double v, double u) {
  // Cutting 0.3 to 0.6 out of {0, 1} leaves {0, 0.3, 0.6, 1}. The slack e keeps slivers from being
  // left at either end of a cut.
  const double e = kTriEps;
  for (size_t i = 0; i + 1 < iv->size() + 1 && i < iv->size(); i += 2) {
    double& s = (*iv)[i];
    double& t = (*iv)[i + 1];
    if (s + e > v) {
      if (s + e > u) return;
      if (t - e > u) {
        s = u;
        return;
      }
      iv->erase(iv->begin() + static_cast<std::ptrdiff_t>(i), iv->begin() + static_cast<std::ptrdiff_t>(i) + 2);
      // At i = 0 this wraps round, which is defined for size_t, and the loop's i += 2 brings it
      // back to 0, so the interval that moved up is examined next. s and t are invalid after the
      // erase.
      i -= 2;
      continue;
    }
    if (t - e <= v) continue;
    if (t - e > u) {
      const double end = t;
      t = v;
      iv->insert(iv->begin() + static_cast<std::ptrdiff_t>(i) + 2, {u, end});
      return;
    }
    t = v;
  }
}

}  // namespace

// Finds the stretch [v, u] that is both over the triangle and behind its plane (negative depth),
// with separate cases for both ends inside, both outside and one inside. The list stays untouched
// when that stretch is missing or shorter than the slack.
bool HideByTriangle(const EdgeAgainstPlane& e, const double tri[7], std::vector<double>* intervals) {
  const Weights a = WeightsAt(tri, e.x1, e.y1);
  const Weights b = WeightsAt(tri, e.x2, e.y2);
  double v = 0, u = 0;
  if (a.bits == 0 && b.bits == 0) {
    if (e.ab <= 0 && e.ae <= 0) {
      intervals->clear();
      return false;
    }
    if (e.ab < 0) {
      v = 0;
      u = e.ts;
    } else {
      v = e.ts;
      u = 1;
    }
  } else if (a.bits != 0 && b.bits != 0) {
    // The weights are linear, so two ends beyond the same side, or below past the same corner,
    // mean the whole edge misses the triangle.
    if ((a.bits & b.bits) != 0) return false;
    for (int k = 0; k < 3; ++k) {
      if (a.w[k] > kTriTop && b.w[k] > kTriTop) return false;
    }
    double ts[3], ds[3];
    // An edge through a corner can give three crossings, two of them nearly equal, so the lowest
    // and highest bound the stretch. Fewer than two leave no stretch to hide.
    int n = 0;
    for (int k = 0; k < 3; ++k) {
      if (((a.bits | b.bits) & (1 << k)) == 0) continue;
      if (CrossTriSide(e, a, b, k, &ts[n], &ds[n])) ++n;
    }
    if (n < 2) return false;
    int lo = 0, hi = 0;
    for (int k = 1; k < n; ++k) {
      if (ts[k] < ts[lo]) lo = k;
      if (ts[k] > ts[hi]) hi = k;
    }
    if (ds[lo] >= 0 && ds[hi] >= 0) return false;
    v = ts[lo];
    u = ts[hi];
    // The end in front of the plane moves to the plane crossing: with crossings at 0.2 (in front)
    // and 0.8 (behind) and ts 0.5, the hidden part is 0.5 to 0.8.
    if (ds[lo] > 0) v = e.ts;
    else if (ds[hi] > 0) u = e.ts;
  } else {
    const bool firstInside = a.bits == 0;
    const Weights& out = firstInside ? b : a;
    double tc = 0, dc = 0;
    bool found = false;
    for (int k = 0; k < 3 && !found; ++k) {
      if ((out.bits & (1 << k)) != 0) found = CrossTriSide(e, a, b, k, &tc, &dc);
    }
    if (!found) return false;
    const double dIn = firstInside ? e.ab : e.ae;
    if (dc >= 0 && dIn >= 0) return false;
    // The stretch is bounded by the side crossing, or by the plane crossing where the depth
    // changes sign first. With the first end inside, ab = -1, ae = 3 and tc = 0.5, dc is 1 and ts
    // 0.25, so 0 to 0.25 is hidden.
    double tb = tc;
    if (dc > 0 || dIn > 0) tb = firstInside ? e.ts : e.te;
    if (firstInside) {
      if (e.ab <= 0) {
        v = 0;
        u = tb;
      } else {
        v = tb;
        u = tc;
      }
    } else if (e.ae <= 0) {
      v = tb;
      u = 1;
    } else {
      v = tc;
      u = tb;
    }
  }
  if (u - v < kTriEps) return false;
  CutIntervals(intervals, v, u);
  return true;
}

void FindOccluders(int32_t body, bool withShadows, std::vector<int32_t>* out) {
  out->clear();
  m3d::UBodyRec* up;
  const m3d::UBodyRec self = *m3d::GetUBody(&up, body);
  if ((self.status & m3d::kUBodyNoView) != 0) return;
  const int32_t n = GetBodyNum();
  for (int32_t step = 0; step < n; ++step) {
    // Steps 0 to n - 1 become the cyclic order: with 5 bodies and body 3 it gives 3, 4, 5, 1, 2.
    const int32_t j = (body - 1 + step) % n + 1;
    ModelBody* bp;
    const ModelBody& b = *GetCurBody(&bp, j);
    if ((b.status & kBodyOutOfViews) != 0 || b.pgonFirst < 1 || b.pgonLast < b.pgonFirst) continue;
    if (!withShadows && IsShadowLineBody(j)) continue;
    if (j != body) {
      const m3d::UBodyRec o = *m3d::GetUBody(&up, j);
      if ((o.status & m3d::kUBodyNoView) != 0) continue;
      // Entries 0 to 2 are minima and 3 to 5 maxima. A body whose nearest z is below this body's
      // farthest z lies wholly behind it and cannot hide it.
      if (!(o.box[0] <= self.box[3] && o.box[3] >= self.box[0] && o.box[1] <= self.box[4] &&
            o.box[4] >= self.box[1] && o.box[5] >= self.box[2])) {
        continue;
      }
    }
    out->push_back(j);
  }
}

namespace {

// What the pass keeps of the boxes of all bodies: a grid over x-y of the bodies with polygons, so
// that the occluders of a body are found without visiting every body.
class OccluderGrid {
 public:
  // Must run before Find, and again when boxes or statuses change, because Find compares against
  // the copies made here. Entry 0 of the per-body vectors is unused, as bodies count from 1.
  void Build(bool withShadows) {
    const int32_t n = GetBodyNum();
    n_ = n;
    candidates_.assign(static_cast<size_t>(n) + 1, 0);
    boxes_.assign(static_cast<size_t>(n) + 1, {});
    stamp_.assign(static_cast<size_t>(n) + 1, 0);
    std::vector<int32_t> bodies;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int32_t j = 1; j <= n; ++j) {
      ModelBody* bp;
      const ModelBody& b = *GetCurBody(&bp, j);
      if ((b.status & kBodyOutOfViews) != 0 || b.pgonFirst < 1 || b.pgonLast < b.pgonFirst) continue;
      if (!withShadows && IsShadowLineBody(j)) continue;
      m3d::UBodyRec* up;
      const m3d::UBodyRec o = *m3d::GetUBody(&up, j);
      if ((o.status & m3d::kUBodyNoView) != 0) continue;
      candidates_[static_cast<size_t>(j)] = 1;
      for (int k = 0; k < 6; ++k) boxes_[static_cast<size_t>(j)][static_cast<size_t>(k)] = o.box[k];
      bodies.push_back(j);
      for (int k = 0; k < 2; ++k) {
        lo[k] = std::min(lo[k], static_cast<double>(o.box[k]));
        hi[k] = std::max(hi[k], static_cast<double>(o.box[k + 3]));
      }
    }
    // Aims at about one cell per body: 100 bodies give a 10 by 10 grid.
    side_ = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(bodies.size()))));
    side_ = std::min(side_, 1024);
    for (int k = 0; k < 2; ++k) {
      lo_[k] = bodies.empty() ? 0 : lo[k];
      const double w = bodies.empty() ? 1 : hi[k] - lo[k];
      inv_[k] = w > 0 && std::isfinite(w) ? side_ / w : 0;
    }
    cells_.assign(static_cast<size_t>(side_) * static_cast<size_t>(side_), {});
    for (int32_t j : bodies) {
      int c0[2], c1[2];
      Span(boxes_[static_cast<size_t>(j)], c0, c1);
      // A body is entered in every cell its box touches, so Find can meet it several times and
      // needs the stamps to list it once.
      for (int cx = c0[0]; cx <= c1[0]; ++cx) {
        for (int cy = c0[1]; cy <= c1[1]; ++cy) cells_[static_cast<size_t>(cy * side_ + cx)].push_back(j);
      }
    }
  }

  // The occluders of body in cyclic order from body (FindOccluders' list).
  void Find(int32_t body, std::vector<int32_t>* out) {
    out->clear();
    m3d::UBodyRec* up;
    const m3d::UBodyRec self = *m3d::GetUBody(&up, body);
    if ((self.status & m3d::kUBodyNoView) != 0) return;
    std::array<double, 6> box;
    for (int k = 0; k < 6; ++k) box[static_cast<size_t>(k)] = self.box[k];
    // A new tick makes all earlier stamps stale at once, so stamp_ needs no clearing between
    // calls.
    ++tick_;
    if (candidates_[static_cast<size_t>(body)] != 0) {
      out->push_back(body);
      stamp_[static_cast<size_t>(body)] = tick_;
    }
    int c0[2], c1[2];
    Span(box, c0, c1);
    for (int cx = c0[0]; cx <= c1[0]; ++cx) {
      for (int cy = c0[1]; cy <= c1[1]; ++cy) {
        for (int32_t j : cells_[static_cast<size_t>(cy * side_ + cx)]) {
          if (stamp_[static_cast<size_t>(j)] == tick_) continue;
          stamp_[static_cast<size_t>(j)] = tick_;
          const std::array<double, 6>& o = boxes_[static_cast<size_t>(j)];
          if (o[0] <= box[3] && o[3] >= box[0] && o[1] <= box[4] && o[4] >= box[1] && o[5] >= box[2]) {
            out->push_back(j);
          }
        }
      }
    }
    const int32_t n = n_;
    // The cells yield bodies by place, so the cyclic order is restored here: with n = 5 and body
    // 3, bodies 3, 4, 1 and 2 get keys 0, 1, 3 and 4.
    std::sort(out->begin(), out->end(),
              [body, n](int32_t a, int32_t b) { return (a - body + n) % n < (b - body + n) % n; });
  }

 private:
  // Cell numbers rise with the coordinate and are clamped to the border, so boxes that overlap in
  // x and y share at least one cell, even outside the grid's extent. Values that are not finite
  // widen the span.
  void Span(const std::array<double, 6>& b, int c0[2], int c1[2]) const {
    for (int k = 0; k < 2; ++k) {
      const double a = (b[static_cast<size_t>(k)] - lo_[k]) * inv_[k];
      const double z = (b[static_cast<size_t>(k) + 3] - lo_[k]) * inv_[k];
      c0[k] = std::clamp(static_cast<int>(std::floor(std::isfinite(a) ? a : 0)), 0, side_ - 1);
      c1[k] = std::clamp(static_cast<int>(std::floor(std::isfinite(z) ? z : side_)), 0, side_ - 1);
      if (c1[k] < c0[k]) c1[k] = c0[k];
    }
  }

  int32_t n_ = 0;
  int side_ = 1;
  double lo_[2] = {0, 0}, inv_[2] = {0, 0};
  std::vector<uint8_t> candidates_;
  std::vector<std::array<double, 6>> boxes_;
  std::vector<uint32_t> stamp_;
  uint32_t tick_ = 0;
  std::vector<std::vector<int32_t>> cells_;
};

bool EdgeDrawn(const ModelEdge& e, int32_t uEdgeIndex, bool softShown) {
  if ((e.status & kEdgeNotDrawn) != 0) return false;
  int16_t* w;
  return softShown || (*m3d::GetUEdge(&w, uEdgeIndex) & m3d::kUEdgeSoftHidden) == 0;
}

struct PassState {
  bool withShadows;
  double pieceTol;
  OccluderGrid grid;
  std::vector<int32_t> occluders;
  std::vector<double> intervals;
};

// The edge being traced: its two view points with their depths raised by the depth tolerance, its
// box in x and y and its lower depth.
struct CurEdge {
  double p1[3], p2[3];
  double z1, z2;
  double minX, maxX, minY, maxY, minZ;
};

// The edge between the view vertices uv1 and uv2 (uVert indices); true when it is long enough to
// trace: |dx| + |dy| at least the piece tolerance.
bool SetCurEdge(int32_t uv1, int32_t uv2, double pieceTol, CurEdge* e) {
  m3d::UVertRec* v;
  const m3d::UVertRec a = *m3d::GetUVert(&v, uv1);
  const m3d::UVertRec b = *m3d::GetUVert(&v, uv2);
  e->p1[0] = a.x, e->p1[1] = a.y, e->p1[2] = a.z;
  e->p2[0] = b.x, e->p2[1] = b.y, e->p2[2] = b.z;
  e->minX = std::min(a.x, b.x), e->maxX = std::max(a.x, b.x);
  e->minY = std::min(a.y, b.y), e->maxY = std::max(a.y, b.y);
  e->minZ = std::min(a.z, b.z);
  e->z1 = a.z + gVectDepthTol;
  e->z2 = b.z + gVectDepthTol;
  return std::fabs(b.x - a.x) + std::fabs(b.y - a.y) >= pieceTol;
}

// Traces the edges of one body; 0 or -1111.
int16_t TraceBody(int32_t body, PassState* st) {
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  m3d::UBodyRec* up;
  m3d::SetUBodyMode(kBigArrReadWrite);
  m3d::GetUBody(&up, body)->status &= static_cast<uint16_t>(~kUBodyFlushMark);
  m3d::SetUBodyMode(kBigArrRead);
  const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
  st->grid.Find(body, &st->occluders);
  const bool softShown = GetViewOpt10();
  const bool solid = (b.status & kBodySolid) != 0;
  const int32_t nVert = b.vertLast - b.vertFirst + 1;
  const int32_t nPgon = b.pgonFirst > 0 && b.pgonLast >= b.pgonFirst ? b.pgonLast - b.pgonFirst + 1 : 0;
  BodyPieces pieces;
  if (InitBodyPieces(&pieces, b.edgeLast - b.edgeFirst + 1, nVert) != 0) return -1111;
  int16_t err = 0;
  bool mark = false;
  auto viewPoint = [&](int32_t off, double p[3]) {
    // Edge ends are offsets within the body, and one out of range makes the caller skip the edge.
    // vertOffset shifts the model vertex index to the uVert index.
    if (off < 0 || off >= nVert) return false;
    m3d::UVertRec* v;
    m3d::GetUVert(&v, b.vertFirst + off + u.vertOffset);
    p[0] = v->x;
    p[1] = v->y;
    p[2] = v->z;
    return true;
  };
  for (int32_t k = b.edgeFirst; k <= b.edgeLast && err == 0; ++k) {
    ModelEdge* ep;
    const ModelEdge edge = *GetCurEdge(&ep, k);
    if (!EdgeDrawn(edge, k + u.edgeOffset, softShown)) continue;
    double p1[3], p2[3];
    if (!viewPoint(edge.v1, p1) || !viewPoint(edge.v2, p2)) continue;
    const int32_t uv1 = b.vertFirst + edge.v1 + u.vertOffset, uv2 = b.vertFirst + edge.v2 + u.vertOffset;
    SetPieceEdge(p1, p2, uv1, uv2);
    if (st->occluders.empty()) {
      err = AddWholeEdgePiece(edge.color, k, edge.status, &pieces);
      continue;
    }
    // The edge's two polygons (absolute), a hidden one ignored.
    auto pgonOf = [&](int32_t off) -> int32_t {
      return off >= 0 && off < nPgon ? b.pgonFirst + off : -1;
    };
    auto hidden = [](int32_t p) {
      ModelPgon* pp;
      return (GetCurPgon(&pp, p)->status & 0x0001) != 0;
    };
    auto away = [&](int32_t p) {
      m3d::UPgonRec* vp;
      return m3d::GetUPgon(&vp, p + u.pgonOffset)->view[2] < 0;
    };
    int32_t q1 = pgonOf(edge.pgon1), q2 = pgonOf(edge.pgon2);
    if (q1 > 0 && hidden(q1)) q1 = -1;
    if (q1 > 0 && q2 > 0 && hidden(q2)) q2 = -1;
    // In a solid, an edge between two polygons that face away is behind the body itself. The test
    // needs both polygons, so an edge with just one is still traced.
    if (solid && q1 > 0 && q2 > 0 && away(q1) && away(q2)) continue;
    CurEdge ce{};
    if (!SetCurEdge(uv1, uv2, st->pieceTol, &ce)) continue;
    const double minX = ce.minX, maxX = ce.maxX, minY = ce.minY, maxY = ce.maxY, minZ = ce.minZ;
    const double z1 = ce.z1, z2 = ce.z2;
    std::vector<double>& iv = st->intervals;
    iv.assign({0.0, 1.0});
    for (size_t oi = 0; oi < st->occluders.size() && !iv.empty(); ++oi) {
      const int32_t o = st->occluders[oi];
      m3d::HBodyRange* range;
      const m3d::HBodyRange r = *m3d::GetBodyRange(&range, o);
      if (r.first < 1 || r.last < r.first) continue;
      m3d::UBodyRec* op;
      const m3d::UBodyRec ou = *m3d::GetUBody(&op, o);
      if ((ou.status & m3d::kUBodyNoView) != 0) continue;
      for (int32_t z = r.first; z <= r.last && !iv.empty(); ++z) {
        const PlaneRec pl = GetPlaneRec(z);
        // The edge lies in the planes of its own polygons, where the depth difference is mere
        // rounding and could hide it wrongly.
        if (o == body && (pl.pgon == q1 || pl.pgon == q2)) continue;
        m3d::UPgonRec* vp;
        const m3d::UPgonRec& pb = *m3d::GetUPgon(&vp, pl.pgon + ou.pgonOffset);
        if (pb.box[0] > maxX || pb.box[3] < minX || pb.box[1] > maxY || pb.box[4] < minY || pb.box[5] < minZ) continue;
        EdgeAgainstPlane e;
        e.x1 = p1[0];
        e.y1 = p1[1];
        e.x2 = p2[0];
        e.y2 = p2[1];
        // A raised end at z1 = 5 over a plane depth of 7 gives -2, so it is behind. Depth is
        // linear along the edge, so two ends not behind the plane rule out any hidden part.
        e.rawAb = z1 - (pl.f * p1[0] + pl.g * p1[1] + pl.h);
        e.rawAe = z2 - (pl.f * p2[0] + pl.g * p2[1] + pl.h);
        if (e.rawAb >= 0 && e.rawAe >= 0) continue;
        e.ab = std::fabs(e.rawAb) < gVectDepthTol ? 0 : e.rawAb;
        e.ae = std::fabs(e.rawAe) < gVectDepthTol ? 0 : e.rawAe;
        // ts and te are the same plane crossing reckoned from either end: depths -1 and 3 give d =
        // -4, ts = 0.25 and te = -0.75 + 1 = 0.25. The minimum size of d avoids division by zero
        // for an edge parallel to the plane.
        double d = e.rawAb - e.rawAe;
        if (std::fabs(d) < 1e-20) d = d < 0 ? -1e-20 : 1e-20;
        e.ts = Clamp01(e.ab / d);
        e.te = Clamp01(e.ae / d + 1);
        e.depthTol = gVectDepthTol;
        for (int32_t t = pl.firstTri; t >= 1 && t <= pl.lastTri && !iv.empty(); ++t) {
          const TriRec tr = GetTriRec(t);
          const double c[7] = {tr.n, tr.l, tr.s, tr.p, tr.r, tr.j, tr.q};
          mark = HideByTriangle(e, c, &iv);
        }
      }
    }
    // Each pair of numbers is one visible stretch, so {0, 0.3, 0.6, 1} makes two pieces. Their
    // depths come from z1 and z2 and therefore include the raise by gVectDepthTol.
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1], dz = z2 - z1;
    for (size_t i = 0; i + 1 < iv.size() && err == 0; i += 2) {
      const double s = iv[i], t = iv[i + 1];
      const double a[3] = {p1[0] + s * dx, p1[1] + s * dy, z1 + s * dz};
      const double c[3] = {p1[0] + t * dx, p1[1] + t * dy, z1 + t * dz};
      err = AddEdgePiece(edge.color, k, edge.status, a, c, &pieces);
    }
  }
  return FlushBodyPieces(body, &pieces, mark, err);
}

// The body loop: the bodies of order traced one by one (those without edges or that take no part
// passed over) until a failure or a user break; 0 or -1111.
int16_t VectHiddenBodies(const std::vector<int32_t>& order, PassState* st) {
  for (int32_t j : order) {
    if (CheckInterrupt(false)) return -1111;
    LongOpSetValue(j);
    ModelBody* bp;
    const ModelBody& b = *GetCurBody(&bp, j);
    if (b.edgeFirst < 1 || b.edgeLast < b.edgeFirst) continue;
    if (!BodyTakesPart(j, st->withShadows)) continue;
    if (const int16_t rc = TraceBody(j, st); rc != 0) return rc;
  }
  return 0;
}

}  // namespace

void FindAllOccluders(bool withShadows, std::vector<std::vector<int32_t>>* out) {
  OccluderGrid grid;
  grid.Build(withShadows);
  const int32_t n = GetBodyNum();
  out->assign(static_cast<size_t>(n) + 1, {});
  for (int32_t j = 1; j <= n; ++j) grid.Find(j, &(*out)[static_cast<size_t>(j)]);
}

int16_t RunVectHiddenPass(int16_t text, bool withShadows, const DynArr* changed) {
  m3d::SetSlotRun(kVectSlot, 1);
  m3d::SizeHePgos(true);
  m3d::SizeHeTris(false);
  // An incremental run must not resize hEdge and hVert, or the pieces of unchanged bodies would be
  // lost. The element size is checked because the list is read below as 4-byte body indices.
  const bool incremental = m3d::GetBodyStart() > 1 && changed != nullptr && changed->elemSize == 4;
  if (!incremental) m3d::SizeHEdges(m3d::GetUEdgeNum(), m3d::GetUVertNum());
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(text, 3, 600);
  LongOpNextPhase(71, GetBodyNum());
  double box[6];
  m3d::GetModelLimits(box);
  const double w = std::fabs(box[3] - box[0]), h = std::fabs(box[4] - box[1]), d = std::fabs(box[5] - box[2]);
  SetPieceTolerance(2.5e-6 * std::sqrt(w * h));
  gVectDepthTol = 2.5e-6 * d;
  // In perspective the tolerance falls as the model gets deeper: w = h = 10 and d = 80 give 2.5e-6
  // * 10 * 20 / 80 = 6.25e-6, against 2e-4 by the plain rule. A cube gets the same value from
  // both.
  if (CurViewProj()->kind == kProjPersp && d > 0) gVectDepthTol = 2.5e-6 * std::sqrt(w * h) * std::cbrt(w * d * h) / d;
  if (!std::isfinite(gVectDepthTol)) gVectDepthTol = 0;
  auto stopProgress = [&] {
    if (ownProgress) LongOpStop();
  };
  // An incremental run needs the planes only of the bodies that can hide a changed one.
  double near[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  // Joins the boxes of the changed bodies. If none qualifies, near stays inverted, with minima
  // above maxima, and meets no body.
  if (incremental) {
    for (int32_t i = 1; i <= changed->count; ++i) {
      int32_t j = 0;
      std::memcpy(&j, DynArrItemPtr(changed, i), 4);
      if (j < 1 || j > GetBodyNum()) continue;
      m3d::UBodyRec* up;
      const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
      if ((u.status & m3d::kUBodyNoView) != 0) continue;
      for (int k = 0; k < 3; ++k) {
        near[k] = std::min(near[k], static_cast<double>(u.box[k]));
        near[k + 3] = std::max(near[k + 3], static_cast<double>(u.box[k + 3]));
      }
    }
  }
  if (PrepPgonPlanes(true, withShadows, incremental ? near : nullptr) != 0) {
    m3d::SetModelSlot(kVectSlot, 0);
    m3d::SetSlotRun(kVectSlot, 0);
    stopProgress();
    return IsInterrupted() ? -1111 : ReportMsgInd(50);
  }
  PassState st;
  st.withShadows = withShadows;
  st.pieceTol = GetPieceTolerance();
  st.grid.Build(withShadows);
  int16_t rc = 0;
  std::vector<int32_t> order;
  const int32_t n = GetBodyNum();
  if (incremental) {
    for (int32_t i = 1; i <= changed->count; ++i) {
      int32_t j = 0;
      std::memcpy(&j, DynArrItemPtr(changed, i), 4);
      if (j >= 1 && j <= n) order.push_back(j);
    }
  } else {
    m3d::SetBodyStart(1);
    for (int32_t j = 1; j <= n; ++j) order.push_back(j);
  }
  rc = VectHiddenBodies(order, &st);
  m3d::SizeHeTris(true);
  m3d::ResetModelAccess();
  m3d::SizeHePgos(false);
  stopProgress();
  // A break discards the pieces of finished bodies too, since the arrays would otherwise mix
  // traced and untraced bodies.
  if (IsInterrupted()) {
    m3d::SizeHEdges(0, 0);
    m3d::SetModelSlot(kVectSlot, 0);
    m3d::SetSlotRun(kVectSlot, 0);
    return -1111;
  }
  // The slot counts as complete only after a success that left at least one piece. Success without
  // pieces clears the model flag, while a failure keeps the flag as it was.
  if (rc == 0 && m3d::GetHEdgeNum() > 0) {
    m3d::SetModelFlag(true);
    m3d::SetModelSlot(kVectSlot, m3d::kSlotComplete);
  } else {
    m3d::SetModelFlag(rc == 0 ? false : m3d::GetModelFlag());
    m3d::SetModelSlot(kVectSlot, 0);
  }
  m3d::SetSlotRun(kVectSlot, 0);
  return rc;
}

}  // namespace hline
