/*
 * Exercises the functions that cut a spline into pieces: by equal chords, into a polyline within a
 * tolerance, and into circular arcs. The tests build a spline, pass its point and direction
 * handles along with a growable handle for the results, and mostly turn the returned parameters
 * back into points to measure the geometric error. Parameters run from 0 to the number of
 * segments, so 2.5 lies inside the third segment. The arc tolerance procedure and the memory fault
 * hook are global, so the fixture takes both out after each test.
 */
#include "geom/spline_division.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/points_boxes.h"
#include "platform/toolbox/misc.h"
#include "geom_test_support.h"

namespace spline_division_test {

namespace {

double gTol = 0.001;
double TestArcFitTol() { return gTol; }

// Refuses handle resizing and lets other memory calls through, so a test can still build a spline
// while the hook is set.
tb::MemFault FailGrow(tb::MemCall call, tb::Size) {
  return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
}

class SplineDivision : public ::testing::Test {
 protected:
  // The beep count is global; a beep left by an earlier test would otherwise be counted in this
  // one.
  void SetUp() override { tb::ResetSysBeepCount(); }
  void TearDown() override {
    SetArcFitTolProc(nullptr);
    tb::SetMemFaultHook(nullptr);
    tb::ResetSysBeepCount();
  }
};

// A quarter circle of radius 5 in four segments whose handles make each one a true arc to within
// 1e-8.
TestSpline Arc5() {
  std::vector<Coord> pts;
  std::vector<SplineDir> dirs;
  // A Bezier arc of angle step and radius r needs handles of 4/3 * tan(step / 4) * r. Here that is
  // 4/3 * 0.0985 * 5, about 0.657.
  const double step = M_PI / 8, handle = 4.0 / 3.0 * std::tan(step / 4) * 5;
  for (int i = 0; i <= 4; i++) {
    double a = i * step;
    pts.push_back({5 * std::cos(a), 5 * std::sin(a)});
    // The tangent of a circle walked counterclockwise is a quarter turn ahead of the radius, hence
    // a + M_PI / 2.
    dirs.push_back({handle, handle, a + M_PI / 2});
  }
  return TestSpline(pts, dirs);
}

TEST_F(SplineDivision, ChordsAlongAStraightSpline) {
  TestSpline s = TestSpline::Polyline({{0, 0}, {4, 0}});
  Params p;
  // The circle carries two inputs: its centre is the point to start from and its radius is the
  // chord length.
  Circle start = {{0, 0}, 0.9};
  // 4 / 0.9 is 4.44, so four whole chords fit and the rest of 0.4 is not reported. Each chord
  // advances the parameter by 0.9 / 4 = 0.225.
  ASSERT_EQ(DivideSplineByChord(s.points, s.dirs, false, true, &start, p.h), 4);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(p[i], 0.225 * (i + 1), 1e-4);
  Params back;
  Circle fromEnd = {{4, 0}, 1.5};
  // With the fourth argument false the walk runs from the end toward 0: x goes 4, 2.5, 1, and the
  // remaining 1 is too short for another chord.
  ASSERT_EQ(DivideSplineByChord(s.points, s.dirs, false, false, &fromEnd, back.h), 2);
  EXPECT_NEAR(back[0], 2.5 / 4, 1e-4);
  EXPECT_NEAR(back[1], 1.0 / 4, 1e-4);
  Params none;
  Circle tooLong = {{0, 0}, 10.0};
  EXPECT_EQ(DivideSplineByChord(s.points, s.dirs, false, true, &tooLong, none.h), 0);
  // A zero chord would never advance along the spline, so it has to give no points, just like a
  // chord longer than the spline.
  Circle zero = {{0, 0}, 0.0};
  EXPECT_EQ(DivideSplineByChord(s.points, s.dirs, false, true, &zero, none.h), 0);
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(SplineDivision, ChordsAlongACurve) {
  TestSpline s = Arc5();
  Params p;
  Circle start = {s.At(0), 0.7};
  int32_t n = DivideSplineByChord(s.points, s.dirs, false, true, &start, p.h);
  ASSERT_GE(n, 8);  // the arc is about 7.85 long
  Coord prev = start.centre;
  for (int32_t i = 0; i < n; i++) {
    Coord pt = s.At(p[i]);
    // The distance is measured straight between neighbouring points, not along the curve.
    EXPECT_NEAR(DistCoord(&pt, &prev), 0.7, 2e-4) << i;
    if (i > 0) {
      EXPECT_GT(p[i], p[i - 1]);
    }
    prev = pt;
  }
}

TEST_F(SplineDivision, FlatteningFollowsTheSpline) {
  TestSpline straight = TestSpline::Polyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  Params p;
  // Straight segments need no inner points, so the result is each segment's end: 1, 2, 3. The
  // start parameter 0 is not reported.
  ASSERT_EQ(FlattenSpline(straight.points, straight.dirs, false, true, 0.001, p.h), 3);
  EXPECT_DOUBLE_EQ(p[0], 1.0);
  EXPECT_DOUBLE_EQ(p[2], 3.0);

  TestSpline s = Arc5();
  Params f;
  const double tol = 0.01;
  int32_t n = FlattenSpline(s.points, s.dirs, false, true, tol, f.h);
  // One chord per segment would miss the arc by 5 * (1 - cos(pi / 16)), about 0.096, which is far
  // over tol, so segments have to be split further.
  ASSERT_GT(n, 4);
  // Every sample of the spline lies within tol of the polyline's piece that covers it.
  double from = 0.0;
  for (int32_t i = 0; i < n; i++) {
    Coord a = s.At(from), b = s.At(f[i]);
    for (int k = 1; k < 10; k++) {
      Coord q = s.At(from + (f[i] - from) * k / 10.0), foot;
      ProjToLine(&foot, q, a, b);
      EXPECT_LT(DistCoord(&foot, &q), tol) << i;
    }
    from = f[i];
  }
  EXPECT_DOUBLE_EQ(from, 4.0);
  Params back;
  int32_t m = FlattenSpline(s.points, s.dirs, false, false, tol, back.h);
  EXPECT_EQ(m, n);
  EXPECT_DOUBLE_EQ(back[m - 1], 0.0);
  EXPECT_EQ(FlattenSpline(s.points, s.dirs, false, true, 0.0, back.h), 0);
}

TEST_F(SplineDivision, ArcFitOfACircularPiece) {
  SetArcFitTolProc(TestArcFitTol);
  TestSpline s = Arc5();
  // Starts away from the expected centre, so the checks pass only if the call writes it.
  Coord centre = {9, 9};
  bool valid = false;
  // The return value tells whether the piece fits within the tolerance; valid tells whether centre
  // holds a circle.
  EXPECT_TRUE(FitArcToPiece(s.points, s.dirs, 1.0, 2.0, s.At(1.0), s.At(2.0), &centre, &valid));
  EXPECT_TRUE(valid);
  EXPECT_NEAR(centre.x, 0.0, 0.05);
  EXPECT_NEAR(centre.y, 0.0, 0.05);
  // The same piece walked backward.
  EXPECT_TRUE(FitArcToPiece(s.points, s.dirs, 2.0, 1.0, s.At(2.0), s.At(1.0), &centre, &valid));
  EXPECT_NEAR(centre.x, 0.0, 0.05);
  // A straight piece has no circle; it fits as a line.
  TestSpline line = TestSpline::Polyline({{0, 0}, {4, 0}});
  EXPECT_TRUE(FitArcToPiece(line.points, line.dirs, 0.0, 1.0, {0, 0}, {4, 0}, &centre, &valid));
  EXPECT_FALSE(valid);
}

TEST_F(SplineDivision, SplineIntoArcs) {
  SetArcFitTolProc(TestArcFitTol);
  TestSpline s = Arc5();
  Params p;
  const double tol = 0.005;
  int32_t n = SplineToArcs(s.points, s.dirs, false, true, tol, p.h);
  ASSERT_GE(n, 1);
  EXPECT_DOUBLE_EQ(p[n - 1], 4.0);  // the last piece ends at the end of the spline
  double from = 0.0;
  for (int32_t i = 0; i < n; i++) {
    EXPECT_GT(p[i], from);
    Coord centre;
    bool valid = false;
    Coord a = s.At(from), b = s.At(p[i]);
    ASSERT_TRUE(FitArcToPiece(s.points, s.dirs, from, p[i], a, b, &centre, &valid));
    if (valid) {
      // The fit yields a centre but no radius, so the radius is taken from the piece's start
      // point.
      double r = DistCoord(&a, &centre);
      for (int k = 0; k <= 8; k++) {
        Coord q = s.At(from + (p[i] - from) * k / 8.0);
        EXPECT_LT(std::fabs(DistCoord(&q, &centre) - r), tol) << i;
      }
    }
    from = p[i];
  }

  // An S-curve turns both ways: it is split at its inflection.
  TestSpline wave = TestSpline::Smooth({{0, 0}, {2, 1}, {4, 0}, {6, -1}, {8, 0}}, false);
  Params w;
  int32_t m = SplineToArcs(wave.points, wave.dirs, false, true, tol, w.h);
  bool nearMiddle = false;
  // Parameter 2 is the middle point (4, 0), where the symmetric wave changes its direction of
  // bend.
  for (int32_t i = 0; i < m; i++) nearMiddle |= std::fabs(w[i] - 2.0) < 0.05;
  EXPECT_TRUE(nearMiddle);
  Params back;
  int32_t k = SplineToArcs(wave.points, wave.dirs, false, false, tol, back.h);
  ASSERT_GE(k, 1);
  EXPECT_DOUBLE_EQ(back[k - 1], 0.0);
  for (int32_t i = 1; i < k; i++) EXPECT_LT(back[i], back[i - 1]);
}

TEST_F(SplineDivision, ClosedSplineIsNeverOneArc) {
  SetArcFitTolProc(TestArcFitTol);
  TestSpline ring = TestSpline::Smooth({{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, true);
  Params p;
  // The ring is close to a circle, but one arc over all of it would start and end at the same
  // point and so have no definite extent. Four points closed make four segments, so the last piece
  // ends at 4.
  int32_t n = SplineToArcs(ring.points, ring.dirs, true, true, 0.05, p.h);
  ASSERT_GE(n, 3);
  EXPECT_DOUBLE_EQ(p[n - 1], 4.0);
}

TEST_F(SplineDivision, ResultHandleThatCannotGrow) {
  TestSpline s = TestSpline::Polyline({{0, 0}, {4, 0}});
  Params p;
  Circle start = {{0, 0}, 0.9};
  tb::SetMemFaultHook(FailGrow);
  EXPECT_EQ(DivideSplineByChord(s.points, s.dirs, false, true, &start, p.h), 0);
  EXPECT_EQ(FlattenSpline(s.points, s.dirs, false, true, 0.01, p.h), 0);
  // Splitting into arcs beeps for each lost piece and walks on.
  TestSpline wave = TestSpline::Smooth({{0, 0}, {2, 1}, {4, 0}, {6, -1}, {8, 0}}, false);
  EXPECT_EQ(SplineToArcs(wave.points, wave.dirs, false, true, 0.005, p.h), 0);
  EXPECT_GE(tb::GetSysBeepCount(), 2);
  tb::SetMemFaultHook(nullptr);
  // Failed appends must leave the handle empty, with no partly stored results.
  EXPECT_EQ(p.Count(), 0);
}

}  // namespace

}  // namespace spline_division_test
