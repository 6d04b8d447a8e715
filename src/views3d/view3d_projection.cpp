#include "views3d/view3d_projection.h"

#include <cmath>

#include "geom/geom_types.h"
#include "geom/view_projections.h"

namespace {

constexpr double kDegPerRad = 57.29577951308232;

}  // namespace

void SetView3DProjection(const View3DProjection& p) {
  if (p.code != kPerspViewCode) return;
  const Coord3D eye{p.eye[0], p.eye[1], p.eye[2]};
  const Coord3D target{p.target[0], p.target[1], p.target[2]};
  for (double v : {eye.x, eye.y, eye.z, target.x, target.y, target.z}) {
    if (!std::isfinite(v)) return;
  }
  // The cone and the roll come from plan and preferences files: a cone of no width (or of 180
  // degrees and more) would give a view frame of no size (or an infinite one) and a blank picture.
  double cone = p.persp[0];
  if (!(cone > 0.0 && cone < 180.0)) cone = kDefaultViewCone;
  const double roll = std::isfinite(p.persp[1]) ? p.persp[1] : 0.0;
  // The roll turns the up vector about the line of sight, measured with the azimuth of the line of
  // sight itself (from the eye to the target); straight up or down the plan direction is kept.
  double azimuth = std::atan2(target.y - eye.y, target.x - eye.x) * kDegPerRad;
  if (std::hypot(target.x - eye.x, target.y - eye.y) < 1e-9 && std::isfinite(p.direction)) azimuth = p.direction + 180.0;
  SetViewProj(kProjPersp, &eye, static_cast<float>(azimuth), &target, static_cast<float>(roll), cone, nullptr);
}
