/*
 * Finds the polygon under a point of the view. When hidden-line result polygons exist, they are
 * searched from last to first and the first whose outline holds the point wins; otherwise the
 * bodies' view polygons are searched for the greatest depth at the point. Both ways gather an
 * outline as PickVertex records and hand it to HitOutline. The body search passes its current body
 * to BodyPolygonVertex through the shared gBody, which must be filled first, so two picks must not
 * overlap.
 */
#include "M/store/model_pick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/CP/region_cut.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"

namespace m3d {

namespace {

constexpr double kPickTol = 0.00001;
constexpr double kFlatTol = 1e-10;  // a polygon seen edge-on: its plane gives no depth

// The hidden-line result polygon record as the visibility pass writes it.
struct ResultPgon {
  int16_t flags;
  int16_t holeStarts;
  int16_t material;
  int16_t normalCode;
  int32_t firstVert, lastVert;
  int32_t body, pgon;
  double box[4];  // min x, min y, max x, max y
  double plane[4];
};
// PickResult copies the raw record into this layout, so the sizes must agree.
static_assert(sizeof(ResultPgon) == sizeof(HPgonRec));
// This is the sign bit of flags, hence the cast to uint16_t before the test.
constexpr uint16_t kResultHidden = 0x8000;

// The polygon being tested by BodyPolygonVertex.
struct BodyPick {
  // edgeFirst and vertFirst are where the body begins in the model arrays, and vertOffset leads
  // from there to its view vertices. pedgLast is an index into the whole edge reference array, not
  // one relative to the body.
  int32_t edgeFirst = 0, edges = 0, vertFirst = 0, vertOffset = 0, pedgLast = 0, uverts = 0;
};
BodyPick gBody;

// An edge shorter than this in both x and y counts as a point in HitOutline.
double gPickTol = kPickTol;

// The outline's edges for the hit test: consecutive vertices of each contour, closed.
bool HitOutline(const std::vector<PickVertex>& verts, const double box[4], double x, double y,
                std::vector<PlanEdgeRec>* edges) {
  edges->clear();
  size_t start = 0;
  for (size_t i = 0; i < verts.size(); ++i) {
    // Code 2 ends a contour, as does the end of the list. Four vertices with code 2 on the last
    // give the edges 1-2, 2-3, 3-4 and 4-1.
    const bool last = verts[i].code == 2 || i + 1 == verts.size();
    const PickVertex& a = verts[i];
    const PickVertex& b = last ? verts[start] : verts[i + 1];
    PlanEdgeRec e{};
    e.sx = a.x;
    e.sy = a.y;
    e.dx = b.x - a.x;
    e.dy = b.y - a.y;
    // A point-like edge gets 1e99 in place of a division by zero.
    e.invLenSq = std::fabs(e.dx) < gPickTol && std::fabs(e.dy) < gPickTol ? 1e99 : 1.0 / (e.dx * e.dx + e.dy * e.dy);
    edges->push_back(e);
    if (last) start = i + 1;
  }
  if (edges->empty()) return false;
  const auto hook = GetModelStoreHooks().hitTestPolygon;
  const int32_t n = static_cast<int32_t>(edges->size());
  const int16_t r = hook != nullptr ? hook(box, n, edges->data(), x, y) : HitTestPolygonDefault(box, n, edges->data(), x, y);
  // A result of 1 means a miss; other values count as a hit.
  return r != 1;
}

// Points on the border count as inside.
bool BoxHolds(const float* lo, const float* hi, double x, double y) {
  return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1];
}

bool PickResult(int32_t* body, int32_t* pgon, double x, double y, std::vector<PickVertex>* verts,
                std::vector<PlanEdgeRec>* edges) {
  const int32_t n = GetHPgonNum(), nv = GetHPverNum();
  SetHPgonRange(1, n, kBigArrRead);
  // Backwards, so where polygons overlap the later one in the list is picked.
  for (int32_t i = n; i >= 1; --i) {
    HPgonRec* raw = nullptr;
    ResultPgon r;
    std::memcpy(&r, GetHPgon(&raw, i), sizeof r);
    if ((static_cast<uint16_t>(r.flags) & kResultHidden) != 0) continue;
    *body = r.body;
    *pgon = r.pgon;
    // The vertex range is checked before the test walks it.
    if (r.firstVert < 1 || r.lastVert < r.firstVert || r.lastVert > nv) continue;
    if (x < r.box[0] || x > r.box[2] || y < r.box[1] || y > r.box[3]) continue;
    verts->clear();
    for (int32_t k = r.firstVert; k <= r.lastVert; ++k) {
      PickVertex v = HiddenPolygonVertex(k);
      // The vertices arrive with code 0, so the last is marked here and the range forms a single
      // contour.
      if (k == r.lastVert) v.code = 2;
      verts->push_back(v);
    }
    if (HitOutline(*verts, r.box, x, y, edges)) {
      // The read range opened above is given back on both ways out.
      SetHPgonRange(-1, -2, kBigArrRead);
      return true;
    }
  }
  SetHPgonRange(-1, -2, kBigArrRead);
  return false;
}

}  // namespace

