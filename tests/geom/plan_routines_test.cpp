// Clipping, aspect fitting, XY line routines and arc bending.
#include <gtest/gtest.h>

#include <cmath>

#include "geom/arc_bending.h"
#include "geom/geom_tolerances.h"
#include "geom/view_clipping.h"
#include "geom/xy_lines.h"

namespace plan_routines_test {

namespace {

TEST(ClipSegToBox, DiagonalCrossingIsCutToTheEdges) {
  Box box = {0.0, 0.0, 10.0, 10.0};
  double x1 = -5, y1 = -5, x2 = 15, y2 = 15;
  EXPECT_FALSE(ClipSegToBox(&box, &x1, &y1, &x2, &y2));
  EXPECT_DOUBLE_EQ(x1, 0.0);
  EXPECT_DOUBLE_EQ(y1, 0.0);
  EXPECT_DOUBLE_EQ(x2, 10.0);
  EXPECT_DOUBLE_EQ(y2, 10.0);

  double a1 = -5, b1 = 2, a2 = -1, b2 = 8;  // left of the box
  EXPECT_TRUE(ClipSegToBox(&box, &a1, &b1, &a2, &b2));
  double c1 = 2, d1 = 2, c2 = 8, d2 = 3;  // inside: unchanged
  EXPECT_FALSE(ClipSegToBox(&box, &c1, &d1, &c2, &d2));
  EXPECT_EQ(c1, 2.0);
  EXPECT_EQ(d2, 3.0);
  double e1 = 5, f1 = -4, e2 = 5, f2 = 20;  // vertical through the box
  EXPECT_FALSE(ClipSegToBox(&box, &e1, &f1, &e2, &f2));
  EXPECT_DOUBLE_EQ(f1, 0.0);
  EXPECT_DOUBLE_EQ(f2, 10.0);
  // Passing outside a corner: after the x clip both ends lie above the box.
  double g1 = -10, h1 = 5, g2 = 5, h2 = 20;
  EXPECT_TRUE(ClipSegToBox(&box, &g1, &h1, &g2, &h2));
}

TEST(FitBoxToAspect, WidensTheShortSide) {
  double x0 = 0, y0 = 0, x1 = 10, y1 = 2;
  FitBoxToAspect(&x0, &y0, &x1, &y1, 100, 50);  // wants height = width / 2
  EXPECT_DOUBLE_EQ(y0, -1.5);
  EXPECT_DOUBLE_EQ(y1, 3.5);
  EXPECT_DOUBLE_EQ(x0, 0.0);
  double p0 = 0, q0 = 0, p1 = 2, q1 = 10;
  FitBoxToAspect(&p0, &q0, &p1, &q1, 100, 50);
  EXPECT_DOUBLE_EQ(p0, -9.0);
  EXPECT_DOUBLE_EQ(p1, 11.0);
  FitBoxToAspect(&p0, &q0, &p1, &q1, 0, 50);
  EXPECT_DOUBLE_EQ(p0, -9.0);
}

TEST(XYLines, DistanceArcCentreAndIntersection) {
  EXPECT_NEAR(DistToLine(3, 4, 0, 0, 10, 0), 4.0, 1e-12);
  EXPECT_EQ(DistToLine(5, 0, 0, 0, 10, 0), 0.0);  // on the line, no NaN
  EXPECT_NEAR(DistToLine(3, 4, 1, 1, 1, 1), std::sqrt(13.0), 1e-12);

  double x, y;
  ASSERT_TRUE(CalcArcCenterXY(&x, &y, 0, 0, 2, 0, kPi / 2));
  EXPECT_NEAR(x, 1.0, 1e-12);
  EXPECT_NEAR(y, 1.0, 1e-12);
  EXPECT_FALSE(CalcArcCenterXY(&x, &y, 0, 0, 0.0015, 0, 1.0));
  EXPECT_EQ(x, 0.0);

  ASSERT_TRUE(LineLineIntersXY(&x, &y, 0, 0, 1, 1, 0, 2, 2, 0));
  EXPECT_NEAR(x, 1.0, 1e-12);
  EXPECT_NEAR(y, 1.0, 1e-12);
  EXPECT_FALSE(LineLineIntersXY(&x, &y, 0, 0, 1, 0, 0, 1, std::cos(0.000005), 1 + std::sin(0.000005)));
  EXPECT_EQ(x, 0.0);
  EXPECT_TRUE(LineLineIntersXY(&x, &y, 0, 0, 1, 0, 0, 1, std::cos(0.0001), 1 + std::sin(0.0001)));
}

TEST(ArcFromBulge, HalfCircleAndBothTurningSenses) {
  Coord3D p1 = {0, 0, 0}, p2 = {2, 0, 0}, c;
  double r, a0, a1;
  ASSERT_TRUE(ArcFromBulge(&p1, &p2, 1.0, &c, &r, &a0, &a1));
  EXPECT_NEAR(c.x, 1.0, 1e-12);
  EXPECT_NEAR(c.y, 0.0, 1e-12);
  EXPECT_NEAR(r, 1.0, 1e-12);
  EXPECT_NEAR(a1 - a0, kPi, 1e-12);
  EXPECT_NEAR(a0, kPi, 1e-12);  // from p1
  ASSERT_TRUE(ArcFromBulge(&p1, &p2, -1.0, &c, &r, &a0, &a1));
  EXPECT_NEAR(std::fabs(a0), 0.0, 1e-12);  // from p2

  // A quarter circle counter-clockwise: bulge tan(pi/8), centre left of the chord.
  double b = std::tan(kPi / 8);
  ASSERT_TRUE(ArcFromBulge(&p1, &p2, b, &c, &r, &a0, &a1));
  EXPECT_NEAR(c.x, 1.0, 1e-12);
  EXPECT_NEAR(c.y, 1.0, 1e-12);
  EXPECT_NEAR(r, std::sqrt(2.0), 1e-12);
  // Both ends lie on the arc that runs from a0 counter-clockwise to a1.
  EXPECT_NEAR(c.x + r * std::cos(a0), 0.0, 1e-12);
  EXPECT_NEAR(c.x + r * std::cos(a1), 2.0, 1e-12);
  // Clockwise three-quarter circle: bulge -tan(3pi/8); centre left of the chord again.
  ASSERT_TRUE(ArcFromBulge(&p1, &p2, -std::tan(3 * kPi / 8), &c, &r, &a0, &a1));
  EXPECT_NEAR(c.y, 1.0, 1e-12);
  EXPECT_NEAR(a1 - a0, 1.5 * kPi, 1e-12);

  EXPECT_FALSE(ArcFromBulge(&p1, &p2, 5e-7, &c, &r, &a0, &a1));
  Coord3D p3 = {0.000001, 0, 0};
  EXPECT_FALSE(ArcFromBulge(&p1, &p3, 1.0, &c, &r, &a0, &a1));
}

TEST(ArcBending, StraightCoordinatesOntoArcAndPolygon) {
  int32_t n = -1;
  double x, y;
  CalcArcSegCount(&n, &x, 0.0, 0.3, 2.0, kPi / 8, &y, true);
  EXPECT_EQ(n, 0);
  EXPECT_DOUBLE_EQ(x, 0.0);
  EXPECT_DOUBLE_EQ(y, 0.3);
  CalcArcSegCount(&n, &x, 0.0, 0.3, 2.0, kPi / 8, &y, false);
  EXPECT_EQ(n, 0);
  EXPECT_NEAR(x, 0.0, 1e-15);
  EXPECT_NEAR(y, 0.3, 1e-15);

  ArcPolyVertex(1, &x, 0.0, 1.0, kPi / 2, &y);
  EXPECT_NEAR(x, 1.0, 1e-12);
  EXPECT_NEAR(y, 0.0, 1e-12);
  ArcPolyVertex(0, &x, 0.0, 3.0, 0.4, &y);
  EXPECT_NEAR(x, -3.0 * std::tan(0.2), 1e-12);
  EXPECT_NEAR(y, 0.0, 1e-12);

  // A point carried onto edge n lies on the segment between vertices n and n + 1, and the bent
  // point lies on the circle of radius R - across.
  const double radius = 2.0, across = 0.25, step = kPi / 6;
  for (double along : {0.1, 0.7, 1.3, 2.9}) {
    CalcArcSegCount(&n, &x, along, across, radius, step, &y, false);
    double vx0, vy0, vx1, vy1;
    ArcPolyVertex(n, &vx0, across, radius, step, &vy0);
    ArcPolyVertex(n + 1, &vx1, across, radius, step, &vy1);
    double cross = (vx1 - vx0) * (y - vy0) - (vy1 - vy0) * (x - vx0);
    EXPECT_NEAR(cross, 0.0, 1e-12) << along;
    double bx, by;
    BendCoordToArc(&bx, &by, along, across, radius);
    EXPECT_NEAR(std::hypot(bx, by - radius), radius - across, 1e-12);
    // The polygon point lies on the ray from the centre through the bent point.
    EXPECT_NEAR(bx * (y - radius) - (by - radius) * x, 0.0, 1e-12) << along;
  }
}

}  // namespace

}  // namespace plan_routines_test
