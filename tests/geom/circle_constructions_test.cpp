/*
 * Checks the circle and arc constructions by geometry: a centre must be equally far from the given
 * points and lines, or match a position worked out by hand. Where several circles fit, a hint
 * point in the input chooses, and some tests accept more than one of them. Impossible or
 * degenerate input must leave the ok flag false. The flag is reused between calls within a test,
 * so each result has to be checked before the next call.
 */
#include "geom/circle_constructions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/points_boxes.h"

namespace circle_constructions_test {

namespace {

// Measures to the endless line, not the segment: the excircle centre (6, 6) below has its foot at
// (6, 0), beyond the end of the side from (0, 0) to (4, 0).
double LineDist(Coord c, LineSeg l) {
  Coord foot;
  ProjToLine(&foot, c, l.beg, l.end);
  return DistVect(foot, c);
}

TEST(CircleConstructions, ThroughThreePoints) {
  Coord c;
  bool ok = false;
  EXPECT_TRUE(CalcCircleCenter3(&c, &ok, {1, 0}, {0, 1}, {-1, 0}));
  EXPECT_TRUE(ok);
  EXPECT_NEAR(c.x, 0.0, 1e-12);
  EXPECT_NEAR(c.y, 0.0, 1e-12);
  // Points on one line, and two points that nearly coincide, determine no circle.
  EXPECT_FALSE(CalcCircleCenter3(&c, &ok, {0, 0}, {1, 1}, {3, 3}));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(CalcCircleCenter3(&c, &ok, {0, 0}, {0.000001, 0}, {0, 5}));
}

TEST(CircleConstructions, TwoPointsAndALine) {
  LineSeg axis = {{-5, 0}, {5, 0}};
  for (double hx : {3.0, -3.0}) {
    // The centre lies on y = 2, halfway between the points, so the radius is 2 and x * x + 1 = 4.
    // Both roots fit, and the sign of the hint's x selects one.
    TanLineInput in = {{0, 1}, {0, 3}, axis.beg, axis.end, {hx, 1}};
    Coord c;
    bool ok = false;
    CircleTangentToLine(&c, &ok, &in);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(c.x, std::copysign(std::sqrt(3.0), hx), 1e-9);  // touches at (+-sqrt 3, 0)
    EXPECT_NEAR(c.y, 2.0, 1e-9);
    EXPECT_NEAR(LineDist(c, axis), DistVect(c, in.p1), 1e-9);
  }
  // A chord parallel to the line touches it below the chord's midpoint.
  TanLineInput par = {{0, 2}, {2, 2}, axis.beg, axis.end, {0, 0}};
  Coord c;
  bool ok = false;
  CircleTangentToLine(&c, &ok, &par);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(c.x, 1.0, 1e-9);
  // With the centre at (1, k), the distance to (0, 2) must equal k: 1 + (2 - k)^2 = k^2, so k =
  // 1.25.
  EXPECT_NEAR(c.y, 1.25, 1e-9);
  // One point on the line: the circle touches there.
  TanLineInput on = {{3, 2}, {1, 0}, axis.beg, axis.end, {0, 0}};
  CircleTangentToLine(&c, &ok, &on);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(c.x, 1.0, 1e-9);
  EXPECT_NEAR(LineDist(c, axis), DistVect(c, on.p1), 1e-9);
  TanLineInput above = {{1, 2}, {1, 0}, axis.beg, axis.end, {0, 0}};
  CircleTangentToLine(&c, &ok, &above);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(c.y, 1.0, 1e-12);

  // The points lie on both sides of the line, and a circle through them would cross it instead of
  // touching it.
  TanLineInput opposite = {{0, 1}, {0, -3}, axis.beg, axis.end, {1, 1}};
  CircleTangentToLine(&c, &ok, &opposite);
  EXPECT_FALSE(ok);
  TanLineInput same = {{0, 1}, {0.00001, 1}, axis.beg, axis.end, {1, 1}};
  CircleTangentToLine(&c, &ok, &same);
  EXPECT_FALSE(ok);
}

TEST(CircleConstructions, PointAndTwoLines) {
  LineSeg xAxis = {{0, 0}, {1, 0}}, yAxis = {{0, 0}, {0, 1}};
  // The centre is (r, r) with (r - 1)^2 + (r - 2)^2 = r^2, so r is 1 or 5. The checks hold for
  // either circle.
  Tan2LinesInput in = {{1, 2}, xAxis, yAxis, {1, 2}};
  Coord c;
  bool ok = false;
  CircleTangentTo2Lines(&c, &ok, &in);
  ASSERT_TRUE(ok);
  double r = DistVect(c, in.p);
  EXPECT_NEAR(LineDist(c, xAxis), r, 1e-9);
  EXPECT_NEAR(LineDist(c, yAxis), r, 1e-9);
  EXPECT_GT(c.x, 0.0);
  EXPECT_GT(c.y, 0.0);

  // p on the bisector: the circle still passes through p and touches both lines.
  Tan2LinesInput diag = {{2, 2}, xAxis, yAxis, {5, 5}};
  CircleTangentTo2Lines(&c, &ok, &diag);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(LineDist(c, xAxis), DistVect(c, diag.p), 1e-9);
  EXPECT_NEAR(LineDist(c, yAxis), DistVect(c, diag.p), 1e-9);

  LineSeg low = {{0, 0}, {1, 0}}, high = {{0, 4}, {1, 4}};
  // Between parallels 4 apart the radius must be 2 and the centre on y = 2; a point outside the
  // band, as in the next case, can't be reached.
  Tan2LinesInput band = {{3, 1}, low, high, {6, 1}};
  CircleTangentTo2Lines(&c, &ok, &band);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(c.y, 2.0, 1e-9);
  EXPECT_NEAR(DistVect(c, band.p), 2.0, 1e-9);
  Tan2LinesInput outside = {{3, 5}, low, high, {6, 1}};
  CircleTangentTo2Lines(&c, &ok, &outside);
  EXPECT_FALSE(ok);
  Tan2LinesInput middle = {{3, 2}, low, high, {6, 2}};  // on the mid-line between the parallels
  CircleTangentTo2Lines(&c, &ok, &middle);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(c.y, 2.0, 1e-9);
  EXPECT_NEAR(DistVect(c, middle.p), 2.0, 1e-9);
}

TEST(CircleConstructions, ThreeLines) {
  // Triangle (0,0), (4,0), (0,3): incircle radius 1 at (1, 1).
  LineSeg a = {{0, 0}, {4, 0}}, b = {{4, 0}, {0, 3}}, c = {{0, 3}, {0, 0}};
  Tan3LinesInput in = {a, b, c, {1, 0.5}};
  Coord centre;
  bool ok = false;
  CircleTangentTo3Lines(&centre, &ok, &in);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(centre.x, 1.0, 1e-9);
  EXPECT_NEAR(centre.y, 1.0, 1e-9);
  // Beyond the hypotenuse only: the excircle there touches all three lines.
  Tan3LinesInput ex = {a, b, c, {4, 3}};
  CircleTangentTo3Lines(&centre, &ok, &ex);
  ASSERT_TRUE(ok);
  // Here the radius is half the perimeter, (3 + 4 + 5) / 2 = 6, with the centre at (6, 6).
  double r = LineDist(centre, a);
  EXPECT_NEAR(LineDist(centre, b), r, 1e-9);
  EXPECT_NEAR(LineDist(centre, c), r, 1e-9);
  EXPECT_GT(centre.x, 4.0 / 3.0);
  EXPECT_GT(centre.y, 1.0);
  // Beyond two sides: the incircle.
  Tan3LinesInput two = {a, b, c, {-1, -1}};
  CircleTangentTo3Lines(&centre, &ok, &two);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(centre.x, 1.0, 1e-9);
  // The same lines in the other orientation give the same incircle.
  Tan3LinesInput rev = {c, b, a, {1, 0.5}};
  CircleTangentTo3Lines(&centre, &ok, &rev);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(centre.y, 1.0, 1e-9);

  // All three lines meet at the origin, so only a circle of radius 0 would touch them.
  LineSeg p1 = {{0, 0}, {1, 1}}, p2 = {{0, 0}, {1, -1}}, p3 = {{0, 0}, {0, 1}};
  Tan3LinesInput star = {p1, p2, p3, {1, 0}};
  CircleTangentTo3Lines(&centre, &ok, &star);
  EXPECT_FALSE(ok);

  // Two parallels and a crossing line, in any order.
  LineSeg low = {{0, 0}, {1, 0}}, high = {{0, 2}, {1, 2}}, cross = {{0, 0}, {1, 1}};
  for (Tan3LinesInput t : {Tan3LinesInput{low, cross, high, {5, 1}},
                           Tan3LinesInput{low, high, cross, {5, 1}},
                           Tan3LinesInput{cross, low, high, {5, 1}}}) {
    CircleTangentTo3Lines(&centre, &ok, &t);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(centre.y, 1.0, 1e-9);
    // The centre is at (x, 1) with |x - 1| / sqrt(2) = 1, so x is 2.41 or -0.41.
    EXPECT_NEAR(LineDist(centre, cross), 1.0, 1e-9);
    EXPECT_GT(centre.x, 1.0);  // on the hint's side of the crossing
  }
  // Lies on the same line as low, which leaves only two distinct lines.
  LineSeg same = {{5, 0}, {6, 0}};
  Tan3LinesInput coincide = {low, cross, same, {5, 1}};
  CircleTangentTo3Lines(&centre, &ok, &coincide);
  EXPECT_FALSE(ok);
}

TEST(CircleConstructions, TangentArcs) {
  Coord nextPrev = {9, 9}, centre = {9, 9};
  bool ccw = false, ok = false;
  // The arc leaves (0, 0) in the direction from (-1, 0), so its centre is on x = 0; equal distance
  // to (1, 1) puts it at (0, 1). The point returned in nextPrev, (1, 0), is where the tangents at
  // both ends meet.
  TangentArcInput in = {{-1, 0}, {0, 0}, {1, 1}, &nextPrev, &ccw};
  ASSERT_TRUE(TangentArcCenter(&ok, &centre, &in));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ccw);
  EXPECT_NEAR(centre.x, 0.0, 1e-12);
  EXPECT_NEAR(centre.y, 1.0, 1e-12);
  EXPECT_NEAR(nextPrev.x, 1.0, 1e-12);
  EXPECT_NEAR(nextPrev.y, 0.0, 1e-12);