PickVertex HiddenPolygonVertex(int32_t k) {
  // The visibility pass's vertex record: flags and pen (two int16), a zero int32, then x and y.
  HPverRec* v = nullptr;
  // k is not checked here; PickResult compares the range with GetHPverNum first.
  GetHPver(&v, k);
  double xy[2];
  std::memcpy(xy, reinterpret_cast<const uint8_t*>(v) + 8, sizeof xy);
  return PickVertex{0, xy[0], xy[1], -1.0};
}

// Code 1 marks a vertex that follows a separator and 2 the last of a contour.
PickVertex BodyPolygonVertex(int32_t k) {
  PickVertex out{k == gBody.pedgLast ? int16_t{2} : int16_t{0}, 0.0, 0.0, -1.0};
  const int32_t pedgs = GetCurPedgNum();
  int32_t* r = nullptr;
  int32_t value = k >= 1 && k <= pedgs ? *GetCurPedg(&r, k) : 0;
  // A zero reference separates contours; the vertex of the edge after it is given instead.
  if (value == 0 && k + 1 <= pedgs) {
    value = *GetCurPedg(&r, k + 1);
    out.code = 1;
  }
  // References count from 1 and their sign gives the direction: -5 is the body's fifth edge (rel
  // 4) run backwards, so its start is v2.
  const int32_t rel = std::abs(value) - 1;
  if (value == 0 || rel >= gBody.edges) return out;
  ModelEdge* e = nullptr;
  GetCurEdge(&e, gBody.edgeFirst + rel);
  const int32_t at = gBody.vertFirst + (value > 0 ? e->v1 : e->v2) + gBody.vertOffset;
  if (at >= 1 && at <= gBody.uverts) {
    UVertRec* u = nullptr;
    GetUVert(&u, at);
    out.x = u->x;
    out.y = u->y;
  }
  // The next reference is a separator, so this vertex closes its contour.
  if (out.code == 0 && k + 1 <= pedgs && *GetCurPedg(&r, k + 1) == 0) out.code = 2;
  return out;
}

