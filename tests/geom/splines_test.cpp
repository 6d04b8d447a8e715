/*
 * Checks the cubic spline core: conversion between control points and coefficients, evaluation of
 * points and tangents, computation of the handles along a chain, and the search for the nearest
 * point. Each spline point has a direction record with one angle and two handle lengths, and a
 * segment's cubic follows from the records at its two ends. CalcSplineDirs fills the records in
 * plain arrays and CalcSplineDirsHdl does so for handles; the evaluators then read the same
 * records. The fixture clears the global fault hook and beep count, which some tests depend on.
 */
#include "geom/splines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/geom_tolerances.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "geom_test_support.h"

namespace splines_test {

namespace {

// Refuses both ways of getting a pointer block while handles can still be allocated, which makes
// the direction solver fail for lack of work memory.
tb::MemFault FailPtrs(tb::MemCall call, tb::Size) {
  return call == tb::MemCall::kNewPtr || call == tb::MemCall::kNewPtrClear ? tb::MemFault::kFail
                                                                           : tb::MemFault::kNone;
}

class Splines : public ::testing::Test {
 protected:
  void SetUp() override { tb::ResetSysBeepCount(); }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    tb::ResetSysBeepCount();
  }
};

TEST_F(Splines, CoefficientsAndControlPointsRoundTrip) {
  Coord p0 = {0, 0}, p1 = {1, 2}, p2 = {3, 2}, p3 = {4, 0};
  CubicCoeffs c;
  CalcBezierCoeffs(p0, p1, p2, p3, &c.c0x, &c.c0y, &c.c1x, &c.c1y, &c.c2x, &c.c2y, &c.c3x, &c.c3y);
  Coord end = EvalCubic(&c, 1.0);
  EXPECT_DOUBLE_EQ(end.x, 4.0);
  EXPECT_DOUBLE_EQ(end.y, 0.0);
  // At 0.5 a Bezier curve is (p0 + 3 p1 + 3 p2 + p3) / 8: x is (0 + 3 + 9 + 4) / 8 = 2 and y is (0
  // + 6 + 6 + 0) / 8 = 1.5.
  Coord mid = EvalCubic(&c, 0.5);  // de Casteljau midpoint
  EXPECT_DOUBLE_EQ(mid.x, 2.0);
  EXPECT_DOUBLE_EQ(mid.y, 1.5);
  Coord q0, q1, q2, q3;
  BezierFromPoly(&q0, &q1, &q2, &q3, c.c0x, c.c0y, c.c1x, c.c1y, c.c2x, c.c2y, c.c3x, c.c3y);
  EXPECT_NEAR(q1.x, 1.0, 1e-12);
  EXPECT_NEAR(q2.x, 3.0, 1e-12);
  EXPECT_NEAR(q3.x, 4.0, 1e-12);
  EXPECT_NEAR(q2.y, 2.0, 1e-12);
}

TEST_F(Splines, HandlesAndInitialDirections) {
  Coord pt = {1, 1}, prev, next;
  SplineDir d = {0.5, 2.0, kHalfPi};
  // The angle points straight up. The previous handle lies 0.5 against it, at y = 1 - 0.5, and the
  // next one lies 2 along it, at y = 1 + 2.
  GetSplineHandles(&pt, &d, &prev, &next);
  EXPECT_NEAR(prev.y, 0.5, 1e-15);
  EXPECT_NEAR(next.y, 3.0, 1e-15);

  Coord a = {0, 0}, b = {1, 0}, c = {1, 1};
  SplineDir init;
  // The chain goes right from a to b, then up from b to c. The length comes from the distance to
  // a, the angle from the way to c.
  InitSplineDir(&b, &init, &a, &c);
  EXPECT_DOUBLE_EQ(init.lenPrev, 1.0);
  EXPECT_DOUBLE_EQ(init.dirAng, kHalfPi);  // the outgoing direction wins
  // Passing the point itself as its neighbour means that there is none on that side.
  InitSplineDir(&b, &init, &a, &b);        // no next: the incoming direction
  EXPECT_DOUBLE_EQ(init.dirAng, 0.0);
  EXPECT_EQ(init.lenNext, 0.0);
}

TEST_F(Splines, EvaluationAtSegmentEnds) {
  TestSpline s({{0, 0}, {1, 0}, {1, 1}}, {{0, 0.3, 0}, {0.3, 0.3, kHalfPi / 2}, {0.3, 0, kHalfPi}});
  Coord out;
  // t = 1 is the end of segment 0, evaluated on segment 0.
  EvalSplineCoord(s.points, s.dirs, &out, 1.0);
  EXPECT_NEAR(out.x, 1.0, 1e-12);
  EXPECT_NEAR(out.y, 0.0, 1e-12);
  EvalSplineCoord(s.points, s.dirs, &out, 2.0);  // the last point of the open spline
  EXPECT_NEAR(out.x, 1.0, 1e-12);
  EXPECT_NEAR(out.y, 1.0, 1e-12);
  // Parameters at or below 0 are held at the first point.
  for (double t : {0.0, -0.5, -3.0}) {
    EvalSplineCoord(s.points, s.dirs, &out, t);
    EXPECT_EQ(out.x, 0.0) << t;
    EXPECT_EQ(out.y, 0.0) << t;
  }
  // Far beyond the end stays on the spline's last segment instead of reading past the handles.
  EvalSplineCoord(s.points, s.dirs, &out, 1e9);
  EXPECT_TRUE(std::isfinite(out.x));
  // NaN compares false with every number, so a plain range check could let it through to an index.
  // The expected result is the start point.
  EvalSplineCoord(s.points, s.dirs, &out, NAN);
  EXPECT_EQ(out.x, 0.0);
}

TEST_F(Splines, TwoPointOpenChainWithoutHandlesIsStraight) {
  std::vector<Coord> pts = {{0, 0}, {3, 4}};
  std::vector<SplineDir> dirs = {{0, 0, 0}, {0, 0, 0}};
  ASSERT_TRUE(CalcSplineDirs(pts.data(), dirs.data(), 2, false));
  EXPECT_NEAR(dirs[0].lenNext, 0.0, 1e-12);
  EXPECT_NEAR(dirs[1].lenPrev, 0.0, 1e-12);
  TestSpline s(pts, dirs);
  for (double t : {0.25, 0.5, 0.8}) {
    Coord p;
    EvalSplineCoord(s.points, s.dirs, &p, t);
    // The chord from (0, 0) to (3, 4) satisfies 4x = 3y.
    EXPECT_NEAR(p.x * 4 - p.y * 3, 0.0, 1e-12) << t;  // on the chord
  }
  // With both handles 0 the derivative vanishes at the point: a difference quotient instead.
  Coord tan;
  // The chord (3, 4) has length 5, so its unit direction is (0.6, 0.8).
  EvalSplineTangent(s.points, s.dirs, &tan, 0.0, true, true);
  EXPECT_NEAR(tan.x, 0.6, 1e-6);
  EXPECT_NEAR(tan.y, 0.8, 1e-6);
  // The fifth argument picks the side: true takes the segment after the parameter, false the one
  // before. At the last point of an open spline there is just the one before.
  EvalSplineTangent(s.points, s.dirs, &tan, 1.0, false, true);
  EXPECT_NEAR(tan.x, 0.6, 1e-6);
}

TEST_F(Splines, ClosedChainOnACircleIsSymmetric) {
  std::vector<Coord> pts = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  // The value 9 marks fields that were never written; the lenPrev check below relies on it.
  std::vector<SplineDir> dirs(4, SplineDir{9, 9, 9});
  ASSERT_TRUE(CalcSplineDirs(pts.data(), dirs.data(), 4, true));
  for (int i = 0; i < 4; i++) {
    // Point i sits at i quarter turns and its tangent is one quarter further on. For point 3 that
    // makes a full turn, which has to come out as 0.
    double expected = std::fmod((i + 1) * kHalfPi, kTwoPi);
    EXPECT_NEAR(dirs[i].dirAng, expected, 1e-9) << i;  // tangent to the circle
    EXPECT_NEAR(dirs[i].lenPrev, dirs[i].lenNext, 1e-9) << i;
    EXPECT_NEAR(dirs[i].lenNext, dirs[0].lenNext, 1e-9) << i;
  }
  // lenPrev of point 0 comes from the closing segment.
  EXPECT_NE(dirs[0].lenPrev, 9.0);
  // The usual handle for a quarter of a unit circle is 4/3 * tan(pi / 8), about 0.552, and the
  // bounds enclose it.
  EXPECT_GT(dirs[0].lenNext, 0.45);
  EXPECT_LT(dirs[0].lenNext, 0.65);
  TestSpline s(pts, dirs);
  Coord p;
  // Halfway between point 3 at (0, -1) and point 0 at (1, 0), hence a positive x and a negative y.
  EvalSplineCoord(s.points, s.dirs, &p, 3.5);  // on the closing segment
  EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 0.02);
  EXPECT_GT(p.x, 0.0);
  EXPECT_LT(p.y, 0.0);
}

