// Bevelled prisms: closed outward solids whose faces share their vertices and edges, the volume of
// the bevelled and the rounded edge against the solid's formula, holes, closed and clockwise input,
// materials per face, wire models, a second prism in the same body, mirrors and the refused values.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/fprism_body.h"
#include "scripthost/model_builder.h"
#include "scripthost/roof_planes3d.h"

namespace fprism_test {

namespace {

struct Poly {
  std::vector<double> x, y;
  std::vector<int16_t> s;
};

// A scaling by sx, sy, sz followed by a move along x.
Transf Scaled(double sx, double sy, double sz, double dx) {
  Transf tr;
  InitTransf(&tr);
  tr.m11 = sx, tr.m22 = sy, tr.m33 = sz, tr.tx = dx;
  CalcTransfStatus3D(&tr);
  return tr;
}

Poly Square(double a) { return Poly{{0, a, a, 0}, {0, 0, a, a}, {}}; }

class FPrismTest : public BodyFixture {
 protected:
  int16_t Make(Poly p, double t, double angle, double bh, int16_t segs = 8, const Transf* tr = nullptr,
               int16_t modelKind = 2, bool fresh = true) {
    if (fresh) {
      ResetModel3D();
      ResetBody3D(&st_);
    }
    st_.modelKind = modelKind;
    return MakeFPrism(0, 1, -1, -2, -3, -4, static_cast<int32_t>(p.x.size()), p.x.data(), p.y.data(),
                      p.s.empty() ? nullptr : p.s.data(), t, angle, bh, segs, tr, &st_);
  }
  BodyMeasure Measure() {
    ResolveEdgePgons(&st_);
    return MeasureBody(ItemsOf(st_));
  }
};

// Volume of a square frustum from side a (bottom) to side b (top) over height h.
double SquareFrustum(double a, double b, double h) { return h / 3 * (a * a + b * b + a * b); }

TEST_F(FPrismTest, BevelledSquaresCloseWithTheirFrustumVolume) {
  struct Case {
    const char* name;
    double t, angle, bh;
    int16_t segs;
    int32_t verts, edges, pgons;
    double volume;
  };
  // A 2 x 2 square: the bevel of height bh at angle a sets the top in by bh / tan(a).
  const double in30 = 0.3 / std::tan(30 * M_PI / 180);
  const Case cases[] = {
      {"45 degrees", 1, 45, 0.2, 8, 12, 20, 10, 4 * 0.8 + SquareFrustum(2, 1.6, 0.2)},
      {"30 degrees", 1, 30, 0.3, 8, 12, 20, 10, 4 * 0.7 + SquareFrustum(2, 2 - 2 * in30, 0.3)},
      {"bevel the whole height", 0.5, 45, 0.5, 8, 8, 12, 6, SquareFrustum(2, 1, 0.5)},
      {"rounded, one segment", 1, 0, 0.2, 1, 12, 20, 10, 4 * 0.8 + SquareFrustum(2, 1.6, 0.2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make(Square(2), c.t, c.angle, c.bh, c.segs), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(b.Verts(), c.verts);
    EXPECT_EQ(b.Edges(), c.edges);
    EXPECT_EQ(b.Pgons(), c.pgons);
    EXPECT_EQ(st_.bodyType, kFPrismBodyType);
    EXPECT_EQ(st_.hasSolid, 1);
    const BodyMeasure m = Measure();
    ExpectClosedOutward(m);
    EXPECT_NEAR(m.volume, c.volume, 1e-9);
  }
}

TEST_F(FPrismTest, RoundedEdgeFollowsTheQuarterCircle) {
  const double t = 1, r = 0.4;
  const int16_t segs = 8;
  ASSERT_EQ(Make(Square(2), t, 0, r, segs), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 4 + 4 * (segs + 1));
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  // Every vertex above the start of the rounding lies on the quarter circle of radius r whose centre
  // is r in from the nearest side and r below the top.
  int32_t onArc = 0;
  for (int32_t i = 0; i < b.Verts(); i++) {
    const ModelVert v = b.Vert(i);
    if (v.z <= t - r + 1e-12) continue;
    const double in = std::min(v.x, 2 - v.x);  // corners: x and y are set in alike
    EXPECT_NEAR(std::min(v.y, 2 - v.y), in, 1e-9);
    EXPECT_NEAR(std::hypot(r - in, v.z - (t - r)), r, 1e-9);
    onArc++;
  }
  EXPECT_EQ(onArc, 4 * segs);
  // The chords cut a little inside the quarter circle: the volume is a little below that of the
  // exactly rounded prism (its corners: the square sections give 2 r^3 / 3 each).
  const double rounded = 4 * (t - r) + (2 - 2 * r) * (2 - 2 * r) * r + 4 * (2 - 2 * r) * M_PI * r * r / 4 +
                         4 * (2.0 / 3) * r * r * r;
  EXPECT_LT(m.volume, rounded);
  EXPECT_GT(m.volume, rounded * 0.995);
}

TEST_F(FPrismTest, ClosedClockwiseAndOpenInputGiveTheSameBody) {
  auto vertsOf = [&](Poly p) {
    EXPECT_EQ(Make(p, 1, 45, 0.25), 0);
    const BodyItems b = ItemsOf(st_);
    std::vector<std::vector<double>> out;
    for (int32_t i = 0; i < b.Verts(); i++) out.push_back({b.Vert(i).x, b.Vert(i).y, b.Vert(i).z});
    std::sort(out.begin(), out.end());
    const BodyMeasure m = Measure();
    ExpectClosedOutward(m);
    return std::make_pair(out, m.volume);
  };
  const auto open = vertsOf(Poly{{0, 3, 3, 0}, {0, 0, 2, 2}, {}});
  const auto closed = vertsOf(Poly{{0, 3, 3, 0, 0}, {0, 0, 2, 2, 0}, {}});
  const auto clockwise = vertsOf(Poly{{0, 0, 3, 3}, {0, 2, 2, 0}, {}});
  EXPECT_EQ(open.first, closed.first);
  EXPECT_EQ(open.first, clockwise.first);
  EXPECT_NEAR(open.second, closed.second, 1e-12);
  EXPECT_NEAR(open.second, clockwise.second, 1e-12);
}

TEST_F(FPrismTest, HoleGivesOneBottomWithASeparatorAndFacesOfBothContours) {
  // An outline and a hole, each closed by a -1 point that repeats its start (the hole clockwise).
  Poly p{{0, 4, 4, 0, 0, 1, 1, 3, 3, 1}, {0, 0, 4, 4, 0, 1, 3, 3, 1, 1}, {0, 0, 0, 0, -1, 0, 0, 0, 0, -1}};
  ASSERT_EQ(Make(p, 1, 45, 0.2), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 3 * 8);
  EXPECT_EQ(b.Pgons(), 2 + 2 * 8);  // bottom and top, a vertical and a bevel face per edge
  int32_t withSeparator = 0;
  for (int32_t i = 0; i < b.Pgons(); i++) {
    const std::vector<int32_t> refs = b.Refs(i);
    if (std::count(refs.begin(), refs.end(), 0) == 1) withSeparator++;
  }
  EXPECT_EQ(withSeparator, 2);
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  // Outline frustum 4 -> 3.6, hole frustum 2 -> 2.4 (the hole's walls lean outwards).
  EXPECT_NEAR(m.volume, 0.8 * (16 - 4) + SquareFrustum(4, 3.6, 0.2) - SquareFrustum(2, 2.4, 0.2), 1e-9);
}

TEST_F(FPrismTest, FacesTakeTheirMaterials) {
  ASSERT_EQ(Make(Square(2), 1, 45, 0.2), 0);
  const BodyItems b = ItemsOf(st_);
  int32_t counts[5] = {};
  for (int32_t i = 0; i < b.Pgons(); i++) {
    const ModelPgon g = b.Pgon(i);
    const ModelVect n = b.Normal(i);
    ASSERT_GE(g.iumat, 1);
    ASSERT_LE(g.iumat, 4);
    counts[g.iumat]++;
    // Top, bottom, vertical and bevel faces by the height of their normal.
    const double wantLo[5] = {0, 1 - 1e-12, -1 - 1e-12, -1e-12, 0.1};
    const double wantHi[5] = {0, 1 + 1e-12, -1 + 1e-12, 1e-12, 0.9};
    EXPECT_GE(n.z, wantLo[g.iumat]);
    EXPECT_LE(n.z, wantHi[g.iumat]);
  }
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 1);
  EXPECT_EQ(counts[3], 4);
  EXPECT_EQ(counts[4], 4);
  EXPECT_EQ(st_.bodyMat, 3);
  EXPECT_NE(st_.status & kBodyManyMaterials, 0);
}

TEST_F(FPrismTest, WireModelMakesOnlyVerticesAndEdges) {
  ASSERT_EQ(Make(Square(2), 1, 45, 0.2, 8, nullptr, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 12);
  EXPECT_EQ(b.Edges(), 20);
  EXPECT_EQ(b.Pgons(), 0);
  EXPECT_EQ(b.Vects(), 0);
  for (int32_t i = 0; i < b.Edges(); i++) {
    EXPECT_EQ(b.Edge(i).pgon1, -1);
    EXPECT_EQ(b.Edge(i).pgon2, -1);
  }
}

TEST_F(FPrismTest, SecondPrismJoinsTheBodyRenumbered) {
  ASSERT_EQ(Make(Square(2), 1, 45, 0.2), 0);
  const double single = Measure().volume;
  const int32_t verts = ItemsOf(st_).Verts(), edges = ItemsOf(st_).Edges(), pgons = ItemsOf(st_).Pgons();
  const Transf moved = Scaled(1, 1, 1, 5);
  ASSERT_EQ(Make(Square(2), 1, 45, 0.2, 8, &moved, 2, false), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 2 * verts);
  EXPECT_EQ(b.Edges(), 2 * edges);
  EXPECT_EQ(b.Pgons(), 2 * pgons);
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, 2 * single, 1e-9);
  for (int32_t i = verts; i < b.Verts(); i++) EXPECT_GE(b.Vert(i).x, 5 - 1e-12);
}

TEST_F(FPrismTest, MirroredPrismStaysOutward) {
  const Transf mirror = Scaled(-1, 1, 2, 0);
  ASSERT_EQ(Make(Square(2), 1, 45, 0.2, 8, &mirror), 0);
  const BodyMeasure m = Measure();
  ExpectClosedOutward(m);
  EXPECT_NEAR(m.volume, 2 * (4 * 0.8 + SquareFrustum(2, 1.6, 0.2)), 1e-9);
}

TEST_F(FPrismTest, ManySidedPolygonsClose) {
  // Enough edges that references of every size occur, used both ways round.
  Poly circle;
  const int n = 600;
  for (int i = 0; i < n; i++) circle.x.push_back(std::cos(2 * M_PI * i / n)), circle.y.push_back(std::sin(2 * M_PI * i / n));
  for (double angle : {45.0, 0.0}) {
    SCOPED_TRACE(angle);
    ASSERT_EQ(Make(circle, 1, angle, 0.1, 3), 0);
    EXPECT_GT(ItemsOf(st_).Edges(), 1111);
    ExpectClosedOutward(Measure());
  }
}

TEST_F(FPrismTest, RefusedValuesAddNothing) {
  struct Case {
    const char* name;
    double t, angle, bh;
    int16_t segs;
  };
  const Case cases[] = {
      {"no thickness", 0, 45, 0.2, 8},         {"bevel above the thickness", 1, 45, 1.5, 8},
      {"angle 90", 1, 90, 0.2, 8},             {"negative angle", 1, -5, 0.2, 8},
      {"no bevel", 1, 45, 0, 8},               {"not a number", NAN, 45, 0.2, 8},
      {"infinite angle", 1, INFINITY, 0.2, 8}, {"no segments", 1, 0, 0.2, 0},
      {"too many segments", 1, 0, 0.2, 30000}, {"bevel deeper than the polygon", 1, 10, 0.9, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Make(Square(2), c.t, c.angle, c.bh, c.segs), -1111);
    EXPECT_EQ(GetVertNum(), 0);
    EXPECT_EQ(GetEdgeNum(), 0);
    EXPECT_EQ(st_.status & kBodyAddFailed, 0);
  }
  // Two squares joined by a corridor 0.4 wide: a set-in of 0.25 from both walls folds it through
  // itself, one of 0.1 leaves it open.
  const Poly neck{{0, 2, 2, 4, 4, 6, 6, 4, 4, 2, 2, 0}, {0, 0, 0.8, 0.8, 0, 0, 2, 2, 1.2, 1.2, 2, 2}, {}};
  EXPECT_EQ(Make(neck, 1, 45, 0.25), -1111);
  EXPECT_EQ(GetVertNum(), 0);
  EXPECT_EQ(Make(neck, 1, 45, 0.1), 0);
  ExpectClosedOutward(Measure());
  // A hole that the outline's set-in reaches.
  const Poly hole{{0, 4, 4, 0, 0, 0.3, 0.3, 3, 3, 0.3}, {0, 0, 4, 4, 0, 0.3, 3, 3, 0.3, 0.3},
                  {0, 0, 0, 0, -1, 0, 0, 0, 0, -1}};
  EXPECT_EQ(Make(hole, 1, 45, 0.2), -1111);
  EXPECT_EQ(Make(hole, 1, 45, 0.1), 0);
  Poly bad = Square(2);
  bad.x[2] = NAN;
  EXPECT_EQ(Make(bad, 1, 45, 0.2), -1111);
  Poly twoPoints{{0, 1}, {0, 0}, {}};
  EXPECT_EQ(Make(twoPoints, 1, 45, 0.2), -1111);
  EXPECT_EQ(GetVertNum(), 0);
}


// Short chords next to a sharp corner, which a bevel's set-in would turn round: the chord ends lying
// within the tolerance of their neighbours' line are left out, so that the outline bevels; a point
// further off stays (the bevel is then refused as before), whichever way the contour turns and
// wherever it starts.
TEST(EaseFoldingEdges, ShortChordsAtACornerAreLeftOutWithinTheTolerance) {
  struct Case {
    const char* what;
    Poly given;
    double tolerance;
    int32_t removed;
    Poly eased;
  };
  // A 100 square whose right side reaches its top corner over two 1-long chords bending by 0.01.
  const Poly chords{{0, 100, 100, 100.01, 100, 0}, {0, 0, 98, 99, 100, 100}, {0, 0, 0, 0, 0, -1}};
  const Poly square{{0, 100, 100, 0}, {0, 0, 100, 100}, {0, 0, 0, -1}};
  // The same starting at the bent chord end, closed by repeating it, with a square hole.
  const Poly startsThere{{100.01, 100, 0, 0, 100, 100, 100.01, 40, 40, 60, 60, 40},
                         {99, 100, 100, 0, 0, 98, 99, 40, 60, 60, 40, 40},
                         {0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1}};
  const Poly startsEased{{100, 0, 0, 100, 100, 40, 40, 60, 60, 40},
                         {100, 100, 0, 0, 100, 40, 60, 60, 40, 40},
                         {0, 0, 0, 0, -1, 0, 0, 0, 0, -1}};
  // Clockwise: the material on the right.
  const Poly clockwise{{0, 100, 100.01, 100, 100, 0}, {100, 100, 99, 98, 0, 0}, {0, 0, 0, 0, 0, -1}};
  const Poly clockwiseEased{{0, 100, 100, 0}, {100, 100, 0, 0}, {0, 0, 0, -1}};
  const Case cases[] = {
      {"chords at a corner", chords, 0.1, 2, square},
      {"a bend beyond the tolerance", chords, 0.001, 0, chords},
      {"starting at the chord, with a hole", startsThere, 0.1, 2, startsEased},
      {"clockwise", clockwise, 0.1, 2, clockwiseEased},
  };
  const double heights[] = {0, 5}, slopes[] = {45, 0};
  for (const Case& c : cases) {
    Poly p = c.given;
    EXPECT_EQ(EaseFoldingEdges(&p.x, &p.y, &p.s, 5.0, c.tolerance), c.removed) << c.what;
    EXPECT_EQ(p.x, c.eased.x) << c.what;
    EXPECT_EQ(p.y, c.eased.y) << c.what;
    EXPECT_EQ(p.s, c.eased.s) << c.what;
    if (c.what != std::string("clockwise")) {
      EXPECT_EQ(CheckRoofPlanes3D(static_cast<int32_t>(p.x.size()), p.x.data(), p.y.data(), p.s.data(), 2, heights,
                                  slopes),
                c.removed > 0 ? 0 : -1111)
          << c.what;
    }
  }
  // A triangle keeps its three points however short its edges.
  Poly tiny{{0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
  EXPECT_EQ(EaseFoldingEdges(&tiny.x, &tiny.y, &tiny.s, 5.0, 10.0), 0);
  EXPECT_EQ(tiny.x.size(), 3u);
}

}  // namespace

}  // namespace fprism_test
