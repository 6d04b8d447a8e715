/*
 * Builds bounding planes n . p = d with outward unit normals, for an axis-parallel box or for a
 * light's beam. LightViewPlanes takes eye and axis from the current perspective and leaves the
 * geometry to LightConePlanes. Both set the counts to 0 first and reach 6 only after the planes
 * are written, so a refused input leaves the planes untouched.
 */
#include "geom/light_views.h"

#include <algorithm>
#include <cmath>

#include "geom/view_projections.h"

void LightViewBox(const double box[6], Plane3D planes[6]) {
  for (int axis = 0; axis < 3; ++axis) {
    const double lo = box[2 * axis], hi = box[2 * axis + 1];
    // The minimum face has normal -1, hence d = -lo: for lo 2, a point at 1 gives -1 > -2 and is
    // outside.
    Plane3D minPlane{0, 0, 0, -lo}, maxPlane{0, 0, 0, hi};
    double* minN[3] = {&minPlane.nx, &minPlane.ny, &minPlane.nz};
    double* maxN[3] = {&maxPlane.nx, &maxPlane.ny, &maxPlane.nz};
    *minN[axis] = -1;
    *maxN[axis] = 1;
    planes[2 * axis] = minPlane;
    planes[2 * axis + 1] = maxPlane;
  }
}

namespace {

double ConeDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void LightConePlanes(const double axis[3], const double position[3], double nearDist, double farDist, double radius,
                     int16_t* count, int16_t* value, Plane3D planes[6], double tangent) {
  *count = 0;
  *value = 0;
  bool finite = std::isfinite(nearDist) && std::isfinite(farDist) && std::isfinite(radius) && std::isfinite(tangent);
  for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(axis[k]) && std::isfinite(position[k]);
  const double len = finite ? std::sqrt(ConeDot(axis, axis)) : 0;
  // Non-finite input arrives here as length 0 and is refused by the same test.
  if (!(len > 1e-10)) return;
  const double a[3] = {axis[0] / len, axis[1] / len, axis[2] / len};
  // Two unit directions across the axis: the axis crossed with the world axis it leans on least.
  const int least = std::fabs(a[0]) <= std::fabs(a[1]) && std::fabs(a[0]) <= std::fabs(a[2]) ? 0
                    : std::fabs(a[1]) <= std::fabs(a[2])                                      ? 1
                                                                                              : 2;
  // The smallest component of a unit vector is at most 0.577, so this cross product is at least
  // 0.816 long and can be divided by its length.
  double w[3] = {0, 0, 0};
  w[least] = 1;
  double u[3] = {a[1] * w[2] - a[2] * w[1], a[2] * w[0] - a[0] * w[2], a[0] * w[1] - a[1] * w[0]};
  const double ul = std::sqrt(ConeDot(u, u));
  for (double& c : u) c /= ul;
  const double v[3] = {a[1] * u[2] - a[2] * u[1], a[2] * u[0] - a[0] * u[2], a[0] * u[1] - a[1] * u[0]};
  const double along = ConeDot(a, position);
  planes[0] = Plane3D{-a[0], -a[1], -a[2], -(along + nearDist)};
  planes[1] = Plane3D{a[0], a[1], a[2], along + farDist};
  // A point p lies inside a side when s . (p - position) <= radius + tangent x a . (p - position).
  const double t = std::max(tangent, 0.0), scale = std::sqrt(1 + t * t), r = std::max(radius, 0.0);
  const double* across[2] = {u, v};
  for (int i = 0; i < 4; ++i) {
    const double sign = i % 2 == 0 ? 1 : -1;
    const double* s = across[i / 2];
    double n[3];
    // s - t a has length scale, so the division makes a unit normal. With radius 1 and tangent
    // 0.75, scale is 1.25, and 4 along the axis the side stands 1 + 3 = 4 away from it.
    for (int k = 0; k < 3; ++k) n[k] = (sign * s[k] - t * a[k]) / scale;
    planes[2 + i] = Plane3D{n[0], n[1], n[2], r / scale + ConeDot(n, position)};
  }
  *count = 6;
  *value = 6;
}

void LightViewPlanes(int16_t* count, int16_t* value, double cone, double nearDist, double farDist, double radius,
                     Plane3D planes[6]) {
  *count = 0;
  *value = 0;
  const ViewProj* p = CurViewProj();
  if (p == nullptr || p->kind != kProjPersp) return;
  // A perspective's reference point lies behind its eye by the projection distance.
  const CamFrame& f = p->b1.cam;
  const CamLens& l = p->b2.lens;
  const double axis[3] = {l.viewDir.x, l.viewDir.y, l.viewDir.z};
  const double eye[3] = {f.refPt.x + l.projDist * l.viewDir.x, f.refPt.y + l.projDist * l.viewDir.y,
                         f.refPt.z + l.projDist * l.viewDir.z};
  // Refuses a negative or NaN cone here, because LightConePlanes would treat a negative tangent as
  // 0.
  if (!(cone >= 0) || !std::isfinite(cone)) return;
  LightConePlanes(axis, eye, nearDist, farDist, radius, count, value, planes, cone);
}