TEST_F(Splines, OpenChainKeepsItsEndConditionsAndIsSmooth) {
  std::vector<Coord> pts = {{0, 0}, {2, 1}, {4, 0}, {6, 2}};
  // For an open chain the outer records are input: leave at angle 0.3 with length 0.5, arrive at
  // angle 1.0 with length 0.4. The 7s mark the two outer lengths that belong to no segment.
  std::vector<SplineDir> dirs = {{7, 0.5, 0.3}, {0, 0, 0}, {0, 0, 0}, {0.4, 7, 1.0}};
  ASSERT_TRUE(CalcSplineDirs(pts.data(), dirs.data(), 4, false));
  EXPECT_NEAR(dirs[0].dirAng, 0.3, 1e-9);
  EXPECT_NEAR(dirs[0].lenNext, 0.5, 1e-9);
  EXPECT_NEAR(dirs[3].dirAng, 1.0, 1e-9);
  EXPECT_NEAR(dirs[3].lenPrev, 0.4, 1e-9);
  EXPECT_EQ(dirs[0].lenPrev, 7.0);  // not part of the chain
  EXPECT_EQ(dirs[3].lenNext, 7.0);
  // Interior point 1: both segments meet with the same direction.
  TestSpline s(pts, dirs);
  Coord before, after;
  // The same parameter is read once from segment 0 and once from segment 1, so equal results mean
  // that the curve has no corner there.
  EvalSplineTangent(s.points, s.dirs, &before, 1.0, false, true);
  EvalSplineTangent(s.points, s.dirs, &after, 1.0, true, true);
  EXPECT_NEAR(before.x, after.x, 1e-9);
  EXPECT_NEAR(before.y, after.y, 1e-9);
  EXPECT_GT(dirs[1].lenPrev, 0.1);
  EXPECT_GT(dirs[1].lenNext, 0.1);
}

