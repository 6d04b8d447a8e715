/*
 * Builds light records, keeps them in the current model's list and works out their geometry for
 * callers. AddModelLight unpacks its seven numbers for AddLight, which chooses the kind, fills a
 * LightRec and appends it through AddLGHT. The query routines read records through GetLGHT, whose
 * index check (1 to count) covers them too. Access to the list goes through Lights(), so a missing
 * model or a list with another record size behaves like an empty list that refuses appends.
 */
#include "M/store/model_lights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "M/store/model_lists.h"
#include "M/store/view_arrays.h"
#include "base/dyn_arrays.h"
#include "base/fail_code.h"

namespace m3d {

namespace {

constexpr float kSmallAngle = 0.00001f;
constexpr double kSteepSlope = 1e30;

DynArr* Lights() {
  Model3D* m = CurModel();
  // The size test guards the casts to LightRec and the 64-byte copies made further down.
  if (m == nullptr || m->lights.elemSize != kLightRecBytes) return nullptr;
  return &m->lights;
}

}  // namespace

int32_t GetLGHTNum() {
  const DynArr* a = Lights();
  return a != nullptr ? a->count : 0;
}

LightRec* GetLGHT(int32_t i) {
  const DynArr* a = Lights();
  if (a == nullptr || i < 1 || i > a->count) return nullptr;
  return reinterpret_cast<LightRec*>(DynArrItemPtr(a, i));
}

int32_t AddLGHT(const LightRec* rec) {
  DynArr* a = Lights();
  if (a == nullptr || rec == nullptr || a->count >= kMaxListEntries) return kFail;
  const LightRec copy = *rec;  // rec may point into the list, which may move as it grows
  const int32_t i = NewDynArrItem(a);
  if (i < 1) return kFail;
  std::memcpy(DynArrItemPtr(a, i), &copy, sizeof copy);
  return i;
}

int16_t SetLGHTNum(int32_t n) {
  DynArr* a = Lights();
  // The count can only be lowered, since raising it would expose slots that no append has filled.
  if (a == nullptr || n < 0 || n > a->count) return kFail;
  a->count = n;
  return 0;
}

void DeleteLight(int32_t index) {
  DynArr* a = Lights();
  if (a == nullptr || index < 1 || index > a->count) return;
  DeleteDynArrItem(a, index);
  // Both lists are addressed by light index. After light 2 of 4 is deleted, the old light 3 is
  // number 2, so the ULGHT entry of the same index has to go as well.
  DeleteULGHT(index);
}

int32_t AddLight(const double pos[3], const double dir[3], const uint16_t colour[3], uint8_t kindFlags,
                 const LightValues& v, int32_t number) {
  LightRec r{};
  for (int k = 0; k < 3; k++) {
    r.pos[k] = static_cast<float>(pos[k]);
    r.dir[k] = static_cast<float>(dir[k]);
  }
  r.red = colour[0], r.green = colour[1], r.blue = colour[2];
  r.number = number;
  int16_t kind = kLightPoint;
  // The ambient flag is tested first, so flags 0x6 (ambient and camera) give an ambient light. Its
  // radius stays 0 from the initialiser, whatever the caller passed.
  if ((kindFlags & kLightAmbientFlag) != 0) {
    kind = kLightAmbient;
    r.angleFalloff = std::fabs(v.falloff);
    r.cosInner = r.cosOuter = 1.0f;
  } else if ((kindFlags & kLightCameraFlag) != 0) {
    // A camera light goes with the eye: its own position and direction mean nothing.
    kind = kLightCamera;
    for (int k = 0; k < 3; k++) r.pos[k] = r.dir[k] = 0.0f;
    r.dir[2] = 1.0f;
    r.angleFalloff = v.falloff;
    r.cosInner = std::cos(v.inner);
    r.cosOuter = std::cos(v.outer);
  } else if (v.inner < kSmallAngle && v.outer < kSmallAngle && v.radius > kSmallAngle) {
    // Here the same small limit serves for the radius. Radius 0.5 with both angles 0 is parallel;
    // radius 0.5 with an inner angle of 0.2 falls through to the spot branch.
    kind = kLightParallel;
    r.angleFalloff = std::fabs(v.falloff);
    r.radius = v.radius;
    r.cosInner = r.cosOuter = 1.0f;
  } else if (v.radius >= kSmallAngle || v.inner >= kSmallAngle || v.outer >= kSmallAngle) {
    kind = kLightSpot;
    r.radius = v.radius;
    r.angleFalloff = v.falloff;
    r.cosInner = std::cos(v.inner);
    r.cosOuter = std::cos(v.outer);
  } else {
    // Reached when radius and both angles are below the limit: the kind stays at its starting
    // value, a point light, and both cosines are those of angle 0.
    r.cosInner = r.cosOuter = 1.0f;
  }
  // The kinds are multiples of 100, which leaves bit 0 free for the shadow flag: a spot light that
  // casts shadows is stored as 9301.
  r.type = static_cast<int16_t>(kind + ((kindFlags & kLightShadowFlag) != 0 ? 1 : 0));
  r.distance = v.distance;
  r.distance2 = v.distance2;
  r.distFalloff = v.distFalloff;
  return AddLGHT(&r);
}

int32_t AddModelLight(const double pos[3], const double dir[3], const uint16_t colour[3], uint16_t flags,
                      const float numbers[7], int32_t number) {
  // The values are matched by position, so the member order of LightValues must stay the order of
  // the numbers array. Only the low byte of flags is passed on: 0x0102 arrives as 0x02.
  const LightValues v{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6]};
  return AddLight(pos, dir, colour, static_cast<uint8_t>(flags & 0xFF), v, number);
}

