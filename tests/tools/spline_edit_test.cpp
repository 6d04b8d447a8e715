// The spline edits' geometry: a point inserted into a segment keeps the curve, a point dropped on
// another merges as the vertices of a closed contour do, and a handle dropped on its point keeps
// the point's direction.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/splines.h"
#include "tools/spline_edit.h"

namespace spline_edit_test {

namespace {

// Four points of an S-shaped open spline with smooth directions.
void FourPoints(std::vector<Coord>* pts, std::vector<SplineDir>* dirs) {
  *pts = {{0, 0}, {4, 3}, {8, -1}, {12, 2}};
  dirs->assign(4, SplineDir{0, 0, 0});
  ASSERT_TRUE(CalcSplineDirs(pts->data(), dirs->data(), 4, false));
}

Coord OnSegment(const std::vector<Coord>& pts, const std::vector<SplineDir>& dirs, int32_t i, double s) {
  Coord c[4];
  GetSplineSegCtrlArr(pts.data(), dirs.data(), i, i + 1, c);
  const double u = 1 - s;
  return {u * u * u * c[0].x + 3 * u * u * s * c[1].x + 3 * u * s * s * c[2].x + s * s * s * c[3].x,
          u * u * u * c[0].y + 3 * u * u * s * c[1].y + 3 * u * s * s * c[2].y + s * s * s * c[3].y};
}

TEST(SplineEdit, PointInsertedAtTheMiddleKeepsTheCurve) {
  std::vector<Coord> pts;
  std::vector<SplineDir> dirs;
  FourPoints(&pts, &dirs);
  const std::vector<Coord> before = pts;
  const std::vector<SplineDir> beforeDirs = dirs;
  SplitSplineSegment(&pts, &dirs, 2, 0.5);  // segment 1 -> 2
  ASSERT_EQ(pts.size(), 5u);
  for (int k = 0; k <= 10; ++k) {
    const double s = k / 10.0;
    // The old segment's first half is the new segment 1, its second half the new segment 2.
    const Coord a = OnSegment(before, beforeDirs, 1, s * 0.5);
    const Coord b = OnSegment(pts, dirs, 1, s);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    const Coord c = OnSegment(before, beforeDirs, 1, 0.5 + s * 0.5);
    const Coord d = OnSegment(pts, dirs, 2, s);
    EXPECT_NEAR(c.x, d.x, 1e-9);
    EXPECT_NEAR(c.y, d.y, 1e-9);
  }
  EXPECT_DOUBLE_EQ(dirs[1].lenNext, beforeDirs[1].lenNext * 0.5);  // the neighbours' handles halved
  EXPECT_DOUBLE_EQ(dirs[3].lenPrev, beforeDirs[2].lenPrev * 0.5);
  EXPECT_NEAR(dirs[2].lenPrev, dirs[2].lenNext, 1e-12);
}

TEST(SplineEdit, PointDroppedOnAnotherMergesAsAContourWould) {
  struct Case {
    const char* what;
    int32_t count, moved, onto;
    int32_t result;
    std::vector<int> kept;  // the old numbers of the points left
  } cases[] = {
      {"four points, 0 onto 1 removes 0", 4, 0, 1, -1, {1, 2, 3}},
      // Keeping the inner run gives minus the old count: every mark of the spline is renumbered.
      {"four points, 0 onto 3 removes 3", 4, 0, 3, -4, {0, 1, 2}},
      {"four points, 0 onto 2 changes nothing", 4, 0, 2, 1, {0, 1, 2, 3}},
      {"three points, 0 onto 1 changes nothing", 3, 0, 1, 1, {0, 1, 2}},
      {"three points, 2 onto 0 changes nothing", 3, 2, 0, 1, {0, 1, 2}},
      {"dropped where no point is", 4, 0, -1, 0, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<Coord> pts;
    for (int32_t i = 0; i < c.count; ++i) pts.push_back({10.0 * i, (i % 2) * 7.0});
    std::vector<SplineDir> dirs(static_cast<size_t>(c.count));
    for (int32_t i = 0; i < c.count; ++i) dirs[static_cast<size_t>(i)].dirAng = i;  // tags the points
    pts[static_cast<size_t>(c.moved)] = c.onto >= 0 ? pts[static_cast<size_t>(c.onto)] : Coord{-50, -50};
    const int32_t r = MergeSplinePoints(&pts, &dirs, c.moved);
    EXPECT_EQ(r, c.result) << c.what;
    if (r == 1) continue;  // the caller drops a degenerate result
    ASSERT_EQ(dirs.size(), c.kept.size()) << c.what;
    for (size_t k = 0; k < c.kept.size(); ++k) EXPECT_EQ(dirs[k].dirAng, c.kept[k]) << c.what;
  }
}

TEST(SplineEdit, HandleDroppedOnItsPointKeepsTheDirection) {
  SplineDir d{2.0, 3.0, 0.7};
  SetSplineHandle(&d, {1, 1}, {1.00005, 1.00003}, true);
  EXPECT_DOUBLE_EQ(d.dirAng, 0.7);
  EXPECT_NEAR(d.lenNext, std::hypot(0.00005, 0.00003), 1e-15);
  SetSplineHandle(&d, {1, 1}, {1, 4}, true);  // straight up on the next side
  EXPECT_NEAR(d.dirAng, M_PI / 2, 1e-12);
  EXPECT_DOUBLE_EQ(d.lenNext, 3.0);
  SetSplineHandle(&d, {1, 1}, {1, 4}, false);  // the previous side points the other way
  EXPECT_NEAR(d.dirAng, 3 * M_PI / 2, 1e-12);  // angles run 0 .. 2 pi
  EXPECT_DOUBLE_EQ(d.lenPrev, 3.0);
}

}  // namespace

}  // namespace spline_edit_test
