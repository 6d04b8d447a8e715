// The geometry of the dimension and label edits: witness lengths after the dimension line moved,
// the limits of a window-door dimension's distances, and where a dragged label bend lands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "database/record_layouts.h"
#include "dimensions/dim_edits.h"
#include "dimensions/label_edit.h"

namespace dim_label_edits_test {

namespace {

TEST(DimLineEdit, WitnessOfFixedLengthFollowsTheLine) {
  // The measured point 3 across the line (c = 3); the line moved by d.
  struct Case {
    double d, want;
  } cases[] = {
      {1.0, 2.0},    // towards the point by 1: 2 left
      {3.0, 0.0},    // onto it: cleared
      {4.5, 0.0},    // past it: cleared
      {-1.0, 3.0},   // away: the whole distance
      {-10.0, 3.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(WitnessLenAfterMove(2, 3.0, c.d, 7.0), c.want) << c.d;
    EXPECT_DOUBLE_EQ(WitnessLenAfterMove(2, -3.0, -c.d, 7.0), c.want) << c.d;  // the other side
  }
}

TEST(DimLineEdit, FreeWitnessTakesTheMoveAndOtherModesKeepTheirLength) {
  EXPECT_DOUBLE_EQ(WitnessLenAfterMove(3, 3.0, 2.0, 7.0), 2.0);
  EXPECT_DOUBLE_EQ(WitnessLenAfterMove(3, 3.0, -2.0, 7.0), -2.0);
  EXPECT_DOUBLE_EQ(WitnessLenAfterMove(3, 0.0, 2.0, 7.0), 2.0);
  EXPECT_DOUBLE_EQ(WitnessLenAfterMove(1, 3.0, 2.0, 7.0), 7.0);
  EXPECT_DOUBLE_EQ(WitnessLenAfterMove(0, 3.0, 2.0, 7.0), 7.0);
}

TEST(WinDimEdit, DistancesStayWithinTheirLimits) {
  EXPECT_DOUBLE_EQ(WinDimDistAfterMove(8, 4.0, 1.5, 3.0), 5.5);
  EXPECT_DOUBLE_EQ(WinDimDistAfterMove(8, 4.0, -6.0, 3.0), 0.0);   // never negative
  EXPECT_DOUBLE_EQ(WinDimDistAfterMove(20, 1.0, -1.0, 3.0), 0.0);
  EXPECT_DOUBLE_EQ(WinDimDistAfterMove(7, 4.0, 1.0, 3.0), 3.0);
  EXPECT_DOUBLE_EQ(WinDimDistAfterMove(7, 4.0, 3.0, 3.0), 1.5);    // never below half the text
  EXPECT_DOUBLE_EQ(WinDimDistAfterMove(7, 4.0, -2.0, 3.0), 6.0);
}

// A label pointing from (0, 0) over the bend (2, 0) to the text anchor (4, 0), text to the right.
Label Pointer(uint8_t angMode) {
  Label l;
  std::memset(&l, 0, sizeof l);
  l.pointerPt1 = {0, 0};
  l.elbow = {2, 0};
  l.pointerPt2 = {4, 0};
  l.dirAng = 0.0;
  l.angMode = angMode;
  return l;
}

TEST(LabelEdit, BendSlidesAlongThePointerLine) {
  Label l = Pointer(0);
  EXPECT_FALSE(PlaceLabelBend(&l, {1, 0.7}));
  EXPECT_DOUBLE_EQ(l.elbow.x, 1.0);
  EXPECT_DOUBLE_EQ(l.elbow.y, 0.0);
  EXPECT_EQ(l.turned, 0);
  EXPECT_DOUBLE_EQ(l.pointerPt2.x, 4.0);
}

TEST(LabelEdit, BendBehindTheTextFlipsTheLabel) {
  Label l = Pointer(0);
  EXPECT_TRUE(PlaceLabelBend(&l, {6, 0}));
  EXPECT_EQ(l.turned, 1);  // mirrored by the turned flag
  EXPECT_DOUBLE_EQ(l.elbow.x, 6.0);
  EXPECT_DOUBLE_EQ(l.pointerPt2.x, 4.0);  // the anchor keeps its distance from the bend
  EXPECT_DOUBLE_EQ(l.dirAng, 0.0);

  Label free = Pointer(3);
  EXPECT_TRUE(PlaceLabelBend(&free, {6, 0}));
  EXPECT_EQ(free.turned, 0);
  EXPECT_NEAR(free.dirAng, 3.14159265358979323846, 1e-12);  // a free label turns by half a turn
}

TEST(LabelEdit, BendOnTheAnchorGivesPointerAngleZero) {
  Label l = Pointer(3);
  l.dirAng = 0.4;
  l.elbow = {4 - 2 * std::cos(0.4), -2 * std::sin(0.4)};
  l.pointerPt2 = {4, 0};
  EXPECT_FALSE(PlaceLabelBend(&l, {4, 0}));
  EXPECT_DOUBLE_EQ(l.dirAng, 0.0);
}

}  // namespace

}  // namespace dim_label_edits_test