TEST_F(Splines, CoincidentPointsGiveNoNaN) {
  // Points 1 and 2 coincide, so the segment between them has length zero, and any division by that
  // length would spread NaN or infinity through the chain.
  std::vector<Coord> pts = {{0, 0}, {1, 1}, {1, 1}, {2, 0}};
  std::vector<SplineDir> dirs(4, SplineDir{0, 0, 0});
  ASSERT_TRUE(CalcSplineDirs(pts.data(), dirs.data(), 4, false));
  for (const SplineDir& d : dirs) {
    EXPECT_TRUE(std::isfinite(d.lenPrev));
    EXPECT_TRUE(std::isfinite(d.lenNext));
    EXPECT_TRUE(std::isfinite(d.dirAng));
  }
  EXPECT_NEAR(dirs[1].lenNext, 0.0, 1e-12);  // the zero chord keeps zero handles
  EXPECT_NEAR(dirs[2].lenPrev, 0.0, 1e-12);
  std::vector<SplineDir> closedDirs(4, SplineDir{0, 0, 0});
  ASSERT_TRUE(CalcSplineDirs(pts.data(), closedDirs.data(), 4, true));
  // One test covers three fields, because a NaN or an infinity in any term makes the sum
  // non-finite.
  for (const SplineDir& d : closedDirs) EXPECT_TRUE(std::isfinite(d.lenNext + d.lenPrev + d.dirAng));
}

TEST_F(Splines, NoWorkMemoryChangesNothing) {
  std::vector<Coord> pts = {{0, 0}, {1, 1}, {2, 0}};
  // The 5s are marks: a failed call must return false before it has changed any record.
  std::vector<SplineDir> dirs(3, SplineDir{5, 5, 5});
  tb::SetMemFaultHook(FailPtrs);
  EXPECT_FALSE(CalcSplineDirs(pts.data(), dirs.data(), 3, false));
  tb::SetMemFaultHook(nullptr);
  for (const SplineDir& d : dirs) {
    EXPECT_EQ(d.lenPrev, 5.0);
    EXPECT_EQ(d.lenNext, 5.0);
  }
  TestSpline s(pts, dirs);
  EXPECT_FALSE(CalcSplineDirsHdl(s.points, s.dirs, 4, false));  // more points than the handles hold
  EXPECT_TRUE(CalcSplineDirsHdl(s.points, s.dirs, 3, false));
  EXPECT_NE((*s.dirs)[1].lenNext, 5.0);
  // The lock bit must be clear again after both the refused and the successful call, or the block
  // would stay fixed in memory.
  EXPECT_EQ(tb::HGetState(reinterpret_cast<tb::Handle>(s.points)) & tb::kHandleLockedBit, 0);
}

