/*
 * Checks the intersection routines for lines, segments, circles, arcs and an ellipse against
 * figures whose meeting points can be worked out by hand. Two-point results come back in a
 * LineSeg, the first point in beg and the second in end. The segment and arc forms return bits
 * instead of a bool: 1 when beg counts, 2 when end counts. The Tol forms take their tolerance from
 * the caller, and several cases run both forms on the same figure to show where they differ. The
 * tests share no state.
 */
#include "geom/intersections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/points_boxes.h"
#include "geom_test_support.h"

namespace intersections_test {

namespace {

LineSeg Seg(double x1, double y1, double x2, double y2) { return {{x1, y1}, {x2, y2}}; }

// A unit segment from the origin at the given angle, so that two of them differ in direction only.
LineSeg RaySeg(double ang) { return Seg(0.0, 0.0, std::cos(ang), std::sin(ang)); }

TEST(LineIntersections, CrossingLines) {
  LineSeg a = Seg(0.0, 0.0, 4.0, 4.0), b = Seg(0.0, 4.0, 4.0, 0.0);
  Coord out;
  ASSERT_TRUE(LineLineInters(&a, &b, &out));
  EXPECT_NEAR(out.x, 2.0, 1e-12);
  EXPECT_NEAR(out.y, 2.0, 1e-12);
  // The infinite lines meet beyond the segments.
  LineSeg c = Seg(10.0, 0.0, 10.0, 1.0);
  ASSERT_TRUE(LineLineInters(&a, &c, &out));
  EXPECT_NEAR(out.y, 10.0, 1e-12);
  // The lines meet at (10, 10), but the first segment already ends at (4, 4).
  EXPECT_FALSE(SegSegInters(&a, &c, &out));
  EXPECT_TRUE(SegSegInters(&a, &b, &out));
  // A segment end touching the other within InterEps counts.
  LineSeg d = Seg(2.0000005, 2.0000005, 5.0, 1.0);
  EXPECT_TRUE(SegSegInters(&a, &d, &out));
}

TEST(LineIntersections, DegenerateAndParallelRefused) {
  LineSeg shortSeg = Seg(0.0, 0.0, 0.0000005, 0.0);
  LineSeg any = Seg(0.0, -1.0, 0.0, 1.0);
  // Filled with a value that is no result, so that the zeros below show the clearing.
  Coord out = {7.0, 7.0};
  EXPECT_FALSE(LineLineInters(&shortSeg, &any, &out));
  EXPECT_EQ(out.x, 0.0);  // cleared first
  EXPECT_EQ(out.y, 0.0);
  // Half a millionth of a radian counts as parallel, while 1e-4 below does not, even though both
  // pairs meet at the origin.
  LineSeg x = RaySeg(0.0), nearly = RaySeg(0.5e-6);
  EXPECT_FALSE(LineLineInters(&x, &nearly, &out));
  LineSeg slight = RaySeg(1e-4);
  EXPECT_TRUE(LineLineInters(&x, &slight, &out));
}

TEST(LineIntersections, TolVariantParallelThresholdIsOneDegree) {
  const double deg = kPi / 180.0;
  LineSeg x = Seg(0.0, 0.0, 1.0, 0.0);
  Coord out;
  struct Case {
    double angDeg;
    bool meets;
  } cases[] = {{0.5, false}, {5.0, true}, {90.0, true}, {179.5, false}};
  // 179.5 degrees is half a degree from parallel in the opposite direction, so it is refused like
  // 0.5.
  for (const Case& c : cases) {
    // Starting at (0, 1) keeps the lines apart at the origin. At 0.5 degrees they would still meet
    // near x = -115, so a refusal is due to the angle alone.
    LineSeg other = Seg(0.0, 1.0, std::cos(c.angDeg * deg), 1.0 + std::sin(c.angDeg * deg));
    EXPECT_EQ(LineLineIntersTol(&x, &other, &out, 0.001), c.meets) << c.angDeg;
  }
  // About 0.0007 long: too short for a tolerance of 0.01, long enough for 0.0001.
  LineSeg shortSeg = Seg(0.0, 0.0, 0.0005, 0.0005);
  LineSeg vert = Seg(5.0, 0.0, 5.0, 1.0);
  EXPECT_FALSE(LineLineIntersTol(&shortSeg, &vert, &out, 0.01));
  EXPECT_TRUE(LineLineIntersTol(&shortSeg, &vert, &out, 0.0001));
  // The first segment ends 0.05 short of the second, which lies between the two tolerances.
  LineSeg a = Seg(0.0, 0.0, 1.0, 0.0), b = Seg(1.05, -1.0, 1.05, 1.0);
  EXPECT_FALSE(SegSegIntersTol(&a, &b, &out, 0.01));
  EXPECT_TRUE(SegSegIntersTol(&a, &b, &out, 0.1));
}

TEST(CircleIntersections, LineAndCircle) {
  Circle c = {{0.0, 0.0}, 1.0};
  LineSeg l = Seg(-2.0, 0.0, 2.0, 0.0);
  LineSeg out;
  ASSERT_TRUE(LineCircleInters(&c, &l, &out));
  EXPECT_NEAR(out.beg.x, 1.0, 1e-12);  // farther along the line first
  EXPECT_NEAR(out.end.x, -1.0, 1e-12);
  // Passing 0.00005 outside: the tangent slack gives two equal points at the foot.
  LineSeg grazing = Seg(-2.0, 1.00005, 2.0, 1.00005);
  ASSERT_TRUE(LineCircleInters(&c, &grazing, &out));
  EXPECT_DOUBLE_EQ(out.beg.x, 0.0);
  EXPECT_DOUBLE_EQ(out.end.x, 0.0);
  EXPECT_DOUBLE_EQ(out.beg.y, 1.00005);
  // At 0.001 outside the circle the built-in slack no longer reaches, but a tolerance of 0.01
  // does.
  LineSeg missing = Seg(-2.0, 1.001, 2.0, 1.001);
  EXPECT_FALSE(LineCircleInters(&c, &missing, &out));
  // A miss clears the result; the previous call had left 1.00005 here.
  EXPECT_EQ(out.beg.y, 0.0);
  EXPECT_TRUE(LineCircleIntersTol(&c, &missing, &out, 0.01));

  LineSeg inside = Seg(0.0, 0.0, 5.0, 0.0);  // ends inside the circle: one point on it
  // The line meets the circle at x = 1 and x = -1. Only the first is on the segment, and being
  // farther along it sits in beg, hence bit 1.
  int bits = SegCircleInters(&c, &inside, &out);
  EXPECT_EQ(bits, 1);
  EXPECT_NEAR(out.beg.x, 1.0, 1e-12);
  LineSeg reversed = Seg(5.0, 0.0, 0.0, 0.0);
  // Running the other way, x = -1 is farther along and takes beg, so the point on the segment is
  // now in end and gives bit 2.
  EXPECT_EQ(SegCircleInters(&c, &reversed, &out), 2);
  LineSeg outside = Seg(2.0, 0.0, 5.0, 0.0);
  EXPECT_EQ(SegCircleInters(&c, &outside, &out), 0);
}

TEST(CircleIntersections, TwoCircles) {
  Circle a = {{0.0, 0.0}, 1.0}, b = {{0.0, 0.0}, 2.0};
  LineSeg out = Seg(9.0, 9.0, 9.0, 9.0);
  EXPECT_FALSE(CircleCircleInters(&a, &b, &out));  // equal centres: out left alone
  EXPECT_EQ(out.beg.x, 9.0);
  EXPECT_EQ(out.end.y, 9.0);

  Circle c = {{2.0, 0.0}, 1.0};  // externally tangent
  ASSERT_TRUE(CircleCircleInters(&a, &c, &out));
  EXPECT_NEAR(out.beg.x, 1.0, 1e-12);
  EXPECT_EQ(out.beg.x, out.end.x);
  EXPECT_EQ(out.beg.y, out.end.y);

  // With centres 1 apart the circles meet halfway, at x = 0.5 and y = plus or minus sqrt(1 -
  // 0.25).
  Circle d = {{1.0, 0.0}, 1.0};
  ASSERT_TRUE(CircleCircleInters(&a, &d, &out));
  EXPECT_NEAR(out.beg.x, 0.5, 1e-12);
  EXPECT_NEAR(out.beg.y, std::sqrt(0.75), 1e-12);  // left of the centre line first
  EXPECT_NEAR(out.end.y, -std::sqrt(0.75), 1e-12);

  Circle apart = {{3.0, 0.0}, 1.0};
  EXPECT_FALSE(CircleCircleInters(&a, &apart, &out));
  // Its farthest point from the other centre is at 0.5 + 0.2 = 0.7, inside radius 1.
  Circle nested = {{0.5, 0.0}, 0.2};
  EXPECT_FALSE(CircleCircleInters(&a, &nested, &out));
  // The Tol variant has no slack in the apart test.
  Circle barely = {{2.0000005, 0.0}, 1.0};
  EXPECT_TRUE(CircleCircleInters(&a, &barely, &out));
  EXPECT_FALSE(CircleCircleIntersTol(&a, &barely, &out, 1e-6));
}

TEST(CircleIntersections, ArcsKeepOnlyPointsOnTheirRange) {
  // Upper half of the unit circle, counter-clockwise.
  ElemEdge upper = ArcEdge({0.0, 0.0}, 1.0, 0.0, kPi, false);
  LineSeg vertical = Seg(0.5, -2.0, 0.5, 2.0);
  LineSeg out;
  // The segment runs upwards, so the upper point is farther along and comes first.
  EXPECT_EQ(SegArcInters(&upper, &vertical, &out), 1);
  EXPECT_GT(out.beg.y, 0.0);
  // Counter-clockwise from pi to 0 is the lower half, which holds only the second point.
  ElemEdge lowerCw = ArcEdge({0.0, 0.0}, 1.0, kPi, 0.0, false);
  EXPECT_EQ(SegArcInters(&lowerCw, &vertical, &out), 2);
  // The same upper half given clockwise from pi to 0.
  ElemEdge upperCw = ArcEdge({0.0, 0.0}, 1.0, kPi, 0.0, true);
  EXPECT_EQ(SegArcInters(&upperCw, &vertical, &out), 1);

  ElemEdge other = ArcEdge({1.0, 0.0}, 1.0, kHalfPi, 1.5 * kPi, false);  // left half
  // The circles meet at x = 0.5 above and below the axis. Both arcs hold the upper point, but only
  // the second arc holds the lower one.
  EXPECT_EQ(ArcArcInters(&upper, &other, &out), 1);
  EXPECT_NEAR(out.beg.x, 0.5, 1e-12);
  EXPECT_GT(out.beg.y, 0.0);

  // An arc ending just short of the line: only the Tol variant accepts it.
  ElemEdge shortArc = ArcEdge({0.0, 0.0}, 1.0, 0.0, std::acos(0.5) - 0.005, false);
  EXPECT_EQ(SegArcInters(&shortArc, &vertical, &out), 0);
  EXPECT_EQ(SegArcIntersTol(&shortArc, &vertical, &out, 0.01), 1);
  // Seen from this centre the same crossing is at 120 degrees, and the arc starts 0.005 radians
  // after it. Both arcs miss the point, and 0.01 covers both gaps.
  ElemEdge otherShort = ArcEdge({1.0, 0.0}, 1.0, std::acos(-0.5) + 0.005, kPi, false);
  EXPECT_EQ(ArcArcInters(&shortArc, &otherShort, &out), 0);
  EXPECT_EQ(ArcArcIntersTol(&shortArc, &otherShort, &out, 0.01), 1);
}

TEST(EllipseIntersections, LineThroughRotatedEllipse) {
  // Axis along 45 degrees, radius 2 along, 1 across.
  Ellipse e = {{1.0, 1.0}, 2.0, 1.0, kPi / 4.0};
  LineSeg l = Seg(1.0, 1.0, 2.0, 2.0);  // along the axis through the centre
  LineSeg out;
  ASSERT_TRUE(LineEllipseInters(&e, &l, &out));
  EXPECT_NEAR(DistCoord(&out.beg, &e.centre), 2.0, 1e-9);
  EXPECT_NEAR(DistCoord(&out.end, &e.centre), 2.0, 1e-9);
  // At right angles to the axis, so the distance is the radius across.
  LineSeg across = Seg(1.0, 1.0, 0.0, 2.0);
  ASSERT_TRUE(LineEllipseInters(&e, &across, &out));
  EXPECT_NEAR(DistCoord(&out.beg, &e.centre), 1.0, 1e-9);
  // Every result lies on the ellipse: (along/2)^2 + (across/1)^2 = 1.
  LineSeg skew = Seg(0.0, 1.5, 3.0, 1.2);
  ASSERT_TRUE(LineEllipseInters(&e, &skew, &out));
  for (Coord p : {out.beg, out.end}) {
    double dx = p.x - 1.0, dy = p.y - 1.0;
    // Turns the offset from the centre by 45 degrees into parts along and across the axis.
    double al = (dx + dy) / std::sqrt(2.0), ac = (dy - dx) / std::sqrt(2.0);
    EXPECT_NEAR(al * al / 4.0 + ac * ac, 1.0, 1e-9);
  }
  // A zero radius is refused even though the line passes through this ellipse's centre.
  Ellipse flat = {{0.0, 0.0}, 2.0, 0.0, 0.0};
  EXPECT_FALSE(LineEllipseInters(&flat, &l, &out));
}

}  // namespace

}  // namespace intersections_test
