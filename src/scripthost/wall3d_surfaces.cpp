/*
 * Measures the two faces of a wall piece, less its openings and whatever slanting planes cut away.
 * The wall calculation builds one face region, measures it at depth 0 and at depth t, then
 * releases it, so the area code relies on a region being current. Where planes apply, they first
 * trim the face rectangle to a convex ring, and the region's contours are then clipped to that
 * ring. The ring is module state: each rectangle clip overwrites it, so a copy must be taken
 * before the next clip or release.
 */
#include "scripthost/wall3d_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "scripthost/wall3d_region.h"

namespace {

constexpr double kTol = 0.00001;

struct Pt {
  double x, z;
};

// The clip ring, in order from its start vertex, counter-clockwise in the x-z plane.
std::vector<Pt> gRing;

// Positive on the side that is cut away. The value is a true distance only when (a, c) has unit
// length, so kTol scales with the normal.
double Side(double a, double c, double d, Pt p) { return a * p.x + c * p.z - d; }

// Sutherland-Hodgman step: the part of poly where a x + c z <= d. The signed area of the result is
// that of the part also when poly is not convex.
std::vector<Pt> ClipHalf(const std::vector<Pt>& poly, double a, double c, double d) {
  std::vector<Pt> out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; i++) {
    const Pt e = poly[i], g = poly[(i + 1) % n];
    const double fe = Side(a, c, d, e), fg = Side(a, c, d, g);
    const bool ine = fe <= kTol, ing = fg <= kTol;
    if (ine) out.push_back(e);
    if (ine != ing && std::fabs(fe - fg) > 0) {
      // Linear interpolation to the zero of Side: with fe = -1 and fg = 3, s = 0.25, a quarter of
      // the way from e to g.
      const double s = fe / (fe - fg);
      out.push_back(Pt{e.x + s * (g.x - e.x), e.z + s * (g.z - e.z)});
    }
  }
  return out;
}

// Shoelace sum: counter-clockwise contours come out positive and clockwise holes negative, so
// adding them up subtracts the openings.
double SignedArea(const std::vector<Pt>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const Pt u = p[i], v = p[(i + 1) % p.size()];
    a += u.x * v.z - v.x * u.z;
  }
  return a / 2;
}

// The vertices of every contour of the current face region.
std::vector<std::vector<Pt>> RegionContours() {
  std::vector<std::vector<Pt>> out;
  for (int32_t p = 1; p <= FaceRegionPolyCount(); p++) {
    const RegionPoly pg = GetFaceRegionPoly(p);
    for (int32_t r = pg.first; r <= pg.last; r++) {
      const RegionContour c = GetFaceRegionContour(GetFaceRegionRef(r));
      const int32_t m = c.last - c.first + 1;
      std::vector<Pt> pts;
      for (int32_t k = 0; k < m; k++) {
        const double a = GetFaceRegionCoord(c.first + k).value, b = GetFaceRegionCoord(c.first + (k + 1) % m).value;
        // Neighbouring coordinates share a vertex: 0, 0, 5, 3 gives (0,0), (5,0), (5,3), (0,3).
        pts.push_back(k % 2 == 0 ? Pt{a, b} : Pt{b, a});
      }
      out.push_back(std::move(pts));
    }
  }
  return out;
}

}  // namespace

