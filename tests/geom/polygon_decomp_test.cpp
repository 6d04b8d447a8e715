// Sweep decomposition: triangles cover exactly the polygon, keep one winding and survive every start
// point and both orientations; invalid polygons are refused.
#include "geom/polygon_decomp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "geom/geom_tolerances.h"
#include "platform/toolbox/memory.h"
#include "support/polygon_shapes.h"

namespace polygon_decomp_test {

namespace {

using Contour = std::vector<Coord>;

struct PlanPoly {
  std::vector<int32_t> ends{0};
  std::vector<Coord> coords{{0, 0}};
  int32_t nContours() const { return static_cast<int32_t>(ends.size()) - 1; }
  int32_t nPoints() const { return static_cast<int32_t>(coords.size()) - 1; }
};

PlanPoly MakePlan(const std::vector<Contour>& contours) {
  PlanPoly p;
  for (const Contour& c : contours) {
    for (const Coord& pt : c) p.coords.push_back(pt);
    p.coords.push_back(c[0]);
    p.ends.push_back(p.nPoints());
  }
  return p;
}

double SignedArea(const Contour& c) {
  double a = 0.0;
  for (size_t i = 0; i < c.size(); i++) {
    const Coord& p = c[i];
    const Coord& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2.0;
}

// The area the polygon covers: the outline less its holes, whatever their orientation.
double CoveredArea(const std::vector<Contour>& contours) {
  double a = std::fabs(SignedArea(contours[0]));
  for (size_t i = 1; i < contours.size(); i++) a -= std::fabs(SignedArea(contours[i]));
  return a;
}

bool InsideContour(const Contour& c, Coord p) {
  bool in = false;
  for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
    if ((c[i].y > p.y) != (c[j].y > p.y) &&
        p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x) {
      in = !in;
    }
  }
  return in;
}

double SegDist(Coord p, Coord a, Coord b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double BoundaryDist(const std::vector<Contour>& contours, Coord p) {
  double d = 1e300;
  for (const Contour& c : contours) {
    for (size_t i = 0; i < c.size(); i++) d = std::min(d, SegDist(p, c[i], c[(i + 1) % c.size()]));
  }
  return d;
}

double TriArea(const Coord* t) {
  return ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x)) / 2.0;
}

bool InTriangle(const Coord* t, Coord p) {
  auto side = [](Coord a, Coord b, Coord q) { return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x); };
  return side(t[0], t[1], p) > 0 && side(t[1], t[2], p) > 0 && side(t[2], t[0], p) > 0;
}

// Triangulates and checks the invariants: every triangle counter-clockwise and not degenerate, the
// areas add up to the polygon's, and sample points inside the polygon lie in exactly one triangle,
// points outside in none. Returns the triangle count.
int32_t CheckTriangulation(const std::vector<Contour>& contours, int samples = 200, uint32_t seed = 7,
                           double areaTol = 1e-9) {
  PlanPoly p = MakePlan(contours);
  Coord* tris = nullptr;
  int32_t n = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris);
  EXPECT_GE(n, 0);
  if (n <= 0) return n;
  double area = CoveredArea(contours);
  double sum = 0.0;
  Box box{1e300, 1e300, -1e300, -1e300};
  for (const Contour& c : contours) {
    for (const Coord& q : c) {
      box.xMin = std::min(box.xMin, q.x);
      box.yMin = std::min(box.yMin, q.y);
      box.xMax = std::max(box.xMax, q.x);
      box.yMax = std::max(box.yMax, q.y);
    }
  }
  double scale = std::max(box.xMax - box.xMin, box.yMax - box.yMin);
  for (int32_t k = 0; k < n; k++) {
    double a = TriArea(tris + 3 * k);
    EXPECT_GT(a, 0.0) << "triangle " << k;
    sum += a;
  }
  EXPECT_NEAR(sum, area, areaTol * scale * scale);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(box.xMin, box.xMax), uy(box.yMin, box.yMax);
  for (int s = 0; s < samples; s++) {
    Coord q{ux(rng), uy(rng)};
    if (BoundaryDist(contours, q) < 1e-6 * scale) continue;
    bool inside = InsideContour(contours[0], q);
    for (size_t h = 1; h < contours.size(); h++) inside = inside && !InsideContour(contours[h], q);
    int hits = 0;
    for (int32_t k = 0; k < n; k++) hits += InTriangle(tris + 3 * k, q) ? 1 : 0;
    EXPECT_EQ(hits, inside ? 1 : 0) << "sample " << q.x << ", " << q.y;
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
  return n;
}

const Contour kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(TriangulatePoly, SquareAndSquareWithHole) {
  EXPECT_EQ(CheckTriangulation({kUnitSquare}), 2);
  EXPECT_EQ(CheckTriangulation({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}}), 8);
}

