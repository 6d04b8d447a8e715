// Point in polygon tests: tables of points against polygons with holes and arc edges, rays through
// vertices, a comparison with a finely divided copy of the polygon on a grid of points, and the
// wrappers on element polygons, the polygon under input and the marquee shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "platform/toolbox/memory.h"
#include "support/database_fixture.h"
#include "tools/point_in_poly.h"

namespace point_in_poly_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A polygon in the shared form built contour by contour (each closed by repeating its first point);
// arcs are given by the 0-based position of their begin point within the contour.
struct Poly {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  Poly& Contour(const std::vector<Coord>& pts, const std::vector<std::pair<int, double>>& arcEdges = {}) {
    const int32_t first = static_cast<int32_t>(coords.size());
    for (const Coord& c : pts) coords.push_back(c);
    coords.push_back(pts.front());
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
    for (const auto& [at, sweep] : arcEdges) arcs.push_back(PolyArc{first + at, first + at + 1, sweep});
    return *this;
  }
  int16_t Test(Coord p, int32_t* edge = nullptr) const {
    return PtInPolyArcs(static_cast<int32_t>(ends.size()) - 1, static_cast<int32_t>(arcs.size()), coords.data(),
                        ends.data(), arcs.data(), p, edge);
  }
  // The same polygon with every arc divided into many short straight edges.
  std::vector<std::vector<Coord>> Divided() const {
    std::vector<std::vector<Coord>> out;
    for (size_t k = 1; k < ends.size(); ++k) {
      std::vector<Coord> ring;
      for (int32_t i = ends[k - 1] + 1; i < ends[k]; ++i) {
        const Coord a = coords[static_cast<size_t>(i)];
        const Coord b = coords[static_cast<size_t>(i) + 1];
        ring.push_back(a);
        for (const PolyArc& arc : arcs) {
          if (arc.begInd != i) continue;
          // The centre of the arc: on the chord's perpendicular bisector.
          const double half = std::hypot(b.x - a.x, b.y - a.y) / 2;
          const double d = half / std::tan(arc.arcAng / 2);
          const Coord m{(a.x + b.x) / 2, (a.y + b.y) / 2};
          const Coord n{-(b.y - a.y) / (2 * half), (b.x - a.x) / (2 * half)};
          const Coord c{m.x + n.x * d, m.y + n.y * d};
          const double a0 = std::atan2(a.y - c.y, a.x - c.x);
          const double r = std::hypot(a.x - c.x, a.y - c.y);
          for (int s = 1; s < 2000; ++s) {
            const double t = a0 + arc.arcAng * s / 2000.0;
            ring.push_back(Coord{c.x + r * std::cos(t), c.y + r * std::sin(t)});
          }
        }
      }
      out.push_back(ring);
    }
    return out;
  }
};

// Even-odd crossing count over every ring of a divided polygon.
bool RefInside(const std::vector<std::vector<Coord>>& rings, Coord p) {
  bool inside = false;
  for (const auto& ring : rings) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Coord& a = ring[j];
      const Coord& b = ring[i];
      if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) inside = !inside;
    }
  }
  return inside;
}

double DistToRings(const std::vector<std::vector<Coord>>& rings, Coord p) {
  double best = 1e30;
  for (const auto& ring : rings) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Coord& a = ring[j];
      const Coord& b = ring[i];
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
      t = std::fmax(0, std::fmin(1, t));
      best = std::fmin(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
  }
  return best;
}

struct PtCase {
  Coord p;
  int16_t expected;
  const char* what;
};

