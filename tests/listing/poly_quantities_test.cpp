// Polygon quantities: slabs with and without a hole, an arc edge, new roofs sloped and flat (their
// sloped area and perimeter along the roof plane, an edge trim at a set angle), the scan-line area of
// a polygon whose contour area cancels, and damaged polygon blocks.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "listing/poly_quantities.h"
#include "support/database_fixture.h"
#include "support/test_output.h"

namespace poly_quantities_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Shape {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  void Add(const std::vector<Coord>& c) {
    coords.insert(coords.end(), c.begin(), c.end());
    coords.push_back(c[0]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
};

struct Qty {
  double perimeter = -1, area = -1, volume = -1, holesArea = -1, holesPerimeter = -1;
  int32_t edges = -1;
};

class PolyQty : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
  }
  static PolySubRec Write(const Shape& s) {
    PolySubRec ref{};
    ref.poly = NewPolyMemoInd();
    const auto n = static_cast<int32_t>(s.coords.size()) - 1, c = static_cast<int32_t>(s.ends.size()) - 1,
               a = static_cast<int32_t>(s.arcs.size());
    EXPECT_TRUE(WritePolyMemoFromPtrs(ref.poly, s.coords.data(), s.ends.data(), a ? s.arcs.data() : nullptr, n, c, a));
    ref.pointCount = n;
    ref.contourCount = c;
    ref.arcCount = a;
    return ref;
  }
  static Qty Measure(const PolySubRec& ref, const NewRoof* roof, double thickness, int16_t entry = 122) {
    Qty q;
    CalcPolyQty(&ref, roof, thickness, entry, &q.perimeter, &q.area, &q.volume, &q.holesArea, &q.edges, &q.holesPerimeter);
    return q;
  }
};

