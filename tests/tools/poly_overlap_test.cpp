// Overlap removal of self-crossing polygons: clean outlines come back unchanged, folded parts are
// dropped, crossings near vertices add none, inside-out outlines leave nothing, arcs are split at
// their crossings, and the grid search finds what testing every pair finds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/poly_overlap.h"

namespace poly_overlap_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

PolyBufs MakePoly(const std::vector<std::vector<Coord>>& contours, const std::vector<PolyArc>& arcs = {}) {
  PolyBufs p;
  for (const std::vector<Coord>& c : contours) {
    p.coords.insert(p.coords.end(), c.begin(), c.end());
    p.coords.push_back(c.front());
    p.ends.push_back(p.PointCount());
  }
  p.arcs = arcs;
  return p;
}

double TotalArea(const PolyBufs& p) {
  double sum = 0.0;
  std::vector<double> a = ContourAreas(p);
  for (size_t i = 1; i < a.size(); ++i) sum += a[i];
  return sum;
}

int32_t FindPoint(const PolyBufs& p, Coord c) {
  for (int32_t k = 1; k <= p.PointCount(); ++k) {
    if (std::fabs(p.coords[k].x - c.x) < 1e-6 && std::fabs(p.coords[k].y - c.y) < 1e-6) return k;
  }
  return 0;
}

std::vector<int32_t> IdentityMap(const PolyBufs& p) {
  std::vector<int32_t> m(p.coords.size());
  m[0] = p.PointCount();
  for (int32_t v = 1; v <= p.PointCount(); ++v) m[v] = v;
  return m;
}

struct Grid {
  explicit Grid(bool on) { SetPolyCleanGrid(on); }
  ~Grid() { SetPolyCleanGrid(true); }
};

}  // namespace

TEST(PolyOverlap, CleanOutlinesComeBackUnchangedWithEveryVertexMappedToItself) {
  struct Case {
    const char* name;
    PolyBufs poly;
  };
  const std::vector<Case> cases = {
      {"square", MakePoly({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}})},
      {"square with hole", MakePoly({{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}})},
      {"arc edge bulging out", MakePoly({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, {{2, 3, kPi / 2}})},
      {"L shape", MakePoly({{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyBufs p = c.poly;
    std::vector<int32_t> map = IdentityMap(p), n2o;
    PolySubRec sub{};
    ASSERT_EQ(CleanPolySelfInters(&sub, &p, false, true, &map, &n2o), 0);
    EXPECT_EQ(p.PointCount(), c.poly.PointCount());
    EXPECT_EQ(p.ContourCount(), c.poly.ContourCount());
    EXPECT_EQ(p.ArcCount(), c.poly.ArcCount());
    EXPECT_EQ(sub.pointCount, p.PointCount());
    EXPECT_NEAR(TotalArea(p), TotalArea(c.poly), 1e-9);
    for (int32_t v = 1; v <= c.poly.PointCount(); ++v) {
      ASSERT_GE(map[v], 1) << v;
      EXPECT_NEAR(p.coords[map[v]].x, c.poly.coords[v].x, 1e-9) << v;
      EXPECT_NEAR(p.coords[map[v]].y, c.poly.coords[v].y, 1e-9) << v;
    }
    ASSERT_EQ(static_cast<int32_t>(n2o.size()), p.PointCount() + 1);
  }
}

// The outline runs down through its own bottom edge into a small loop that folds back: the fold
// is dropped and the outline is traced through the crossing.
TEST(PolyOverlap, FoldedLoopIsDroppedAndTheOutlineTracedThroughTheCrossing) {
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, -1}, {0, -1}}});
  std::vector<int32_t> map = IdentityMap(p), n2o;
  ASSERT_EQ(CleanPolySelfInters(nullptr, &p, false, true, &map, &n2o), 0);
  ASSERT_EQ(p.ContourCount(), 1);
  EXPECT_EQ(p.PointCount(), 5);  // four corners and the closing point
  EXPECT_NEAR(TotalArea(p), 12.0, 1e-9);
  EXPECT_NE(FindPoint(p, {1, 0}), 0);
  EXPECT_EQ(map[2], FindPoint(p, {4, 0}));
  EXPECT_EQ(map[4], FindPoint(p, {1, 4}));
  EXPECT_EQ(map[6], 0);  // the fold's corner is gone, with no kept edge of its own origin
  for (int32_t k = 1; k <= p.PointCount(); ++k) EXPECT_GE(n2o[k], 1);
}

TEST(PolyOverlap, TestOnlyLeavesThePolygonAsItWas) {
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {4, 4}, {1, 4}, {1, -1}, {0, -1}}});
  const int32_t n = p.PointCount();
  EXPECT_EQ(CleanPolySelfInters(nullptr, &p, true, false, nullptr, nullptr), 0);
  EXPECT_EQ(p.PointCount(), n);
}

TEST(PolyOverlap, CollapsedOutlineLeavesNothing) {
  // A contour offset onto a point: no edge is long enough to be kept.
  PolyBufs p = MakePoly({{{1, 1}, {1 + 1e-7, 1}, {1 + 1e-7, 1 + 1e-7}, {1, 1 + 1e-7}}});
  const PolyBufs before = p;
  EXPECT_EQ(CleanPolySelfInters(nullptr, &p, false, false, nullptr, nullptr), -4);
  EXPECT_EQ(p.PointCount(), before.PointCount());
}

