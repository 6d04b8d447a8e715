// The window transform: the screen mapping of a window from its kind, zoom box or shown rectangle,
// the pixels per millimetre, and the shown input rectangle following the plan's mapping.
#include <gtest/gtest.h>

#include <cmath>

#include "base/number_texts.h"
#include "base/print_state.h"
#include "base/screen_mapping.h"
#include "plandraw/pen_services.h"
#include "platform/quickdraw_test_fixture.h"
#include "scripthost/view_transform_stack.h"
#include "support/window_rig.h"
#include "tools/input_globals.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"

namespace window_transform_test {

namespace {

using qdtest::R;

// A distinct address per fake window; the mapping code only compares window pointers.
tb::CGrafPort gPlanPort{}, gOtherPort{}, g3DPort{}, gPictPort{};

class WindowTransformTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    ResetScreenView();
    ResetInputGlobals();
    ResetPenServices();
    ResetPrintState();
    ResetViewTransformStack();
    SetTempLinePen(0);
  }
  // A plan-style window of 200 x 100 pixels showing the box (0, 0)-(20, 10).
  static void MapPlan() {
    ListPortAsWindow(&gPlanPort, kWinKindPlan);
    const tb::Rect r = R(0, 0, 200, 100);
    const Box box{0.0, 0.0, 20.0, 10.0};
    SetWindowTransform(&r, &box, &gPlanPort);
  }
};

TEST_F(WindowTransformTest, ZoomBoxFillsTheRectangle) {
  MapPlan();
  const ScreenMappingRec* m = &ScreenMapping();
  EXPECT_DOUBLE_EQ(m->scaleH, 0.1);
  EXPECT_DOUBLE_EQ(m->scaleV, 0.1);
  EXPECT_DOUBLE_EQ(m->originX, 0.0);
  EXPECT_DOUBLE_EQ(m->originY, 10.0);
  EXPECT_EQ(XToPix(0.0), 0);
  EXPECT_EQ(XToPix(20.0), 200);
  EXPECT_EQ(YToPix(10.0), 0);  // the box's top is the rectangle's top
  EXPECT_EQ(YToPix(0.0), 100);
  EXPECT_DOUBLE_EQ(ShownRect().xMax, 20.0);
  // 1:100 gives 0.1 m per paper millimetre; at 0.1 m per pixel that is one pixel per millimetre.
  EXPECT_DOUBLE_EQ(GetPixPerMM(), 1.0);
}

TEST_F(WindowTransformTest, TheShownRectangleServesWhenNoBoxIsGiven) {
  ListPortAsWindow(&gOtherPort, 23);  // a window without a view of its own: the live zoom top serves
  SetShownRect(Box{0, 0, 1, 1});
  SetShownRect(Box{10, 20, 30, 40});
  const tb::Rect r = R(10, 10, 110, 110);
  SetWindowTransform(&r, nullptr, &gOtherPort);
  EXPECT_DOUBLE_EQ(ShownRect().xMin, 10.0);
  EXPECT_DOUBLE_EQ(ScreenMapping().scaleH, 0.2);
  // The box maps onto the whole rectangle, whose corner is not at pixel 0.
  EXPECT_EQ(XToPix(10.0), 10);
  EXPECT_EQ(XToPix(30.0), 110);
  EXPECT_EQ(YToPix(40.0), 10);
  EXPECT_EQ(YToPix(20.0), 110);
}

TEST_F(WindowTransformTest, PictureWindowsCountPixelsUpFromTheBottom) {
  ListPortAsWindow(&gPictPort, kWinKindPicture2);
  const tb::Rect r = R(0, 0, 300, 150);
  SetWindowTransform(&r, nullptr, &gPictPort);
  EXPECT_DOUBLE_EQ(PixToX(17), 17.0);
  EXPECT_DOUBLE_EQ(PixToY(150), 0.0);
  EXPECT_DOUBLE_EQ(PixToY(0), 150.0);
}

TEST_F(WindowTransformTest, ThreeDWindowsTakeTheTopViewTransform) {
  ListPortAsWindow(&g3DPort, kWinKind3D);
  ASSERT_TRUE(PushViewTransform(ViewTransformEntry{1.0f, 1.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(PushViewTransform(ViewTransformEntry{4.0f, 2.0f, 100.0f, 50.0f}));
  const tb::Rect r = R(0, 0, 400, 200);
  SetWindowTransform(&r, nullptr, &g3DPort);
  const ScreenMappingRec* m = &ScreenMapping();
  EXPECT_DOUBLE_EQ(m->scaleH, 0.25);
  EXPECT_DOUBLE_EQ(m->scaleV, 0.5);
  EXPECT_DOUBLE_EQ(m->originX, -25.0);
  EXPECT_DOUBLE_EQ(m->originY, -25.0);
  const Box& v = ShownRect();
  EXPECT_DOUBLE_EQ(v.xMin, -25.0);
  EXPECT_DOUBLE_EQ(v.yMin, -25.0);
  EXPECT_DOUBLE_EQ(v.xMax, 75.0);
  EXPECT_DOUBLE_EQ(v.yMax, 25.0);  // the height mapped horizontally
}

TEST_F(WindowTransformTest, PixelsPerMillimetreWhilePrinting) {
  SetPrintState(true, 600, 50);
  MapPlan();
  EXPECT_NEAR(GetPixPerMM(), 600.0 / 50.0 * 0.1 * 39.370078740157, 1e-9);
}

TEST_F(WindowTransformTest, ShownInputRectangleFollowsThePlanMapping) {
  InputRectRec* in = GetInputRect();
  in->box = Box{2.0, 3.0, 4.0, 5.0};
  in->shown = 1;
  SetInputState(kInputStateRect2);
  MapPlan();
  EXPECT_EQ(in->pixRect.left, 20);
  EXPECT_EQ(in->pixRect.right, 40);
  EXPECT_EQ(in->pixRect.top, 50);
  EXPECT_EQ(in->pixRect.bottom, 70);
  // Not shown, or another window: left alone.
  in->pixRect = tb::Rect{};
  in->shown = 0;
  MapPlan();
  EXPECT_EQ(in->pixRect.right, 0);
  in->shown = 1;
  ListPortAsWindow(&gOtherPort, 23);
  const tb::Rect r = R(0, 0, 10, 10);
  const Box box{0, 0, 1, 1};
  SetWindowTransform(&r, &box, &gOtherPort);
  EXPECT_EQ(in->pixRect.right, 0);
}

}  // namespace

}  // namespace window_transform_test