TEST(TriangulatePoly, ConvexPolygonIsOnePiece) {
  PlanPoly p = MakePlan({kUnitSquare});
  ASSERT_EQ(InitSweepPools(p.nPoints() + 2), 0);
  double range = 0;
  int32_t count = 0;
  ASSERT_EQ(FillSweepPoints(1, p.ends.data(), p.nPoints(), p.coords.data(), &range, &count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(SweepPolygon(false, SweepOrder(), count, range), kSweepConvex);
  EXPECT_FALSE(SweepInvalid());
  FreeSweepPools();
}

TEST(TriangulatePoly, EveryStartPointAndBothOrientations) {
  const Contour l = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  const Contour hole = {{2, 0.2}, {2.5, 0.2}, {2.5, 0.7}, {2, 0.7}};
  for (size_t start = 0; start < l.size(); start++) {
    Contour c;
    for (size_t i = 0; i < l.size(); i++) c.push_back(l[(start + i) % l.size()]);
    EXPECT_EQ(CheckTriangulation({c}), 4) << "start " << start;
    Contour r(c.rbegin(), c.rend());
    EXPECT_EQ(CheckTriangulation({r}), 4) << "reversed, start " << start;
    EXPECT_EQ(CheckTriangulation({c, hole}), 10) << "with hole, start " << start;
    EXPECT_EQ(CheckTriangulation({r, Contour(hole.rbegin(), hole.rend())}), 10);
  }
}

// A split point whose own region runs closer than eps (here range * 0.00001 = 0.001) to another
// open region: a slot enters from the left and tapers to a tip whose walls are under eps apart, and a
// notch from the right reaches under its lower wall. The notch's tip lies within eps of the region
// above the slot too; joined to that region's apex its diagonal would cross the slot. Also mirrored,
// so that the two regions open in the other order.
TEST(TriangulatePoly, SplitPointJoinsTheRegionThatHoldsItNotANeighbourWithinEps) {
  const Contour slot = {{0, 0},   {100, 0},   {100, 40},       {30, 49.9993}, {100, 45}, {100, 100},
                        {0, 100}, {0, 51},    {10, 50.0004},   {60, 50},      {10, 49.9996}, {0, 49}};
  Contour mirrored;
  for (auto it = slot.rbegin(); it != slot.rend(); ++it) mirrored.push_back({it->x, 100.0 - it->y});
  EXPECT_EQ(CheckTriangulation({slot}, 2000), 10);
  EXPECT_EQ(CheckTriangulation({mirrored}, 2000), 10);
}

TEST(TriangulatePoly, ClockwiseOutlineIsInvalidUnlessReoriented) {
  PlanPoly p = MakePlan({{{0, 0}, {0, 2}, {1, 1}, {2, 2}, {2, 0}}});
  ASSERT_EQ(InitSweepPools(p.nPoints() + 2), 0);
  double range = 0;
  int32_t count = 0;
  ASSERT_EQ(FillSweepPoints(1, p.ends.data(), p.nPoints(), p.coords.data(), &range, &count), 0);
  SweepPolygon(false, SweepOrder(), count, range);
  EXPECT_TRUE(SweepInvalid());
  FreeSweepPools();
  EXPECT_EQ(DecomposePoly(1, p.ends.data(), p.nPoints(), p.coords.data()), 0);
  EXPECT_EQ(p.coords[2].x, 2.0) << "the caller's contour was reversed in place";
}

TEST(TriangulatePoly, SelfIntersectingAndDegenerateInputsFail) {
  struct Case {
    const char* name;
    std::vector<Contour> contours;
  } cases[] = {
      {"bow-tie", {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}},
      {"bow-tie with more points", {{{0, 0}, {2, 0}, {4, 2}, {6, 2}, {6, 0}, {4, 0}, {2, 2}, {0, 2}}}},
      {"extent below 1e-10", {{{0, 0}, {1e-11, 0}, {1e-11, 1e-11}}}},
      {"hole outside the outline", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 3}, {3, 4}, {4, 4}, {4, 3}}}},
      {"hole crossing the outline", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{3, 1}, {3, 2}, {5, 2}, {5, 1}}}},
  };
  for (const Case& c : cases) {
    PlanPoly p = MakePlan(c.contours);
    Coord* tris = reinterpret_cast<Coord*>(1);
    EXPECT_EQ(TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris), -1111) << c.name;
    EXPECT_EQ(tris, nullptr) << c.name;
    EXPECT_EQ(DecomposePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data()), -1111) << c.name;
  }
  // Nothing is left of a polygon whose points all lie on one line: no triangle, no block.
  PlanPoly flat = MakePlan({{{0, 0}, {1, 0}, {2, 0}, {3, 0}}});
  Coord* tris = reinterpret_cast<Coord*>(1);
  EXPECT_EQ(TriangulatePoly(1, flat.ends.data(), flat.nPoints(), flat.coords.data(), &tris), 0);
  EXPECT_EQ(tris, nullptr);
  int32_t ends[] = {0, 2};
  Coord two[] = {{0, 0}, {0, 0}, {1, 1}};
  EXPECT_EQ(DecomposePoly(1, ends, 2, two), -1111) << "fewer than three points";
  EXPECT_EQ(DecomposePoly(0, ends, 2, two), -1111) << "no contour";
}

TEST(TriangulatePoly, CollinearAndNearPointsAreDroppedBeforeTheSweep) {
  // A point on the middle of the bottom edge, and a corner doubled within range * 0.00001.
  Coord* tris = nullptr;
  PlanPoly p = MakePlan({{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {2 + 1e-7, 2}, {0, 2}}});
  ASSERT_EQ(TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris), 2);
  for (int k = 0; k < 6; k++) EXPECT_NE(tris[k].x, 1.0) << "the collinear point is not a corner";
  DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
}