TEST(PointInPoly, SquareWithAHole) {
  Poly poly;
  poly.Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Contour({{3, 3}, {3, 6}, {6, 6}, {6, 3}});
  const PtCase cases[] = {
      {{1, 1}, 1, "inside"},
      {{4, 4}, 0, "in the hole"},
      {{3, 4.5}, 2, "on the hole's outline"},
      {{11, 5}, 0, "right of it"},
      {{-1, 5}, 0, "left of it"},
      {{10.00005, 5}, 2, "within the tolerance of an upright edge"},
      {{10.0002, 5}, 0, "beyond the tolerance"},
      {{5, 0}, 2, "on the bottom edge"},
      {{0, 0}, 2, "on a corner"},
      {{8, 3}, 1, "level with the hole's corners, right of the hole"},
      {{1, 3}, 1, "level with the hole's bottom edge"},
      {{1, 6}, 1, "level with the hole's top edge"},
      {{4.5, 6}, 2, "on the hole's top edge"},
      {{5, 10}, 2, "on the top edge"},
  };
  for (const PtCase& c : cases) EXPECT_EQ(poly.Test(c.p), c.expected) << c.what;
  int32_t edge = -1;
  EXPECT_EQ(poly.Test({3, 4.5}, &edge), 2);
  EXPECT_EQ(edge, 6) << "the hole's first edge begins at index 6";
  EXPECT_EQ(PtInPolyArcs(0, 0, nullptr, nullptr, nullptr, {5, 5}, nullptr), 1) << "no contours hold every point";
}

TEST(PointInPoly, RaysThroughVertices) {
  // A diamond with vertices level with the test points, starting at a vertex on the ray and at one off it.
  Poly fromRight, fromBottom;
  fromRight.Contour({{10, 5}, {5, 10}, {0, 5}, {5, 0}});
  fromBottom.Contour({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
  // A square with a spike down to (5, 4) from its top edge, and a staircase edge at height 4.
  Poly spike, stairs;
  spike.Contour({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 4}, {4, 10}, {0, 10}});
  stairs.Contour({{0, 0}, {10, 0}, {10, 4}, {12, 4}, {12, 10}, {0, 10}});
  const struct {
    const Poly* poly;
    PtCase c;
  } cases[] = {
      {&fromRight, {{2, 5}, 1, "diamond, through both side vertices"}},
      {&fromRight, {{-1, 5}, 0, "diamond, left of both side vertices"}},
      {&fromRight, {{5, 0.5}, 1, "diamond, near the bottom vertex"}},
      {&fromBottom, {{2, 5}, 1, "diamond from the bottom"}},
      {&fromBottom, {{-1, 5}, 0, "diamond from the bottom, outside"}},
      {&fromBottom, {{5, -1}, 0, "below the bottom vertex"}},
      {&fromBottom, {{10, 5}, 2, "on a vertex"}},
      {&spike, {{2, 4}, 1, "level with the spike's tip: no crossing there"}},
      {&spike, {{7, 4}, 1, "right of the tip"}},
      {&spike, {{5, 6}, 0, "inside the spike's notch"}},
      {&spike, {{5, 4}, 2, "on the tip"}},
      {&stairs, {{2, 4}, 1, "level with a step of the outline"}},
      {&stairs, {{11, 4}, 2, "on the step"}},
      {&stairs, {{11, 3}, 0, "below the step"}},
      {&stairs, {{-2, 4}, 0, "left of everything at the step's height"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.poly->Test(c.c.p), c.c.expected) << c.c.what;
}

TEST(PointInPoly, ArcEdgesAndCircularHoles) {
  // Square whose right edge bulges out (counter-clockwise half circle about (10, 5)), another whose
  // right edge bulges in, and a square with a round hole of two half circles about (5, 5).
  Poly out, in, hole;
  out.Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, kPi}});
  in.Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, -kPi}});
  hole.Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Contour({{3, 5}, {7, 5}}, {{0, kPi}, {1, kPi}});
  const struct {
    const Poly* poly;
    PtCase c;
  } cases[] = {
      {&out, {{13, 5}, 1, "in the bulge"}},
      {&out, {{16, 5}, 0, "beyond the bulge"}},
      {&out, {{15, 5}, 2, "on the bulge's rightmost point"}},
      {&out, {{12, 9.5}, 1, "in the bulge near its end"}},
      {&out, {{12, 10}, 0, "level with the bulge's end, outside it"}},
      {&in, {{7, 5}, 0, "in the bite"}},
      {&in, {{2, 5}, 1, "left of the bite"}},
      {&in, {{5, 5}, 2, "on the bite's deepest point"}},
      {&in, {{9.5, 9}, 0, "in the bite near its end"}},
      {&hole, {{5, 5}, 0, "in the round hole"}},
      {&hole, {{5, 7}, 2, "on the hole's circle"}},
      {&hole, {{5, 7.5}, 1, "above the hole"}},
      {&hole, {{2.5, 5}, 1, "level with the hole's two ends, left of it"}},
      {&hole, {{8, 5}, 1, "level with the ends, right of the hole"}},
      {&hole, {{5, 3.5}, 0, "in the hole near its bottom"}},
      {&hole, {{3, 5}, 2, "on an end of the hole's arcs"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.poly->Test(c.c.p), c.c.expected) << c.c.what;
}

// Away from the outline the test agrees with a finely divided copy of the polygon, on a grid whose
// rows run level with vertices and arc ends.
TEST(PointInPoly, AgreesWithADividedCopy) {
  Poly polys[3];
  polys[0].Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, kPi}, {3, 0.8}}).Contour({{3, 5}, {7, 5}}, {{0, kPi}, {1, kPi}});
  polys[1].Contour({{0, 0}, {8, 2}, {10, 8}, {4, 6}, {2, 10}}, {{0, -0.9}, {2, 1.5}, {4, -2.0}});
  polys[2].Contour({{0, 5}, {5, 0}, {10, 5}, {5, 10}}, {{0, 3.0}, {1, -1.0}, {2, 2.0}, {3, -0.5}})
      .Contour({{3, 3}, {6, 4}, {4, 6}});
  for (int k = 0; k < 3; ++k) {
    const auto rings = polys[k].Divided();
    int checked = 0;
    for (double y = -6; y <= 16; y += 0.5) {
      for (double x = -6; x <= 16; x += 0.25) {
        const Coord p{x, y};
        if (DistToRings(rings, p) < 0.01) continue;
        ++checked;
        ASSERT_EQ(polys[k].Test(p), RefInside(rings, p) ? 1 : 0) << "polygon " << k << " at " << x << ", " << y;
      }
    }
    EXPECT_GT(checked, 2000);
  }
}

