// The planes that bound a light's shadows: the model box's six faces, and a lamp's beam between its
// near and far distances (a parallel light's square around its radius, a spot's pyramid around its
// cone). Points are tested against the planes as the shadow cut does: outside when n . p > d.
#include "geom/light_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geom/view_projections.h"

namespace light_views_test {

namespace {

bool Inside(const Plane3D planes[6], const double p[3]) {
  for (int i = 0; i < 6; ++i) {
    if (planes[i].nx * p[0] + planes[i].ny * p[1] + planes[i].nz * p[2] > planes[i].d + 1e-9) return false;
  }
  return true;
}

TEST(LightViewBox, APointIsInsideExactlyWhenItIsInTheBox) {
  const double box[6] = {-1, 4, -1, 2, -2, 2};
  Plane3D planes[6];
  LightViewBox(box, planes);
  const struct {
    double p[3];
    bool inside;
  } cases[] = {
      {{0, 0, 0}, true}, {{4, 2, 2}, true}, {{4.01, 0, 0}, false}, {{0, -1.01, 0}, false}, {{0, 0, -2.01}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Inside(planes, c.p), c.inside) << c.p[0] << ", " << c.p[1] << ", " << c.p[2];
}

// A beam along -z from (1, 2, 10), near 1 and far 9. With tangent 0 (a parallel lamp of radius 0.5)
// it is a square prism of half side 0.5; with tangent 0.5 and radius 0 (a spot's apex) its half
// side is half the distance along the axis, so the cone's circle fits inside at every distance.
TEST(LightConePlanes, TheBeamIsEnclosedBetweenItsDistancesAndAroundItsCone) {
  const double axis[3] = {0, 0, -2}, at[3] = {1, 2, 10};
  Plane3D prism[6], pyramid[6];
  int16_t count = 0, value = 0;
  LightConePlanes(axis, at, 1, 9, 0.5, &count, &value, prism);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(value, 6);
  LightConePlanes(axis, at, 1, 9, 0, &count, &value, pyramid, 0.5);
  EXPECT_EQ(count, 6);
  const struct {
    const char* what;
    double p[3];
    bool inPrism, inPyramid;
  } cases[] = {
      {"on the axis in the middle", {1, 2, 5}, true, true},
      {"nearer than the near distance", {1, 2, 9.5}, false, false},
      {"farther than the far distance", {1, 2, 0.5}, false, false},
      {"just inside the far cap", {1, 2, 1.01}, true, true},
      {"0.7 across at distance 1.2 (the cone's radius 0.6)", {1.7, 2, 8.8}, false, false},
      {"0.45 across at distance 1.2", {1.45, 2, 8.8}, true, true},
      {"0.45 across at distance 1.5 (the cone's radius 0.75)", {1, 2.45, 8.5}, true, true},
      {"the cone's circle at distance 8 (radius 4) across a diagonal", {1 + 2.8, 2 + 2.8, 2}, false, true},
      {"beyond the cone's square at distance 8", {1 + 4.1, 2, 2}, false, false},
      {"0.55 across: outside the prism", {1, 2 - 0.55, 5}, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Inside(prism, c.p), c.inPrism) << "prism: " << c.what;
    EXPECT_EQ(Inside(pyramid, c.p), c.inPyramid) << "pyramid: " << c.what;
  }
  // Every plane's normal has unit length, whatever the axis's own length.
  for (const Plane3D& p : pyramid) EXPECT_NEAR(std::hypot(p.nx, p.ny, p.nz), 1, 1e-12);
}

TEST(LightConePlanes, AnAxisWithoutLengthOrANumberNotFiniteGivesNoPlanes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double at[3] = {0, 0, 0}, none[3] = {0, 0, 1e-12}, down[3] = {0, 0, -1}, bad[3] = {0, nan, -1};
  Plane3D planes[6];
  const struct {
    const char* what;
    const double* axis;
    double nearDist, farDist;
  } cases[] = {
      {"an axis of no length", none, 0, 10},
      {"an axis not finite", bad, 0, 10},
      {"a far distance not finite", down, 0, std::numeric_limits<double>::infinity()},
      {"a near distance not finite", down, nan, 10},
  };
  for (const auto& c : cases) {
    int16_t count = 7, value = 7;
    LightConePlanes(c.axis, at, c.nearDist, c.farDist, 1, &count, &value, planes);
    EXPECT_EQ(count, 0) << c.what;
    EXPECT_EQ(value, 0) << c.what;
  }
}

// What a light sees from its own view: a perspective from the light point along its direction gives
// the planes of its cone there (as LightConePlanes makes them from the same values); a parallel view
// or a cone value that is not a number gives none.
TEST(LightViewPlanes, APerspectiveFromTheLightBoundsItsConeAndOtherViewsGiveNone) {
  const Coord3D eye{1, 2, 10}, target{1, 2, 9};
  SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  ASSERT_EQ(CurViewProj()->kind, kProjPersp);
  Plane3D seen[6], cone[6];
  int16_t count = 0, value = 0;
  LightViewPlanes(&count, &value, 0.5, 1, 9, 0, seen);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(value, 6);
  const double axis[3] = {0, 0, -1}, at[3] = {1, 2, 10};
  LightConePlanes(axis, at, 1, 9, 0, &count, &value, cone, 0.5);
  ASSERT_EQ(count, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(seen[i].nx, cone[i].nx, 1e-6);
    EXPECT_NEAR(seen[i].ny, cone[i].ny, 1e-6);
    EXPECT_NEAR(seen[i].nz, cone[i].nz, 1e-6);
    EXPECT_NEAR(seen[i].d, cone[i].d, 1e-6);
  }
  const double inside[3] = {1.45, 2, 8.8}, beyond[3] = {1, 2, 0.5};
  EXPECT_TRUE(Inside(seen, inside));
  EXPECT_FALSE(Inside(seen, beyond));
  count = value = 7;
  LightViewPlanes(&count, &value, std::numeric_limits<double>::quiet_NaN(), 1, 9, 0, seen);
  EXPECT_EQ(count, 0) << "a cone value that is not a number";
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  count = value = 7;
  LightViewPlanes(&count, &value, 0.5, 1, 9, 0, seen);
  EXPECT_EQ(count, 0) << "a parallel view";
  EXPECT_EQ(value, 0);
}

}  // namespace

}  // namespace light_views_test
