/*
 * Turns the polygons that can matter to the view into depth planes z = f x + g y + h and, on
 * request, into triangles with ready-made edge coefficients. PrepPgonPlanes walks the bodies,
 * filters their polygons and appends one plane record for each one kept, noting the index range
 * per body. TriangulatePgon then fans the outline, or the cached convex-style split of a complex
 * polygon, and stores the triangle range in that plane record. The piece tolerance must be set
 * beforehand, since the smallest triangle size is derived from it.
 */
#include "views3d/passes/hline_planes.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_files.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "base/big_arrays.h"
#include "base/memory_blocks.h"
#include "base/user_break.h"
#include "geom/polygon_decomp.h"
#include "views3d/passes/hline_pieces.h"

namespace hline {

namespace {

constexpr uint16_t kPgonHidden = 0x0001;
constexpr uint16_t kPgonComplex = 0x0010 | 0x0020;
constexpr uint16_t kDispSkipTranslucent = 0x0800;
// A polygon of a solid body is dropped when the z of its view normal does not exceed this.
constexpr double kFacingEps = 2.5e-6;
// Below this share of the normal's length, z is too small to divide by: the plane is seen edge-on
// and its slopes would explode.
constexpr double kEdgeOnEps = 0.00001;

// The view-space point of vertex offset off of the body; false outside the body's vertices.
bool ViewPoint(const ModelBody& b, const m3d::UBodyRec& u, int32_t off, double p[3]) {
  // Offsets are zero-based within the body, so the last valid one is vertLast - vertFirst.
  if (off < 0 || off > b.vertLast - b.vertFirst) return false;
  m3d::UVertRec* v;
  m3d::GetUVert(&v, b.vertFirst + off + u.vertOffset);
  p[0] = v->x;
  p[1] = v->y;
  p[2] = v->z;
  return true;
}

// The outline's first-vertex offsets of the polygon (first contour only); empty when a polygon
// edge names no edge of the body.
std::vector<int32_t> OutlineOffsets(const ModelBody& b, const ModelPgon& pg) {
  std::vector<int32_t> out;
  if (!PgonEdgesInBody(b.pedgFirst, b.pedgLast, pg.pedgFirst, pg.pedgLast)) return {};
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
    const int32_t off = m3d::GetCurPedgVert(b.edgeFirst, b.edgeLast, b.pedgFirst + k);
    if (off == -1) break;  // a contour separator: the outline ends
    if (off < 0) return {};
    out.push_back(off);
  }
  return out;
}

// The cached split of a complex polygon (pieces of absolute vertex numbers), made when missing.
// False when the polygon gives no usable split.
bool PgonPieces(int32_t body, int32_t pgon, const ModelBody& b, std::vector<std::vector<int32_t>>* out) {
  out->clear();
  ModelPgon* pp;
  const int32_t extra = GetCurPgon(&pp, pgon)->extra;
  tb::Handle h = extra != 0 ? m3d::GetPgonExtra(extra) : nullptr;
  // A cached number whose handle is gone is treated like no cache at all, and the split is made
  // again.
  if (h == nullptr || *h == nullptr) {
    DynArr list{};
    const int32_t r = DecomposeModelPgon(body, pgon, false, &list);
    if (r < 0 || list.hdl == nullptr) {
      FreeDynArr(&list);
      return false;
    }
    // On success the list's handle passes to the polygon's extra slot and stays alive for later
    // calls, so the list is freed only on the failure paths.
    const int32_t k = m3d::NewPgonExtra(list.hdl);
    if (k == 0) {
      FreeDynArr(&list);
      return false;
    }
    if (extra != 0) m3d::FreePgonExtra(extra);
    GetCurPgon(&pp, pgon)->extra = k;
    h = list.hdl;
  }
  // The list is read as untrusted: every count and vertex is checked against its bytes and the body.
  const int32_t total = GetHdlSize(h) / 4;
  auto value = [&](int32_t i) {
    int32_t v = 0;
    std::memcpy(&v, *h + 4 * static_cast<size_t>(i), 4);
    return v;
  };
  if (total < 1) return false;
  // Counts are stored negated: first minus the number of pieces, then for each piece minus its
  // length followed by its vertices. With vertFirst 5, the values -2, -3, 5, 6, 7, -3, 5, 7, 8
  // give the offset lists 0 1 2 and 0 2 3. INT_MIN is refused because it cannot be negated.
  const int32_t pieces = value(0);
  if (pieces > 0 || pieces == INT_MIN) return false;
  int32_t pos = 1;
  for (int32_t p = 0; p < -pieces; ++p) {
    if (pos >= total) return false;
    const int32_t len = value(pos++);
    // The length is compared with what remains after its own cell, so the inner loop cannot read
    // past the end.
    if (len > 0 || len == INT_MIN || -len > total - pos) return false;
    out->emplace_back();
    for (int32_t i = 0; i < -len; ++i) {
      const int32_t v = value(pos++);
      if (v < b.vertFirst || v > b.vertLast) return false;
      out->back().push_back(v - b.vertFirst);
    }
  }
  // A stored count of zero passes the checks above but yields no piece, which counts as no usable
  // split.
  return !out->empty();
}

// Appends the fan triangles of one piece (vertex offsets); the number written, or -1111.
int32_t AddFan(const ModelBody& b, const m3d::UBodyRec& u, const std::vector<int32_t>& piece, double minSize) {
  const int32_t n = static_cast<int32_t>(piece.size());
  if (n < 3) return 0;
  double a[3], pb[3], pc[3];
  if (!ViewPoint(b, u, piece[0], a)) return 0;
  std::vector<TriRec> tris;
  tris.reserve(static_cast<size_t>(n - 2));
  // Each triangle joins the first vertex to two neighbours, so offsets 0 1 2 3 give the triangles
  // 0 1 2 and 0 2 3.
  for (int32_t j = 2; j < n; ++j) {
    if (!ViewPoint(b, u, piece[static_cast<size_t>(j - 1)], pb) || !ViewPoint(b, u, piece[static_cast<size_t>(j)], pc)) {
      continue;
    }
    const TriRec t = MakeTriRec(a[0], a[1], pb[0], pb[1], pc[0], pc[1]);
    // The negated comparison also rejects a NaN area. The separate zero test matters when minSize
    // is 0, where a degenerate triangle would otherwise pass.
    if (!(std::fabs(t.n) >= minSize) || t.n == 0) continue;
    tris.push_back(t);
  }
  if (tris.empty()) return 0;
  // The room is reserved in one request after the rejects are gone, so the records of a piece have
  // consecutive indices.
  const int32_t first = m3d::AddHeTris(static_cast<int32_t>(tris.size()));
  if (first < 1) return -1111;
  for (size_t k = 0; k < tris.size(); ++k) {
    m3d::HeTriRec* r;
    m3d::GetHeTri(&r, first + static_cast<int32_t>(k));
    std::memcpy(r->bytes, &tris[k], sizeof(TriRec));
  }
  return static_cast<int32_t>(tris.size());
}

}  // namespace

