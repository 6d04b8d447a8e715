// What a lamp sends to a surface point (reach by kind, distance range and cone, the distance
// falloff, a point at the lamp and a spot light whose cones are equal) and the diffuse and
// highlight terms of one light.
#include <gtest/gtest.h>

#include <cmath>

#include "render/engine/render_lights.h"

namespace render_lights_test {

namespace {

const double kEye[3] = {0, 0, 10};
const double kView[3] = {0, 0, 1};

RenderLamp Lamp(int16_t type) {
  RenderLamp l;
  l.type = type;
  l.colour[0] = l.colour[1] = l.colour[2] = 1;
  l.pos[2] = 3;
  return l;
}

struct Case {
  const char* name;
  RenderLamp lamp;
  double p[3];
  bool reaches;
  float intensity;   // of every channel, when it reaches
  double dir[3];     // to the lamp, when it reaches
};

TEST(LampAt, ReachIntensityAndDirectionByKindAndPlace) {
  RenderLamp falloff = Lamp(9400);
  falloff.distFalloff = 1;
  RenderLamp ranged = Lamp(9400);
  ranged.farDist = 2;
  RenderLamp nearRanged = Lamp(9400);
  nearRanged.nearDist = 1;
  nearRanged.distFalloff = 1;
  RenderLamp shadowed = Lamp(9400);
  shadowed.shadowCount = 1;
  RenderLamp spot = Lamp(9300);
  spot.cosInner = spot.cosOuter = 0.8;
  spot.angleFalloff = 1;
  RenderLamp parallel = Lamp(9200);
  RenderLamp narrow = Lamp(9200);
  narrow.radius = 0.5;
  RenderLamp camera = Lamp(9600);
  RenderLamp stored = Lamp(9401);  // the shadow flag in the units digit
  const Case cases[] = {
      {"point below", Lamp(9400), {0, 0, 0}, true, 1, {0, 0, 1}},
      {"stored type with its shadow flag", stored, {0, 0, 0}, true, 1, {0, 0, 1}},
      {"distance falloff at 3", falloff, {0, 0, 0}, true, 0.25f, {0, 0, 1}},
      {"beyond the far distance", ranged, {0, 0, 0}, false, 0, {}},
      {"falloff counts from the near distance", nearRanged, {0, 0, 0}, true, 1 / 3.0f, {0, 0, 1}},
      {"inside the near distance", nearRanged, {0, 0, 2.5}, false, 0, {}},
      {"in the lamp's shadow", shadowed, {0, 0, 0}, false, 0, {}},
      {"the point at the lamp", Lamp(9400), {0, 0, 3}, true, 1, {0, 0, 0}},
      {"spot at its own place", spot, {0, 0, 3}, true, 1, {0, 0, 0}},
      {"spot on the axis", spot, {0, 0, 0}, true, 1, {0, 0, 1}},
      {"spot outside its cone", spot, {3, 0, 0}, false, 0, {}},
      {"parallel in front", parallel, {2, 0, 0}, true, 1, {-2 / std::sqrt(13.0), 0, 3 / std::sqrt(13.0)}},
      {"parallel behind", parallel, {0, 0, 4}, false, 0, {}},
      {"parallel with a radius, outside it", narrow, {2, 0, 0}, false, 0, {}},
      {"parallel with a radius, inside it", narrow, {0.3, 0, 0}, true, 1, {0, 0, 1}},
      {"camera light straight ahead", camera, {0, 0, 0}, true, 1, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    float colour[3] = {-1, -1, -1};
    double dir[3] = {9, 9, 9};
    const bool reaches = LampAt(c.lamp, c.p, kEye, kView, true, true, colour, dir);
    ASSERT_EQ(reaches, c.reaches) << c.name;
    if (!reaches) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(colour[k], c.intensity, 1e-5) << c.name;
      EXPECT_NEAR(dir[k], c.dir[k], 1e-9) << c.name;
    }
  }
  // A spot light whose inner and outer cones are equal lights a point exactly on the cone by the
  // angle falloff alone, without dividing by the cones' difference.
  float colour[3] = {};
  double dir[3] = {};
  const double edge[3] = {3, 0, -1};  // 5 from the lamp, 4 along its axis: c = 0.8
  ASSERT_TRUE(LampAt(spot, edge, kEye, kView, true, true, colour, dir));
  EXPECT_TRUE(std::isfinite(colour[0]));
  EXPECT_NEAR(colour[0], 0.8f, 1e-6);
}

// A camera light takes the eye's place and shines along the view (kView points to the eye): in a
// perspective a spot with its cone, a point light when it has no cone (a spot of outer cosine 1
// would reach the axis alone); in a parallel view a parallel light, which reaches nothing behind
// the eye; in a cylindrical panorama a point light all round the eye.
TEST(LampAt, ACameraLightShinesFromTheEyeByTheView) {
  RenderLamp coned = Lamp(9600);
  coned.cosInner = coned.cosOuter = 0.9;
  RenderLamp bare = Lamp(9600);
  bare.cosInner = bare.cosOuter = 1;
  const double ahead[3] = {0, 0, 0}, aside[3] = {8, 0, 0}, behind[3] = {0, 0, 12};
  struct CameraCase {
    const char* name;
    const RenderLamp* lamp;
    const double* p;
    bool straight, cylindrical, reaches;
    double dir[3];
  };
  const double s = 1 / std::sqrt(164.0);
  const CameraCase cases[] = {
      {"spot on its axis", &coned, ahead, true, false, true, {0, 0, 1}},
      {"spot, outside its cone", &coned, aside, true, false, false, {}},
      {"no cone: a point light beside the axis", &bare, aside, true, false, true, {-8 * s, 0, 10 * s}},
      {"parallel view, ahead", &bare, aside, false, false, true, {-8 * s, 0, 10 * s}},
      {"parallel view, behind the eye", &bare, behind, false, false, false, {}},
      {"panorama: behind the eye too", &coned, behind, false, true, true, {0, 0, -1}},
  };
  for (const CameraCase& c : cases) {
    float colour[3] = {-1, -1, -1};
    double dir[3] = {9, 9, 9};
    ASSERT_EQ(LampAt(*c.lamp, c.p, kEye, kView, c.straight, false, colour, dir, c.cylindrical), c.reaches) << c.name;
    if (!c.reaches) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(colour[k], 1, 1e-6) << c.name;
      EXPECT_NEAR(dir[k], c.dir[k], 1e-9) << c.name;
    }
  }
}

TEST(LampAt, ANearerPointGetsMoreOfAFallingOffLamp) {
  RenderLamp lamp = Lamp(9400);
  lamp.distFalloff = 0.5;
  const double under[3] = {0, 0, 0}, away[3] = {3, 0, 0};
  float near[3] = {}, far[3] = {};
  double d1[3] = {}, d2[3] = {};
  ASSERT_TRUE(LampAt(lamp, under, kEye, kView, true, false, near, d1));
  ASSERT_TRUE(LampAt(lamp, away, kEye, kView, true, false, far, d2));
  ShadeRec rec;
  rec.kd = 1;
  rec.surface[0] = rec.surface[1] = rec.surface[2] = 1;
  const double up[3] = {0, 0, 1};
  float lit1[3] = {}, lit2[3] = {};
  LightTerms(rec, up, d1, kView, near, 1, false, false, lit1);
  LightTerms(rec, up, d2, kView, far, 1, false, false, lit2);
  EXPECT_NEAR(lit1[0], 0.4f, 1e-6);  // 1 / (3 x 0.5 + 1), straight on
  EXPECT_GT(lit1[0], lit2[0] + 0.1f);
}

TEST(LightTerms, DiffuseHazeAndHighlight) {
  ShadeRec rec;
  rec.kd = 0.5f;
  rec.ks = 1;
  rec.shine = 10;
  rec.surface[0] = 0.8f, rec.surface[1] = 0.4f, rec.surface[2] = 0;
  rec.specular[0] = rec.specular[1] = rec.specular[2] = 1;
  const float white[3] = {1, 1, 1};
  const double n[3] = {0, 0, 1}, down[3] = {0, 0, -1}, v[3] = {0, 0, 1};
  const double slant[3] = {0.6, 0, 0.8}, away[3] = {-0.6, 0, 0.8};
  float out[3] = {};
  LightTerms(rec, n, n, v, white, 1, false, false, out);
  EXPECT_NEAR(out[0], 0.4f, 1e-6);
  EXPECT_NEAR(out[1], 0.2f, 1e-6);
  EXPECT_NEAR(out[2], 0, 1e-6);
  LightTerms(rec, n, down, v, white, 1, false, true, out);  // from behind: nothing
  for (float c : out) EXPECT_EQ(c, 0);
  LightTerms(rec, n, n, v, white, 0.5, true, false, out);  // haze halves it
  EXPECT_NEAR(out[0], 0.2f, 1e-6);
  LightTerms(rec, n, n, v, white, 0.5, false, false, out);  // the attenuation only with haze
  EXPECT_NEAR(out[0], 0.4f, 1e-6);
  // The highlight: the reflection of slant is away; seen along it the full Ks adds, along v a little.
  float along[3] = {}, aside[3] = {};
  LightTerms(rec, n, slant, away, white, 1, false, true, along);
  LightTerms(rec, n, slant, v, white, 1, false, true, aside);
  EXPECT_NEAR(along[2], 1, 1e-5);
  EXPECT_NEAR(aside[2], std::pow(0.8, 10), 1e-5);
  EXPECT_NEAR(along[0], 0.5 * 0.8 * 0.8 + 1, 1e-5);
}

}  // namespace

}  // namespace render_lights_test