// Integer division strips the shadow flag from the type: 9301 / 100 * 100 is 9300, while bit 0
// gives shadow 1. On a bad index none of the outputs is written.
int16_t GetLightGeom(int32_t index, double pos[3], double dir[3], double* coneSlope, int16_t* kind,
                     uint8_t* shadow) {
  const LightRec* r = GetLGHT(index);
  if (r == nullptr) return kFail;
  for (int k = 0; k < 3; k++) {
    pos[k] = r->pos[k];
    dir[k] = r->dir[k];
  }
  *kind = static_cast<int16_t>(r->type / 100 * 100);
  *shadow = static_cast<uint8_t>(r->type & 1);
  *coneSlope = 0.0;
  if (*kind == kLightSpot) {
    const double c = r->cosOuter;
    // An outer angle of 90 degrees or more has no finite slope, so the large constant stands in
    // for it. With c = 0.8 the slope is 0.6 / 0.8 = 0.75; with c = 1 it stays 0.
    if (c <= 0.0) {
      *coneSlope = kSteepSlope;
    } else if (1.0 - c * c > 0.0) {
      *coneSlope = std::sqrt(1.0 - c * c) / c;
    }
  }
  return 0;
}

int16_t GetLightRange(int32_t index, float* distance, float* distance2, float* radius) {
  const LightRec* r = GetLGHT(index);
  if (r == nullptr) {
    *distance = 1.0f, *distance2 = 100.0f, *radius = 0.0f;
    return kFail;
  }
  *distance = r->distance, *distance2 = r->distance2, *radius = r->radius;
  return 0;
}

int16_t LightInfluenceBox(int32_t index, double box[6]) {
  constexpr double kWhole = 1e30;
  // The box starts as the whole space, so each early return below leaves a valid answer in it.
  for (int k = 0; k < 3; k++) {
    box[k] = -kWhole;
    box[k + 3] = kWhole;
  }
  const LightRec* r = GetLGHT(index);
  if (r == nullptr) return kFail;
  // Turns NaN, infinite and negative values into 0. An infinite far distance therefore counts as
  // none and leaves the box at the whole space.
  const auto safe = [](float v) { return std::isfinite(v) && v > 0 ? static_cast<double>(v) : 0.0; };
  const int16_t kind = static_cast<int16_t>(r->type / 100 * 100);
  const double reach = safe(r->distance2), radius = safe(r->radius);
  if (kind == kLightParallel || reach <= 0) return 0;
  double pos[3], dir[3], len = 0;
  for (int k = 0; k < 3; k++) {
    pos[k] = std::isfinite(r->pos[k]) ? r->pos[k] : 0;
    dir[k] = std::isfinite(r->dir[k]) ? r->dir[k] : 0;
    len += dir[k] * dir[k];
  }
  len = std::sqrt(len);
  const double c = std::isfinite(r->cosOuter) ? std::clamp(static_cast<double>(r->cosOuter), -1.0, 1.0) : 1.0;
  // A direction of almost no length cannot be normalised, and a cone of 90 degrees or more would
  // divide by zero or turn the slope negative; both are handled as lights without a cone.
  if (kind != kLightSpot || len < 1e-10 || c <= 0) {
    // Every way from the light: a ball of the far distance (and its radius).
    for (int k = 0; k < 3; k++) {
      box[k] = pos[k] - reach - radius;
      box[k + 3] = pos[k] + reach + radius;
    }
    return 0;
  }
  for (double& d : dir) d /= len;
  // The cone: its opening (a disc of the light's radius at the light) and its far disc, whose radius
  // grows with the slope of the cone.
  const double slope = std::sqrt(std::max(0.0, 1.0 - c * c)) / c;
  // For c = 0.8, radius 1 and reach 10 the slope is 0.75 and the far disc has radius 1 + 7.5 =
  // 8.5.
  const double farRadius = radius + reach * slope;
  for (int k = 0; k < 3; k++) {
    // A disc at right angles to the unit vector dir extends sqrt(1 - dir[k]^2) of its radius along
    // axis k. With the light above at the origin and dir (0, 0, 1), x and y run from -8.5 to 8.5
    // and z from 0 to 10. The max keeps rounding from putting a negative number under the root.
    const double across = std::sqrt(std::max(0.0, 1.0 - dir[k] * dir[k]));
    const double farCentre = pos[k] + dir[k] * reach;
    box[k] = std::min(pos[k] - radius * across, farCentre - farRadius * across);
    box[k + 3] = std::max(pos[k] + radius * across, farCentre + farRadius * across);
  }
  return 0;
}

}  // namespace m3d
