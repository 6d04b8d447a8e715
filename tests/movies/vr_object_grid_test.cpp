// The object movie's grid: rows and frames of an orbit camera, each view's eye on the sphere round
// the target at the row's height and the column's direction, the spin at a pole, the look outward
// from the target point, the sun turned with the view, and cameras whose values drive no grid.
#include "render/animation/vr_object_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vr_object_grid_test {

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

Camera Orbit(double low, double high, int16_t rowsPer180, int16_t columns, int16_t flags = 0) {
  Camera c{};
  c.kind = 11;
  c.vrLowAngle = low;
  c.vrHighAngle = high;
  c.vrRowsPer180 = rowsPer180;
  c.vrColumns = columns;
  c.vrFlags = flags;
  c.vrRadius = 10;
  c.target = Coord3D{1, 2, 3};
  c.pos = Coord3D{11, 2, 3};
  c.rsv136[0] = 30;  // sun azimuth
  c.rsv136[1] = 20;  // sun altitude
  return c;
}

// The height (degrees) and direction (degrees, 0..360) of b seen from a, and their distance.
void Seen(const Coord3D& a, const Coord3D& b, double* height, double* direction, double* distance) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  *height = std::atan2(dz, std::hypot(dx, dy)) / kDeg;
  *direction = std::atan2(dy, dx) / kDeg;
  if (*direction < -1e-9) *direction += 360;
}

TEST(VRObjectGrid, RowsAndColumnsOfTheSpan) {
  struct Case {
    double low, high;
    int16_t rowsPer180, columns;
    int32_t rows, frames;
    double rowStep;  // degrees
  };
  const Case cases[] = {
      {-30, 60, 8, 24, 5, 120, 22.5},
      {0, 90, 4, 12, 3, 36, 45},
      {10, 10, 6, 8, 1, 8, 0},      // one row: no step
      {-90, 90, 2, 16, 3, 48, 90},
  };
  for (const Case& c : cases) {
    const Camera cam = Orbit(c.low, c.high, c.rowsPer180, c.columns);
    VRObjectGrid g;
    ASSERT_EQ(MakeVRObjectGrid(cam, &g), 0) << c.low << ".." << c.high;
    EXPECT_EQ(g.rows, c.rows);
    EXPECT_EQ(g.columns, c.columns);
    EXPECT_EQ(g.frames, c.frames);
    EXPECT_NEAR(g.rowStep / kDeg, c.rowStep, 1e-9);
    // Every view circles the target at the camera's radius, rows from the highest height down,
    // columns a full turn round.
    for (int32_t i = 0; i < g.rows; ++i) {
      for (int32_t j = 0; j < g.columns; ++j) {
        VRFrameView v;
        VRObjectFrame(cam, g, i, j, &v);
        double height = 0, direction = 0, distance = 0;
        Seen(cam.target, v.eye, &height, &direction, &distance);
        EXPECT_NEAR(distance, 10, 1e-9);
        EXPECT_NEAR(height, c.high - i * c.rowStep, 1e-6) << i << "," << j;
        if (std::fabs(height) < 89.9) {
          EXPECT_NEAR(direction, j * 360.0 / c.columns, 1e-6) << i << "," << j;
        }
        EXPECT_DOUBLE_EQ(v.target.x, 1);
        EXPECT_DOUBLE_EQ(v.target.z, 3);
        EXPECT_DOUBLE_EQ(v.sunAzimuth, 30) << "the sun stays without bit 0";
        EXPECT_DOUBLE_EQ(v.sunAltitude, 20);
      }
    }
  }
}

TEST(VRObjectGrid, PoleRowsSpinTheRoll) {
  struct Case {
    double height;
    double firstRoll;
    double z;  // the eye's height over the target
  };
  for (const Case& c : {Case{90, 0, 10}, Case{-90, 180, -10}}) {
    const Camera cam = Orbit(c.height, c.height, 8, 8);
    VRObjectGrid g;
    ASSERT_EQ(MakeVRObjectGrid(cam, &g), 0);
    ASSERT_EQ(g.rows, 1);
    for (int32_t j = 0; j < 8; ++j) {
      VRFrameView v;
      VRObjectFrame(cam, g, 0, j, &v);
      EXPECT_DOUBLE_EQ(v.eye.x, 1);
      EXPECT_DOUBLE_EQ(v.eye.y, 2);
      EXPECT_DOUBLE_EQ(v.eye.z, 3 + c.z);
      double want = c.firstRoll + j * 45.0;
      if (want > 360) want -= 360;
      EXPECT_NEAR(v.roll, want, 1e-9) << c.height << " column " << j;
    }
  }
}