// A star-shaped contour with n corners around c, radii between r0 and r1.
// Corners that are almost on the line of their neighbours are drawn again: the sweep drops such
// points (by design), which would change the area the test expects.
Contour Star(std::mt19937& rng, int n, Coord c, double r0, double r1, bool clockwise) {
  std::uniform_real_distribution<double> rad(r0, r1);
  Contour out;
  for (int i = 0; i < n; i++) {
    double a = kTwoPi * i / n;
    double r = rad(rng);
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  for (int pass = 0; pass < 100; pass++) {
    bool redrawn = false;
    for (int i = 0; i < n; i++) {
      const Coord& p = out[(i + n - 1) % n];
      Coord& q = out[i];
      const Coord& r = out[(i + 1) % n];
      double t = std::hypot(r.x - q.x, r.y - q.y), u = std::hypot(q.x - p.x, q.y - p.y);
      double cr = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
      if (std::fabs(cr) / (t * u) < 0.01) {
        double a = kTwoPi * i / n, rr = rad(rng);
        q = {c.x + rr * std::cos(a), c.y + rr * std::sin(a)};
        redrawn = true;
      }
    }
    if (!redrawn) break;
  }
  if (clockwise) std::reverse(out.begin(), out.end());
  return out;
}

TEST(TriangulatePoly, RandomStarsWithHolesCoverTheirArea) {
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 120; trial++) {
    std::vector<Contour> contours = {Star(rng, 5 + trial % 60, {0, 0}, 5.0, 10.0, trial % 2 == 0)};
    int holes = trial % 4;
    const Coord centres[] = {{-2.0, -2.0}, {2.0, 2.0}, {2.0, -2.0}};
    for (int h = 0; h < holes; h++) contours.push_back(Star(rng, 3 + (trial + h) % 9, centres[h], 0.3, 1.4, h % 2 == 0));
    EXPECT_GT(CheckTriangulation(contours, 60, trial), 0) << "trial " << trial;
  }
}

bool SegmentsCross(Coord a, Coord b, Coord c, Coord d) {
  auto side = [](Coord p, Coord q, Coord r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// A random simple polygon: random points in random order, untangled by reversing the run between two
// crossing edges until no two edges cross; on integer coordinates, so that many points share an x or
// a y.
Contour RandomSimple(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> coord(0, 40);
  Contour c;
  while (static_cast<int>(c.size()) < n) {
    Coord p{static_cast<double>(coord(rng)), static_cast<double>(coord(rng))};
    bool dup = false;
    for (const Coord& q : c) dup = dup || (q.x == p.x && q.y == p.y);
    if (!dup) c.push_back(p);
  }
  for (int guard = 0; guard < 100000; guard++) {
    bool changed = false;
    for (int i = 0; i < n && !changed; i++) {
      for (int j = i + 2; j < n && !changed; j++) {
        if (i == 0 && j == n - 1) continue;
        if (SegmentsCross(c[i], c[i + 1], c[j], c[(j + 1) % n])) {
          std::reverse(c.begin() + i + 1, c.begin() + j + 1);
          changed = true;
        }
      }
    }
    if (!changed) break;
  }
  return c;
}

// The simple polygon has no crossing edges, no point on another edge and no three consecutive points
// on a line (the sweep drops those on purpose).
bool IsCleanSimple(const Contour& c) {
  int n = static_cast<int>(c.size());
  for (int i = 0; i < n; i++) {
    const Coord &p = c[(i + n - 1) % n], &q = c[i], &r = c[(i + 1) % n];
    double t = std::hypot(r.x - q.x, r.y - q.y), u = std::hypot(q.x - p.x, q.y - p.y);
    if (std::fabs((q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x)) / (t * u) < 0.01) return false;
    for (int j = 0; j < n; j++) {
      if (j == i || (j + 1) % n == i) continue;
      if (SegDist(q, c[j], c[(j + 1) % n]) < 1e-9) return false;
    }
    for (int j = i + 2; j < n; j++) {
      if (i == 0 && j == n - 1) continue;
      if (SegmentsCross(c[i], c[(i + 1) % n], c[j], c[(j + 1) % n])) return false;
    }
  }
  return true;
}

TEST(TriangulatePoly, RandomSimplePolygonsOnAGrid) {
  std::mt19937 rng(99);
  int tried = 0;
  for (int trial = 0; tried < 250 && trial < 2000; trial++) {
    Contour c = RandomSimple(rng, 6 + trial % 35);
    if (!IsCleanSimple(c)) continue;
    tried++;
    EXPECT_GT(CheckTriangulation({c}, 80, trial), 0) << "trial " << trial;
    if (HasFailure()) {
      for (const Coord& p : c) std::printf("%g %g\n", p.x, p.y);
      break;
    }
  }
  EXPECT_GE(tried, 200);
}

// Rectilinear shapes put many points on one x and many collinear triples across the sweep.
TEST(TriangulatePoly, CombsAndGridsWithVerticalEdges) {
  Contour comb = {{0, 0}, {20, 0}};
  for (int t = 9; t >= 0; t--) {
    double h = 1 + (t * 7 % 5);
    comb.push_back({2.0 * t + 2, h + 1});
    comb.push_back({2.0 * t + 1, h + 1});
    comb.push_back({2.0 * t + 1, 1});
    comb.push_back({2.0 * t, 1});
  }
  comb.pop_back();
  comb.push_back({0, 1});
  EXPECT_GT(CheckTriangulation({comb}), 0);
  // The comb turned a quarter: teeth pointing left.
  Contour turned;
  for (const Coord& c : comb) turned.push_back({-c.y, c.x});
  EXPECT_GT(CheckTriangulation({turned}), 0);
  // A square with a grid of square holes.
  std::vector<Contour> grid = {{{0, 0}, {9, 0}, {9, 9}, {0, 9}}};
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      double x = 1 + 2 * i, y = 1 + 2 * j;
      grid.push_back({{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}});
    }
  }
  // A full triangulation has corners plus twice the holes, less two (68 + 32 - 2) triangles; points
  // lying on a diagonal are cut off without a (degenerate) triangle of their own, so there are fewer.
  int32_t n = CheckTriangulation(grid, 400);
  EXPECT_GT(n, 0);
  EXPECT_LE(n, 98);
}

