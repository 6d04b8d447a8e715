#include "base/screen_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/number_texts.h"
#include "geom/points_boxes.h"
#include "base/print_state.h"
#include "plandraw/draw_procs.h"
#include "plandraw/pen_services.h"
#include "platform/quickdraw_test_fixture.h"
#include "scripthost/view_transform_stack.h"
#include "tools/input_globals.h"
#include "database/plan_db.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

using qdtest::R;

// A distinct address per fake window; the mapping code only compares window pointers.
tb::CGrafPort gPlanPort{}, gOtherPort{}, g3DPort{}, gPictPort{};

class ScreenMappingTest : public ::testing::Test {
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

TEST_F(ScreenMappingTest, ZoomBoxFillsTheRectangle) {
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

TEST_F(ScreenMappingTest, RoundTripStaysWithinHalfAPixel) {
  MapPlan();
  for (double x : {-3.33, 0.04, 0.05, 1.234567, 7.77, 19.96}) {
    EXPECT_LE(std::fabs(PixToX(XToPix(x)) - x), 0.05 + 1e-12) << x;
    EXPECT_LE(std::fabs(PixToY(YToPix(x)) - x), 0.05 + 1e-12) << x;
  }
  // Half a pixel rounds away from zero.
  EXPECT_EQ(XToPix(0.05), 1);
  EXPECT_EQ(XToPix(-0.05), -1);
}

TEST_F(ScreenMappingTest, FarValuesClampToThePixelLimit) {
  MapPlan();
  EXPECT_EQ(XToPix(1e9), gPixLimit);
  EXPECT_EQ(XToPix(-1e9), -gPixLimit);
  EXPECT_EQ(YToPix(-1e12), gPixLimit);
  EXPECT_EQ(YToPix(1e12), -gPixLimit);
  const tb::Point p = XYToPt(5e6, -5e6);
  EXPECT_EQ(p.h, gPixLimit);
  EXPECT_EQ(p.v, gPixLimit);
  // The 32-bit variants keep what the 16-bit ones cannot.
  EXPECT_EQ(XToPixL(4000.0), 40000);
  EXPECT_DOUBLE_EQ(XToPixReal(4000.04), 40000.4);
  tb::Rect r;
  BoxToPixRect(&r, -1e7, -1e7, 1e7, 1e7);
  EXPECT_EQ(r.left, -gPixLimit);
  EXPECT_EQ(r.right, gPixLimit);
  EXPECT_EQ(r.top, -gPixLimit);
  EXPECT_EQ(r.bottom, gPixLimit);
}

TEST_F(ScreenMappingTest, TheShownRectangleServesWhenNoBoxIsGiven) {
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

TEST_F(ScreenMappingTest, PictureWindowsCountPixelsUpFromTheBottom) {
  ListPortAsWindow(&gPictPort, kWinKindPicture2);
  const tb::Rect r = R(0, 0, 300, 150);
  SetWindowTransform(&r, nullptr, &gPictPort);
  EXPECT_DOUBLE_EQ(PixToX(17), 17.0);
  EXPECT_DOUBLE_EQ(PixToY(150), 0.0);
  EXPECT_DOUBLE_EQ(PixToY(0), 150.0);
}

TEST_F(ScreenMappingTest, ThreeDWindowsTakeTheTopViewTransform) {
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

TEST_F(ScreenMappingTest, PixelsPerMillimetreWhilePrinting) {
  SetPrintState(true, 600, 50);
  MapPlan();
  EXPECT_NEAR(GetPixPerMM(), 600.0 / 50.0 * 0.1 * 39.370078740157, 1e-9);
}

TEST_F(ScreenMappingTest, ShownInputRectangleFollowsThePlanMapping) {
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

TEST_F(ScreenMappingTest, FitBoxToRectWidensAboutTheCentre) {
  const tb::Rect wide = R(0, 0, 200, 100);
  Box square{0.0, 0.0, 4.0, 4.0};
  FitBoxToRect(&square, &wide);
  EXPECT_DOUBLE_EQ(square.xMin, -2.0);
  EXPECT_DOUBLE_EQ(square.xMax, 6.0);
  EXPECT_DOUBLE_EQ(square.yMin, 0.0);
  EXPECT_DOUBLE_EQ(square.yMax, 4.0);
  const tb::Rect tall = R(0, 0, 100, 400);
  Box box{0.0, 0.0, 2.0, 2.0};
  FitBoxToRect(&box, &tall);
  EXPECT_DOUBLE_EQ(box.yMin, -3.0);
  EXPECT_DOUBLE_EQ(box.yMax, 5.0);
  EXPECT_DOUBLE_EQ(box.xMax, 2.0);
}

TEST_F(ScreenMappingTest, CornersAndAnchors) {
  const Box b{1.0, 2.0, 5.0, 4.0};
  Coord c[4];
  BoxToCorners(c, &b);
  Box back{};
  CornersToBox(&back, c);
  EXPECT_DOUBLE_EQ(back.xMin, b.xMin);
  EXPECT_DOUBLE_EQ(back.yMin, b.yMin);
  EXPECT_DOUBLE_EQ(back.xMax, b.xMax);
  EXPECT_DOUBLE_EQ(back.yMax, b.yMax);

  BoxToCornersCW(c, &b);
  struct Case {
    int16_t code;
    double x, y;
  };
  const Case cases[] = {{1, 1, 4}, {2, 3, 4}, {3, 5, 4}, {4, 1, 3}, {5, 3, 3},
                        {6, 5, 3}, {7, 1, 2}, {8, 3, 2}, {9, 5, 2}};
  for (const Case& k : cases) {
    Coord p{-9, -9};
    ShapeAnchorPoint(&p, c, k.code);
    EXPECT_DOUBLE_EQ(p.x, k.x) << k.code;
    EXPECT_DOUBLE_EQ(p.y, k.y) << k.code;
  }
  Coord untouched{-9, -9};
  ShapeAnchorPoint(&untouched, c, 10);
  ShapeAnchorPoint(&untouched, c, 0);
  EXPECT_EQ(untouched.x, -9);

  // The centre anchor of a rotated box is the box's centre, whatever the turn.
  const Coord pivot{-7.0, 11.0};
  for (double ang : {0.3, 1.5707963, 2.9, -4.0}) {
    RotateCorners(&b, &pivot, ang, c);
    Coord centre{};
    ShapeAnchorPoint(&centre, c, 5);
    const Coord boxCentre{3.0, 3.0};
    Coord turned{};
    RotCoordAround(&pivot, &boxCentre, &turned, std::sin(ang), std::cos(ang));
    EXPECT_NEAR(centre.x, turned.x, 1e-9) << ang;
    EXPECT_NEAR(centre.y, turned.y, 1e-9) << ang;
  }
  // Below the angle threshold the corners are not turned.
  RotateCorners(&b, &pivot, 0.00009, c);
  EXPECT_DOUBLE_EQ(c[0].x, 1.0);
  EXPECT_DOUBLE_EQ(c[0].y, 2.0);
}

TEST_F(ScreenMappingTest, PixelPointsAndRectanglesAreClamped) {
  tb::Rect r;
  SetPixRect(&r, -20000, 5, 70000, 16000);
  EXPECT_EQ(r.left, -gPixLimit);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.right, gPixLimit);
  EXPECT_EQ(r.bottom, 16000);
  tb::Point p;
  EXPECT_EQ(SetPixPt(&p, 40000, -40000), -gPixLimit);
  EXPECT_EQ(p.h, gPixLimit);

  const tb::Point centre{10, 10};
  const tb::Point q = RotatePixPt(centre, tb::Point{10, 20}, 1.0, 0.0);  // a quarter turn
  EXPECT_EQ(q.h, 10);
  EXPECT_EQ(q.v, 20);
  const tb::Point far = RotatePixPt(tb::Point{15000, 15000}, tb::Point{-15000, -15000}, 1.0, 0.0);
  EXPECT_EQ(far.h, gPixLimit);
  EXPECT_EQ(far.v, -15000);
}

TEST_F(ScreenMappingTest, SameScreenPtComparesWholePixels) {
  MapPlan();
  const Coord a{1.01, 1.01}, b{1.04, 0.98}, c{1.06, 1.01};
  EXPECT_TRUE(SameScreenPt(&a, &b));
  EXPECT_FALSE(SameScreenPt(&a, &c));
}

TEST_F(ScreenMappingTest, DrawnBoxStartsWithTheFirstAddition) {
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

TEST_F(ScreenMappingTest, SnapToGridPerAxis) {
  ShownRect() = Box{-100, -100, 100, 100};
  SnapGridRec* g = GetSnapGrid();
  g->stepX = 0.5;
  g->stepY = 0.0;  // no snapping in y
  g->origin = Coord{0.1, 0.0};
  g->offset = Coord{0.05, 0.0};
  Coord p{1.2, 3.333};
  SnapToGrid(&p);
  EXPECT_NEAR(p.x, 1.15, 1e-12);
  EXPECT_DOUBLE_EQ(p.y, 3.333);
  // Outside the view box: clamped, except while an input of kind 1 to 5 runs.
  Coord far{250.2, -300.0};
  SnapToGrid(&far);
  EXPECT_DOUBLE_EQ(far.x, 100.0);
  EXPECT_DOUBLE_EQ(far.y, -100.0);
  SetInputKind(3);
  far = Coord{250.2, -300.0};
  SnapToGrid(&far);
  EXPECT_NEAR(far.x, 250.15, 1e-9);
  EXPECT_DOUBLE_EQ(far.y, -300.0);
}

TEST_F(ScreenMappingTest, SnapToPatternGrid) {
  ShownRect() = Box{-100, -100, 100, 100};
  SnapGridRec* g = GetSnapGrid();
  g->patX = PatternGridAxis{1, 4, 1.0, 0.25};  // period 2: one step of 1, four of 0.25
  g->patY = PatternGridAxis{0, 4, 1.0, 0.25};  // no main steps: y stays
  struct Case {
    double in, out;
  };
  const Case cases[] = {{2.6, 2.5}, {3.9, 4.0}, {-0.3, 0.0}, {0.1, 0.0}, {1.4, 1.0}, {2.0, 2.0}};
  for (const Case& c : cases) {
    Coord p{c.in, 7.77};
    SnapToPatternGrid(&p);
    EXPECT_NEAR(p.x, c.out, 1e-9) << c.in;
    EXPECT_DOUBLE_EQ(p.y, 7.77);
  }
  // Without small steps the main steps alone count.
  g->patX = PatternGridAxis{2, 0, 0.5, 0.0};
  Coord p{1.3, 0.0};
  SnapToPatternGrid(&p);
  EXPECT_NEAR(p.x, 1.5, 1e-9);
}

TEST_F(ScreenMappingTest, ClipLineToRect) {
  const tb::Rect r = R(0, 0, 100, 50);
  struct Case {
    int16_t h1, v1, h2, v2;
    bool visible;
    int16_t eh1, ev1, eh2, ev2;
  };
  const Case cases[] = {
      {10, 10, 90, 40, true, 10, 10, 90, 40},         // inside
      {-50, 20, 50, 20, true, 0, 20, 50, 20},          // across the left edge
      {50, -10, 50, 80, true, 50, 0, 50, 50},          // top to bottom
      {-10, -10, -5, 60, false, 0, 0, 0, 0},           // all left
      {120, 60, 200, 10, false, 0, 0, 0, 0},           // all right
      {-100, 80, 80, -100, false, 0, 0, 0, 0},         // passes the corner outside
      {-30000, 25, 30000, 25, true, 0, 25, 100, 25},   // long lines near the ends of the plane
      {-30000, -30000, 30000, 30000, true, 0, 0, 50, 50},
      {-32767, -32767, 32767, 32767, true, 0, 0, 50, 50},
  };
  for (const Case& c : cases) {
    int16_t h1 = c.h1, v1 = c.v1, h2 = c.h2, v2 = c.v2;
    EXPECT_EQ(ClipLineToRect(&h1, &v1, &h2, &v2, &r), c.visible) << c.h1 << "," << c.v1;
    if (c.visible) {
      EXPECT_EQ(h1, c.eh1) << c.h1;
      EXPECT_EQ(v1, c.ev1) << c.h1;
      EXPECT_EQ(h2, c.eh2) << c.h1;
      EXPECT_EQ(v2, c.ev2) << c.h1;
    }
  }
  EXPECT_EQ(RectOutCode(-1, -1, &r), 1 | 4);
  EXPECT_EQ(RectOutCode(101, 51, &r), 2 | 8);
  EXPECT_EQ(RectOutCode(100, 50, &r), 0);
}

class ScreenMappingDrawTest : public qdtest::QuickDrawTest {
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

TEST_F(ScreenMappingDrawTest, FrameRectBWXorsAndKeepsThePort) {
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
  EXPECT_TRUE(qdtest::operator==(fore, red));
  EXPECT_TRUE(qdtest::operator==(back, blue));
}

TEST_F(ScreenMappingDrawTest, TempLineDrawsOnlyWithAPen) {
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
