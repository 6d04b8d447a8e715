/*
 * Turns an orbit camera's settings into a grid of views, then works out the eye, target, roll and
 * sun of one view at a time. MakeVRObjectGrid must succeed before VRObjectFrame is called with its
 * grid. Both need the same camera, since the grid holds only counts and angles while radius,
 * target and flags are read from the camera again.
 */
#include "render/animation/vr_object_grid.h"

#include <cmath>

namespace {

constexpr double kVRPi = 3.14159265358979323846;
constexpr double kVRDeg = 180.0 / kVRPi;
constexpr int16_t kOrbitCameraKind = 11;
constexpr int16_t kVRGridFail = -1111;

// The camera's sun azimuth and altitude (degrees).
double CamSunAzimuth(const Camera& c) { return c.rsv136[0]; }
double CamSunAltitude(const Camera& c) { return c.rsv136[1]; }

}  // namespace

// On failure the caller's grid is left all zeros, because the work is done in a local copy.
int16_t MakeVRObjectGrid(const Camera& camera, VRObjectGrid* grid) {
  *grid = VRObjectGrid{};
  if (camera.kind != kOrbitCameraKind || camera.vrRowsPer180 < 1 || camera.vrColumns < 1) return kVRGridFail;
  const double values[] = {camera.vrLowAngle, camera.vrHighAngle, camera.vrRadius, camera.pos.x, camera.pos.y,
                           camera.pos.z, camera.target.x, camera.target.y, camera.target.z, CamSunAzimuth(camera),
                           CamSunAltitude(camera)};
  for (double v : values) {
    // A NaN would slip through the comparison of heights below, so it is refused here.
    if (!std::isfinite(v)) return kVRGridFail;
  }
  if (camera.vrHighAngle < camera.vrLowAngle) return kVRGridFail;
  VRObjectGrid g;
  g.low = camera.vrLowAngle / kVRDeg;
  g.high = camera.vrHighAngle / kVRDeg;
  const double span = g.high - g.low;
  // With 10 rows per 180 degrees and a span of 45, 2.5 + 1 truncates to 3 rows, 22.5 degrees
  // apart.
  const double rows = std::trunc(camera.vrRowsPer180 * span / kVRPi + 1);
  // Tested as a double, since casting an out-of-range value to int32_t is undefined.
  if (rows > kVRMaxFrames) return kVRGridFail;
  g.rows = static_cast<int32_t>(rows);
  g.columns = camera.vrColumns;
  if (int64_t{g.rows} * g.columns > kVRMaxFrames) return kVRGridFail;
  g.frames = g.rows * g.columns;
  // One row has no step between rows.
  g.rowStep = g.rows > 1 ? span / (g.rows - 1) : 0.0;
  g.columnStep = 2 * kVRPi / g.columns;
  g.az = std::atan2(camera.pos.y, camera.pos.x);
  g.el = std::atan2(camera.pos.z, std::hypot(camera.pos.x, camera.pos.y));
  g.sunAz0 = CamSunAzimuth(camera) - g.az * kVRDeg;
  g.sunAlt0 = CamSunAltitude(camera) - g.el * kVRDeg;
  // Wrapped after sunAz0 is taken; the whole turn between them vanishes in VRObjectFrame's fmod.
  if (g.az < 0) g.az += 2 * kVRPi;
  *grid = g;
  return 0;
}

void VRObjectFrame(const Camera& camera, const VRObjectGrid& grid, int32_t row, int32_t column, VRFrameView* out) {
  const double t = kVRPi / 2 - grid.high + row * grid.rowStep;
  const double p = column * grid.columnStep;
  const double ct = std::cos(t);
  const double spin = grid.columns > 0 ? column * 360.0 / grid.columns : 0.0;
  double h = 0, v = 0, roll = 0;
  // Within about 0.8 degrees of the pole h stays 0, so only the roll tells the columns apart.
  if (ct > 0.9999) {
    v = 1;
    roll = spin;
  } else if (ct < -0.9999) {
    v = -1;
    roll = spin + 180;
    if (roll > 360) roll -= 360;
  } else {
    h = std::sin(t);
    v = ct;
  }
  const double r = camera.vrRadius;
  const Coord3D target = camera.target;
  const bool outward = (camera.vrFlags & kVRLookOutward) != 0;
  if (!outward) {
    out->target = target;
    out->eye = Coord3D{target.x + r * h * std::cos(p), target.y + r * h * std::sin(p), target.z + r * v};
    out->roll = roll;
  } else {
    out->eye = target;
    out->target = Coord3D{target.x + r * h * std::cos(-p), target.y + r * h * std::sin(-p), target.z + r * v};
    out->roll = -roll;
  }
  if ((camera.vrFlags & kVRSunTurns) != 0) {
    double az = grid.sunAz0 + (outward ? -1 : 1) * p * kVRDeg;
    double alt = grid.sunAlt0 + grid.high * kVRDeg - row * grid.rowStep * kVRDeg;
    // Past the zenith the sun comes down on the other side: 100 becomes 80 with the azimuth turned
    // by 180.
    if (alt > 90 || alt < -90) {
      az += 180;
      alt = std::asin(std::sin(alt / kVRDeg)) * kVRDeg;
    }
    az = std::fmod(az, 360.0);
    if (az < 0) az += 360;
    out->sunAzimuth = az;
    out->sunAltitude = alt;
  } else {
    out->sunAzimuth = CamSunAzimuth(camera);
    out->sunAltitude = CamSunAltitude(camera);
  }
}
