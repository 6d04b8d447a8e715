/*
 * Turns a prism record into the region that the shared region cutter works on, and runs that
 * cutter on one body. CutBodyByPrism turns away switched-off or unusable records, lets PrismRegion
 * fill a local region, and hands it to CutBodyByRegion. The region carries PrismPerim as a
 * callback, which gives the cutter its sort positions along the outline.
 */
#include "M/store/CP/prism_cutter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace m3d {

namespace {

double Dot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Side j + the fraction of the way from P_j to P_(j+1), measured across the direction.
double PrismPerim(const CutRegion& r, Coord3D p, int32_t side) {
  const size_t j = static_cast<size_t>(side), k = static_cast<size_t>((side + 1) % r.n);
  const Coord3D e{r.P[k].x - r.P[j].x, r.P[k].y - r.P[j].y, r.P[k].z - r.P[j].z};
  const double dd = Dot(r.dir, r.dir);
  const double along = dd > 0 ? Dot(e, r.dir) / dd : 0.0;
  // Without its part along the direction, the edge gives the same fraction at any height on the
  // side.
  const Coord3D ec{e.x - along * r.dir.x, e.y - along * r.dir.y, e.z - along * r.dir.z};
  const double ee = Dot(ec, ec);
  const Coord3D q{p.x - r.P[j].x, p.y - r.P[j].y, p.z - r.P[j].z};
  const double u = ee > 0 ? std::clamp(Dot(q, ec) / ee, 0.0, 1.0) : 0.0;
  // Halfway along side 2 gives 2.5; the end of the last side gives n, which the cutter wraps to 0.
  return side + u;
}

}  // namespace

bool PrismRegion(const CutRec& rec, CutRegion* region) {
  const int32_t n = rec.outlineCount;
  if (!rec.IsPrism() || n < 3 || n > kMaxPrismPoints || rec.outline == nullptr || rec.sideNormals == nullptr) {
    return false;
  }
  CutRegion& r = *region;
  r = CutRegion{};
  r.n = n;
  r.cyclic = true;
  r.dir = rec.direction;
  r.perim = PrismPerim;
  r.outlineLength = n;
  r.file = "M/CP";
  // Only borrowed: the record must outlive the region.
  r.rec = &rec;
  r.P.assign(rec.outline.get(), rec.outline.get() + n);
  r.C = r.P;
  r.S.assign(rec.sideNormals.get(), rec.sideNormals.get() + n);
  const Coord3D s0 = r.S[0];
  if (s0.x == 0 && s0.y == 0 && s0.z == 0) {
    // Side normals never computed: compute them here, as CalcPrismSides does.
    for (int32_t j = 0; j < n; j++) {
      const Coord3D a = r.P[static_cast<size_t>(j)], b = r.P[static_cast<size_t>((j + 1) % n)];
      Coord3D e{b.x - a.x, b.y - a.y, b.z - a.z};
      const double l = std::sqrt(Dot(e, e));
      if (l < kCutTol) {
        // A zero normal marks the side absent; PrismSideDist then answers a huge distance, so it
        // never puts a vertex outside.
        r.S[static_cast<size_t>(j)] = Coord3D{};
        continue;
      }
      e = Coord3D{e.x / l, e.y / l, e.z / l};
      // Direction x edge points into a counter-clockwise outline: (0,0,1) x (1,0,0) = (0,1,0), so
      // distances are positive inside.
      Coord3D s{r.dir.y * e.z - r.dir.z * e.y, r.dir.z * e.x - r.dir.x * e.z, r.dir.x * e.y - r.dir.y * e.x};
      const double ls = std::sqrt(Dot(s, s));
      r.S[static_cast<size_t>(j)] = ls > 0 ? Coord3D{s.x / ls, s.y / ls, s.z / ls} : Coord3D{};
    }
  }
  r.cornerPos.resize(static_cast<size_t>(n));
  // Must match PrismPerim, which gives j at the start of side j.
  for (int32_t j = 0; j < n; j++) r.cornerPos[static_cast<size_t>(j)] = j;
  return true;
}

CutResult CutBodyByPrism(const CutterEnv& env) {
  if ((env.rec->kind & kCutOff) != 0) return kCutUnchanged;
  if ((env.rec->kind & (kCutBounded | kCutPrism)) != 0 && !CutRecUsable(*env.rec)) return kCutUnchanged;
  CutRegion region;
  try {
    if (!PrismRegion(*env.rec, &region)) return kCutFailed;
  } catch (const std::bad_alloc&) {
    return CutError(305);
  }
  return CutBodyByRegion(env, region);
}

}  // namespace m3d
