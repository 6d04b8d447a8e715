#include "M/store/body_measure.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/dyn_arrays.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "geom/polygon_decomp.h"

namespace m3d {

namespace {

// Polygon status bits of a face that the edge runs do not measure: a concave outline, holes.
constexpr uint16_t kMeasureByPieces = 0x0010 | 0x0020;

bool InRange(int32_t first, int32_t last, int32_t count) {
  return (last < first) || (first >= 1 && last <= count);
}

// The body's ranges lie inside their arrays (a body read from a file or a cache may say otherwise).
bool RangesSound(const ModelBody& b) {
  return InRange(b.pgonFirst, b.pgonLast, GetPgonNum()) && InRange(b.pedgFirst, b.pedgLast, GetPedgNum()) &&
         InRange(b.edgeFirst, b.edgeLast, GetEdgeNum()) && InRange(b.vertFirst, b.vertLast, GetVertNum()) &&
         InRange(b.vectFirst, b.vectLast, GetVectNum());
}

ModelVert VertAt(int32_t v) {
  ModelVert* p = nullptr;
  return *GetVert(&p, v);
}

// The start vertex (absolute) of the signed edge reference ref of body b; false outside its ranges.
bool EdgeStart(const ModelBody& b, int32_t ref, int32_t* vert) {
  if (ref == 0 || ref == INT32_MIN) return false;
  const int32_t edge = b.edgeFirst + std::abs(ref) - 1;
  if (edge < b.edgeFirst || edge > b.edgeLast) return false;
  ModelEdge* e = nullptr;
  const ModelEdge ed = *GetEdge(&e, edge);
  const int32_t off = ref > 0 ? ed.v1 : ed.v2;
  if (off < 0 || off > b.vertLast - b.vertFirst) return false;
  *vert = b.vertFirst + off;
  return true;
}

// Newell's normal of a contour, for a polygon that has no normal of its own.
ModelVect ContourNormal(const std::vector<int32_t>& verts) {
  ModelVect n{0, 0, 0};
  for (size_t i = 0; i < verts.size(); ++i) {
    const ModelVert a = VertAt(verts[i]), c = VertAt(verts[(i + 1) % verts.size()]);
    n.x += (a.y - c.y) * (a.z + c.z);
    n.y += (a.z - c.z) * (a.x + c.x);
    n.z += (a.x - c.x) * (a.y + c.y);
  }
  const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len > 0.0) n = ModelVect{n.x / len, n.y / len, n.z / len};
  return n;
}

// The contours of a polygon from its edge runs (one contour per run between 0 entries), as absolute
// vertex numbers. False when an entry leaves the body or a contour is longer than the body has
// vertices.
bool RunContours(const ModelBody& b, const ModelPgon& pg, std::vector<std::vector<int32_t>>* out) {
  out->clear();
  if (pg.pedgLast < pg.pedgFirst) return true;
  const int64_t from = int64_t{b.pedgFirst} + pg.pedgFirst, to = int64_t{b.pedgFirst} + pg.pedgLast;
  if (pg.pedgFirst < 0 || from < b.pedgFirst || to > b.pedgLast) return false;
  const int32_t nVert = b.vertLast - b.vertFirst + 1;
  out->emplace_back();
  for (int64_t k = from; k <= to; ++k) {
    int32_t* ref = nullptr;
    const int32_t r = *GetPedg(&ref, static_cast<int32_t>(k));
    if (r == 0) {
      out->emplace_back();
      continue;
    }
    int32_t v = 0;
    if (!EdgeStart(b, r, &v)) return false;
    if (static_cast<int32_t>(out->back().size()) >= nVert) return false;
    out->back().push_back(v);
  }
  return true;
}

// The pieces of a polygon from a contour list (minus the number of pieces, then per piece minus its
// length and its absolute vertex numbers). False when the list does not fit its bytes or names a
// vertex outside the body.
bool ListContours(const ModelBody& b, tb::Handle list, std::vector<std::vector<int32_t>>* out) {
  out->clear();
  if (list == nullptr || *list == nullptr) return true;
  const int32_t total = GetHdlSize(list) / 4;
  auto value = [&](int32_t k) {
    int32_t v = 0;
    std::memcpy(&v, *list + 4 * static_cast<size_t>(k), 4);
    return v;
  };
  if (total < 1) return true;
  const int32_t pieces = value(0);
  if (pieces > 0 || pieces == INT32_MIN) return false;
  const int32_t nVert = b.vertLast - b.vertFirst + 1;
  int32_t pos = 1;
  for (int32_t p = 0; p < -pieces; ++p) {
    if (pos >= total) return false;
    const int32_t len = value(pos++);
    if (len > 0 || len == INT32_MIN || -len > nVert || -len > total - pos) return false;
    out->emplace_back();
    for (int32_t i = 0; i < -len; ++i) {
      const int32_t v = value(pos++);
      if (v < b.vertFirst || v > b.vertLast) return false;
      out->back().push_back(v);
    }
  }
  return true;
}

// The polygon's list of pieces, made by the sweep and kept in its extra data when it has none yet.
// nullptr with *failed set when the sweep could not get its memory.
tb::Handle PieceList(int32_t body, int32_t pgon, bool* failed) {
  *failed = false;
  ModelPgon* pp = nullptr;
  const int32_t extra = GetPgon(&pp, pgon)->extra;
  tb::Handle have = extra != 0 ? GetPgonExtra(extra) : nullptr;
  if (have != nullptr && *have != nullptr && GetHdlSize(have) >= 4) {
    int32_t first = 0;
    std::memcpy(&first, *have, 4);
    if (first != 0) return have;
  }
  DynArr list{};
  const int32_t r = DecomposeModelPgon(body, pgon, true, &list);
  if (r == kNilHandleCode) {
    FreeDynArr(&list);
    *failed = true;
    return nullptr;
  }
  if (list.hdl == nullptr) return nullptr;
  tb::Handle h = list.hdl;
  const int32_t k = NewPgonExtra(h);
  if (k == 0) {
    FreeDynArr(&list);
    *failed = true;
    return nullptr;
  }
  if (extra != 0) FreePgonExtra(extra);
  GetPgon(&pp, pgon)->extra = k;
  return h;
}

}  // namespace