// The corpus of awkward polygons: one per file, contours separated by blank lines, "x y" per line;
// "# triangles n" gives the expected count (-1111 for a refusal), "# area tolerance t" the allowed
// area difference relative to the squared extent where points are dropped on purpose.
TEST(TriangulatePoly, Corpus) {
  const char* dir = std::getenv("MX_TEST_DATA");
  ASSERT_NE(dir, nullptr);
  const char* files[] = {"touching_hole_vertex.poly", "spiral.poly", "zigzag_vertical_edges.poly",
                         "equal_x_columns.poly", "near_collinear_fan.poly", "hole_bridge_on_same_x.poly"};
  for (const char* f : files) {
    std::ifstream in(std::string(dir) + "/polygons/" + f);
    ASSERT_TRUE(in.good()) << f;
    std::vector<Contour> contours(1);
    std::string line;
    int32_t expect = -2;
    double areaTol = 1e-9;
    while (std::getline(in, line)) {
      if (line.rfind("# area tolerance", 0) == 0) {
        areaTol = std::stod(line.substr(16));
        continue;
      }
      if (line.rfind("# triangles", 0) == 0) {
        expect = std::stoi(line.substr(11));
        continue;
      }
      if (!line.empty() && line[0] == '#') continue;
      if (line.empty()) {
        if (!contours.back().empty()) contours.emplace_back();
        continue;
      }
      std::istringstream ls(line);
      Coord c;
      ls >> c.x >> c.y;
      contours.back().push_back(c);
    }
    if (contours.back().empty()) contours.pop_back();
    if (expect == -1111) {
      PlanPoly p = MakePlan(contours);
      Coord* tris = nullptr;
      EXPECT_EQ(TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris), -1111) << f;
    } else {
      int32_t n = CheckTriangulation(contours, 300, 7, areaTol);
      if (expect >= 0) {
        EXPECT_EQ(n, expect) << f;
      }
      EXPECT_GT(n, 0) << f;
    }
  }
}

class ModelDecomp : public ::testing::Test {
 protected:
  void SetUp() override { ResetModel3D(); }
  void TearDown() override { ResetModel3D(); }
};

// An L-shaped polygon in a tilted plane, as body 1 with polygon 1.
TEST_F(ModelDecomp, ModelPolygonInItsOwnPlane) {
  const Coord l[] = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  // Plane frame: the plan points lifted onto z = 0.5 x.
  for (const Coord& p : l) AddModelVert(false, p.x, p.y, 0.5 * p.x);
  for (int i = 0; i < 6; i++) {
    ModelEdge e{0, 0, i, (i + 1) % 6, -1, -1};
    AddModelEdge(false, &e);
  }
  for (int i = 1; i <= 6; i++) AddModelPedg(false, i);
  double s = 1.0 / std::sqrt(1.25);
  AddModelVect(false, -0.5 * s, 0, s);
  ModelPgon pg{0, 0, 0, 1, 0, 5, 0, 0};
  AddModelPgon(false, &pg);
  ModelBody body{};
  body.type = 30200;
  body.pgonFirst = body.pgonLast = 1;
  body.pedgFirst = 1;
  body.pedgLast = 6;
  body.edgeFirst = 1;
  body.edgeLast = 6;
  body.vertFirst = 1;
  body.vertLast = 6;
  body.vectFirst = body.vectLast = 1;
  AddModelBody(false, &body);

  DynArr list{};
  ASSERT_EQ(DecomposeModelPgon(1, 1, true, &list), kSweepTriangles);
  const int32_t* v = reinterpret_cast<const int32_t*>(*list.hdl);
  EXPECT_EQ(v[0], -4);
  double area = 0.0;
  for (int32_t i = 1; i <= list.count; i += 4) {
    ASSERT_EQ(v[i], -3);
    ModelVert *a, *b, *c;
    GetVert(&a, v[i + 1]);
    Coord3D pa{a->x, a->y, a->z};
    GetVert(&b, v[i + 2]);
    Coord3D pb{b->x, b->y, b->z};
    GetVert(&c, v[i + 3]);
    Coord3D pc{c->x, c->y, c->z};
    Coord3D u{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, w{pc.x - pa.x, pc.y - pa.y, pc.z - pa.z};
    Coord3D n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    EXPECT_GT(n.z, 0.0) << "the triangle faces the way of the normal";
    area += std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2.0;
  }
  EXPECT_NEAR(area, 5.0 * std::sqrt(1.25), 1e-9);
  FreeDynArr(&list);

  // Bodies of simple kinds are not decomposed.
  ModelBody* b;
  GetBody(&b, 1)->type = 150;
  ASSERT_EQ(DecomposeModelPgon(1, 1, true, &list), kSweepConvex);
  EXPECT_EQ(list.count, 0);
  FreeDynArr(&list);
}

TEST_F(ModelDecomp, EdgeListHandsOverOnlyTriangulations) {
  const Coord sq[] = {{0, 0}, {2, 0}, {2, 2}, {1, 1.2}, {0, 2}};
  for (const Coord& p : sq) AddModelVert(false, p.x, p.y, 0);
  for (int i = 0; i < 5; i++) {
    ModelEdge e{0, 0, i, (i + 1) % 5, -1, -1};
    AddModelEdge(false, &e);
  }
  const Coord3D up{0, 0, 1};
  const int32_t arrow[] = {1, 2, 3, 4, 5};
  DynArr list{};
  EXPECT_EQ(DecomposeEdgeList(arrow, 5, 0, 1, GetEdge, GetVert, &up, &list), kSweepTriangles);
  ASSERT_NE(list.hdl, nullptr);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(*list.hdl), -3);
  FreeDynArr(&list);
  const int32_t two[] = {1, -1};
  EXPECT_EQ(DecomposeEdgeList(two, 2, 0, 1, GetEdge, GetVert, &up, &list), kSweepTooFewPoints);
  EXPECT_EQ(list.hdl, nullptr);
  // Seen from below the same outline is clockwise.
  const Coord3D down{0, 0, -1};
  EXPECT_EQ(DecomposeEdgeList(arrow, 5, 0, 1, GetEdge, GetVert, &down, &list), -1111);
  EXPECT_EQ(list.hdl, nullptr);
}

}  // namespace

