/*
 * Checks the conversion between model coordinates and window pixels, together with the box,
 * corner, rotation and line clipping helpers built around it. The mapping is global state, so the
 * fixture resets it before and after each test, and tests that convert coordinates call MapPlan
 * first. Pixel results are expected to stop at gPixLimit instead of wrapping around in 16 bits.
 */
#include "base/screen_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/number_texts.h"
#include "geom/points_boxes.h"
#include "platform/quickdraw_test_fixture.h"

namespace screen_mapping_test {

namespace {

using qdtest::R;

// The mapping of a plan-style window of 200 x 100 pixels showing the box (0, 0)-(20, 10).
class ScreenMappingTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreenMapping(); }
  void TearDown() override { ResetScreenMapping(); }
  // One pixel is 0.1 units, x = 0 lies at pixel 0 and y = 10 at the top. Model y grows upwards
  // while pixels grow downwards, so y = 0 falls on pixel 100.
  static void MapPlan() { SetScreenMapping(0.1, 0.1, 0.0, 10.0); }
};

TEST_F(ScreenMappingTest, RoundTripStaysWithinHalfAPixel) {
  MapPlan();
  for (double x : {-3.33, 0.04, 0.05, 1.234567, 7.77, 19.96}) {
    // 0.05 is half a pixel in model units; the tiny extra allows for floating-point error.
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
  // The signs are swapped compared with x because the y axis is flipped.
  EXPECT_EQ(YToPix(-1e12), gPixLimit);
  EXPECT_EQ(YToPix(1e12), -gPixLimit);
  const tb::Point p = XYToPt(5e6, -5e6);
  EXPECT_EQ(p.h, gPixLimit);
  EXPECT_EQ(p.v, gPixLimit);
  // The 32-bit variants keep what the 16-bit ones cannot.
  EXPECT_EQ(XToPixL(4000.0), 40000);
  // The real variant neither clamps nor rounds, so the fraction of a pixel survives.
  EXPECT_DOUBLE_EQ(XToPixReal(4000.04), 40000.4);
  tb::Rect r;
  BoxToPixRect(&r, -1e7, -1e7, 1e7, 1e7);
  EXPECT_EQ(r.left, -gPixLimit);
  EXPECT_EQ(r.right, gPixLimit);
  EXPECT_EQ(r.top, -gPixLimit);
  EXPECT_EQ(r.bottom, gPixLimit);
}

// The box only ever grows, along one axis, until it has the window's proportions. For the 200 by
// 100 window a 4 by 4 box becomes 8 wide around x = 2, giving -2 to 6; for the 100 by 400 window a
// 2 by 2 box becomes 8 high around y = 1, giving -3 to 5.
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
  // Codes run row by row from the top left, and the top row has the larger y.
  const Case cases[] = {{1, 1, 4}, {2, 3, 4}, {3, 5, 4}, {4, 1, 3}, {5, 3, 3},
                        {6, 5, 3}, {7, 1, 2}, {8, 3, 2}, {9, 5, 2}};
  for (const Case& k : cases) {
    Coord p{-9, -9};
    ShapeAnchorPoint(&p, c, k.code);
    EXPECT_DOUBLE_EQ(p.x, k.x) << k.code;
    EXPECT_DOUBLE_EQ(p.y, k.y) << k.code;
  }
  Coord untouched{-9, -9};
  // Codes outside 1 to 9 leave the point as it was, so callers must give it a value beforehand.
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
    // The sine comes before the cosine in the argument list.
    RotCoordAround(&pivot, &boxCentre, &turned, std::sin(ang), std::cos(ang));
    EXPECT_NEAR(centre.x, turned.x, 1e-9) << ang;
    EXPECT_NEAR(centre.y, turned.y, 1e-9) << ang;
  }
  // Below the angle threshold the corners are not turned.
  RotateCorners(&b, &pivot, 0.00009, c);
  // Even this small angle would move the corner by about 0.001, since it lies 12 units from the
  // pivot, so the comparison would notice a turn.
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
  // The return value is the clamped vertical coordinate.
  EXPECT_EQ(SetPixPt(&p, 40000, -40000), -gPixLimit);
  EXPECT_EQ(p.h, gPixLimit);

  const tb::Point centre{10, 10};
  // A QuickDraw point lists v before h, so this one lies 10 pixels to the right of the centre and
  // the turn brings it 10 pixels below.
  const tb::Point q = RotatePixPt(centre, tb::Point{10, 20}, 1.0, 0.0);  // a quarter turn
  EXPECT_EQ(q.h, 10);
  EXPECT_EQ(q.v, 20);
  const tb::Point far = RotatePixPt(tb::Point{15000, 15000}, tb::Point{-15000, -15000}, 1.0, 0.0);
  EXPECT_EQ(far.h, gPixLimit);
  EXPECT_EQ(far.v, -15000);
}

// With 0.1 units per pixel, x = 1.01 and 1.04 both round to pixel 10, while 1.06 rounds to 11.
TEST_F(ScreenMappingTest, SameScreenPtComparesWholePixels) {
  MapPlan();
  const Coord a{1.01, 1.01}, b{1.04, 0.98}, c{1.06, 1.01};
  EXPECT_TRUE(SameScreenPt(&a, &b));
  EXPECT_FALSE(SameScreenPt(&a, &c));
}

TEST_F(ScreenMappingTest, ClipLineToRect) {
  const tb::Rect r = R(0, 0, 100, 50);
  struct Case {
    int16_t h1, v1, h2, v2;
    bool visible;
    int16_t eh1, ev1, eh2, ev2;
  };
  // The expected end points count only for visible lines. The corner case has ends that share no
  // outside edge, so it can be rejected only by working out the crossings. The long lines span
  // more than 16 bits can hold, so the differences need a wider type.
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
    // Clipping changes the end points in place, so each case works on copies.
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
  // The right and bottom edges count as inside, which is why clipped lines may end at exactly 100
  // or 50.
  EXPECT_EQ(RectOutCode(100, 50, &r), 0);
}

}  // namespace

}  // namespace screen_mapping_test
