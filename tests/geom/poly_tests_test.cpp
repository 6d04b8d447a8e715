// The polygon predicates: point in polygon, signed area, plane side, plane split, edge crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/poly_ops.h"
#include "geom/poly_tests.h"
#include "poly_test_support.h"

namespace poly_tests_test {

using namespace poly_support;

class PolyTests : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitPolyOps(), 0); }
  void TearDown() override { FreePolyOps(); }
};

TEST_F(PolyTests, PointInPolygonTable) {
  Poly square = MakePoly({Rect(0, 0, 1, 1)});
  // A notch whose lowest vertex (3, 1) lies on the ray of the point (1, 1): the two edges touch the
  // ray without crossing it.
  Poly notch = MakePoly({{{0, 0}, {4, 0}, {4, 3}, {3, 1}, {2, 3}, {0, 3}}});
  // A diamond: the ray of (-0.5, 0) passes through its right vertex, where it does cross.
  Poly diamond = MakePoly({{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}});
  Poly holed = MakePoly({Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 3, 3))});
  struct Case {
    const char* what;
    Poly* poly;
    Coord pt;
    bool outerOnly;
    int16_t want;
  };
  const Case cases[] = {
      {"on a vertex", &square, {0, 0}, false, 2},
      {"0.00005 off an edge", &square, {0.5, -0.00005}, false, 2},
      {"0.00005 off a slanted edge", &diamond, {0.5 + 0.00005, 0.5}, false, 2},
      {"inside", &square, {0.5, 0.5}, false, 0},
      {"outside within the box", &notch, {3, 2.5}, false, 1},
      {"outside the box", &square, {5, 5}, false, 1},
      {"ray touching a vertex", &notch, {1, 1}, false, 0},
      {"ray through a vertex", &diamond, {-0.5, 0}, false, 0},
      {"in the hole", &holed, {2, 2}, false, 1},
      {"in the hole, outline only", &holed, {2, 2}, true, 0},
      {"on the hole's edge", &holed, {1, 2}, false, 2},
      {"between hole and outline", &holed, {0.5, 2}, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PointInPolygon(Src(*c.poly), c.pt, c.outerOnly), c.want) << c.what;
}

TEST_F(PolyTests, AreaIsTwiceTheNetAreaNegatedForReversedOrder) {
  Poly square = MakePoly({Rect(0, 0, 1, 1)});
  EXPECT_DOUBLE_EQ(PolyArea(Src(square), nullptr), 2.0);
  Poly holed = MakePoly({Rect(0, 0, 1, 1), Reversed(Rect(0.25, 0.25, 0.75, 0.75))});
  double holes = 0.0;
  EXPECT_DOUBLE_EQ(PolyArea(Src(holed), &holes), 1.5);
  EXPECT_DOUBLE_EQ(holes, 0.5);
  holed.d.flags |= kPolyDescReversed;
  EXPECT_DOUBLE_EQ(PolyArea(Src(holed), &holes), -1.5);
  EXPECT_DOUBLE_EQ(holes, -0.5);
}

TEST_F(PolyTests, PlaneSide) {
  Poly square = MakePoly({Rect(0, 0, 1, 1)});
  EXPECT_EQ(PolyPlaneSide(Src(square), 0, 0, 1, -1), 1);
  EXPECT_EQ(PolyPlaneSide(Src(square), 0, 0, 1, 1), 2);
  EXPECT_EQ(PolyPlaneSide(Src(square), 0, 0, 1, 0.00005), 3);
  EXPECT_EQ(PolyPlaneSide(Src(square), 1, 0, 0, 0.5), 4);
  // Only the outline counts: a hole across the plane does not.
  Poly holed = MakePoly({Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 3, 3))});
  EXPECT_EQ(PolyPlaneSide(Src(holed), 0, 1, 0, 5), 2);
}

struct Parts {
  DynArr below{}, above{};
  PolyDesc belowDesc{}, aboveDesc{};
  int16_t code = 0;
  ~Parts() {
    FreeDynArr(&below);
    FreeDynArr(&above);
  }
  const PolyVertex& At(const DynArr& a, int32_t i) const {
    return *reinterpret_cast<const PolyVertex*>(DynArrItemPtr(&a, i));
  }
  double Area(DynArr& a, PolyDesc& d) {
    PolySource s{&d, [](void* ctx, int32_t i) -> const PolyVertex* {
                   return reinterpret_cast<const PolyVertex*>(DynArrItemPtr(static_cast<DynArr*>(ctx), i));
                 },
                 &a};
    return d.last >= d.first ? PolyArea(s, nullptr) / 2.0 : 0.0;
  }
  bool Has(const DynArr& a, double x, double y) const {
    for (int32_t i = 1; i <= a.count; ++i) {
      if (std::fabs(At(a, i).x - x) < 1e-12 && std::fabs(At(a, i).y - y) < 1e-12) return true;
    }
    return false;
  }
};