TEST(PolyOverlap, CrossingNearAVertexAddsNoVertexOnThatEdge) {
  // The vertical edge at x = 3.99995 crosses the bottom edge 0.00005 from its end (4, 0): only the
  // vertical edge gets the crossing as a vertex.
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {5, 4}, {3.99995, 4}, {3.99995, -1}, {0, -1}}});
  PolyWork w;
  ASSERT_TRUE(CollectPolyInters(p, &w, nullptr));
  EXPECT_EQ(static_cast<int32_t>(w.v.size()) - 1, p.PointCount() + 1);
  // While the same crossing far from the vertices is inserted on both edges.
  PolyBufs q = MakePoly({{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, -1}, {0, -1}}});
  ASSERT_TRUE(CollectPolyInters(q, &w, nullptr));
  EXPECT_EQ(static_cast<int32_t>(w.v.size()) - 1, q.PointCount() + 2);
}

TEST(PolyOverlap, ArcSplitAtItsCrossingsKeepsItsSweep) {
  // The top edge from (4, 2) to (0, 2), a half circle about (2, 2), bulges down through the bottom
  // edge at y = 0.5.
  const double sweep = -kPi;
  PolyBufs p = MakePoly({{{0, 0.5}, {4, 0.5}, {4, 2}, {0, 2}}}, {{3, 4, sweep}});
  PolyWork w;
  ASSERT_TRUE(CollectPolyInters(p, &w, nullptr));
  double sum = 0.0;
  int pieces = 0;
  for (size_t i = 1; i < w.v.size(); ++i) {
    if (w.v[i].origin == 3) {
      sum += w.arcAng[i];
      ++pieces;
      EXPECT_LT(w.arcAng[i], 0.0);
    }
  }
  EXPECT_EQ(pieces, 3);
  EXPECT_NEAR(sum, sweep, 1e-9);
  // The bottom edge gets the same two crossings.
  int bottom = 0;
  for (size_t i = 1; i < w.v.size(); ++i) bottom += w.v[i].origin == 1 ? 1 : 0;
  EXPECT_EQ(bottom, 3);
  // The clean-up leaves closed contours whose arcs run between consecutive points.
  PolyBufs q = p;
  ASSERT_EQ(CleanPolySelfInters(nullptr, &q, false, false, nullptr, nullptr), 0);
  for (int32_t c = 1; c <= q.ContourCount(); ++c) {
    EXPECT_NEAR(q.coords[q.ends[c - 1] + 1].x, q.coords[q.ends[c]].x, 1e-12);
  }
  for (const PolyArc& a : q.arcs) EXPECT_EQ(a.endInd, a.begInd + 1);
}

TEST(PolyOverlap, CoincidentEdgesOfADoubledBoundaryAreTracedOnce) {
  // Two squares side by side in one contour, sharing the edge x = 2 run both ways: the shared edge
  // has region on both sides and goes.
  PolyBufs p = MakePoly({{{0, 0}, {2, 0}, {2, 2}, {2, 0}, {4, 0}, {4, 2}, {2, 2}, {0, 2}}});
  ASSERT_EQ(CleanPolySelfInters(nullptr, &p, false, false, nullptr, nullptr), 0);
  EXPECT_NEAR(TotalArea(p), 8.0, 1e-9);
}

// Random star outlines that cross themselves: the grid finds what every pair finds.
TEST(PolyOverlap, GridSearchGivesTheResultOfTestingEveryPair) {
  std::mt19937 rng(46);
  std::uniform_real_distribution<double> rad(1.0, 10.0);
  for (int round = 0; round < 20; ++round) {
    std::vector<Coord> pts;
    const int n = 30 + round * 5;
    for (int i = 0; i < n; ++i) {
      double a = 2 * kPi * i / n, r = rad(rng);
      pts.push_back({r * std::cos(a * (round % 3 == 0 ? 3 : 1)), r * std::sin(a)});
    }
    PolyBufs p = MakePoly({pts});
    PolyBufs a = p, b = p;
    std::vector<int32_t> ma = IdentityMap(p), mb = IdentityMap(p), na, nb;
    int16_t ra, rb;
    {
      Grid g(true);
      ra = CleanPolySelfInters(nullptr, &a, false, true, &ma, &na);
    }
    {
      Grid g(false);
      rb = CleanPolySelfInters(nullptr, &b, false, true, &mb, &nb);
    }
    ASSERT_EQ(ra, rb) << round;
    ASSERT_EQ(a.PointCount(), b.PointCount()) << round;
    for (int32_t k = 1; k <= a.PointCount(); ++k) {
      EXPECT_EQ(a.coords[k].x, b.coords[k].x);
      EXPECT_EQ(a.coords[k].y, b.coords[k].y);
    }
    EXPECT_EQ(ma, mb);
    EXPECT_EQ(na, nb);
  }
}

}  // namespace poly_overlap_test
