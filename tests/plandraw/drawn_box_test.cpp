// The drawn box: widened by every addition after a reset, untouched while drawing is captured into a
// picture or printed.
#include "plandraw/drawn_box.h"

#include <gtest/gtest.h>

#include "base/print_state.h"
#include "plandraw/pen_services.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"

namespace drawn_box_test {

namespace {

class DrawnBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    ResetScreenView();
    ResetPenServices();
    ResetPrintState();
  }
};

TEST_F(DrawnBoxTest, DrawnBoxStartsWithTheFirstAddition) {
  ResetDrawnBox();
  const Coord p{5.0, 6.0};
  AddPtToDrawnBox(&p);  // a first point far from the origin is the whole box
  ASSERT_TRUE(DrawnBoxValid());
  EXPECT_DOUBLE_EQ(DrawnBox().xMin, 5.0);
  EXPECT_DOUBLE_EQ(DrawnBox().yMax, 6.0);
  const Coord pts[2] = {{7.0, 1.0}, {4.0, 2.0}};
  AddPtsToDrawnBox(2, pts);
  const Box more{0.0, 3.0, 1.0, 9.0};
  ExtendDrawnBox(&more);
  EXPECT_DOUBLE_EQ(DrawnBox().xMin, 0.0);
  EXPECT_DOUBLE_EQ(DrawnBox().yMin, 1.0);
  EXPECT_DOUBLE_EQ(DrawnBox().xMax, 7.0);
  EXPECT_DOUBLE_EQ(DrawnBox().yMax, 9.0);

  ResetDrawnBox();
  SetPictureCapture(true);
  AddToDrawnBox(&more);
  EXPECT_FALSE(DrawnBoxValid());
  SetPictureCapture(false);
  SetPrintState(true, 300, 100);
  AddPtToDrawnBox(&p);
  EXPECT_FALSE(DrawnBoxValid());
}

}  // namespace

}  // namespace drawn_box_test
