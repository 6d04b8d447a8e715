/*
 * Checks the searches for the parameters where a spline meets a line, circle, arc or second
 * spline, and where tangents or perpendiculars from a point touch it. Most results are verified by
 * evaluating the spline at the returned parameter, since a root at a shared point may be reported
 * twice. The whole-spline line searches append to the result handle and return the number of new
 * entries, while the one-segment line search replaces what the handle held. The fixture removes
 * the global fault hook and scale procedure after each test.
 */
#include "geom/spline_intersections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geom/points_boxes.h"
#include "geom/spline_search.h"
#include "geom_test_support.h"

namespace spline_intersections_test {

namespace {

// Lets new handles be made but refuses to enlarge one, so an append to an empty result handle
// fails.
tb::MemFault FailGrow(tb::MemCall call, tb::Size) {
  return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
}

double gScaleH = 0.001;
double TestScaleH() { return gScaleH; }

class SplineInters : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so neither global setting leaks into the next
  // test.
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    SetSplineScaleProc(nullptr);
  }
};

TEST_F(SplineInters, LineAcrossStraightSegments) {
  TestSpline straight = TestSpline::Polyline({{0, 0}, {4, 0}});
  Params p;
  LineSeg vertical = {{1, -1}, {1, 1}};
  // The crossing is at x = 1 on a segment 4 long, which gives 1 / 4 = 0.25.
  ASSERT_EQ(SplineLineInters(straight.points, straight.dirs, false, &vertical, p.h), 1);
  EXPECT_NEAR(p[0], 0.25, 1e-9);
  TestSpline s = TestSpline::Polyline({{0, 0}, {4, 0}, {4, 4}});
  // A line through the shared point of two segments may report it from both.
  LineSeg diagonal = {{3, -1}, {5, 1}};
  Params q;
  int32_t n = SplineLineInters(s.points, s.dirs, false, &diagonal, q.h);
  ASSERT_GE(n, 1);
  for (int32_t i = 0; i < n; i++) {
    Coord pt = s.At(q[i]);
    EXPECT_NEAR(pt.x, 4.0, 1e-6);
    EXPECT_NEAR(pt.y, 0.0, 1e-6);
  }
  // The results are appended after what the handle held.
  ASSERT_EQ(SplineLineInters(s.points, s.dirs, false, &vertical, q.h), 1);
  EXPECT_EQ(q.Count(), n + 1);
  EXPECT_NEAR(s.At(q[n]).x, 1.0, 1e-9);
}

TEST_F(SplineInters, CurvedSegmentAndLine) {
  TestSpline s = TestSpline::Smooth({{0, 0}, {2, 2}, {4, 0}, {6, -2}, {8, 0}}, false);
  Params p;
  LineSeg axis = {{-1, 0.5}, {9, 0.5}};
  int32_t n = SplineLineInters(s.points, s.dirs, false, &axis, p.h);
  // The first hump rises from 0 to 2 and falls back to 0, so the line y = 0.5 has to cross it at
  // least twice.
  EXPECT_GE(n, 2);
  for (int32_t i = 0; i < n; i++) EXPECT_NEAR(s.At(p[i]).y, 0.5, 1e-7) << p[i];
  for (int32_t i = 1; i < n; i++) EXPECT_LT(p[i - 1], p[i]);

  // One segment alone: the handle holds exactly its results.
  Params one;
  AppendParam(one.h, 42.0);
  // The first segment climbs from y = 0 to y = 2 and crosses 0.5 once. That result must replace
  // the 42 put in beforehand.
  ASSERT_EQ(SplineSegLineInters(s.points, s.dirs, 1, &axis, one.h), 1);
  EXPECT_EQ(one.Count(), 1);
  EXPECT_LT(one[0], 1.0);
  // A segment number out of range leaves the handle alone.
  EXPECT_EQ(SplineSegLineInters(s.points, s.dirs, 0, &axis, one.h), 0);
  EXPECT_EQ(SplineSegLineInters(s.points, s.dirs, 6, &axis, one.h), 0);
  EXPECT_EQ(one.Count(), 1);

  // Only the crossings within the segment's box survive.
  int32_t inside = 0;
  for (int32_t i = 0; i < n; i++) inside += s.At(p[i]).x <= 3.0;
  ASSERT_GE(inside, 1);
  // At least one crossing must lie beyond x = 3, or the filter below would have nothing to drop
  // and the test would prove nothing.
  ASSERT_LT(inside, n);
  Params seg;
  AppendParam(seg.h, 42.0);  // kept: only the new results are filtered
  // Lies on the same line as axis but stops at x = 3, so the expected count is the one just taken
  // from the unfiltered results.
  LineSeg shortSeg = {{-1, 0.5}, {3, 0.5}};
  ASSERT_EQ(SplineLineSegInters(s.points, s.dirs, false, &shortSeg, seg.h), inside);
  EXPECT_EQ(seg[0], 42.0);
  for (int32_t i = 1; i <= inside; i++) EXPECT_LE(s.At(seg[i]).x, 3.0);
  EXPECT_EQ(seg.Count(), inside + 1);
}