namespace {

// The clean-up before the sweep keeps dense and spiky outlines: the triangles add up to the
// polygon's area, with and without their signs, and none of them is clockwise.
void ExpectAreaKept(const shapes::Poly& p, const char* name) {
  Coord* tris = nullptr;
  int32_t n = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris);
  ASSERT_GT(n, 0) << name;
  double sum = 0.0, absSum = 0.0;
  int32_t clockwise = 0;
  for (int32_t k = 0; k < n; k++) {
    double a = TriArea(tris + 3 * k);
    sum += a;
    absSum += std::fabs(a);
    if (a <= 0.0) clockwise++;
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
  double area = shapes::CoveredArea(p);
  EXPECT_NEAR(sum, area, 1e-6 * area) << name;
  EXPECT_NEAR(absSum, area, 1e-6 * area) << name;
  EXPECT_EQ(clockwise, 0) << name;
}

TEST(TriangulatePoly, CleanUpKeepsDenseAndSpikyOutlines) {
  // Dense circles: the near-vertical edges at their left and right ends are made vertical one by
  // one, which must not flatten a whole cap.
  for (int n : {1000, 20000, 100000}) {
    std::string name = "regular " + std::to_string(n) + "-gon";
    ExpectAreaKept(shapes::RegularPolygon(n), name.c_str());
  }
  // Needles: a tip turns back by almost 180 degrees and must not be taken for a point on a line.
  for (int n : {1000, 10000, 100000}) {
    std::string name = "spiky star " + std::to_string(n);
    ExpectAreaKept(shapes::SpikyStar(n), name.c_str());
  }
  // Wavy stars: at 100,000 points the jitter makes needles side by side closer than eps, where
  // split points lie within eps of a neighbouring region.
  ExpectAreaKept(shapes::WavyStar(20000), "wavy star");
  ExpectAreaKept(shapes::WavyStar(100000), "wavy star 100000");
  ExpectAreaKept(shapes::Comb(4000), "comb");
  ExpectAreaKept(shapes::CombAcross(4000), "comb across");
  ExpectAreaKept(shapes::Holes(4000), "grid of holes");
  ExpectAreaKept(shapes::SquareHoles(4000), "grid of square holes");
}

// The points the clean-up drops and the triangles of what it keeps, for dense outlines where many
// points turn by less than the collinearity limit (a sine of 0.001): a regular 10,000-gon of radius
// 100 turns by 0.00063 at every point, and dropping every such point would cut its area by 5e-7 of
// it, so points go only while the area they take stays negligible. Every point left out lies between
// the kept points around it, on the line between them within that limit (or within eps of one of
// them, where points are merged), and the triangles cover the outline of the kept points exactly,
// none of them clockwise.
// Returns the number of points left out.
int32_t ExpectDropsWithinToleranceAndKeptOutlineCovered(const shapes::Poly& p, const std::string& name) {
  Coord* tris = nullptr;
  const int32_t n = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris);
  EXPECT_GT(n, 0) << name;
  if (n <= 0) return 0;
  // Triangles are written at the caller's points: a vertex is kept when it is one of them.
  std::vector<Coord> corners(tris, tris + 3 * static_cast<size_t>(n));
  double sum = 0.0, absSum = 0.0;
  for (int32_t k = 0; k < n; k++) {
    const double a = TriArea(tris + 3 * k);
    sum += a;
    absSum += std::fabs(a);
  }
  DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
  auto less = [](const Coord& a, const Coord& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
  std::sort(corners.begin(), corners.end(), less);
  auto kept = [&](const Coord& q) { return std::binary_search(corners.begin(), corners.end(), q, less); };

  Box box{1e300, 1e300, -1e300, -1e300};
  for (size_t i = 1; i < p.coords.size(); i++) {
    box = Box{std::min(box.xMin, p.coords[i].x), std::min(box.yMin, p.coords[i].y), std::max(box.xMax, p.coords[i].x),
              std::max(box.yMax, p.coords[i].y)};
  }
  const double eps = std::max(box.xMax - box.xMin, box.yMax - box.yMin) * 0.00001;
  double keptArea = 0.0;
  int32_t dropped = 0;
  for (int32_t k = 0; k < p.nContours(); k++) {
    const std::vector<Coord> c = p.Contour(k);
    std::vector<size_t> on;
    for (size_t i = 0; i < c.size(); i++) {
      if (kept(c[i])) on.push_back(i);
    }
    EXPECT_GE(on.size(), 3u) << name << " contour " << k;
    if (on.size() < 3) return dropped;
    std::vector<Coord> ring;
    for (size_t i : on) ring.push_back(c[i]);
    keptArea += (k == 0 ? 1.0 : -1.0) * std::fabs(shapes::SignedArea(ring));
    for (size_t j = 0; j < on.size(); j++) {
      const Coord a = c[on[j]], b = c[on[(j + 1) % on.size()]];
      for (size_t i = (on[j] + 1) % c.size(); i != on[(j + 1) % on.size()]; i = (i + 1) % c.size()) {
        const Coord q = c[i];
        dropped++;
        const double s = std::hypot(q.x - a.x, q.y - a.y), t = std::hypot(b.x - q.x, b.y - q.y);
        if (s < eps || t < eps) continue;  // merged into a neighbour
        const double cross = (q.x - a.x) * (b.y - q.y) - (q.y - a.y) * (b.x - q.x);
        const double dot = (q.x - a.x) * (b.x - q.x) + (q.y - a.y) * (b.y - q.y);
        EXPECT_GT(dot, 0.0) << name << ": point " << i << " of contour " << k << " lies beyond its kept neighbours";
        EXPECT_LT(std::fabs(cross) / (s * t), 0.001) << name << ": point " << i << " of contour " << k;
      }
    }
  }
  EXPECT_NEAR(sum, keptArea, 1e-9 * keptArea) << name;
  EXPECT_NEAR(absSum, keptArea, 1e-9 * keptArea) << name;
  return dropped;
}

TEST(TriangulatePoly, DroppedPointsLieWithinTheLimitAndTheKeptOutlineIsCoveredExactly) {
  const struct {
    int n;
    double radius;
  } gons[] = {{1000, 100.0}, {10000, 100.0}, {100000, 100.0}, {10000, 1.0}, {10000, 0.1}};
  for (const auto& g : gons) {
    shapes::Poly p = shapes::RegularPolygon(g.n);
    for (Coord& q : p.coords) q = Coord{q.x * g.radius, q.y * g.radius};
    const std::string name = "regular " + std::to_string(g.n) + "-gon of radius " + std::to_string(g.radius);
    const int32_t dropped = ExpectDropsWithinToleranceAndKeptOutlineCovered(p, name);
    // Whatever is dropped, the triangles cover the caller's polygon, not a coarser one.
    Coord* tris = nullptr;
    const int32_t n = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris);
    ASSERT_GT(n, 0) << name;
    double sum = 0.0;
    for (int32_t k = 0; k < n; k++) sum += TriArea(tris + 3 * k);
    DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
    const double area = shapes::CoveredArea(p);
    EXPECT_NEAR(sum, area, 1e-9 * area) << name;
    EXPECT_EQ(n, g.n - 2 - dropped) << name;
    // Up to 10,000 points every point of a circle takes more area than the drops may: all are kept.
    if (g.n <= 10000) { EXPECT_EQ(dropped, 0) << name; }
  }
  // Points on a line at rounding distance from it still go, however dense the outline.
  for (int n : {1000, 10000}) {
    shapes::Poly p = shapes::RegularPolygon(n);
    std::vector<Coord> c = p.Contour(0);
    std::vector<Coord> withLine;
    for (size_t i = 0; i < c.size(); i++) {
      withLine.push_back(c[i]);
      if (i == 0) {
        // Nine points on the chord to the next corner, at exact fractions of it.
        for (int k = 1; k <= 9; k++) {
          const double f = k / 10.0;
          withLine.push_back(Coord{c[0].x + f * (c[1].x - c[0].x), c[0].y + f * (c[1].y - c[0].y)});
        }
      }
    }
    shapes::Poly q;
    q.Add(withLine);
    const std::string name = "regular " + std::to_string(n) + "-gon with points on a chord";
    EXPECT_EQ(ExpectDropsWithinToleranceAndKeptOutlineCovered(q, name), 9) << name;
  }
  ExpectDropsWithinToleranceAndKeptOutlineCovered(shapes::WavyStar(20000), "wavy star");
  ExpectDropsWithinToleranceAndKeptOutlineCovered(shapes::Holes(4000), "grid of holes");
}

