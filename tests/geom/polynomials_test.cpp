#include "geom/polynomials.h"

#include <gtest/gtest.h>

#include <cmath>

namespace polynomials_test {

namespace {

TEST(Polynomials, Quadratics) {
  double r0, r1;
  EXPECT_EQ(SolveQuadratic(&r0, &r1, 0, 0, 0), 2);  // every t solves it
  EXPECT_EQ(r0, 0.0);
  EXPECT_EQ(r1, 1.0);
  EXPECT_EQ(SolveQuadratic(&r0, &r1, 1, -2, 1), 0);  // a double root counts as none
  EXPECT_GE(r0, kRootLimit);
  EXPECT_EQ(SolveQuadratic(&r0, &r1, 2, -6, 4), 2);
  EXPECT_DOUBLE_EQ(std::fmin(r0, r1), 1.0);
  EXPECT_DOUBLE_EQ(std::fmax(r0, r1), 2.0);
  EXPECT_EQ(SolveQuadratic(&r0, &r1, 0, 2, -1), 1);
  EXPECT_DOUBLE_EQ(r0, 0.5);
  EXPECT_GE(r1, kRootLimit);
  EXPECT_EQ(SolveQuadratic(&r0, &r1, 0, 0, 3), 0);
}

TEST(Polynomials, Cubics) {
  struct Case {
    double a3, a2, a1, a0;
    int n;
    double roots[3];
  } cases[] = {
      {1, -3, 2.25, -0.5, 2, {0.5, 2}},           // (t - 0.5)^2 (t - 2): the double root once
      {1, -6, 11, -6, 3, {1, 2, 3}},              // three distinct roots
      {2, 0, 2, 2, 1, {-0.6823278038280193}},     // one real root
      {0, 1, -3, 2, 2, {1, 2}},                   // really a quadratic, sorted
      {0, 0, 4, -1, 1, {0.25}},
      {1, -0.006, 0.000011, -0.000000006, 3, {0.001, 0.002, 0.003}},  // close roots at small scale
  };
  for (const Case& c : cases) {
    double r[3];
    ASSERT_EQ(SolveCubic(&r[0], &r[1], &r[2], c.a3, c.a2, c.a1, c.a0), c.n) << c.a1;
    for (int k = 0; k < c.n; k++) EXPECT_NEAR(r[k], c.roots[k], 1e-9) << c.a1 << " root " << k;
    for (int k = c.n; k < 3; k++) EXPECT_GE(r[k], kRootLimit);
  }
}

TEST(Polynomials, RangeOfACubicPiece) {
  double lo, hi;
  CubicRange(&lo, &hi, 0, 1, 0, -1, 0, 1);  // t - t^3: maximum inside at 1/sqrt(3)
  EXPECT_DOUBLE_EQ(lo, 0.0);
  EXPECT_NEAR(hi, 2.0 / (3.0 * std::sqrt(3.0)), 1e-12);
  CubicRange(&lo, &hi, 0, 1, 0, -1, 0.7, 1);  // the extreme lies outside: the ends only
  EXPECT_DOUBLE_EQ(hi, 0.7 - 0.343);
  CubicRange(&lo, &hi, 0, 2, -2, 0, 0, 1);  // a quadratic piece 2t - 2t^2 peaks at 0.5
  EXPECT_DOUBLE_EQ(hi, 0.5);
  EXPECT_DOUBLE_EQ(lo, 0.0);

  // The box holds every point of the piece.
  Coord c0 = {0, 0}, c1 = {3, 6}, c2 = {3, -12}, c3 = {-2, 6};
  Box box;
  CalcBezierBox(&box, c0, c1, c2, c3, 0.1, 0.9);
  for (int k = 0; k <= 100; k++) {
    double t = 0.1 + 0.8 * k / 100.0;
    double x = c0.x + t * (c1.x + t * (c2.x + t * c3.x));
    double y = c0.y + t * (c1.y + t * (c2.y + t * c3.y));
    EXPECT_GE(x, box.xMin - 1e-12);
    EXPECT_LE(x, box.xMax + 1e-12);
    EXPECT_GE(y, box.yMin - 1e-12);
    EXPECT_LE(y, box.yMax + 1e-12);
  }
}

TEST(Polynomials, DeviationFromTheChord) {
  // The arch (4t, 3t - 3t^2) peaks 0.75 above its chord at t = 0.5.
  CubicCoeffs arch = {0, 0, 4, 3, 0, -3, 0, 0};
  double lo, hi;
  CubicChordDeviation(&arch, &lo, 0, 1, {0, 0}, {4, 0}, &hi);
  EXPECT_DOUBLE_EQ(lo, 0.0);
  EXPECT_NEAR(hi, 0.75, 1e-12);
  // Seen along the reversed chord the same arch lies on the right.
  CubicChordDeviation(&arch, &lo, 0, 1, {4, 0}, {0, 0}, &hi);
  EXPECT_NEAR(lo, -0.75, 1e-12);
  EXPECT_DOUBLE_EQ(hi, 0.0);
  CubicCoeffs straight = {0, 0, 1, 1, 0, 0, 0, 0};
  CubicChordDeviation(&straight, &lo, 0, 1, {0, 0}, {1, 1}, &hi);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(hi, 0.0);
}

}  // namespace

}  // namespace polynomials_test
