// The axes of the standard parallel projections by kind and view angle.
#include <gtest/gtest.h>

#include <cmath>

#include "geom/proj_axes.h"

namespace proj_axes_test {
namespace {

TEST(ProjAxes, KindsHaveTheirTableAxesAndTurnTheirPlanAxesWithTheAngle) {
  // No accepted kind is expected to give a length of -5, so a value still there shows that a
  // refused call wrote nothing.
  ProjAxis axes[3] = {{-5, -5}, {-5, -5}, {-5, -5}};
  // Kinds 8 and 15 are gaps within 0..15; -1 and 16 lie outside it.
  for (int16_t kind : {-1, 8, 15, 16}) {
    EXPECT_FALSE(CalcProjAxes(kind, 270.0, axes)) << kind;
    EXPECT_EQ(axes[0].length, -5.0) << "nothing written for kind " << kind;
  }
  EXPECT_FALSE(CalcProjAxes(3, std::nan(""), axes));
  // At 270 degrees the axes come out unturned; other view angles add their difference from 270 to
  // the two plan axes.
  ASSERT_TRUE(CalcProjAxes(7, 270.0, axes));
  EXPECT_EQ(axes[0].length, 1.0);
  EXPECT_EQ(axes[0].angle, 7.13);
  EXPECT_EQ(axes[1].length, 0.5);
  EXPECT_EQ(axes[1].angle, -41.19);
  EXPECT_EQ(axes[2].angle, -90.0);
  ProjAxis turned[3];
  // 360 - 270 = 90, so 7.13 becomes 97.13 and -41.19 becomes 48.81.
  ASSERT_TRUE(CalcProjAxes(7, 360.0, turned));
  EXPECT_NEAR(turned[0].angle, 97.13, 1e-9);
  EXPECT_NEAR(turned[1].angle, 48.81, 1e-9);
  EXPECT_EQ(turned[2].angle, -90.0) << "the vertical axis stays";
  ASSERT_TRUE(CalcProjAxes(4, 270.0 + 360.0 * 3 + 180.0, turned));
  EXPECT_NEAR(turned[0].angle, 135.0, 1e-9) << "angles stay within -180 .. 180";
  for (int16_t kind = 0; kind < 16; ++kind) {
    if (kind == 8 || kind == 15) continue;
    EXPECT_TRUE(CalcProjAxes(kind, 0.0, axes)) << kind;
  }
}

}  // namespace
}  // namespace proj_axes_test