// Points dropped one after another as lying on a line must not add up to a curve cut short: a long,
// slowly bending arc of many points keeps its bulge.
TEST(TriangulatePoly, CollinearPointsDroppedInCascadeStayOnTheOutline) {
  std::vector<Coord> c;
  const int n = 4000;
  for (int i = 0; i <= n; i++) {
    double a = 0.0015 * (static_cast<double>(i) / n - 0.5);  // a bend of 0.0015 radians in all
    c.push_back({1000.0 * std::sin(a), 1000.0 * (std::cos(a) - 1.0)});
  }
  c.push_back({c.back().x, -10.0});
  c.push_back({c.front().x, -10.0});
  std::reverse(c.begin(), c.end());
  shapes::Poly p;
  p.Add(c);
  ExpectAreaKept(p, "bent arc");
}

// The order of the regions along the sweep line only finds the same regions faster: with it and
// with the interval tree alone the sweep gives the same triangles, bit for bit, and the same
// verdicts, on needles at every angle, holes closer than eps to each other or touching, dense
// outlines and self-intersecting ones.
std::vector<Coord> SweepTriangles(const shapes::Poly& p, int32_t* count, int16_t* verdict) {
  Coord* tris = nullptr;
  *count = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &tris);
  std::vector<Coord> out;
  if (tris != nullptr) {
    out.assign(tris, tris + 3 * static_cast<size_t>(*count));
    DisposeBlock(reinterpret_cast<tb::Ptr>(tris));
  }
  shapes::Poly copy = p;
  *verdict = DecomposePoly(copy.nContours(), copy.ends.data(), copy.nPoints(), copy.coords.data());
  return out;
}

