// Bent prisms: contours cut at the fold lines of the strips, closed outward solids with their
// vertices on the faceted cylinders, one strip polygon per face when the contour fits in one strip,
// negative thickness, holes, single faces, mirrors, and the refused radii.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/bent_prism.h"
#include "scripthost/body_builder.h"

namespace bent_prism_test {

namespace {

class BentPrismTest : public BodyFixture {
 protected:
  int16_t Make(std::vector<double> x, std::vector<double> y, std::vector<int16_t> s, double h, double r,
               int16_t segs, const Transf* tr = nullptr, int16_t modelKind = 2) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = modelKind;
    return MakeBPrism(kBentPrism, 0, 1, 2, 3, 4, static_cast<int32_t>(x.size()), x.data(), y.data(),
                      s.empty() ? nullptr : s.data(), h, r, segs, tr, &st_);
  }
};

// The body closes, its outlines chain, its normals point the way its faces turn and outwards.
void ExpectClosedOutward(const BodyItems& b) {
  const BodyMeasure m = MeasureBody(b);
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.chained);
  EXPECT_TRUE(m.linksAgree);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_GT(m.volume, 0);
}

// Radial distance of a vertex from the bending axis (x = 0, z = -R) in the xz plane.
double AxisDist(const ModelVert& v, double r) { return std::hypot(v.x, v.z + r); }

struct Case {
  const char* name;
  double x0, x1;     // rectangle from (x0, 0) to (x1, 1)
  double h, r;
  int16_t segs;
  int32_t crossings;  // fold lines the rectangle's x range crosses
};

TEST_F(BentPrismTest, RectanglesAreCutAtEachFoldAndCloseOutwards) {
  const double w = 2 * M_PI / 12;
  const Case cases[] = {
      {"one strip", -0.1, 0.1, 0.5, 2, 12, 0},
      {"three folds", 0, 3.4 * w * 2, 0.5, 2, 12, 3},
      {"negative h", 0, 1.4 * w * 2, -0.5, 2, 12, 1},
      {"thicker than the radius", 0, 0.5, 3, 1, 12, 1},
      {"half turn", -M_PI / 2, M_PI / 2, 0.3, 1, 12, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make({c.x0, c.x1, c.x1, c.x0}, {0, 0, 1, 1}, {15, 15, 15, 15}, c.h, c.r, c.segs), 0);
    const BodyItems b = ItemsOf(st_);
    // Each face: the 4 corners and 2 crossings per fold (bottom and top edges); 4 texture points.
    const int32_t nodes = 4 + 2 * c.crossings;
    EXPECT_EQ(b.Verts(), 2 * nodes + 4);
    // Side faces: 2 quads on the ends, one quad per piece of the two long edges; strips on both faces.
    EXPECT_EQ(b.Pgons(), 2 + 2 * (c.crossings + 1) + 2 * (c.crossings + 1));
    // Edges: pieces on both faces, one between the faces per node, one fold run per fold and face.
    EXPECT_EQ(b.Edges(), 2 * nodes + nodes + 2 * c.crossings);
    // Vertices lie on or outside their cylinder, within the facet's tangent cut.
    const double faces[2] = {std::min(c.h, 0.0), std::max(c.h, 0.0)};
    for (int32_t f = 0; f < 2; f++) {
      const double rho = c.r + faces[f];
      for (int32_t i = 0; i < nodes; i++) {
        const double d = AxisDist(b.Vert(f * nodes + i), c.r);
        EXPECT_GE(d, rho - 1e-9);
        EXPECT_LE(d, rho / std::cos(w / 2) + 1e-9);
      }
    }
    ExpectClosedOutward(b);
    const BodyMeasure m = MeasureBody(b);
    // Positive volume: the faces turn counter-clockwise seen from outside. The exact bent solid's
    // volume is the plan area times the mean radius over R; the facets lie outside it.
    const double exact = (c.x1 - c.x0) * std::fabs(c.h) * (c.r + (faces[0] + faces[1]) / 2) / c.r;
    EXPECT_GT(m.volume, exact * 0.999);
    EXPECT_LT(m.volume, exact / std::cos(w / 2) / std::cos(w / 2));
  }
}

TEST_F(BentPrismTest, AContourInOneStripMakesOnePolygonPerFaceWithItsHole) {
  // Square with a square hole, all within the strip of angle 0.
  ASSERT_EQ(Make({-0.2, 0.2, 0.2, -0.2, -0.1, -0.1, 0.1, 0.1}, {0, 0, 1, 1, 0.2, 0.8, 0.8, 0.2},
                 {15, 15, 15, -1, 15, 15, 15, -1}, 0.3, 5, 36),
            0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 8 + 2);
  int32_t withHole = 0;
  for (int32_t p = 0; p < b.Pgons(); p++) {
    const std::vector<int32_t> refs = b.Refs(p);
    for (int32_t r : refs) withHole += r == 0 ? 1 : 0;
  }
  EXPECT_EQ(withHole, 2);
  ExpectClosedOutward(b);
}

