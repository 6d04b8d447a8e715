// Point lists oriented and merged into their convex hull, and points classified against a line.
#include <gtest/gtest.h>

#include <vector>

#include "geom/poly_hull.h"

namespace poly_hull_test {

namespace {

bool Same(const Coord& a, const Coord& b) { return a.x == b.x && a.y == b.y; }
bool SameList(const std::vector<Coord>& a, const std::vector<Coord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

TEST(PolyHull, PointsAgainstALine) {
  const std::vector<Coord> pts{{0, 0}, {1, 1}, {2, 2}, {3, -1}};
  // The line y = 0: a x + b y + c with (0, 1, 0).
  EXPECT_EQ(ClassifyPointsToLine(pts.data(), 1, 0, 1, 0, false), 0) << "on the line";
  EXPECT_EQ(ClassifyPointsToLine(pts.data(), 3, 0, 1, 0, false), 1);
  EXPECT_EQ(ClassifyPointsToLine(pts.data(), 3, 0, -1, 0, false), 2);
  EXPECT_EQ(ClassifyPointsToLine(pts.data(), 4, 0, 1, 0, false), 4);
  EXPECT_EQ(ClassifyPointsToLine(pts.data() + 3, 1, 0, 1, 1.00005, false), 0) << "within the tolerance";
  EXPECT_EQ(ClassifyPointsToLine(pts.data() + 2, 2, 0, 1, 0, true), 2) << "the first point is skipped";
}

TEST(PolyHull, ClockwiseListsAreTurnedAround) {
  std::vector<Coord> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  std::vector<Coord> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<Coord> ccwBefore = ccw;
  int32_t count = -1;
  EXPECT_FALSE(OrientAndHullPolys(cw.data(), ccw.data(), 4, 4, true, &count, nullptr)) << "no hull asked for";
  EXPECT_TRUE(SameList(cw, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
  EXPECT_TRUE(SameList(ccw, ccwBefore));
  EXPECT_EQ(count, -1);
}

TEST(PolyHull, TwoSquaresMergeIntoOneCounterClockwiseHull) {
  // Closed lists (the last point repeats the first), both counter-clockwise.
  std::vector<Coord> a{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  std::vector<Coord> b{{3, 1}, {5, 1}, {5, 3}, {3, 3}, {3, 1}};
  std::vector<Coord> hull;
  int32_t count = 0;
  ASSERT_TRUE(OrientAndHullPolys(a.data(), b.data(), 5, 5, true, &count, &hull));
  EXPECT_EQ(count, 6);
  ASSERT_EQ(hull.size(), 7u);
  EXPECT_TRUE(Same(hull.front(), hull.back()));
  EXPECT_EQ(hull[0].x, 0.0);
  // Every hull edge has all points on its left.
  for (size_t i = 1; i < hull.size(); ++i) {
    const Coord h = hull[i - 1], p = hull[i];
    for (const std::vector<Coord>* list : {&a, &b}) {
      for (const Coord& q : *list) {
        const double cross = (p.x - h.x) * (q.y - h.y) - (p.y - h.y) * (q.x - h.x);
        EXPECT_GE(cross, -1e-9) << i;
      }
    }
  }
}

TEST(PolyHull, RepeatedPointsCannotKeepTheWalkGoing) {
  // Every point of both lists the same: no candidate ever passes, and a list of repeats next to a
  // real square ends in a bounded number of steps.
  std::vector<Coord> same(6, Coord{1, 1});
  std::vector<Coord> hull;
  int32_t count = 0;
  EXPECT_FALSE(OrientAndHullPolys(same.data(), same.data(), 6, 6, false, &count, &hull));
  EXPECT_LE(hull.size(), 14u);

  std::vector<Coord> sq{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  std::vector<Coord> reps{{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  hull.clear();
  const bool closed = OrientAndHullPolys(sq.data(), reps.data(), 5, 4, false, &count, &hull);
  EXPECT_LE(hull.size(), 11u) << "at most n1 + n2 + 1 steps";
  if (closed) {
    EXPECT_TRUE(Same(hull.front(), hull.back()));
  }
}

}  // namespace

}  // namespace poly_hull_test