// The output list of the model sweep over all contours of p lifted into z = 0 (the list keeps its
// triangles also where the polygon is found invalid), with the sweep's result in front.
std::vector<int32_t> EdgeListSweep(const shapes::Poly& p) {
  ResetModel3D();
  std::vector<int32_t> entries;
  int32_t vert = 0;
  for (int32_t k = 0; k < p.nContours(); k++) {
    const std::vector<Coord> c = p.Contour(k);
    const int32_t first = vert;
    for (const Coord& q : c) AddModelVert(false, q.x, q.y, 0.0);
    for (size_t i = 0; i < c.size(); i++) {
      ModelEdge e{0, 0, first + static_cast<int32_t>(i), first + static_cast<int32_t>((i + 1) % c.size()), -1, -1};
      AddModelEdge(false, &e);
      entries.push_back(first + static_cast<int32_t>(i) + 1);
    }
    vert += static_cast<int32_t>(c.size());
    if (k + 1 < p.nContours()) entries.push_back(0);
  }
  const Coord3D up{0, 0, 1};
  DynArr list{};
  std::vector<int32_t> out = {
      DecomposeEdgeList(entries.data(), static_cast<int32_t>(entries.size()), 0, 1, GetEdge, GetVert, &up, &list)};
  if (list.hdl != nullptr) {
    const int32_t* items = reinterpret_cast<const int32_t*>(*list.hdl);
    out.insert(out.end(), items, items + list.count + 1);
    FreeDynArr(&list);
  }
  ResetModel3D();
  return out;
}

shapes::Poly Turned(shapes::Poly p, double a) {
  for (size_t i = 1; i < p.coords.size(); i++) {
    const Coord c = p.coords[i];
    p.coords[i] = {c.x * std::cos(a) - c.y * std::sin(a), c.x * std::sin(a) + c.y * std::cos(a)};
  }
  return p;
}

// A star outline around a lattice of star holes whose gaps are gap wide (0: touching, below 0:
// overlapping).
shapes::Poly LatticeOfHoles(uint32_t seed, int k, double gap) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  shapes::Poly p;
  std::vector<Coord> outline;
  const int m = 8 + static_cast<int>(seed % 50);
  for (int i = 0; i < m; i++) {
    double a = kTwoPi * i / m, r = (k + 1.5) * 1.5 + u(rng) * 2.0 * (seed % 2);
    outline.push_back({r * std::cos(a), r * std::sin(a)});
  }
  p.Add(outline);
  for (int i = -k / 2; i <= k / 2; i++) {
    for (int j = -k / 2; j <= k / 2; j++) {
      if (u(rng) < 0.3) continue;
      const int corners = 3 + static_cast<int>(rng() % 12);
      std::vector<Coord> hole;
      for (int t = 0; t < corners; t++) {
        double a = kTwoPi * t / corners, r = (0.5 - gap) * (0.4 + 0.6 * u(rng));
        hole.push_back({i + r * std::cos(a), j + r * std::sin(a)});
      }
      if (seed % 3 == 0) std::reverse(hole.begin(), hole.end());
      p.Add(hole);
    }
  }
  return p;
}