int16_t GetPgonCutContours(int32_t body, int32_t pgon, std::vector<std::vector<int32_t>>* pieces) {
  pieces->clear();
  if (body < 1 || body > GetBodyNum()) return kFail;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  if (pgon < b.pgonFirst || pgon > b.pgonLast || pgon < 1) return kFail;
  bool failed = false;
  tb::Handle list = PieceList(body, pgon, &failed);
  if (failed) return -108;
  try {
    if (!ListContours(b, list, pieces)) {
      pieces->clear();
      return kFail;
    }
  } catch (const std::bad_alloc&) {
    pieces->clear();
    return -108;
  }
  return 0;
}

int16_t PolyCentroid2D(int32_t n, const double* u, const double* z, double* cu, double* cz) {
  double s = 0.0, su = 0.0, sz = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = i == 0 ? n - 1 : i - 1;
    const double c = z[i] * u[j] - u[i] * z[j];
    s += c;
    su += c * (u[i] + u[j]);
    sz += c * (z[i] + z[j]);
  }
  if (std::fabs(s) < 1e-10) return 2;
  *cu = su / (3.0 * s);
  *cz = sz / (3.0 * s);
  return 0;
}

void ContourAreaVolume(int32_t n, const int32_t* verts, uint16_t axis, double m, double a, double* area,
                       double* volume) {
  if (n < 3 || m == 0.0) return;
  const int k = axis & 0x3;
  const bool useY = (axis & kAxisUseY) != 0;
  std::vector<double> u(static_cast<size_t>(n)), z(static_cast<size_t>(n));
  const ModelVert p0 = VertAt(verts[0]);
  double s = 0.0, meanZ = 0.0;
  ModelVert prev = p0;
  for (int32_t i = 0; i < n; ++i) {
    const ModelVert p = i == 0 ? p0 : VertAt(verts[i]);
    u[static_cast<size_t>(i)] = useY ? p.y : p.x;
    z[static_cast<size_t>(i)] = p.z;
    meanZ += p.z;
    if (i >= 2) {
      const double ax = prev.x - p0.x, ay = prev.y - p0.y, az = prev.z - p0.z;
      const double bx = p.x - p0.x, by = p.y - p0.y, bz = p.z - p0.z;
      s += k == 0 ? ay * bz - az * by : k == 1 ? az * bx - ax * bz : ax * by - ay * bx;
    }
    prev = p;
  }
  double cu = 0.0, cz = 0.0;
  if (PolyCentroid2D(n, u.data(), z.data(), &cu, &cz) != 0) cz = meanZ / n;
  *area += std::fabs(s * 0.5 / m);
  *volume += s * 0.5 * (a / m) * cz;
}

int16_t BodySurfaceVolume(int32_t body, double* area, double* volume) {
  *area = 0.0;
  *volume = 0.0;
  if (body < 1 || body > GetBodyNum()) return kFail;
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  if ((b.status & kBodyDeleted) != 0) return 0;
  if (!RangesSound(b)) return kFail;
  const bool closed = (b.status & 0x0001) != 0;
  try {
    std::vector<std::vector<int32_t>> contours;
    for (int32_t p = b.pgonFirst; p >= 1 && p <= b.pgonLast; ++p) {
      ModelPgon* pp = nullptr;
      const ModelPgon pg = *GetPgon(&pp, p);
      bool byPieces = (pg.status & kMeasureByPieces) != 0;
      if (byPieces) {
        bool failed = false;
        tb::Handle list = PieceList(body, p, &failed);
        if (failed) return kFail;
        if (!ListContours(b, list, &contours)) return kFail;
        // A body kind the sweep leaves whole has no pieces: its runs measure it.
        byPieces = !contours.empty();
      }
      if (!byPieces && !RunContours(b, pg, &contours)) return kFail;
      ModelVect n{0, 0, 0};
      const int32_t vi = b.vectFirst - 1 + std::abs(pg.ivect);
      if (pg.ivect != 0 && pg.ivect != INT32_MIN && vi >= b.vectFirst && vi <= b.vectLast) {
        ModelVect* vp = nullptr;
        n = *GetVect(&vp, vi);
      } else {
        for (const auto& c : contours) {
          if (c.size() >= 3) {
            n = ContourNormal(c);
            break;
          }
        }
      }
      uint16_t axis = 0;
      double m = n.x;
      if (std::fabs(n.y) > std::fabs(m)) axis = 1, m = n.y;
      if (std::fabs(n.z) > std::fabs(m)) axis = 2, m = n.z;
      if (std::fabs(n.y) < std::fabs(n.x)) axis |= kAxisUseY;
      const double a = closed ? n.z : 0.0;
      for (const auto& c : contours) {
        ContourAreaVolume(static_cast<int32_t>(c.size()), c.data(), axis, m, a, area, volume);
      }
    }
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  return 0;
}

}  // namespace m3d
