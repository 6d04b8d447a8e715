// The frame of a copied drawing's picture: the pixel rectangle at paper size in points, an empty one
// widened by a pixel on every side, one that stays empty refused (the copy then leaves the clipboard
// alone).
#include "planfile/clip_commands.h"

#include <gtest/gtest.h>

namespace clip_commands_test {

namespace {

TEST(CopyPictFrame, PixelsBecomePointsAtPaperSizeAndEmptyFramesAreWidened) {
  struct Case {
    tb::Rect pix;
    double scale;
    tb::Rect frame;
    bool ok;
  };
  // One centimetre of model a pixel; 2834.6456692913 points a metre of paper.
  const Case cases[] = {
      {{0, 0, 50, 100}, 100, {0, 0, 14, 28}, true},      // 1 m x 0.5 m at 1:100: 28.3 x 14.2 points
      {{10, 20, 60, 120}, 50, {0, 0, 28, 57}, true},     // the place of the rectangle does not matter
      {{0, 0, 0, 100}, 100, {-1, -1, 1, 29}, true},      // no height: widened
      {{0, 0, 1, 1}, 100, {-1, -1, 1, 1}, true},         // rounds to nothing: widened
      {{0, 100, 50, 0}, 100, {-1, -1, 15, -27}, false},  // turned over: still empty
  };
  for (const Case& c : cases) {
    tb::Rect frame{};
    EXPECT_EQ(CopyPictFrame(c.pix, c.scale, 0.01, 0.01, &frame), c.ok) << c.pix.right;
    EXPECT_EQ(frame.top, c.frame.top);
    EXPECT_EQ(frame.left, c.frame.left);
    EXPECT_EQ(frame.bottom, c.frame.bottom) << c.pix.right;
    EXPECT_EQ(frame.right, c.frame.right) << c.pix.right;
  }
}

}  // namespace

}  // namespace clip_commands_test