TEST(PointInPoly, ArcExtentAndDirections) {
  struct Case {
    Coord beg, end;
    double sweep;
    double yMin, yMax, xMin, xMax;
    int16_t begDir, endDir;
  };
  // Arcs of the unit circle about the origin.
  const Case cases[] = {
      {{1, 0}, {0, 1}, kPi / 2, 0, 1, 0, 1, 1, 1},    // first quadrant: leaves going up, ends level
      {{0, 1}, {1, 0}, -kPi / 2, 0, 1, 0, 1, 2, 2},   // the same clockwise: going down
      {{0, -1}, {0, 1}, kPi, -1, 1, 0, 1, 1, 1},      // right half, up; level at both ends
      {{0, -1}, {0, 1}, -kPi, -1, 1, -1, 0, 1, 1},    // left half
      {{1, 0}, {-1, 0}, kPi, 0, 1, -1, 1, 1, 2},      // top half: up, then down
      {{0.6, 0.8}, {0.6, -0.8}, 2 * kPi - 2 * std::atan2(0.8, 0.6), -1, 1, -1, 0.6, 1, 1},  // all but the right
  };
  for (const Case& c : cases) {
    double y0 = 0, y1 = 0, x0 = 0, x1 = 0;
    int16_t b = 0, e = 0;
    CalcArcExtent({0, 0}, c.beg, c.end, c.sweep, 1.0, &y0, &y1, &x0, &x1, &b, &e);
    EXPECT_NEAR(y0, c.yMin, 1e-9) << c.sweep;
    EXPECT_NEAR(y1, c.yMax, 1e-9) << c.sweep;
    EXPECT_NEAR(x0, c.xMin, 1e-9) << c.sweep;
    EXPECT_NEAR(x1, c.xMax, 1e-9) << c.sweep;
    EXPECT_EQ(b, c.begDir) << c.sweep;
    EXPECT_EQ(e, c.endDir) << c.sweep;
  }
}

class PointInPolyWrappers : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
  }
  void TearDown() override {
    FreeCoordBuf();
    DatabaseFixture::TearDown();
  }
};