TEST(VRObjectGrid, LookingOutwardKeepsTheEyeOnTheTargetPoint) {
  const Camera cam = Orbit(-30, 60, 8, 24, kVRLookOutward);
  VRObjectGrid g;
  ASSERT_EQ(MakeVRObjectGrid(cam, &g), 0);
  for (int32_t i = 0; i < g.rows; ++i) {
    for (int32_t j = 0; j < g.columns; ++j) {
      VRFrameView v;
      VRObjectFrame(cam, g, i, j, &v);
      EXPECT_DOUBLE_EQ(v.eye.x, 1);
      EXPECT_DOUBLE_EQ(v.eye.y, 2);
      EXPECT_DOUBLE_EQ(v.eye.z, 3);
      double height = 0, direction = 0, distance = 0;
      Seen(v.eye, v.target, &height, &direction, &distance);
      EXPECT_NEAR(distance, 10, 1e-9);
      EXPECT_NEAR(height, 60 - i * 22.5, 1e-6);
      // The look turns the other way round (a look-around from the middle).
      double want = std::fmod(360.0 - j * 15.0, 360.0);
      EXPECT_NEAR(std::fmod(direction, 360.0), want, 1e-6) << i << "," << j;
    }
  }
  // At a pole the roll spins the other way too.
  const Camera top = Orbit(90, 90, 8, 8, kVRLookOutward);
  ASSERT_EQ(MakeVRObjectGrid(top, &g), 0);
  VRFrameView v;
  VRObjectFrame(top, g, 0, 3, &v);
  EXPECT_NEAR(v.roll, -135, 1e-9);
}

TEST(VRObjectGrid, SunTurnsWithTheView) {
  // The camera stands east of the origin (azimuth 0, elevation 0): the sun starts at its own values.
  // A sun at 50 degrees passes over the top in the highest rows: it comes down on the far side.
  for (double sunAlt : {20.0, 50.0})
  for (int16_t flags : {int16_t{kVRSunTurns}, int16_t{kVRSunTurns | kVRLookOutward}}) {
    const bool outward = (flags & kVRLookOutward) != 0;
    Camera cam = Orbit(-30, 60, 8, 24, flags);
    cam.pos = Coord3D{10, 0, 0};
    cam.rsv136[1] = sunAlt;
    VRObjectGrid g;
    ASSERT_EQ(MakeVRObjectGrid(cam, &g), 0);
    for (int32_t i = 0; i < g.rows; ++i) {
      for (int32_t j = 0; j < g.columns; ++j) {
        VRFrameView v;
        VRObjectFrame(cam, g, i, j, &v);
        EXPECT_GE(v.sunAzimuth, 0);
        EXPECT_LT(v.sunAzimuth, 360);
        EXPECT_GE(v.sunAltitude, -90);
        EXPECT_LE(v.sunAltitude, 90);
        // The sun keeps its side of the view: its azimuth goes round with the column.
        double az = 30 + (outward ? -1 : 1) * j * 15.0;
        double alt = sunAlt + 60 - i * 22.5;
        if (alt > 90) {
          az += 180;
          alt = 180 - alt;
        }
        az = std::fmod(az + 720, 360.0);
        EXPECT_NEAR(v.sunAzimuth, az, 1e-6) << flags << " " << i << "," << j;
        EXPECT_NEAR(v.sunAltitude, alt, 1e-6) << flags << " " << i << "," << j;
      }
    }
  }
}

TEST(VRObjectGrid, CamerasThatDriveNoGridAreRefused) {
  struct Case {
    const char* what;
    void (*change)(Camera*);
  };
  const Case cases[] = {
      {"no columns", [](Camera* c) { c->vrColumns = 0; }},
      {"negative columns", [](Camera* c) { c->vrColumns = -4; }},
      {"no rows", [](Camera* c) { c->vrRowsPer180 = 0; }},
      {"a panorama camera", [](Camera* c) { c->kind = 10; }},
      {"more frames than a movie takes", [](Camera* c) {
         c->vrRowsPer180 = 1000;
         c->vrColumns = 100;
       }},
      {"rows alone past the limit", [](Camera* c) {
         c->vrRowsPer180 = 32767;
         c->vrLowAngle = -90;
         c->vrHighAngle = 90;
         c->vrColumns = 1;
       }},
      {"highest below lowest", [](Camera* c) { c->vrHighAngle = -40; }},
      {"a radius that is not a number", [](Camera* c) { c->vrRadius = std::numeric_limits<double>::quiet_NaN(); }},
      {"an infinite height", [](Camera* c) { c->vrHighAngle = std::numeric_limits<double>::infinity(); }},
  };
  for (const Case& c : cases) {
    Camera cam = Orbit(-30, 60, 8, 24);
    c.change(&cam);
    VRObjectGrid g;
    g.frames = 99;
    EXPECT_EQ(MakeVRObjectGrid(cam, &g), -1111) << c.what;
    EXPECT_EQ(g.frames, 0) << c.what;
  }
}

}  // namespace

}  // namespace vr_object_grid_test