TEST_F(SplineInters, Circles) {
  TestSpline s = TestSpline::Polyline({{0, 0}, {4, 0}});
  Params p;
  Circle c = {{2, 0}, 1};
  // The circle cuts the x axis at 1 and 3, and dividing by the length 4 gives 0.25 and 0.75.
  ASSERT_EQ(SplineCircleInters(s.points, s.dirs, false, &c, p.h), 2);
  EXPECT_NEAR(p[0], 0.25, 1e-4);
  EXPECT_NEAR(p[1], 0.75, 1e-4);

  TestSpline wave = TestSpline::Smooth({{0, 0}, {2, 2}, {4, 0}, {6, -2}, {8, 0}}, false);
  Circle big = {{4, 0}, 2.5};
  Params q;
  int32_t n = SplineCircleInters(wave.points, wave.dirs, false, &big, q.h);
  EXPECT_EQ(n, 2);
  for (int32_t i = 0; i < n; i++) {
    Coord pt = wave.At(q[i]);
    EXPECT_NEAR(DistCoord(&pt, &big.centre), 2.5, 1e-3);
    if (i > 0) {
      EXPECT_LT(q[i - 1], q[i]);  // sorted
    }
  }
  Params single;
  // Segment 2 runs from (2, 2), about 2.83 from the centre, to the centre itself, so it passes
  // radius 2.5 once. The result is a parameter of the whole spline, between 1 and 2, not a
  // fraction of the segment.
  ASSERT_EQ(SplineSegCircleInters(wave.points, wave.dirs, 2, &big, single.h), 1);
  EXPECT_GT(single[0], 1.0);
  EXPECT_LT(single[0], 2.0);
  EXPECT_EQ(SplineSegCircleInters(wave.points, wave.dirs, 9, &big, single.h), 0);
  Circle away = {{40, 40}, 1};
  EXPECT_EQ(SplineCircleInters(wave.points, wave.dirs, false, &away, single.h), 0);
}

TEST_F(SplineInters, ArcKeepsOnlyItsRange) {
  TestSpline s = TestSpline::Polyline({{0, 0}, {4, 0}});
  Circle c = {{2, 0}, 1};
  ElemEdge upperRight;  // the quarter from angle -pi/2 to pi/2 through 0, right of the centre
  // Clears the fields that the test does not set, so that the search reads no leftover values from
  // them.
  std::memset(&upperRight, 0, sizeof upperRight);
  upperRight.centre = {2, 0};
  upperRight.radius = 1;
  upperRight.begPt = {2, -1};
  upperRight.endPt = {2, 1};
  Params p;
  // The full circle would give 0.25 and 0.75. The point at x = 1 lies at angle pi, outside the
  // arc, so just 0.75 remains.
  ASSERT_EQ(SplineArcInters(s.points, s.dirs, false, &c, &upperRight, p.h), 1);
  EXPECT_NEAR(p[0], 0.75, 1e-4);
  EXPECT_EQ(p.Count(), 1);
}

TEST_F(SplineInters, TwoSplines) {
  TestSpline a = TestSpline::Polyline({{0, 0}, {4, 4}});
  TestSpline b = TestSpline::Polyline({{0, 4}, {4, 0}});
  Params p;
  // The diagonals cross at (2, 2), halfway along each.
  ASSERT_EQ(SplineSplineInters(a.points, a.dirs, false, b.points, b.dirs, false, p.h), 1);
  EXPECT_NEAR(p[0], 0.5, 1e-6);

  TestSpline wave = TestSpline::Smooth({{0, 0}, {2, 2}, {4, 0}, {6, -2}, {8, 0}}, false);
  TestSpline line = TestSpline::Polyline({{-1, 0.3}, {9, 0.3}});
  Params q;
  int32_t n = SplineSplineInters(wave.points, wave.dirs, false, line.points, line.dirs, false, q.h);
  EXPECT_GE(n, 2);
  for (int32_t i = 0; i < n; i++) EXPECT_NEAR(wave.At(q[i]).y, 0.3, 5e-4);  // first spline's params
  Params seg;
  EXPECT_GE(SplineSegSplineSegInters(wave.points, wave.dirs, 1, line.points, line.dirs, 1, seg.h), 1);
  // The line has a single segment, so number 3 does not exist for the second spline.
  EXPECT_EQ(SplineSegSplineSegInters(wave.points, wave.dirs, 1, line.points, line.dirs, 3, seg.h), 0);
  TestSpline far = TestSpline::Polyline({{0, 10}, {8, 10}});
  EXPECT_EQ(SplineSplineInters(wave.points, wave.dirs, false, far.points, far.dirs, false, seg.h), 0);
}