bool InitClipRing(int32_t cutCount) {
  try {
    gRing.clear();
    // Four corners, plus one more for each plane, since a line cutting a convex ring adds at most
    // one vertex.
    gRing.reserve(static_cast<size_t>(std::clamp(cutCount, 0, 1 << 20)) + 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The swap gives the storage back, which clear() would not.
void FreeClipRing() { std::vector<Pt>().swap(gRing); }

// False when a plane leaves nothing or memory runs out; the ring is then not emptied. With noClip
// the ring stays the full rectangle and each plane is tested against that, otherwise against what
// earlier planes left.
bool ClipFaceRect(int32_t cutCount, const double* a, double xFrom, double xTo, double zFrom, double zTo, const double* c,
                  const double* d, uint8_t* cutFlags, bool noClip) {
  try {
    gRing = {{xFrom, zFrom}, {xTo, zFrom}, {xTo, zTo}, {xFrom, zTo}};
    for (int32_t i = 0; i < cutCount; i++) cutFlags[i] = 0;
    for (int32_t i = 0; i < cutCount; i++) {
      bool anyIn = false, anyOut = false;
      for (const Pt& p : gRing) (Side(a[i], c[i], d[i], p) <= kTol ? anyIn : anyOut) = true;
      if (!anyIn) return false;
      if (!anyOut) continue;
      cutFlags[i] = 1;
      if (noClip) continue;
      gRing = ClipHalf(gRing, a[i], c[i], d[i]);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Writes packed x, z pairs of doubles; count is set only on success.
bool CopyClipRing(int32_t* count, tb::Handle handle) {
  const int32_t n = static_cast<int32_t>(gRing.size());
  const int32_t bytes = n * static_cast<int32_t>(2 * sizeof(double));
  if (handle == nullptr || SetHdlSize(handle, bytes) != bytes) return false;
  for (int32_t i = 0; i < n; i++) {
    const double xz[2] = {gRing[i].x, gRing[i].z};
    std::memcpy(*handle + static_cast<size_t>(i) * sizeof xz, xz, sizeof xz);
  }
  *count = n;
  return true;
}

double CalcFaceArea(int32_t, int32_t cutCount, double xFrom, double xTo, double y, double zFrom, double zTo,
                    double radius, const double* cuts) {
  // std::clamp needs ordered limits, and the ring must start counter-clockwise.
  if (xTo < xFrom) std::swap(xFrom, xTo);
  double area = 0;
  try {
    const std::vector<std::vector<Pt>> contours = RegionContours();
    // The planes that lean across the face; one without a normal cuts nothing.
    std::vector<double> a, c, d;
    for (int32_t i = 0; i < cutCount && cuts != nullptr; i++) {
      const double* p = cuts + 4 * static_cast<size_t>(i);
      // Negated so that a NaN normal is skipped too.
      if (!(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > 0.00001)) continue;
      a.push_back(p[0]);
      c.push_back(p[2]);
      // Fixing y turns the plane into a line in x and z: (0, 1, 1, 3) at y = 0.2 becomes z <= 2.8.
      d.push_back(p[3] - p[1] * y);
    }
    if (a.empty()) {
      // Along every horizontal segment (outer contours turn counter-clockwise, holes clockwise).
      for (const std::vector<Pt>& k : contours) {
        for (size_t i = 0; i < k.size(); i += 2) {
          const Pt s = k[i], e = k[(i + 1) % k.size()];
          // A 5 by 3 outline gives 0 along the bottom and 3 * 5 along the top; a unit hole from z
          // 1 to 2 adds 1 - 2, leaving 14.
          area += s.z * (std::clamp(s.x, xFrom, xTo) - std::clamp(e.x, xFrom, xTo));
        }
      }
    } else {
      if (!InitClipRing(static_cast<int32_t>(a.size()))) return 0;
      std::vector<uint8_t> flags(a.size());
      const bool some = ClipFaceRect(static_cast<int32_t>(a.size()), a.data(), xFrom, xTo, zFrom, zTo, c.data(),
                                     d.data(), flags.data(), false);
      if (some && gRing.size() >= 3) {
        for (std::vector<Pt> k : contours) {
          // Clip by every edge of the ring: the ring is convex and runs counter-clockwise.
          for (size_t i = 0; i < gRing.size() && !k.empty(); i++) {
            const Pt p = gRing[i], q = gRing[(i + 1) % gRing.size()];
            // A bottom edge running +x by 5 gives (0, -5), which keeps the points above it.
            const double ea = q.z - p.z, ec = -(q.x - p.x);  // outward normal of the edge
            k = ClipHalf(k, ea, ec, ea * p.x + ec * p.z);
          }
          if (k.size() >= 3) area += SignedArea(k);
        }
      }
      FreeClipRing();
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Lengths shrink linearly with depth on a curved wall: radius 10 at y = 0.3 gives 0.97. A radius
  // up to kTol means straight.
  if (radius > kTol) area *= 1 - y / radius;
  return area;
}

int16_t CalcPlainWallSurfaces(double* areaA, double* areaB, double height, double x1, double x2, double x3, double x4,
                              double t, double radius) {
  *areaA = std::fabs((x2 - x1) * height);
  *areaB = std::fabs((x3 - x4) * height);
  if (radius > kTol) *areaB *= 1 - t / radius;
  return 0;
}

int16_t CalcWallSurfaces(int32_t holeCount, const double* holes, double height, double x1, double x2, double x3,
                         double x4, double t, double radius, int32_t cutCount, const double* cuts, double* areaA,
                         double* areaB) {
  *areaA = 0;
  *areaB = 0;
  if (holes == nullptr || holeCount < 0) holeCount = 0;
  if (cuts == nullptr || cutCount < 0) cutCount = 0;
  if (InitFaceRegion(holeCount) != 0) return kFail;
  // One outline spans both faces, whose ends may differ; each face is later limited to its own x
  // range.
  if (BuildFaceRegion(15, 15, 15, 15, std::fmin(x1, x4), std::fmax(x2, x3), 0, height, holeCount, holes, nullptr) !=
      0) {
    FreeFaceRegion();
    return kFail;
  }
  // An opening that covers the whole outline removes its polygon, and both areas stay 0.
  if (FaceRegionPolyCount() > 0) {
    *areaA = CalcFaceArea(holeCount, cutCount, x1, x2, 0, 0, height, radius, cuts);
    *areaB = CalcFaceArea(holeCount, cutCount, x4, x3, t, 0, height, radius, cuts);
  }
  FreeFaceRegion();
  return 0;
}