TEST_F(BentPrismTest, ASlantedEdgeCrossingFoldsGetsTriangleSidesPerPiece) {
  const double R = 1, w = 2 * M_PI / 8;
  // A triangle whose slanted edge runs over two folds.
  ASSERT_EQ(Make({0, 2.4 * w * R, 0}, {0, 0, 1}, {}, 0.2, R, 8), 0);
  const BodyItems b = ItemsOf(st_);
  ExpectClosedOutward(b);
  int32_t triangles = 0;
  // Side triangles lean towards +y; the strip faces (one a triangle on each face) have no y part.
  for (int32_t p = 0; p < b.Pgons(); p++) triangles += b.Refs(p).size() == 3 && b.Normal(p).y > 0.1 ? 1 : 0;
  EXPECT_EQ(triangles, 2 * 3);  // three pieces of the slanted edge, two triangles each
}

TEST_F(BentPrismTest, WithoutThicknessOneFaceAndAMirrorKeepsOrientation) {
  ASSERT_EQ(Make({0, 1, 1, 0}, {0, 0, 1, 1}, {15, 15, 15, 15}, 0, 2, 12), 0);
  BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 2);  // the x range spans two strips
  for (int32_t p = 0; p < b.Pgons(); p++) EXPECT_LT(b.Normal(p).z, 0);  // the face looks towards the axis
  EXPECT_TRUE(MeasureBody(b).normalsAgree);

  Transf mirror;
  InitTransf(&mirror);
  mirror.m11 = -1;
  CalcTransfStatus3D(&mirror);
  ASSERT_EQ(Make({0, 1, 1, 0}, {0, 0, 1, 1}, {15, 15, 15, 15}, 0.4, 2, 12, &mirror), 0);
  ExpectClosedOutward(ItemsOf(st_));
}

TEST_F(BentPrismTest, RefusesBadRadiiAndArguments) {
  struct Bad {
    const char* name;
    double h, r;
    int16_t segs;
    int32_t n;
  } bad[] = {
      {"negative h past the axis", -2, 1.5, 12, 4}, {"zero radius", 0.5, 0, 12, 4},
      {"negative radius", 0.5, -1, 12, 4},          {"too few segments", 0.5, 2, 2, 4},
      {"too few points", 0.5, 2, 12, 2},            {"not a number", NAN, 2, 12, 4},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.name);
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = 2;
    double x[4] = {0, 1, 1, 0}, y[4] = {0, 0, 1, 1};
    EXPECT_EQ(MakeBPrism(kBentPrism, 0, 1, 2, 3, 4, c.n, x, y, nullptr, c.h, c.r, c.segs, nullptr, &st_), -1111);
    EXPECT_EQ(ItemsOf(st_).Verts(), 0);
  }
  // A bend of thousands of turns is refused rather than cut into that many strips.
  EXPECT_EQ(Make({0, 1e6, 1e6, 0}, {0, 0, 1, 1}, {}, 0.1, 1, 36), -1111);
  EXPECT_EQ(Make({1e12, 1e12 + 1, 1e12 + 1, 1e12}, {0, 0, 1, 1}, {}, 0.1, 1e-4, 36), -1111);
}

TEST_F(BentPrismTest, AnEdgeStatusStaysWithItsEdgeInEitherTurn) {
  // The edge from (1, 0) to (0, 0) has no side face (bit 8 clear), given counter-clockwise or clockwise.
  struct Turn {
    const char* name;
    std::vector<double> x, y;
    std::vector<int16_t> s;
  } turns[] = {
      {"counter-clockwise", {0, 1, 1, 0}, {0, 0, 1, 1}, {7, 15, 15, 15}},
      {"clockwise", {0, 0, 1, 1}, {0, 1, 1, 0}, {15, 15, 15, 7}},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(Make(t.x, t.y, t.s, 0.3, 4, 36), 0);
    const BodyItems b = ItemsOf(st_);
    int32_t hidden = 0;
    for (int32_t p = 0; p < b.Pgons(); p++) {
      if ((b.Pgon(p).status & 1) == 0) continue;
      hidden++;
      EXPECT_NEAR(b.Normal(p).y, -1, 1e-9);
    }
    EXPECT_EQ(hidden, 2);  // the edge is cut at the fold between the strips of angle 0 and 10 degrees
  }
}

TEST_F(BentPrismTest, WireModelsGetEdgesOnly) {
  ASSERT_EQ(Make({0, 1, 1, 0}, {0, 0, 1, 1}, {15, 15, 15, 15}, 0.4, 2, 12, nullptr, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 0);
  EXPECT_GT(b.Edges(), 0);
}

}  // namespace

}  // namespace bent_prism_test