TEST_F(Splines, SolverCoefficientsJoinThePoints) {
  const int32_t n = 4;
  // h[0] and h[1] hold the x and y of the points. The other six receive three coefficients per
  // axis, x and y alternating.
  double** h[8];
  for (double**& p : h) p = reinterpret_cast<double**>(tb::NewHandleClear(n * sizeof(double)));
  const double xs[n] = {0, 1, 3, 4}, ys[n] = {0, 2, 2, 0};
  for (int i = 0; i < n; i++) (*h[0])[i] = xs[i], (*h[1])[i] = ys[i];
  // The last four numbers are the end derivatives, (1, 0) at the start and (1, 0) at the end.
  SolveSplineTangents(true, true, n, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], 1, 0, 1, 0);
  for (int j = 0; j < n - 1; j++) {
    // At parameter 1 every power is 1, so a point plus its three coefficients must give the next
    // point.
    EXPECT_NEAR(xs[j] + (*h[2])[j] + (*h[4])[j] + (*h[6])[j], xs[j + 1], 1e-12);
    EXPECT_NEAR(ys[j] + (*h[3])[j] + (*h[5])[j] + (*h[7])[j], ys[j + 1], 1e-12);
  }
  EXPECT_NEAR((*h[2])[0], 1.0, 1e-12);  // start derivative as given
  EXPECT_NEAR((*h[3])[0], 0.0, 1e-12);
  // A handle too small for n values is refused rather than overrun.
  (*h[6])[0] = 42;
  // Leaves room for two values where four are needed. h[6] is still large enough, so its mark
  // survives only if the sizes are checked before anything is written there.
  tb::SetHandleSize(reinterpret_cast<tb::Handle>(h[7]), 2 * sizeof(double));
  SolveSplineTangents(true, true, n, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], 1, 0, 1, 0);
  EXPECT_EQ((*h[6])[0], 42.0);
  for (double** p : h) tb::DisposeHandle(reinterpret_cast<tb::Handle>(p));
}

TEST_F(Splines, NearestPoints) {
  TestSpline s({{0, 0}, {4, 0}, {4, 4}}, {{0, 1, 0}, {1, 1, kHalfPi / 2}, {1, 0, kHalfPi}});
  Coord pt = {2, -1}, out;
  double sPar = NearestOnSplineSeg(s.points, s.dirs, 1, &pt, &out);
  EXPECT_GT(sPar, 0.0);
  EXPECT_LT(sPar, 1.0);
  // No sample of the segment is nearer than the found point.
  CubicCoeffs c;
  // The same segment is named in two ways: number 1 for the search above, point indices 0 and 1
  // here.
  GetSplineSegCoeffs(s.points, s.dirs, 0, 1, &c);
  double found = std::hypot(out.x - pt.x, out.y - pt.y);
  // A brute-force comparison with 1001 samples. The slack of 1e-6 allows for the finite precision
  // of the search.
  for (int k = 0; k <= 1000; k++) {
    Coord q = EvalCubic(&c, k / 1000.0);
    EXPECT_GE(std::hypot(q.x - pt.x, q.y - pt.y), found - 1e-6);
  }

  Coord far = {5, 3}, outPt, outTan;
  // (5, 3) lies beside the second segment, which runs from (4, 0) to (4, 4), so the parameter
  // falls between 1 and 2. The tangent comes back with unit length.
  double t = NearestOnSplineHdl(s.points, s.dirs, false, &far, &outPt, &outTan);
  EXPECT_GT(t, 1.0);
  EXPECT_LT(t, 2.0);
  EXPECT_NEAR(std::hypot(outTan.x, outTan.y), 1.0, 1e-9);
  EXPECT_EQ(tb::GetSysBeepCount(), 0);

  // Segment numbers start at 1, so 0 is refused with parameter 0. The count was still 0 just
  // before, so all three beeps come from this call.
  EXPECT_EQ(NearestOnSplineSeg(s.points, s.dirs, 0, &pt, &out), 0.0);
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(tb::GetSysBeepCount(), 3);
}

}  // namespace

}  // namespace splines_test