int16_t Split(Poly& p, double a, double b, double c, double d, Parts* out) {
  return SplitPolyByPlane(Src(p), a, b, c, d, &out->belowDesc, &out->below, &out->aboveDesc, &out->above, &out->code);
}

TEST_F(PolyTests, SplitByPlane) {
  Poly square = MakePoly({Rect(0, 0, 2, 2)});
  {
    Parts p;
    ASSERT_EQ(Split(square, 1, 0, 0, -1, &p), 0);
    EXPECT_EQ(p.code, 1) << "all above";
    EXPECT_EQ(p.below.count, 0);
    EXPECT_EQ(p.above.count, 4);
    EXPECT_EQ(p.aboveDesc.first, 1);
    EXPECT_EQ(p.aboveDesc.last, 4);
  }
  {
    // A triangle touching the plane y = 0 at one vertex: no below contour.
    Poly tri = MakePoly({{{0, 0}, {1, 1}, {-1, 1}}});
    Parts p;
    ASSERT_EQ(Split(tri, 0, 1, 0, 0, &p), 0);
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.below.count, 0);
    EXPECT_EQ(p.above.count, 3);
  }
  {
    // -x = -1: the plane x = 1 with a = -1; below is x >= 1.
    Parts p;
    ASSERT_EQ(Split(square, -1, 0, 0, -1, &p), 0);
    EXPECT_EQ(p.code, 4);
    EXPECT_TRUE(p.Has(p.below, 1, 0) && p.Has(p.below, 1, 2)) << "crossings on x = 1";
    EXPECT_TRUE(p.Has(p.below, 2, 0) && !p.Has(p.below, 0, 0));
    EXPECT_DOUBLE_EQ(p.Area(p.below, p.belowDesc), 2.0);
    EXPECT_DOUBLE_EQ(p.Area(p.above, p.aboveDesc), 2.0);
    EXPECT_DOUBLE_EQ(p.belowDesc.xMin, 1.0);
  }
  {
    // The diagonal vertical plane x + y = 1.
    Parts p;
    ASSERT_EQ(Split(square, 1, 1, 0, 1, &p), 0);
    EXPECT_EQ(p.code, 4);
    EXPECT_EQ(p.below.count, 3);
    EXPECT_TRUE(p.Has(p.below, 1, 0) && p.Has(p.below, 0, 1) && p.Has(p.below, 0, 0));
    EXPECT_DOUBLE_EQ(p.Area(p.below, p.belowDesc), 0.5);
    EXPECT_DOUBLE_EQ(p.Area(p.above, p.aboveDesc), 3.5);
  }
  {
    // The bottom edge lies in the plane y = 0: bit 3 on its first vertex; nothing below.
    Parts p;
    ASSERT_EQ(Split(square, 0, 1, 0, 0, &p), 0);
    EXPECT_EQ(p.code, 1);
    ASSERT_EQ(p.above.count, 4);
    EXPECT_NE(p.At(p.above, 1).flags & kPolyVertOnPlane, 0);
    EXPECT_EQ(p.At(p.above, 2).flags & kPolyVertOnPlane, 0);
    EXPECT_NE(p.At(p.above, 4).flags & kPolyVertContourEnd, 0);
  }
  {
    // A sloped square split at z = 0.5: the crossings lie on the plane; values carried along.
    Poly slope = MakePoly({Rect(0, 0, 1, 1)});
    slope.v[2].z = slope.v[3].z = 1.0;
    Parts p;
    ASSERT_EQ(Split(slope, 0, 0, 1, 0.5, &p), 0);
    EXPECT_EQ(p.code, 4);
    for (int32_t i = 1; i <= p.above.count; ++i) EXPECT_GE(p.At(p.above, i).z, 0.5);
    EXPECT_TRUE(p.Has(p.above, 1, 0.5) && p.Has(p.above, 0, 0.5));
    EXPECT_DOUBLE_EQ(p.aboveDesc.zMin, 0.5);
  }
  {
    // A hole that the plane cuts away from one part.
    Poly holed = MakePoly({Rect(0, 0, 4, 4), Reversed(Rect(1, 1, 2, 2))});
    Parts p;
    ASSERT_EQ(Split(holed, 1, 0, 0, 3, &p), 0);
    EXPECT_EQ(p.code, 4);
    EXPECT_DOUBLE_EQ(p.Area(p.below, p.belowDesc), 12.0 - 1.0);
    EXPECT_DOUBLE_EQ(p.Area(p.above, p.aboveDesc), 4.0);
    EXPECT_NE(p.At(p.below, 5).flags & kPolyVertHoleStart, 0);
  }
}

