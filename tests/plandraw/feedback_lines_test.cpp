// The feedback lines of the inputs: the gray XOR frame and the temporary line in its pen.
#include "plandraw/feedback_lines.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/pen_colours.h"
#include "base/screen_mapping.h"
#include "plandraw/draw_procs.h"
#include "plandraw/pen_services.h"
#include "platform/quickdraw_test_fixture.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"

namespace feedback_lines_test {

namespace {

using qdtest::R;

class FeedbackLinesTest : public qdtest::QuickDrawTest {
 protected:
  void SetUp() override {
    QuickDrawTest::SetUp();
    InitDrawProcs();  // the pens of the temporary line go through the drawing table
    ResetScreenView();
    ResetPenServices();
    SetTempLinePen(0);
  }
  void TearDown() override {
    SetTempLinePen(0);
    ResetPenServices();
    ResetScreenView();
    QuickDrawTest::TearDown();
  }
};

TEST_F(FeedbackLinesTest, FrameRectBWXorsAndKeepsThePort) {
  Clear();
  const tb::RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  tb::RGBForeColor(&red);
  tb::RGBBackColor(&blue);
  tb::PenSize(3, 2);
  tb::PenMode(tb::patCopy);
  const auto before = Snapshot();
  const tb::Rect r = R(4, 4, 30, 20);
  FrameRectBW(&r);
  EXPECT_FALSE(Ink().empty());
  EXPECT_FALSE(IsInk(4, 5) && IsInk(4, 6));  // gray: every other pixel along the left side
  EXPECT_TRUE(IsInk(4, 5) || IsInk(4, 6));
  EXPECT_FALSE(IsInk(5, 10));                 // one pixel wide
  FrameRectBW(&r);
  EXPECT_EQ(Snapshot(), before);              // XOR twice leaves nothing
  tb::PenState pen;
  tb::GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 3);
  EXPECT_EQ(pen.pnSize.v, 2);
  EXPECT_EQ(pen.pnMode, tb::patCopy);
  tb::RGBColor fore, back;
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  EXPECT_TRUE(tb::operator==(fore, red));
  EXPECT_TRUE(tb::operator==(back, blue));
}

TEST_F(FeedbackLinesTest, TempLineDrawsOnlyWithAPen) {
  Clear();
  const tb::Rect r = R(0, 0, 64, 48);
  const Box box{0.0, 0.0, 64.0, 48.0};
  SetWindowTransform(&r, &box, nullptr);
  const Coord a{2.0, 24.0}, b{40.0, 24.0};
  DrawTempLine(false, &a, &b);
  EXPECT_TRUE(Ink().empty());
  SetTempLinePen(5);
  DrawTempLine(false, &a, &b);
  EXPECT_TRUE(IsInk(10, 24));
  EXPECT_EQ(GetCurPenFore(), 5);
  DrawTempLine(true, &a, &b);
  EXPECT_TRUE(Ink().empty());
  EXPECT_EQ(GetTempLinePen(), 0);
  tb::PenState pen;
  tb::GetPenState(&pen);
  EXPECT_EQ(std::memcmp(&pen.pnPat, &tb::qd.black, sizeof pen.pnPat), 0);
}

}  // namespace

}  // namespace feedback_lines_test
