// Vector angles by quadrant and on the axes, and the wall face distances with their clamping.
#include "base/wall_side_offsets.h"

#include <gtest/gtest.h>

#include <numbers>

namespace wall_side_offsets_test {

namespace {

constexpr double kPi = std::numbers::pi;

TEST(VecAngle, QuadrantsAxesAndTolerance) {
  struct Case {
    double dx, dy, angle;
  };
  // Expected angles run from -pi/4 up to 3pi/2 instead of one normalized turn: (1, -1) gives
  // -pi/4, yet (0, -2) gives 3pi/2. Components of 0.00005 and 0.00009 count as zero, so (0.00009,
  // -0.00009) gives 0 like the null vector.
  const Case cases[] = {
      {1, 1, kPi / 4},       {-1, 1, 3 * kPi / 4},   {-1, -1, 5 * kPi / 4}, {1, -1, -kPi / 4},
      {0, 2, kPi / 2},       {0, -2, 3 * kPi / 2},   {3, 0, 0},             {-3, 0, kPi},
      {0.00005, 5, kPi / 2}, {-5, 0.00009, kPi},     {0.00009, -0.00009, 0}, {0, 0, 0},
      {2, 0.5, 0.24497866312686414},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CalcVecAngle(c.dx, c.dy), c.angle, 1e-12) << c.dx << ", " << c.dy;
  }
}

TEST(WallSideOffsets, FacesBySideKindClamped) {
  struct Case {
    uint8_t kind;
    double thickness, offset, pos, neg;
  };
  // For kind 0 the positive face is thickness + offset held to 0..0.3, so 0.3 + 0.2 = 0.5 becomes
  // 0.3. For kind 1 both faces come from -offset, so 0.7 is cut to 0.3. Kinds 2 and 3 ignore the
  // offset.
  const Case cases[] = {
      {0, 0.3, -0.1, 0.2, -0.3},   // offset - thickness = -0.4, clamped
      {0, 0.3, 0.2, 0.3, -0.1},
      {0, 0.3, -0.5, 0.0, -0.3},
      {1, 0.3, -0.1, 0.1, 0.0},
      {1, 0.3, 0.1, 0.0, -0.1},
      {1, 0.3, -0.7, 0.3, 0.0},
      {2, 0.3, 9.0, 0.0, -0.15},
      {3, 0.3, -9.0, 0.0, -0.15},
      {4, 0.3, 0.1, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(GetWallSideOffs(c.kind, c.thickness, c.offset), c.pos, 1e-12)
        << "kind " << int{c.kind} << " offset " << c.offset;
    EXPECT_NEAR(GetWallSideOffsNeg(c.kind, c.thickness, c.offset), c.neg, 1e-12)
        << "kind " << int{c.kind} << " offset " << c.offset;
  }
}

}  // namespace

}  // namespace wall_side_offsets_test