// Each part's edge along the cut (from where the outline leaves the part's side to where it comes
// back) carries bit 3, whether the outline crosses the plane or leaves it from a vertex on it; the
// outline's own edges do not.
TEST_F(PolyTests, SplitMarksTheCutEdgeOfEachPart) {
  struct Case {
    const char* what;
    std::vector<Coord> outline;
    double a, b, d;  // the vertical plane a x + b y = d
  };
  const Case cases[] = {
      {"square across x = 1", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 1, 0, 1},
      {"square across x = 1, starting above", {{2, 0}, {2, 2}, {0, 2}, {0, 0}}, 1, 0, 1},
      {"square across its diagonal through two corners", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 1, -1, 0},
      {"hexagon across y = 0.5", {{0, 0}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 1}}, 0, 1, 0.5},
  };
  for (const Case& c : cases) {
    Poly poly = MakePoly({c.outline});
    Parts p;
    ASSERT_EQ(Split(poly, c.a, c.b, 0, c.d, &p), 0) << c.what;
    ASSERT_EQ(p.code, 4) << c.what;
    for (const DynArr* part : {&p.below, &p.above}) {
      int32_t marked = 0;
      for (int32_t i = 1; i <= part->count; ++i) {
        const PolyVertex& v = p.At(*part, i);
        const PolyVertex& w = p.At(*part, i == part->count ? 1 : i + 1);
        const bool onCut = std::fabs(c.a * v.x + c.b * v.y - c.d) < 1e-12 && std::fabs(c.a * w.x + c.b * w.y - c.d) < 1e-12;
        EXPECT_EQ((v.flags & kPolyVertOnPlane) != 0, onCut) << c.what << ": vertex " << i << " at " << v.x << ", " << v.y;
        marked += (v.flags & kPolyVertOnPlane) != 0 ? 1 : 0;
      }
      EXPECT_EQ(marked, 1) << c.what << ": one cut edge in each part";
    }
  }
}

TEST_F(PolyTests, CrossEdgesTable) {
  struct Case {
    const char* what;
    Coord p1, p2, q1, q2;
    int16_t want;
  };
  const Case cases[] = {
      {"end to end", {0, 0}, {1, 0}, {1, 0}, {2, 1}, kEdgesApart},
      {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, kEdgesApart},
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, kEdgesCross},
      {"same start", {0, 0}, {1, 0}, {0, 0}, {0, 1}, kEdgesSameStart},
      {"same start within the tolerance", {0, 0}, {1, 0}, {0.00005, 0.00005}, {0, 1}, kEdgesSameStart},
      {"q1 inside p", {0, 0}, {2, 0}, {1, 0}, {1, 1}, kEdgesQ1OnP},
      {"p1 inside q", {1, 0}, {1, 1}, {0, 0}, {2, 0}, kEdgesP1OnQ},
      {"p1 0.00005 off q", {1, 0.00005}, {1, 1}, {0, 0}, {2, 0}, kEdgesP1OnQ},
      {"collinear overlap", {1, 0}, {3, 0}, {2, 0}, {0, 0}, kEdgesBothOn},
      {"p1 at q's end", {2, 0}, {2, 1}, {0, 0}, {2, 0}, kEdgesApart},
  };
  for (const Case& c : cases) {
    Coord out{-7, -7};
    EXPECT_EQ(CrossEdges(c.p1, c.p2, c.q1, c.q2, &out, -1.0, -1.0), c.want) << c.what;
    if (c.want == kEdgesCross) {
      EXPECT_NEAR(out.x, 1.0, 1e-12);
      EXPECT_NEAR(out.y, 1.0, 1e-12);
    }
  }
  EXPECT_DOUBLE_EQ(InvEdgeLength({0, 0}, {3, 4}), 0.2);
  EXPECT_DOUBLE_EQ(InvEdgeLength({0, 0}, {0.000005, 0}), -2.0);
}

TEST_F(PolyTests, DescBoxTakesTheFirstContour) {
  Poly p = MakePoly({Rect(0, 0, 2, 1), Reversed(Rect(5, 5, 6, 6))});
  p.v[1].z = 3.0;
  p.d.xMin = p.d.xMax = 99;
  DescBox(&p.d, VertexOf, &p);
  EXPECT_DOUBLE_EQ(p.d.xMin, 0.0);
  EXPECT_DOUBLE_EQ(p.d.xMax, 2.0);
  EXPECT_DOUBLE_EQ(p.d.yMax, 1.0);
  EXPECT_DOUBLE_EQ(p.d.zMax, 3.0);
}

}  // namespace poly_tests_test