bool PickModelPolygon(int32_t* body, int32_t* pgon, double x, double y) {
  gPickTol = kPickTol;
  *body = *pgon = 0;
  if (CurModel() == nullptr) return false;
  std::vector<PickVertex> verts;
  std::vector<PlanEdgeRec> edges;
  try {
    if (GetHPgonNum() > 0) return PickResult(body, pgon, x, y, &verts, &edges);

    // The smallest of the three, so that b is valid in the body list and in the view list.
    const int32_t last = std::min({GetLastBody(), GetCurBodyNum(), GetUBodyNum()});
    const int32_t upgons = GetUPgonNum();
    bool hit = false;
    double best = 0.0;
    for (int32_t b = 1; b <= last; ++b) {
      UBodyRec* up = nullptr;
      const UBodyRec u = *GetUBody(&up, b);
      if ((u.status & kUBodyNoView) != 0 || !BoxHolds(u.box, u.box + 3, x, y)) continue;
      // box[5] is the body's greatest depth; below the best hit so far, the whole body lies behind
      // it.
      if (hit && u.box[5] < best) continue;
      ModelBody* bp = nullptr;
      const ModelBody mb = *GetCurBody(&bp, b);
      if ((mb.status & kBodyDeleted) != 0 || mb.pgonFirst < 1 || mb.pgonLast < mb.pgonFirst) continue;
      gBody.edgeFirst = mb.edgeFirst;
      gBody.edges = mb.edgeFirst >= 1 && mb.edgeLast >= mb.edgeFirst ? mb.edgeLast - mb.edgeFirst + 1 : 0;
      gBody.vertFirst = mb.vertFirst;
      gBody.vertOffset = u.vertOffset;
      gBody.uverts = GetUVertNum();
      SetUPgonRange(mb.pgonFirst + u.pgonOffset, mb.pgonLast + u.pgonOffset, kBigArrRead);
      for (int32_t p = mb.pgonFirst; p <= mb.pgonLast; ++p) {
        const int32_t at = p + u.pgonOffset;
        if (at < 1 || at > upgons) continue;
        UPgonRec* rp = nullptr;
        const UPgonRec r = *GetUPgon(&rp, at);
        if (!BoxHolds(r.box, r.box + 3, x, y) || (hit && r.box[5] < best)) continue;
        const double a = r.view[0], bb = r.view[1], c = r.view[2];
        if ((mb.status & kBodyOneSided) != 0 && c <= 0.0) continue;
        if (std::fabs(c) < kFlatTol) continue;
        ModelPgon* pp = nullptr;
        const ModelPgon pg = *GetCurPgon(&pp, p);
        if (pg.pedgFirst < 0 || pg.pedgLast < pg.pedgFirst) continue;
        // The polygon's range is relative to the body, starting from 0.
        const int32_t k0 = mb.pedgFirst + pg.pedgFirst, k1 = mb.pedgFirst + pg.pedgLast;
        if (k1 > GetCurPedgNum() || (mb.pedgLast >= 1 && k1 > mb.pedgLast)) continue;
        gBody.pedgLast = k1;
        // The depth of the polygon's plane at the point, from its first vertex.
        int32_t* rv = nullptr;
        int32_t v0 = *GetCurPedg(&rv, k0);
        // The first reference may be a separator; the edge after it then supplies the point.
        if (v0 == 0 && k0 < k1) v0 = *GetCurPedg(&rv, k0 + 1);
        const int32_t rel = std::abs(v0) - 1;
        if (v0 == 0 || rel >= gBody.edges) continue;
        ModelEdge* ep = nullptr;
        GetCurEdge(&ep, mb.edgeFirst + rel);
        const int32_t pv = mb.vertFirst + (v0 > 0 ? ep->v1 : ep->v2) + u.vertOffset;
        if (pv < 1 || pv > gBody.uverts) continue;
        UVertRec* uv = nullptr;
        const UVertRec P = *GetUVert(&uv, pv);
        // Solves the plane through P for the depth at (x, y). With view 0, 0.6, 0.8, P at 0, 0, 10
        // and y 4 this is (8 - 2.4) / 0.8 = 7.
        const double depth = (a * P.x + bb * P.y + c * P.z - a * x - bb * y) / c;
        // Equal depth goes on to the outline test, so of two hits at the same depth the later one
        // wins.
        if (hit && depth < best) continue;
        verts.clear();
        for (int32_t k = k0; k <= k1; ++k) {
          int32_t* sep = nullptr;
          if (*GetCurPedg(&sep, k) == 0) continue;  // handed out with the next edge
          verts.push_back(BodyPolygonVertex(k));
          if (k > k0 && *GetCurPedg(&sep, k - 1) == 0) verts.back().code = 1;
        }
        // Drops the depth limits at 2 and 5, as the hit test wants min x, min y, max x, max y.
        const double box[4] = {r.box[0], r.box[1], r.box[3], r.box[4]};
        if (HitOutline(verts, box, x, y, &edges)) {
          hit = true;
          best = depth;
          *body = b;
          *pgon = p;
        }
      }
    }
    // Ends the access ranges that SetUPgonRange opened for the bodies.
    ResetUPgonAccess();
    return hit;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace m3d