TEST(TriangulatePoly, RegionOrderFindsWhatTheIntervalTreeFinds) {
  std::vector<std::pair<std::string, shapes::Poly>> cases;
  for (uint32_t s = 1; s <= 24; s++) {
    cases.push_back({"turned spiky star " + std::to_string(s), Turned(shapes::SpikyStar(20 + 37 * s, s), 0.37 * s)});
    cases.push_back({"turned wavy star " + std::to_string(s), Turned(shapes::WavyStar(100 + 61 * s, s), 0.37 * s)});
    const double gap = s % 4 == 0 ? 0.0 : (s % 4 == 1 ? 1e-6 : (s % 4 == 2 ? -0.05 : 0.05));
    cases.push_back({"lattice of holes " + std::to_string(s), Turned(LatticeOfHoles(s, 2 + s % 7, gap), 0.1 * s)});
    cases.push_back({"turned comb " + std::to_string(s), Turned(shapes::Comb(20 + 13 * s), 0.37 * s)});
  }
  // A notch whose tip pokes a hair (under eps) through the outline below a hole: no region holds the
  // split point itself, the region below the hole holds it within eps.
  for (int k = 0; k < 4; k++) {
    shapes::Poly p;
    p.Add({{0, 0}, {100, 0}, {100, 5}, {50, -0.0005 + 0.0003 * k}, {100, 10}, {100, 100}, {0, 100}, {-10, 50}});
    p.Add({{20, 50}, {40, 60}, {60, 50}, {40, 40}});
    cases.push_back({"notch through the outline " + std::to_string(k), Turned(p, 0.01 * k)});
  }
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(0, 12);
  for (int s = 0; s < 200; s++) {
    std::vector<Coord> c;
    for (int i = 0; i < 4 + s % 25; i++) c.push_back({static_cast<double>(coord(rng)), static_cast<double>(coord(rng))});
    shapes::Poly p;
    p.Add(c);
    cases.push_back({"grid polygon " + std::to_string(s), p});
  }
  cases.push_back({"wavy star 100000", shapes::WavyStar(100000)});
  int valid = 0;
  for (const auto& [name, p] : cases) {
    int32_t n1 = 0, n2 = 0;
    int16_t v1 = 0, v2 = 0;
    SetSweepRegionOrder(true);
    std::vector<Coord> withOrder = SweepTriangles(p, &n1, &v1);
    std::vector<int32_t> listWithOrder = EdgeListSweep(p);
    SetSweepRegionOrder(false);
    std::vector<Coord> treeAlone = SweepTriangles(p, &n2, &v2);
    std::vector<int32_t> listTreeAlone = EdgeListSweep(p);
    SetSweepRegionOrder(true);
    EXPECT_EQ(listWithOrder, listTreeAlone) << name;
    EXPECT_EQ(n1, n2) << name;
    EXPECT_EQ(v1, v2) << name;
    EXPECT_TRUE(withOrder.size() == treeAlone.size() &&
                (withOrder.empty() ||
                 std::memcmp(withOrder.data(), treeAlone.data(), withOrder.size() * sizeof(Coord)) == 0))
        << name;
    valid += v1 == 0 ? 1 : 0;
  }
  // Both kinds are among the cases: polygons the sweep takes and polygons it refuses.
  EXPECT_GT(valid, 50);
  EXPECT_GT(static_cast<int>(cases.size()) - valid, 50);
}

TEST(FillSweepPoints, RefusesContourEndsThatDoNotFit) {
  const Coord pts[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}};
  struct Case {
    const char* name;
    int32_t nContours;
    std::vector<int32_t> ends;
  } cases[] = {
      {"first end not 0", 1, {1, 4}},
      {"negative start", 1, {-3, 4}},
      {"beyond the points", 1, {0, 5}},
      {"falling ends", 2, {0, 4, 2}},
      {"no contour", 0, {0}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(InitSweepPools(8), 0);
    double range = -1;
    int32_t count = -1;
    EXPECT_EQ(FillSweepPoints(c.nContours, c.ends.data(), 4, pts, &range, &count), -1111) << c.name;
    FreeSweepPools();
  }
  ASSERT_EQ(InitSweepPools(8), 0);
  double range = -1;
  int32_t count = -1;
  const int32_t ends[] = {0, 4};
  EXPECT_EQ(FillSweepPoints(1, ends, 4, pts, &range, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(range, 1.0);
  FreeSweepPools();
}

TEST_F(ModelDecomp, ListsPassedInAreFreedAndPolygonsWithoutNormalFaceTheirOutline) {
  // The normal before the body's own (another body's, pointing up) must not be read for a
  // polygon with normal index 0: seen from below, the outline would be clockwise.
  AddModelVect(false, 0, 0, 1);
  const Coord l[] = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  for (const Coord& p : l) AddModelVert(false, p.x, p.y, 0.0);
  for (int i = 0; i < 6; i++) {
    ModelEdge e{0, 0, i, (i + 1) % 6, -1, -1};
    AddModelEdge(false, &e);
  }
  for (int i = 1; i <= 6; i++) AddModelPedg(false, i);
  AddModelVect(false, 0, 0, 1);
  ModelPgon pg{0, 0, 0, 0, 0, 5, 0, 0};
  AddModelPgon(false, &pg);
  ModelBody body{};
  body.type = 30200;
  body.pgonFirst = body.pgonLast = 1;
  body.pedgFirst = 1;
  body.pedgLast = 6;
  body.edgeFirst = 1;
  body.edgeLast = 6;
  body.vertFirst = 1;
  body.vertLast = 6;
  body.vectFirst = body.vectLast = 2;
  AddModelBody(false, &body);

  DynArr list{};
  ASSERT_EQ(InitDynArr(&list, 1000, sizeof(int32_t)), 0);
  const int64_t before = tb::GetMemoryInUse();
  ASSERT_EQ(DecomposeModelPgon(1, 1, true, &list), kSweepTriangles);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(*list.hdl), -4);
  FreeDynArr(&list);
  EXPECT_LT(tb::GetMemoryInUse(), before) << "the list passed in was freed";

  const Coord3D up{0, 0, 1};
  const int32_t entries[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(InitDynArr(&list, 1000, sizeof(int32_t)), 0);
  const int64_t before2 = tb::GetMemoryInUse();
  ASSERT_EQ(DecomposeEdgeList(entries, 6, 0, 1, GetEdge, GetVert, &up, &list), kSweepTriangles);
  FreeDynArr(&list);
  EXPECT_LT(tb::GetMemoryInUse(), before2) << "the list passed in was freed";
}

}  // namespace

}  // namespace polygon_decomp_test