TEST_F(PointInPolyWrappers, ElementPolygonFromTheRecordHeap) {
  Poly poly;
  poly.Contour({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Contour({{3, 3}, {3, 6}, {6, 6}, {6, 3}});
  PolySubRec ref{};
  ref.poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(ref.poly, poly.coords.data(), poly.ends.data(), nullptr,
                                    static_cast<int32_t>(poly.coords.size()) - 1, 2, 0));
  const tb::SignedByte state = tb::HGetState(MemoHeapHdl());
  const PtCase cases[] = {{{1, 1}, 1, "inside"}, {{4, 4}, 0, "in the hole"}, {{6, 4}, 2, "on the hole"}, {{20, 4}, 0, "outside"}};
  for (const PtCase& c : cases) EXPECT_EQ(PtInPolyRef(&ref, c.p, nullptr), c.expected) << c.what;
  EXPECT_EQ(tb::HGetState(MemoHeapHdl()), state) << "the heap's lock state is restored";
  // Contour ends that run past the points are refused, not followed.
  GetPolyEnds(ref.poly)[2] = 400;
  EXPECT_EQ(PtInPolyRef(&ref, {1, 1}, nullptr), 0);
  PolySubRec none{};
  EXPECT_EQ(PtInPolyRef(&none, {1, 1}, nullptr), 0);
}

TEST_F(PointInPolyWrappers, PolygonUnderInputNeedsItsFivePoints) {
  const std::vector<Coord> box{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  ASSERT_TRUE(AllocCoordBuf(4));
  PutCoordBuf(4, box.data());
  EXPECT_FALSE(PtInInputPoly({5, 5})) << "four points are no polygon yet";
  ASSERT_TRUE(AllocCoordBuf(5));
  PutCoordBuf(5, box.data());
  EXPECT_TRUE(PtInInputPoly({5, 5}));
  EXPECT_TRUE(PtInInputPoly({10, 5})) << "on its outline";
  EXPECT_FALSE(PtInInputPoly({11, 5}));
  FreeCoordBuf();
  EXPECT_FALSE(PtInInputPoly({5, 5}));
}

TEST_F(PointInPolyWrappers, MarqueeShapeTests) {
  AreaShape box{};
  box.kind = 1;
  box.box = Box{0, 0, 10, 10};
  AreaShape turned = box;
  turned.kind = 2;
  turned.angle = kPi / 4;  // the square turned about the origin: a diamond above it
  const std::vector<Coord> tri{{0, 0}, {10, 0}, {0, 10}};
  AreaShape poly{};
  poly.kind = 0;
  poly.count = 3;
  poly.points = tb::NewHandle(static_cast<tb::Size>(tri.size() * sizeof(Coord)));
  std::memcpy(*poly.points, tri.data(), tri.size() * sizeof(Coord));
  struct Case {
    const AreaShape* shape;
    Coord p;
    bool any, anyStrict, notAll;
  };
  const Case cases[] = {
      {&box, {5, 5}, true, true, false},  {&box, {10, 5}, true, false, true}, {&box, {12, 5}, false, false, true},
      {&turned, {0, 7}, true, true, false}, {&turned, {8, 2}, false, false, true},
      {&poly, {2, 2}, true, true, false}, {&poly, {5, 5}, true, false, true}, {&poly, {8, 8}, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnyPtInShape(1, &c.p, c.shape, false), c.any) << c.p.x << "," << c.p.y;
    EXPECT_EQ(AnyPtInShape(1, &c.p, c.shape, true), c.anyStrict) << c.p.x << "," << c.p.y;
    EXPECT_EQ(NotAllPtsInShape(1, &c.p, c.shape), c.notAll) << c.p.x << "," << c.p.y;
  }
  const Coord two[2] = {{2, 2}, {20, 20}};
  EXPECT_TRUE(AnyPtInShape(2, two, &poly, true));
  EXPECT_TRUE(NotAllPtsInShape(2, two, &poly));
  // A count beyond the block is cut to what it holds; no points at all hold nothing.
  poly.count = 50;
  EXPECT_TRUE(AnyPtInShape(1, &two[0], &poly, true));
  tb::SetHandleSize(poly.points, 0);
  EXPECT_FALSE(AnyPtInShape(1, &two[0], &poly, false));
  EXPECT_FALSE(NotAllPtsInShape(1, &two[1], &poly));
  tb::DisposeHandle(poly.points);
}

}  // namespace

}  // namespace point_in_poly_test