Shape Rect43() {
  Shape s;
  s.Add({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  return s;
}

TEST_F(PolyQty, SlabsWithAndWithoutAHole) {
  Qty q = Measure(Write(Rect43()), nullptr, 0.2);
  EXPECT_NEAR(q.perimeter, 14, 1e-12);
  EXPECT_NEAR(q.area, 12, 1e-12);
  EXPECT_NEAR(q.volume, 2.4, 1e-12);
  EXPECT_EQ(q.holesArea, 0);
  EXPECT_EQ(q.edges, 4);
  EXPECT_EQ(q.holesPerimeter, 0);
  Shape holed = Rect43();
  holed.Add({{1, 1}, {1, 2}, {2, 2}, {2, 1}});
  q = Measure(Write(holed), nullptr, 0.2);
  EXPECT_NEAR(q.area, 11, 1e-12);
  EXPECT_NEAR(q.volume, 2.2, 1e-12);
  EXPECT_NEAR(q.holesArea, 1, 1e-12);
  EXPECT_NEAR(q.holesPerimeter, 4, 1e-12);
  EXPECT_EQ(q.edges, 8);
  EXPECT_NEAR(q.perimeter, 18, 1e-12);
}

TEST_F(PolyQty, AnArcEdgeCountsItsLength) {
  // A half circle of radius 1 over a straight edge of 2.
  Shape s;
  s.Add({{-1, 0}, {1, 0}});
  s.arcs.push_back(PolyArc{2, 3, kPi});
  const Qty q = Measure(Write(s), nullptr, 0.1);
  EXPECT_NEAR(q.perimeter, kPi + 2, 1e-9);
  EXPECT_NEAR(q.area, kPi / 2, 1e-6);
  // An arc whose begin names no point is a straight edge.
  s.arcs[0].begInd = 40;
  EXPECT_NEAR(Measure(Write(s), nullptr, 0.1).perimeter, 4, 1e-9);
}

NewRoof Roof(double slope, double thick) {
  NewRoof r{};
  r.head.state = 1;
  r.slopeAngle = slope;
  r.thick = thick;
  r.pivotBeg = {0, 0};
  r.pivotEnd = {4, 0};
  r.side = 1;  // rising to the left of the pivot line: over the plan's y > 0
  return r;
}

TEST_F(PolyQty, ASlopedRoofIsMeasuredAlongItsPlane) {
  const PolySubRec ref = Write(Rect43());
  const NewRoof roof = Roof(30, 0.3);
  const double c30 = std::cos(30 * kPi / 180);
  Qty q = Measure(ref, &roof, roof.thick);
  EXPECT_NEAR(q.area, 12 / c30, 1e-9);
  EXPECT_NEAR(q.volume, 12 * 0.3, 1e-9) << "the body over the plan area, no trims";
  EXPECT_NEAR(q.perimeter, 4 + 4 + 2 * 3 / c30, 1e-9);
  EXPECT_EQ(q.edges, 4);
  // A roof standing upright keeps its plan area.
  const NewRoof upright = Roof(90, 0.3);
  EXPECT_NEAR(Measure(ref, &upright, upright.thick).area, 12, 1e-9);
  // A slope below 0.0001 degrees measures like a slab.
  const NewRoof flat = Roof(0.00005, 0.3);
  q = Measure(ref, &flat, flat.thick);
  EXPECT_NEAR(q.area, 12, 1e-9);
  EXPECT_NEAR(q.perimeter, 14, 1e-9);
  EXPECT_NEAR(q.volume, 3.6, 1e-9);
}

TEST_F(PolyQty, ASlopedRoofWalksAnArcAlongItsCircumscribedPolygon) {
  // A half circle of radius 1 over the pivot line: 18 sides touching it every 10 degrees, walked
  // from the arc's begin through their 18 corners to its end, and the straight edge back.
  Shape s;
  s.Add({{-1, 0}, {1, 0}});
  s.arcs.push_back(PolyArc{2, 3, kPi});
  NewRoof roof = Roof(30, 0.2);
  roof.pivotBeg = {-1, 0};
  roof.pivotEnd = {1, 0};
  const Qty q = Measure(Write(s), &roof, roof.thick);
  EXPECT_EQ(q.edges, 1 + 19);
  // The plan length of the circumscribed half: 18 sides of 2 tan 5 degrees; the rise adds to it.
  const double planSides = 18 * 2 * std::tan(5 * kPi / 180);
  EXPECT_GT(q.perimeter, 2 + planSides);
  EXPECT_LT(q.perimeter, 2 + planSides / std::cos(30 * kPi / 180));
}

TEST_F(PolyQty, EdgeTrimsEnterTheRoofsVolume) {
  const PolySubRec ref = Write(Rect43());
  NewRoof roof = Roof(30, 0.3);
  // Every edge's face at 45 degrees: each edge takes a wedge of tan 45 x (cos 30 x 0.3)^2 / 2 per
  // metre of its length from the outline's body.
  std::vector<uint8_t> sides(static_cast<size_t>(ref.pointCount + 1) * 16, 0);
  for (int32_t p = 1; p <= ref.pointCount; ++p) {
    const int16_t kind = 3;
    const double angle = 45.0;
    std::memcpy(&sides[static_cast<size_t>(p) * 16 + 6], &kind, 2);
    std::memcpy(&sides[static_cast<size_t>(p) * 16 + 8], &angle, 8);
  }
  roof.roofSide = NewRoofSideMemoInd();
  ASSERT_TRUE(PutRoofSideMemoFrom(roof.roofSide, sides.data(), ref.pointCount));
  const Qty q = Measure(ref, &roof, roof.thick);
  const double c30 = std::cos(30 * kPi / 180);
  const double factor = (c30 * 0.3) * (c30 * 0.3) / 2;
  EXPECT_NEAR(q.volume, 12 * 0.3 - factor * q.perimeter, 1e-9);
  // Vertical edges (the default kind 1) trim nothing.
  roof.roofSide = 0;
  roof.rsv228[0] = 1;
  EXPECT_NEAR(Measure(ref, &roof, roof.thick).volume, 3.6, 1e-9);
}

TEST_F(PolyQty, ACancellingContourIsMeasuredByScanLines) {
  // Two triangles meeting at (1, 1): their signed areas cancel; together they cover 2.
  Shape s;
  s.Add({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
  const Qty q = Measure(Write(s), nullptr, 1.0, 122);
  EXPECT_NEAR(q.area, 2.0, 1e-12) << "rounded to the entry's 2 decimals";
  EXPECT_NEAR(CalcPolyAreaScan(s.coords.data(), s.ends.data(), 1, 121), 2.0, 0.05);
  // A polygon of no extent across the scan lines covers nothing.
  Shape line;
  line.Add({{0, 0}, {0, 0}, {0, 0}});
  EXPECT_EQ(Measure(Write(line), nullptr, 1.0).area, 0.0);
}

void PutRing(std::ofstream& out, const Shape& s, int32_t c) {
  out << "ring";
  for (int32_t i = s.ends[static_cast<size_t>(c - 1)] + 1; i <= s.ends[static_cast<size_t>(c)]; ++i) {
    out << ' ' << s.coords[static_cast<size_t>(i)].x << ' ' << s.coords[static_cast<size_t>(i)].y;
  }
  out << '\n';
}

// Generated polygons with up to three holes, and self-touching ones, measured here and by shapely.
TEST_F(PolyQty, GeneratedPolygonsAgreeWithTheOracle) {
  const char* data = std::getenv("MX_TEST_DATA");
  if (access("/usr/bin/python3", X_OK) != 0 || data == nullptr) GTEST_SKIP() << "no oracle here";
  const std::string script = std::string(data) + "/../listing/poly_oracle.py";
  const std::string path = TestOutputPath("poly_oracle_" + std::to_string(getpid()) + ".txt");
  std::ofstream out(path);
  out.precision(17);
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int n = 0; n < 300; ++n) {
    // A star-shaped outline about a random centre, its radius between 0.6 and 1 times R; up to three
    // holes, small regular polygons on a circle of 0.3 R, inside the outline and apart.
    const double cx = unit(rng) * 100 - 50, cy = unit(rng) * 100 - 50, R = 0.5 + unit(rng) * 20;
    const int k = 3 + static_cast<int>(unit(rng) * 30);
    Shape s;
    std::vector<Coord> outline;
    for (int i = 0; i < k; ++i) {
      const double a = 2 * kPi * (i + 0.5 * unit(rng)) / k, r = R * (0.6 + 0.4 * unit(rng));
      outline.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    s.Add(outline);
    const int holes = n % 4;
    for (int h = 0; h < holes; ++h) {
      const double hx = cx + 0.3 * R * std::cos(2 * kPi * h / 3), hy = cy + 0.3 * R * std::sin(2 * kPi * h / 3);
      const int m = 3 + static_cast<int>(unit(rng) * 6);
      std::vector<Coord> hole;
      for (int i = 0; i < m; ++i) {
        hole.push_back({hx + 0.1 * R * std::cos(-2 * kPi * i / m), hy + 0.1 * R * std::sin(-2 * kPi * i / m)});
      }
      s.Add(hole);
    }
    const Qty q = Measure(Write(s), nullptr, 0.25);
    out << "poly " << q.area << ' ' << q.perimeter << ' ' << q.holesArea << ' ' << q.holesPerimeter << ' ' << q.edges
        << '\n';
    for (int32_t c = 1; c < static_cast<int32_t>(s.ends.size()); ++c) PutRing(out, s, c);
    out << "end\n";
  }
  for (int n = 0; n < 20; ++n) {
    // A bow tie: two triangles meeting at a point, their signed areas cancelling.
    const double x = unit(rng) * 10, y = unit(rng) * 10, w = 0.5 + unit(rng) * 5, h = 0.5 + unit(rng) * 5;
    Shape s;
    s.Add({{x, y}, {x + w, y + h}, {x + w, y}, {x, y + h}});
    const Qty q = Measure(Write(s), nullptr, 1.0, 122);
    out << "scan " << q.area << " 2\n";
    PutRing(out, s, 1);
    out << "end\n";
  }
  out.close();
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::remove(path.c_str());
}

TEST_F(PolyQty, ADamagedBlockGivesZeros) {
  PolySubRec none{};
  none.poly = 0;
  Qty q = Measure(none, nullptr, 1.0);
  EXPECT_EQ(q.area, 0.0);
  EXPECT_EQ(q.edges, 0);
  // Contour ends beyond the points.
  Shape s = Rect43();
  s.ends.back() = 40;
  PolySubRec ref{};
  ref.poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(ref.poly, s.coords.data(), s.ends.data(), nullptr, 5, 1, 0));
  q = Measure(ref, nullptr, 1.0);
  EXPECT_EQ(q.area, 0.0);
  EXPECT_EQ(q.perimeter, 0.0);
}

}  // namespace

}  // namespace poly_quantities_test
