// The spline tool's directions at its points: smoothed from the points, taken from the dragged
// direction handles, or corners when the handles are missing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/spline_tool.h"

namespace spline_tool_test {

namespace {

const std::vector<Coord> kPoints{{0, 0}, {4, 0}, {4, 3}, {0, 3}};

TEST(SplineDirs, WithoutSmoothingAndWithoutHandlesEveryPointIsACorner) {
  for (const std::vector<Coord>& handles : {std::vector<Coord>{}, std::vector<Coord>{{1, 1}, {5, 1}}}) {
    std::vector<SplineDir> dirs;
    ASSERT_TRUE(SplineDirsFromInput(kPoints, handles, false, false, &dirs));
    ASSERT_EQ(dirs.size(), kPoints.size());
    for (const SplineDir& d : dirs) {
      EXPECT_EQ(d.lenPrev, 0.0);
      EXPECT_EQ(d.lenNext, 0.0);
      EXPECT_EQ(d.dirAng, 0.0);
    }
  }
}

TEST(SplineDirs, EachHandleGivesItsPointsLengthsAndAngle) {
  const std::vector<Coord> handles{{0, 2}, {7, 4}, {4, 3}, {-1, 3}};
  std::vector<SplineDir> dirs;
  ASSERT_TRUE(SplineDirsFromInput(kPoints, handles, false, false, &dirs));
  const double lens[] = {2.0, 5.0, 0.0, 1.0};
  const double angs[] = {M_PI / 2, std::atan2(4.0, 3.0), 0.0, M_PI};
  for (size_t i = 0; i < kPoints.size(); ++i) {
    EXPECT_NEAR(dirs[i].lenPrev, lens[i], 1e-12) << i;
    EXPECT_NEAR(dirs[i].lenNext, lens[i], 1e-12) << i;
    if (lens[i] > 0) {
      EXPECT_NEAR(dirs[i].dirAng, angs[i], 1e-12) << i;
    }
  }
}

// Smoothing ignores the handles: the inner points get handles on both sides, and a closed spline's
// first point too.
TEST(SplineDirs, SmoothingComputesDirectionsFromThePoints) {
  for (bool closed : {false, true}) {
    std::vector<SplineDir> dirs;
    ASSERT_TRUE(SplineDirsFromInput(kPoints, {}, true, closed, &dirs));
    ASSERT_EQ(dirs.size(), kPoints.size());
    EXPECT_GT(dirs[1].lenPrev, 0.0) << closed;
    EXPECT_GT(dirs[1].lenNext, 0.0) << closed;
    EXPECT_GT(dirs[2].lenNext, 0.0) << closed;
    if (closed) {
      EXPECT_GT(dirs[0].lenNext, 0.0);
    }
  }
}

}  // namespace

}  // namespace spline_tool_test