// Triangle records are copied as whole blocks of bytes, which needs equal sizes.
static_assert(sizeof(TriRec) == sizeof(m3d::HeTriRec));

PlaneRec GetPlaneRec(int32_t index) {
  m3d::HePgoRec* r;
  m3d::GetHePgo(&r, index);
  PlaneRec p{};
  // The integers lie as raw bytes in f[0], f[1] and f[8], and the doubles start at f[2], f[4] and
  // f[6]. PutPlaneRec has to keep the same layout.
  std::memcpy(&p.firstTri, &r->f[0], 4);
  std::memcpy(&p.lastTri, &r->f[1], 4);
  std::memcpy(&p.f, &r->f[2], 8);
  std::memcpy(&p.g, &r->f[4], 8);
  std::memcpy(&p.h, &r->f[6], 8);
  std::memcpy(&p.pgon, &r->f[8], 4);
  return p;
}

void PutPlaneRec(int32_t index, const PlaneRec& p) {
  m3d::HePgoRec* r;
  m3d::GetHePgo(&r, index);
  std::memcpy(&r->f[0], &p.firstTri, 4);
  std::memcpy(&r->f[1], &p.lastTri, 4);
  std::memcpy(&r->f[2], &p.f, 8);
  std::memcpy(&r->f[4], &p.g, 8);
  std::memcpy(&r->f[6], &p.h, 8);
  std::memcpy(&r->f[8], &p.pgon, 4);
}

TriRec GetTriRec(int32_t index) {
  m3d::HeTriRec* r;
  m3d::GetHeTri(&r, index);
  TriRec t;
  std::memcpy(&t, r->bytes, sizeof t);
  return t;
}

