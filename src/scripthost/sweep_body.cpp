#include "scripthost/sweep_body.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "geom/angles_arcs.h"
#include "scripthost/model_builder.h"
#include "scripthost/surf_gen_frame.h"

using namespace surf_gen;
using gen_items::Count;
using gen_items::V3;

int16_t MakeSweep(int16_t, int16_t pen, int16_t material, int32_t n, double* u, double* w, int16_t* status,
                  int32_t m, double* x, double* y, double* z, double alpha, double scale, int16_t mask,
                  const Transf* tr, BodyBuildState* st) {
  if (st == nullptr || n < 2 || m < 2 || n > kMaxSurfPoints || m > kMaxSurfPoints) return kFail;
  if (!AllFinite(u, n) || !AllFinite(w, n) || !AllFinite(x, m) || !AllFinite(y, m) || !AllFinite(z, m) ||
      !AllFinite({alpha, scale}) || !(scale >= kSame))
    return kFail;
  const int64_t nm = static_cast<int64_t>(n) * m;
  if (!CountsFit({nm + 4, 2 * nm + 4, 3 * nm, 8 * nm + 2 * n, 2 * nm + 2})) return kFail;
  const bool startCap = (mask & 0x01) != 0, endCap = (mask & 0x02) != 0, sharp = (mask & 0x40) != 0;
  const bool solid = startCap && endCap;
  std::vector<int32_t> vid, ring, lon;
  try {
    vid.assign(static_cast<size_t>(nm), -1);
    ring.assign(static_cast<size_t>(nm), 0);
    lon.assign(static_cast<size_t>(nm), 0);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  const int32_t nm32 = static_cast<int32_t>(nm);
  if (gen_items::BeginItems(st, solid, nm32 + 4, 2 * nm32 + 4, 3 * nm32, 8 * nm32 + 2 * n, 2 * nm32 + 2) != 0)
    return kFail;
  int16_t mat = 0;
  if (gen_items::MaterialOf(st, pen, material, &mat) != 0) return kFail;
  const int32_t p0 = Count(st->pgonFirst, st->pgonLast);
  auto at = [n](int32_t k, int32_t j) { return static_cast<size_t>(k) * static_cast<size_t>(n) + static_cast<size_t>(j); };

  // Start frame: the normal square to the first path segment that has a length in plan, the profile
  // turned back by its angle so that the first frames keep it as given. A path without such a segment
  // keeps the profile's own axes.
  Coord3D normal{1, 0, 0}, tangent{0, 0, 1};
  double angle = 0;
  for (int32_t k = 0; k + 1 < m; k++) {
    const double dx = x[k + 1] - x[k], dy = y[k + 1] - y[k];
    if (dx * dx + dy * dy > kSame) {
      const double l = std::hypot(dx, dy);
      normal = Coord3D{-dy / l, dx / l, 0};
      angle = -SafeArcTan2(normal.y, normal.x);
      break;
    }
  }
  double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0], maxZ = 0;
  double sc = 1;
  for (int32_t k = 0; k < m; k++) {
    Transf f;
    if (k == 0) {
      MakeTranslTransf(&f, x[0], y[0], 0);
    } else {
      angle += alpha;
      sc *= scale;
      MakeTransfFromDir(&f, &normal, angle, sc, x[k], y[k], z[k] - z[0], &tangent, x[k] - x[k - 1], y[k] - y[k - 1],
                        z[k] - z[k - 1]);
    }
    for (int32_t j = 0; j < n; j++) {
      double px = u[j] - x[0], py = w[j] - y[0], pz = 0;
      TransfCoord3D(&f, &px, &py, &pz);
      if (!AllFinite({px, py, pz})) {
        st->status |= kBodyAddFailed;  // a scale run out of range: the body is dropped
        return kFail;
      }
      minX = std::min(minX, px), maxX = std::max(maxX, px), minY = std::min(minY, py), maxY = std::max(maxY, py);
      maxZ = std::max(maxZ, pz);
      const V3 v{px, py, pz};
      if ((vid[at(k, j)] = gen_items::AddPoints(st, &v, 1, tr)) < 0) return kFail;
    }
  }
  const V3 coor[4] = {{minX, minY, 0}, {maxX, minY, 0}, {minX, maxY, 0}, {minX, minY, maxZ}};
  if (gen_items::AddCoorPoints(st, 28, coor, 4, tr) != 0) return kFail;

  // Profile rings: plain at the ends, smooth runs between; then the edges along the path.
  for (int32_t k = 0; k < m; k++) {
    for (int32_t j = 0; j < n; j++) {
      uint16_t s = 0;
      if (k == 0) s = (mask & 0x10) != 0 ? 0 : 1;
      else if (k == m - 1) s = (mask & 0x20) != 0 ? 0 : 1;
      else if (!sharp) s = RunStatus(j, n);
      if ((ring[at(k, j)] = AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k, (j + 1) % n)], s)) == kFail) return kFail;
    }
  }
  for (int32_t j = 0; j < n; j++) {
    const bool smooth = !sharp && status != nullptr && status[j] == 1;
    for (int32_t k = 0; k + 1 < m; k++) {
      const uint16_t s = smooth ? RunStatus(k, m - 1) : 0;
      if ((lon[at(k, j)] = AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k + 1, j)], s)) == kFail) return kFail;
    }
  }

  if (st->modelKind != 0) {
    // Bands: two triangles a quadrilateral over its diagonal from (k, j) to (k + 1, j + 1).
    const uint16_t band = sharp ? 0 : 2;
    for (int32_t k = 0; k + 1 < m; k++) {
      for (int32_t j = 0; j < n; j++) {
        const int32_t jn = (j + 1) % n;
        const int32_t d = AddLaterEdge(st, pen, vid[at(k, j)], vid[at(k + 1, jn)], band);
        if (d == kFail) return kFail;
        const int32_t t1[3] = {ring[at(k, j)], lon[at(k, jn)], -d}, t2[3] = {d, -ring[at(k + 1, j)], -lon[at(k, j)]};
        if (AddPgonCalcNormal(st, mat, 3, t1, band) < 0 || AddPgonCalcNormal(st, mat, 3, t2, band) < 0) return kFail;
      }
    }
    std::vector<int32_t> refs;
    try {
      refs.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      st->status |= kBodyAddFailed;
      return kFail;
    }
    if (startCap) {
      for (int32_t j = 0; j < n; j++) refs[static_cast<size_t>(j)] = -ring[at(0, n - 1 - j)];
      const int32_t up = AddUnitVect(st, tr, V3{0, 0, 1});
      if (up < 0 || AddStatePgon(st, mat, 0, -up, n, refs.data(), ClassifyRefs(st, n, refs.data()), nullptr) != 0)
        return kFail;
    }
    if (endCap) {
      for (int32_t j = 0; j < n; j++) refs[static_cast<size_t>(j)] = ring[at(m - 1, j)];
      // The last frame's axis: the last segment's direction as the frame took it, square to the ring.
      const int32_t out = AddUnitVect(st, tr, V3{tangent.x, tangent.y, tangent.z});
      if (out < 0 || AddStatePgon(st, mat, 0, out, n, refs.data(), ClassifyRefs(st, n, refs.data()), nullptr) != 0)
        return kFail;
    }
    gen_items::FlipIfMirrored(st, tr, p0);
  }
  if (!sharp) st->status |= kBodyHasFlag2;
  gen_items::EndItems(st, kSweepBodyType, pen, mat, solid);
  return 0;
}
