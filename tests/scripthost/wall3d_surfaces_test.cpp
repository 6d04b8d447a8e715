// Wall face surfaces less openings and beyond cutting planes, on straight and curved pieces, and
// the clip ring of an elevation rectangle cut by planes.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "scripthost/wall3d_surfaces.h"

namespace wall3d_surfaces_test {

namespace {

// One wall piece with its expected areas. x1 to x2 bounds the face measured by areaA, x4 to x3 the
// one measured by areaB: ends 0, 4, 3.5, 0.5 at height 3 with a 1 by 1 window give 12 - 1 = 11 and
// 9 - 1 = 8.
struct SurfCase {
  const char* name;
  std::vector<double> holes;  // four per opening
  // A radius of 0 means a straight piece. With radius 10 and t 0.5 the second face shrinks by (10
  // - 0.5) / 10 = 0.95, the first keeps its length.
  double x1, x2, x3, x4, t, radius;
  // Values a, b, c, d keep the side a*x + b*y + c*z <= d, with y across the thickness. {0, 1, 1,
  // 2} keeps z up to 2 at y = 0 (4 * 2 = 8) and up to 1.5 at y = 0.5 (4 * 1.5 = 6).
  std::vector<double> cuts;  // four per plane
  double areaA, areaB;
};

TEST(WallSurfaces, FaceAreasLessOpeningsAndBeyondCuts) {
  // The diagonal x + z <= 4 leaves 3 + 4.5 = 7.5 and runs through two corners of its window, so
  // only half of that window, 0.5, is still there to subtract.
  const SurfCase cases[] = {
      {"window", {1, 1, 2, 3}, 0, 4, 4, 0, 0.3, 0, {}, 10, 10},
      {"door", {1, 0, 2, 2}, 0, 4, 4, 0, 0.3, 0, {}, 10, 10},
      {"window corners the other way", {2, 3, 1, 1}, 0, 4, 4, 0, 0.3, 0, {}, 10, 10},
      {"two overlapping windows", {1, 1, 2, 2, 1.5, 1.5, 2.5, 2.5}, 0, 4, 4, 0, 0.3, 0, {}, 12 - 1.75, 12 - 1.75},
      {"faces with their own ends", {1, 1, 2, 2}, 0, 4, 3.5, 0.5, 0.3, 0, {}, 11, 8},
      {"window past the second face's start", {0.2, 1, 1, 2}, 0, 4, 4, 0.5, 0.3, 0, {}, 11.2, 10.5 - 0.5},
      {"curved", {}, 0, 4, 4, 0, 0.5, 10, {}, 12, 12 * 0.95},
      {"curved with a window", {1, 1, 2, 2}, 0, 4, 4, 0, 0.5, 10, {}, 11, 11 * 0.95},
      {"top half cut away", {1, 0.5, 2, 2}, 0, 4, 4, 0, 0.3, 0, {0, 0, 1, 1.5}, 5, 5},
      {"plane leaning across the thickness", {}, 0, 4, 4, 0, 0.5, 0, {0, 1, 1, 2}, 8, 6},
      {"diagonal cut", {}, 0, 4, 4, 0, 0.3, 0, {1, 0, 1, 4}, 3 + 4.5, 3 + 4.5},
      {"diagonal cut through a window", {2, 1, 3, 2}, 0, 4, 4, 0, 0.3, 0, {1, 0, 1, 4}, 7.5 - 0.5, 7.5 - 0.5},
      {"everything cut away", {}, 0, 4, 4, 0, 0.3, 0, {0, 0, 1, -1}, 0, 0},
      {"plane without a normal", {1, 1, 2, 3}, 0, 4, 4, 0, 0.3, 0, {0, 0, 0, -1}, 10, 10},
      {"openings covering all", {-1, -1, 5, 4}, 0, 4, 4, 0, 0.3, 0, {}, 0, 0},
  };
  for (const SurfCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No area can be -1, so the cases expecting 0 also prove that the results are written.
    double a = -1, b = -1;
    ASSERT_EQ(CalcWallSurfaces(static_cast<int32_t>(c.holes.size() / 4), c.holes.data(), 3, c.x1, c.x2, c.x3, c.x4,
                               c.t, c.radius, static_cast<int32_t>(c.cuts.size() / 4), c.cuts.data(), &a, &b),
              0);
    EXPECT_NEAR(a, c.areaA, 1e-9);
    EXPECT_NEAR(b, c.areaB, 1e-9);
  }
}

TEST(WallSurfaces, PlainPiecesAgreeWithTheRegionCalculation) {
  for (double radius : {0.0, 8.0}) {
    double a1, b1, a2, b2;
    ASSERT_EQ(CalcPlainWallSurfaces(&a1, &b1, 2.7, 0, 5, 4.6, 0.2, 0.4, radius), 0);
    ASSERT_EQ(CalcWallSurfaces(0, nullptr, 2.7, 0, 5, 4.6, 0.2, 0.4, radius, 0, nullptr, &a2, &b2), 0);
    EXPECT_NEAR(a1, a2, 1e-12);
    EXPECT_NEAR(b1, b2, 1e-12);
    EXPECT_NEAR(a1, 5 * 2.7, 1e-12);
  }
}

TEST(WallSurfaces, ClipRingFollowsThePlanes) {
  ASSERT_TRUE(InitClipRing(2));
  // x + z <= 5 cuts the top right corner of 0..4 by 0..3; z <= 10 cuts nothing.
  const double a[2] = {1, 0}, c[2] = {1, 1}, d[2] = {5, 10};
  // Preset to a value that is neither 0 nor 1, so a flag left unwritten fails the test.
  uint8_t flags[2] = {9, 9};
  ASSERT_TRUE(ClipFaceRect(2, a, 0, 4, 0, 3, c, d, flags, false));
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);
  // The handle starts empty, so CopyClipRing has to give it room for the five x, z pairs; it is
  // dereferenced only after that call.
  tb::Handle h = NewHdl(0);
  ASSERT_NE(h, nullptr);
  int32_t n = 0;
  ASSERT_TRUE(CopyClipRing(&n, h));
  ASSERT_EQ(n, 5);
  // The corner (4, 3) has x + z = 7 and is dropped; the plane meets x = 4 at z = 1 and z = 3 at x
  // = 2, so two points replace one.
  const double want[5][2] = {{0, 0}, {4, 0}, {4, 1}, {2, 3}, {0, 3}};
  const double* got = reinterpret_cast<const double*>(*h);
  for (int i = 0; i < 5; i++) {
    EXPECT_NEAR(got[2 * i], want[i][0], 1e-12);
    EXPECT_NEAR(got[2 * i + 1], want[i][1], 1e-12);
  }
  DisposeHdl(h);
  // A plane with the whole rectangle outside it: false, and no flags from it on.
  const double a2[2] = {0, 1}, c2[2] = {1, 0}, d2[2] = {-1, 10};
  uint8_t flags2[2] = {9, 9};
  EXPECT_FALSE(ClipFaceRect(2, a2, 0, 4, 0, 3, c2, d2, flags2, false));
  EXPECT_EQ(flags2[0], 0);
  EXPECT_EQ(flags2[1], 0);
  FreeClipRing();
}

}  // namespace

}  // namespace wall3d_surfaces_test