TriRec MakeTriRec(double x0, double y0, double xb, double yb, double xc, double yc) {
  TriRec t;
  // n is twice the signed area, and the other fields give corner weights scaled by n: l (x - xc) +
  // s (y - yc) for the first corner, r x + j y + p for the second. The third has the constant q
  // and slopes -(l + r) and -(s + j). For (0,0), (4,0), (0,3), n is 12, r is 3, j and p are 0, so
  // the second weight is 12 at its own corner and 0 at the others.
  t.n = (x0 - xc) * (yb - yc) - (y0 - yc) * (xb - xc);
  t.l = yb - yc;
  t.s = xc - xb;
  t.p = y0 * xc - x0 * yc;
  t.r = yc - y0;
  t.j = x0 - xc;
  t.q = x0 * yb - y0 * xb;
  return t;
}

bool PgonFirstViewPoint(int32_t body, int32_t pgon, double p[3]) {
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  m3d::UBodyRec* up;
  const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
  ModelPgon* pp;
  const ModelPgon pg = *GetCurPgon(&pp, pgon);
  if (!PgonEdgesInBody(b.pedgFirst, b.pedgLast, pg.pedgFirst, pg.pedgLast)) return false;
  for (int32_t k = pg.pedgFirst; k <= pg.pedgLast; ++k) {
    const int32_t off = m3d::GetCurPedgVert(b.edgeFirst, b.edgeLast, b.pedgFirst + k);
    if (off >= 0) return ViewPoint(b, u, off, p);
    // Contour separators are stepped over; any other negative answer means a bad edge reference.
    if (off != -1) return false;
  }
  return false;
}

int16_t TriangulatePgon(int32_t body, int32_t pgon, int32_t planeIndex, double minSize) {
  ModelBody* bp;
  const ModelBody b = *GetCurBody(&bp, body);
  m3d::UBodyRec* up;
  const m3d::UBodyRec u = *m3d::GetUBody(&up, body);
  ModelPgon* pp;
  const ModelPgon pg = *GetCurPgon(&pp, pgon);
  PlaneRec rec = GetPlaneRec(planeIndex);
  // First above last marks an empty range, which stays in the record if no triangle survives.
  rec.firstTri = 1;
  rec.lastTri = 0;
  const int32_t before = m3d::GetHeTriNum();
  const int32_t nEdges = pg.pedgLast - pg.pedgFirst + 1;
  if (nEdges >= 3) {
    std::vector<std::vector<int32_t>> pieces;
    if ((pg.status & kPgonComplex) == 0) {
      pieces.push_back(OutlineOffsets(b, pg));
    } else if (!PgonPieces(body, pgon, b, &pieces)) {
      pieces.clear();
      // With exactly three entries left without a split, the complex bits are cleared, so a later
      // call takes the outline directly. This call still adds no triangles for it.
      if (nEdges <= 3) {
        m3d::SetCurPgonMode(kBigArrReadWrite);
        GetCurPgon(&pp, pgon)->status &= static_cast<uint16_t>(~kPgonComplex);
        m3d::SetCurPgonMode(kBigArrRead);
      }
    }
    for (const std::vector<int32_t>& piece : pieces) {
      if (AddFan(b, u, piece, minSize) < 0) return -1111;
    }
  }
  // New triangles go to the end of the array, so the count before and after gives the range: 10
  // before and 13 after means 11..13.
  if (m3d::GetHeTriNum() > before) {
    rec.firstTri = before + 1;
    rec.lastTri = m3d::GetHeTriNum();
  }
  PutPlaneRec(planeIndex, rec);
  return 0;
}

