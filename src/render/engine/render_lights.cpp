#include "render/engine/render_lights.h"

#include <algorithm>
#include <cmath>

namespace {

double LampDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void LampCross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

constexpr int16_t kLampParallel = 9200, kLampSpot = 9300, kLampPoint = 9400, kLampAmbient = 9500, kLampCamera = 9600;

}  // namespace

bool LampAt(const RenderLamp& lamp, const double p[3], const double eye[3], const double viewDir[3], bool straight,
            bool spotFalloff, float colour[3], double direction[3], bool cylindrical) {
  if (lamp.shadowCount > 0) return false;
  int16_t type = static_cast<int16_t>(lamp.type / 100 * 100);
  double q[3] = {lamp.pos[0], lamp.pos[1], lamp.pos[2]};
  double d[3] = {lamp.dir[0], lamp.dir[1], lamp.dir[2]};
  if (type == kLampCamera) {
    for (int k = 0; k < 3; ++k) q[k] = eye[k], d[k] = -viewDir[k];
    // A camera light without a cone (its outer cosine 1) would reach only the axis as a spot: it
    // shines as a point light from the eye then.
    const bool coned = std::clamp(lamp.cosOuter, -1.0, 1.0) < 1 - 1e-9;
    type = cylindrical ? kLampPoint : straight ? (coned ? kLampSpot : kLampPoint) : kLampParallel;
  }
  if (type == kLampAmbient) type = kLampParallel;
  if (type != kLampParallel && type != kLampSpot && type != kLampPoint) return false;
  const double u[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  if (type == kLampParallel && LampDot(u, d) < 0) return false;
  double e = 1;
  if (lamp.radius > 0) {
    double ud[3], across[3];
    LampCross(u, d, ud);
    LampCross(d, ud, across);
    const double len = std::sqrt(LampDot(across, across));
    // A point on the lamp's axis has no direction across it: it lies inside the radius.
    const double m = len > 1e-10 ? LampDot(u, across) / len : 0;
    const double pu[3] = {len > 1e-10 ? across[0] / len : 0, len > 1e-10 ? across[1] / len : 0,
                          len > 1e-10 ? across[2] / len : 0};
    if (std::fabs(m) > lamp.radius) {
      if (type == kLampParallel) return false;
      const double s = m > 0 ? lamp.radius : -lamp.radius;
      for (int k = 0; k < 3; ++k) q[k] += s * pu[k];
    } else {
      for (int k = 0; k < 3; ++k) q[k] += m * pu[k];
      if (type == kLampParallel && lamp.angleFalloff > 0.00001) {
        e = std::min(1.0, (1 - m / lamp.radius) * (1 / lamp.angleFalloff + 1));
      }
    }
  }
  const double l[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const double dist = std::sqrt(LampDot(l, l));
  // A point at the lamp itself has no direction to it; it counts as lying on the lamp's axis.
  const bool atLamp = dist < 1e-10;
  for (int k = 0; k < 3; ++k) direction[k] = atLamp ? 0 : l[k] / dist;
  const double c = atLamp ? 1 : -LampDot(l, d) / dist;
  if (dist < lamp.nearDist || dist > lamp.farDist) return false;
  double intensity = e / ((dist - lamp.nearDist) * lamp.distFalloff + 1);
  if (type == kLampSpot) {
    const double outer = std::clamp(lamp.cosOuter, -1.0, 1.0), inner = std::clamp(lamp.cosInner, -1.0, 1.0);
    if (c < outer) return false;
    if (spotFalloff && std::fabs(lamp.angleFalloff) > 0.00001) {
      double factor = std::pow(std::max(c, 0.0), lamp.angleFalloff);
      // Below the inner cone the light fades to the outer one; equal cones leave no such band.
      if (c < inner && inner > outer) factor *= (c - outer) / (inner - outer);
      intensity *= factor;
    }
  }
  for (int k = 0; k < 3; ++k) colour[k] = static_cast<float>(lamp.colour[k] * intensity);
  return true;
}

void LightTerms(const ShadeRec& record, const double n[3], const double l[3], const double v[3], const float colour[3],
                double a, bool hazed, bool specular, float out[3]) {
  double g = LampDot(n, l);
  double r = 0;
  if (specular) {
    double rv[3] = {2 * g * n[0] - l[0], 2 * g * n[1] - l[1], 2 * g * n[2] - l[2]};
    const double len = std::sqrt(LampDot(rv, rv));
    if (len > 0) r = LampDot(rv, v) / len;
  }
  if (g < 0) g = r = 0;
  double diffuse = record.kd * g;
  if (hazed) diffuse *= a;
  for (int k = 0; k < 3; ++k) out[k] = static_cast<float>(diffuse * record.surface[k] * colour[k]);
  if (specular && r > 1e-10 && record.shine > 0) {
    double sp = std::pow(r, record.shine) * record.ks;
    if (hazed) sp *= a;
    for (int k = 0; k < 3; ++k) out[k] += static_cast<float>(sp * record.specular[k] * colour[k]);
  }
}
