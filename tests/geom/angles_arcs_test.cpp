/*
 * Pins down the sign, wrap-around and tolerance rules of the angle and arc helpers, in radians. A
 * counterclockwise sweep is positive and a clockwise one negative. Fallback results such as 0.0
 * and 100.0 are compared exactly, computed angles within rounding. The tests share no state, so
 * their order does not matter.
 */
#include "geom/angles_arcs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom_test_support.h"

namespace angles_arcs_test {

namespace {

TEST(Angles, DirectionAngles) {
  Coord o = {0.0, 0.0};
  Coord tiny = {0.00005, 0.00005};
  Coord left = {-1.0, 0.0};
  Coord down = {0.0, -1.0};
  // Points this close count as one and give exactly 0, although the offsets taken literally point
  // at 45 degrees.
  EXPECT_EQ(CalcAng(&o, &tiny), 0.0);
  EXPECT_DOUBLE_EQ(CalcAng(&o, &left), kPi);
  EXPECT_DOUBLE_EQ(CalcAng(&o, &down), 1.5 * kPi);
  EXPECT_EQ(SafeArcTan2(0.000001, -0.000001), 0.0);
  EXPECT_DOUBLE_EQ(SafeArcTan2(0.0, -1.0), kPi);
  EXPECT_DOUBLE_EQ(SafeArcSin(1.5), kHalfPi);
  EXPECT_DOUBLE_EQ(SafeArcSin(-7.0), -kHalfPi);
}

// Converting NaN or an out-of-range double to int32_t is undefined in C++, so these inputs need
// results of their own.
TEST(Angles, RoundDblHalfAwayFromZeroAndClamped) {
  struct Case {
    double x;
    int32_t r;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {2.49, 2}, {-0.4, 0}, {0.0, 0},
               {1e12, INT32_MAX}, {-1e12, INT32_MIN}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundDbl(c.x), c.r) << c.x;
}

TEST(Angles, RangesAndSweeps) {
  EXPECT_EQ(AngSweep(false, 0.5, 0.5), 0.0);
  EXPECT_DOUBLE_EQ(AngSweep(false, 1.0, 0.5), kTwoPi - 0.5);
  EXPECT_DOUBLE_EQ(AngSweep(true, 0.5, 1.0), 0.5 - kTwoPi);
  EXPECT_DOUBLE_EQ(AngSweep(true, 1.0, 0.5), -0.5);

  EXPECT_TRUE(IsAngBetween(6.0, 1.0, 0.2));   // through 0
  EXPECT_FALSE(IsAngBetween(1.0, 2.0, 1.0));  // ends excluded
  EXPECT_TRUE(IsAngBetween(1.0, 1.0, 3.0));   // equal ends: all but that angle
  EXPECT_FALSE(IsAngBetween(1.0, 1.0, 1.0));

  EXPECT_DOUBLE_EQ(MidAng(1.0, 2.0), 1.5);
  // The plain mean 3.5 lies opposite the range, which runs through 0; half a turn more gives 6.64,
  // less a full turn 0.36.
  EXPECT_DOUBLE_EQ(MidAng(6.0, 1.0), 3.5 + kPi - kTwoPi);
  // Range 1..2: outside, nearer to the begin side.
  EXPECT_TRUE(IsAngNearBeg(1.0, 2.0, 0.5));
  EXPECT_FALSE(IsAngNearBeg(1.0, 2.0, 2.5));

  EXPECT_TRUE(IsShortTurnCW(1.0, 0.5));
  EXPECT_FALSE(IsShortTurnCW(0.5, 1.0));
  // First minus second, wrapped to be positive: 5.78, not the smaller gap of 0.5.
  EXPECT_DOUBLE_EQ(AngDiff(0.5, 1.0), kTwoPi - 0.5);
  EXPECT_DOUBLE_EQ(AddAng(6.0, 1.0), 7.0 - kTwoPi);

  EXPECT_EQ(ChordAng(2.0, 1.0), 100.0);
  EXPECT_DOUBLE_EQ(ChordAng(1.0, 1.0), kPi / 3.0);
}

TEST(Angles, SweepsOfArcsFromPoints) {
  Coord c = {0.0, 0.0}, b = {1.0, 0.0}, e = {0.0, 1.0};
  EXPECT_DOUBLE_EQ(ArcSweepOfCoords(&c, &b, &e, false), kHalfPi);
  EXPECT_DOUBLE_EQ(ArcSweepOfCoords(&c, &b, &e, true), kHalfPi - kTwoPi);
  Coord thruShort = {std::sqrt(0.5), std::sqrt(0.5)};
  Coord thruLong = {-1.0, 0.0};
  // The third point picks the direction: 45 degrees lies on the counterclockwise quarter, pi only
  // on the clockwise three quarters.
  EXPECT_DOUBLE_EQ(ArcSweepThru(&c, &b, &thruShort, &e), kHalfPi);
  EXPECT_DOUBLE_EQ(ArcSweepThru(&c, &b, &thruLong, &e), kHalfPi - kTwoPi);

  ElemEdge ccw = ArcEdge(c, 1.0, 1.0, 2.0, false);
  ElemEdge cw = ArcEdge(c, 1.0, 1.0, 0.5, true);
  // Measured from the begin angle 1.0 in the arc's own direction, so 0.5 is almost a full turn
  // ahead here but only half a radian on the clockwise arc.
  EXPECT_DOUBLE_EQ(ArcRelAng(&ccw, 0.5), kTwoPi - 0.5);
  EXPECT_DOUBLE_EQ(ArcRelAng(&cw, 0.5), -0.5);
  EXPECT_DOUBLE_EQ(ArcRelAng(&cw, 1.5), 0.5 - kTwoPi);
}

TEST(Angles, VectorAngles) {
  EXPECT_DOUBLE_EQ(VectAngle({1.0, 0.0}, {-2.0, 0.0}), kPi);
  EXPECT_EQ(VectAngle({0.00001, 0.0}, {1.0, 1.0}), 0.0);
  EXPECT_NEAR(CornerAngle({1.0, 1.0}, {2.0, 1.0}, {1.0, 3.0}), kHalfPi, 1e-15);
  EXPECT_TRUE(IsParallelVect({1.0, 0.0}, {-3.0, 0.0001}));
  EXPECT_FALSE(IsParallelVect({1.0, 0.0}, {1.0, 0.1}));
  EXPECT_TRUE(IsParallelVect({0.0, 0.0}, {1.0, 1.0}));
}

TEST(Arcs, CentreFromChordAndSweep) {
  Coord b = {0.0, 0.0}, e = {2.0, 0.0}, out;
  // The centre is half the chord over tan(sweep / 2) from the chord's midpoint: 1 / tan(45
  // degrees) = 1, to the left of b-e for a positive sweep and to the right for a negative one.
  ASSERT_TRUE(CalcArcCenter(&b, &e, kHalfPi, &out));
  EXPECT_NEAR(out.x, 1.0, 1e-12);
  EXPECT_NEAR(out.y, 1.0, 1e-12);
  ASSERT_TRUE(CalcArcCenter(&b, &e, -kHalfPi, &out));
  EXPECT_NEAR(out.x, 1.0, 1e-12);
  EXPECT_NEAR(out.y, -1.0, 1e-12);
  ASSERT_TRUE(CalcArcCenter(&b, &e, kPi, &out));
  EXPECT_DOUBLE_EQ(out.x, 1.0);
  EXPECT_DOUBLE_EQ(out.y, 0.0);
  // Filled with 5 first to show that a failed call overwrites the output with zeros.
  out = {5.0, 5.0};
  EXPECT_FALSE(CalcArcCenter(&b, &e, 0.00005, &out));
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(out.y, 0.0);
  EXPECT_FALSE(CalcArcCenter(&b, &b, 1.0, &out));
}

TEST(Arcs, PointOnArc) {
  ElemEdge e = ArcEdge({0.0, 0.0}, 1.0, 0.5, 1.5, false);
  // The two points straddle the radial tolerance: 0.00009 off the circle passes, 0.00011 does not.
  Coord offRadius = {1.00009 * std::cos(1.0), 1.00009 * std::sin(1.0)};
  Coord tooFar = {1.00011 * std::cos(1.0), 1.00011 * std::sin(1.0)};
  EXPECT_TRUE(IsCoordOnArc(&e, &offRadius));
  EXPECT_FALSE(IsCoordOnArc(&e, &tooFar));
  // Just beyond the begin angle: within AngEps, then clearly beyond.
  Coord justBefore = {std::cos(0.5 - 5e-10), std::sin(0.5 - 5e-10)};
  Coord before = {std::cos(0.49), std::sin(0.49)};
  EXPECT_TRUE(IsCoordOnArc(&e, &justBefore));
  EXPECT_FALSE(IsCoordOnArc(&e, &before));
  // The point is about 0.01 from the arc's begin, so a tolerance of 0.02 accepts it.
  EXPECT_TRUE(IsCoordOnArcTol(&e, &before, 0.02));
  Coord opposite = {std::cos(4.0), std::sin(4.0)};
  EXPECT_FALSE(IsCoordOnArc(&e, &opposite));

  // A clockwise arc from 0.5 to 5.5 runs through 0, not through pi.
  ElemEdge cw = ArcEdge({0.0, 0.0}, 1.0, 0.5, 5.5, true);
  Coord atZero = {1.0, 0.0};
  Coord atPi = {-1.0, 0.0};
  EXPECT_TRUE(IsCoordOnArc(&cw, &atZero));
  EXPECT_FALSE(IsCoordOnArc(&cw, &atPi));
}

}  // namespace

}  // namespace angles_arcs_test