int16_t PrepPgonPlanes(bool triangulate, bool withShadows, const double* near) {
  const bool skipTranslucent = (GetEnvDispFlags() & kDispSkipTranslucent) != 0;
  const double tol = GetPieceTolerance();
  // A squared length, to be compared with twice a triangle's area.
  const double minSize = tol * tol;
  m3d::SetHePgoRangeToEnd(1, kBigArrReadWrite);
  if (triangulate) m3d::SetHeTriRangeToEnd(1, kBigArrReadWrite);
  int16_t rc = 0;
  const int32_t n = GetBodyNum();
  for (int32_t j = 1; j <= n && rc == 0; ++j) {
    if (CheckInterrupt(false)) {
      rc = -1111;
      break;
    }
    LongOpSetValue(j);
    // The range is emptied before any test can skip the body, so a body left out does not keep an
    // old one.
    m3d::HBodyRange* range;
    m3d::GetBodyRange(&range, j);
    *range = m3d::HBodyRange{0, -1};
    if (!BodyTakesPart(j, withShadows)) continue;
    ModelBody* bp;
    const ModelBody b = *GetCurBody(&bp, j);
    if (b.pgonFirst < 1 || b.pgonLast < b.pgonFirst) continue;
    const bool solid = (b.status & kBodySolid) != 0;
    m3d::UBodyRec* up;
    const m3d::UBodyRec u = *m3d::GetUBody(&up, j);
    // The body must overlap the near box in x and y and reach at least its lowest z. The box's
    // upper z is not consulted, so a body lying wholly above it still takes part.
    if (near != nullptr && !(u.box[0] <= near[3] && u.box[3] >= near[0] && u.box[1] <= near[4] &&
                             u.box[4] >= near[1] && u.box[5] >= near[2])) {
      continue;
    }
    int32_t first = 0, last = -1;
    for (int32_t i = b.pgonFirst; i <= b.pgonLast; ++i) {
      ModelPgon* pp;
      const ModelPgon pg = *GetCurPgon(&pp, i);
      m3d::UPgonRec* vp;
      const m3d::UPgonRec view = *m3d::GetUPgon(&vp, i + u.pgonOffset);
      if ((pg.status & kPgonHidden) != 0) continue;
      if (solid && view.view[2] <= kFacingEps) continue;
      if (pg.pedgLast < pg.pedgFirst) continue;
      if (skipTranslucent && m3d::GetMatClass(pg.iumat) > 1) continue;
      // The plane through the projected outline (Newell's normal), so that every vertex of the polygon
      // lies on it whatever the projection did to the model normal.
      const std::vector<int32_t> outline = OutlineOffsets(b, pg);
      if (outline.size() < 3) continue;
      double nx = 0, ny = 0, nz = 0, cx = 0, cy = 0, cz = 0;
      bool ok = true;
      for (size_t k = 0; k < outline.size() && ok; ++k) {
        double p[3] = {}, q[3] = {};
        ok = ViewPoint(b, u, outline[k], p) && ViewPoint(b, u, outline[(k + 1) % outline.size()], q);
        if (!ok) break;
        // Each sum adds one outline edge, and the result is twice the projected area. A unit
        // square run counter-clockwise in x and y gives nz = 2.
        nx += (p[1] - q[1]) * (p[2] + q[2]);
        ny += (p[2] - q[2]) * (p[0] + q[0]);
        nz += (p[0] - q[0]) * (p[1] + q[1]);
        cx += p[0];
        cy += p[1];
        cz += p[2];
      }
      const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
      // The negated test on len also catches NaN. Both the computed normal and the stored view
      // normal must be clear of edge-on before nz is used as a divisor.
      if (!ok || !(len > 0) || std::fabs(nz) < kEdgeOnEps * len || std::fabs(view.view[2]) < kEdgeOnEps) continue;
      const double m = static_cast<double>(outline.size());
      cx /= m;
      cy /= m;
      cz /= m;
      PlaneRec rec{0, -1, -nx / nz, -ny / nz, 0, i};
      // The plane is anchored at the average of the outline's vertices. A normal of (-2, 0, 1)
      // gives f = 2 and g = 0, and with the average at (1, 1, 2) h is 0.
      rec.h = cz - rec.f * cx - rec.g * cy;
      const int32_t k = m3d::AddHePgo(i, 0, 0, 0, 0, 0, 0, 0, 0);
      if (k < 1) {
        rc = -1111;
        break;
      }
      // The record must be filled in before the triangulation, which reads it back and writes it
      // again with its triangle range.
      PutPlaneRec(k, rec);
      if (triangulate && TriangulatePgon(j, i, k, minSize) != 0) {
        rc = -1111;
        break;
      }
      // Nothing else adds planes during this loop, so first and last enclose exactly this body's
      // records.
      if (first == 0) first = k;
      last = k;
    }
    if (first > 0) *range = m3d::HBodyRange{first, last};
  }
  if (rc != 0) {
    m3d::SizeHePgos(false);
    if (triangulate) m3d::SizeHeTris(false);
  }
  // Failures leave the loops by break rather than return, so that this reset is reached on them
  // too.
  m3d::ResetModelAccess();
  return rc;
}

}  // namespace hline