  TangentArcInput right = {{-1, 0}, {0, 0}, {1, -1}, &nextPrev, &ccw};
  ASSERT_TRUE(TangentArcCenter(&ok, &centre, &right));
  EXPECT_FALSE(ccw);
  EXPECT_NEAR(centre.y, -1.0, 1e-12);

  // The end lies straight ahead, so there is no centre. The call still returns true; presetting ok
  // and centre shows that neither is set, while nextPrev is still written.
  ok = false;
  centre = {9, 9};
  TangentArcInput straight = {{-1, 0}, {0, 0}, {2, 0}, &nextPrev, &ccw};
  ASSERT_TRUE(TangentArcCenter(&ok, &centre, &straight));
  EXPECT_FALSE(ok);
  EXPECT_EQ(centre.x, 9.0);  // left unset
  EXPECT_NEAR(nextPrev.x, 4.0, 1e-12);
  EXPECT_NEAR(nextPrev.y, 0.0, 1e-12);

  // The chord is a diameter, so the centre is its midpoint. This call also shows that the output
  // pointers for ok, nextPrev and ccw may be null.
  TangentArcInput half = {{0, -1}, {0, 0}, {2, 0}, nullptr, nullptr};  // end on the normal
  ASSERT_TRUE(TangentArcCenter(nullptr, &centre, &half));
  EXPECT_NEAR(centre.x, 1.0, 1e-12);
  // The end equals the start, so no arc is defined and the return value itself is false.
  TangentArcInput back = {{-1, 0}, {0, 0}, {0, 0}, nullptr, nullptr};
  EXPECT_FALSE(TangentArcCenter(&ok, &centre, &back));
}

}  // namespace

}  // namespace circle_constructions_test