TEST_F(SplineInters, TangentsAndPerpendicularFeet) {
  SetSplineScaleProc(TestScaleH);
  TestSpline s = TestSpline::Polyline({{0, 0}, {4, 0}});
  Params p;
  Coord above = {1.3, 3};
  // A last argument of 1 asks for the feet of perpendiculars, 0 for tangents. The foot of (1.3, 3)
  // on the x axis is x = 1.3, and 1.3 / 4 = 0.325.
  int32_t feet = SplineSegTangentParams(s.points, s.dirs, 1, &above, p.h, 1);
  ASSERT_GE(feet, 1);  // a root on a piece boundary may be reported by both pieces
  for (int32_t i = 0; i < feet; i++) EXPECT_NEAR(p[i], 0.325, 1e-4);

  // A tangent from a point right of an arch touches the arch's right half.
  TestSpline arch({{0, 0}, {2, 2}, {4, 0}},
                  {{0, 1, kHalfPi / 2}, {1.2, 1.2, 0}, {1, 0, -kHalfPi / 2}});
  Params t;
  Coord level = {10, 0};
  int32_t n = SplineSegTangentParams(arch.points, arch.dirs, 2, &level, t.h, 0);
  for (int32_t i = 0; i < n; i++) {
    Coord pt = arch.At(t[i]), d;
    EvalSplineTangent(arch.points, arch.dirs, &d, t[i], true, true);
    Coord v = {level.x - pt.x, level.y - pt.y};
    double len = std::hypot(v.x, v.y);
    // The cross product vanishes when the tangent points along the line to the outside point.
    // Dividing by len keeps the distance to that point from scaling the error.
    EXPECT_NEAR(CrossVect(d, v) / len, 0.0, 2e-3) << t[i];
  }
  // The loop above also passes with no results at all, so a root is demanded separately.
  EXPECT_GE(n, 1);
  EXPECT_EQ(SplineSegTangentParams(arch.points, arch.dirs, 4, &level, t.h, 0), 0);
}

TEST_F(SplineInters, ResultHandleThatCannotGrowEndsTheSearch) {
  TestSpline s = TestSpline::Polyline({{0, 0}, {4, 0}, {4, 4}});
  Params p;
  LineSeg vertical = {{1, -1}, {1, 1}};
  Circle c = {{2, 0}, 1};
  tb::SetMemFaultHook(FailGrow);
  // The line does cross the spline, so 0 shows that the return value counts stored results and not
  // the ones found.
  EXPECT_EQ(SplineLineInters(s.points, s.dirs, false, &vertical, p.h), 0);
  EXPECT_EQ(SplineCircleInters(s.points, s.dirs, false, &c, p.h), 0);
  EXPECT_EQ(SplineSegCircleInters(s.points, s.dirs, 1, &c, p.h), 0);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(p.Count(), 0);
}

// Regula falsi that creeps along one side never reaches the acceptance test.
double Creeping(SplineSearch*, double t) { return t < 0.5 ? -1.0 : 1e6; }

TEST_F(SplineInters, SecantSearchDropsAnExhaustedRoot) {
  SplineSearch w;
  InitSplineSearch(&w, nullptr, nullptr, nullptr);
  // Lies outside the search interval, so the checks below can tell that a root was written.
  double root = -1;
  // With end values -1 and 1e6 the first estimate is 1 / 1000001, about 1e-6. The function is
  // still -1 there, so the next step is just as tiny and the search gives up long before reaching
  // the jump at 0.5.
  EXPECT_FALSE(SecantSearch(Creeping, &w, 0.0, 1.0, -1.0, 1e6, false, &root));
  // The seventh argument decides whether an exhausted search still hands over its last estimate.
  EXPECT_TRUE(SecantSearch(Creeping, &w, 0.0, 1.0, -1.0, 1e6, true, &root));  // last estimate
  EXPECT_GT(root, 0.0);
  EXPECT_LT(root, 0.5);
}

}  // namespace

}  // namespace spline_intersections_test
