// Straight wall pieces without openings: the box's vertices, edges, polygons and normals, solid and
// outward for square, slanted, negative and mirrored pieces, the single face, the wire model, the
// side masks, and a second piece added to the same body.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/wall3d_box.h"

namespace wall3d_box_test {

namespace {

class WallBoxTest : public BodyFixture {
 protected:
};

// One piece and the item counts it must give. The start end runs from x1 to x4 and the far end
// from x2 to x3, so an end is square when its two values are equal.
struct BoxCase {
  const char* name;
  double x1, x2, x3, x4, t;
  int16_t modelKind;
  bool mirror;
  int32_t verts, vects, edges, pgons;
};

// Trapezoid area: the mean of the two side lengths times the thickness. Absolute values keep it
// positive when t is negative. For "both slanted" it is (3.8 + 3.1) / 2 * 0.3 = 1.035, so a height
// of 2.5 gives a volume of 2.5875.
double Footprint(const BoxCase& c) { return (std::fabs(c.x2 - c.x1) + std::fabs(c.x3 - c.x4)) / 2 * std::fabs(c.t); }

TEST_F(WallBoxTest, PiecesAreClosedOutwardSolidsOfTheFootprintTimesHeight) {
  // A square piece needs three vectors because both ends share one direction; a slanted end brings
  // the count to four. The wire model has the same vertices and edges but neither vectors nor
  // polygons.
  const BoxCase cases[] = {
      {"square", 0, 4, 4, 0, 0.3, 2, false, 8, 3, 12, 6},
      {"start slanted", 0, 4, 4, 0.5, 0.3, 2, false, 8, 4, 12, 6},
      {"both slanted", 0.2, 4, 3.6, 0.5, 0.3, 2, false, 8, 4, 12, 6},
      {"negative thickness", 0, 4, 3.7, 0.3, -0.3, 2, false, 8, 4, 12, 6},
      {"mirrored", 0, 4, 3.7, 0.3, 0.3, 2, true, 8, 4, 12, 6},
      {"negative and mirrored", 0.1, 4, 4.3, 0, -0.25, 2, true, 8, 4, 12, 6},
      {"wire", 0, 4, 4, 0, 0.3, 0, false, 8, 0, 12, 0},
  };
  const double height = 2.5;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without both resets the next piece would be added to the previous case's body and the counts
    // would accumulate.
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = c.modelKind;
    Transf tr;
    InitTransf(&tr);
    if (c.mirror) {
      // Maps x to 7 - x, which reverses handedness; the outward normals and positive volume below
      // must hold all the same.
      tr.m11 = -1;
      tr.tx = 7;
    }
    CalcTransfStatus3D(&tr);
    ASSERT_EQ(MakeWallBox(1, 2, 2, 2, 2, height, c.x1, c.x2, c.x3, c.x4, c.t, 15, 15, 15, 15, &tr, &st_), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_EQ(b.Verts(), c.verts);
    EXPECT_EQ(b.Vects(), c.vects);
    EXPECT_EQ(b.Edges(), c.edges);
    EXPECT_EQ(b.Pgons(), c.pgons);
    EXPECT_EQ(st_.bodyType, kWallBoxBodyType);
    for (int32_t e = 0; e < b.Edges(); e++) EXPECT_EQ(b.Edge(e).status & 1, 0) << "edge " << e;
    if (c.modelKind == 0) {
      // Wire edges border no polygon, marked by -1 on both sides, and with no faces there is no
      // volume to measure.
      for (int32_t e = 0; e < b.Edges(); e++) EXPECT_TRUE(b.Edge(e).pgon1 == -1 && b.Edge(e).pgon2 == -1);
      continue;
    }
    const BodyMeasure m = MeasureBody(b);
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.closed);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_NEAR(m.volume, Footprint(c) * height, 1e-9);
    // The x1/x2 side lies at y = 0 and the x4/x3 side at y = t, whatever the sign of t.
    const double sx = c.mirror ? -1 : 1, ox = c.mirror ? 7 : 0;
    EXPECT_NEAR(b.Vert(0).x, ox + sx * c.x1, 1e-12);
    EXPECT_NEAR(b.Vert(1).x, ox + sx * c.x2, 1e-12);
    bool x1AtZero = false, x4AtT = false;
    // Looks the corners up by position, so the check does not depend on which vertex numbers they
    // get. In "negative and mirrored", x1 = 0.1 is expected at x = 6.9, y = 0 and x4 = 0 at x = 7,
    // y = -0.25.
    for (int32_t v = 0; v < b.Verts(); v++) {
      const ModelVert p = b.Vert(v);
      if (std::fabs(p.x - (ox + sx * c.x1)) < 1e-12 && std::fabs(p.y) < 1e-12 && p.z == 0) x1AtZero = true;
      if (std::fabs(p.x - (ox + sx * c.x4)) < 1e-12 && std::fabs(p.y - c.t) < 1e-12 && p.z == 0) x4AtT = true;
    }
    EXPECT_TRUE(x1AtZero);
    EXPECT_TRUE(x4AtT);
  }
}

TEST_F(WallBoxTest, SquareBoxItemsFollowTheirTables) {
  ASSERT_EQ(MakeWallBox(3, 5, 6, 7, 8, 3, 0, 4, 4, 0, 0.5, 15, 15, 15, 15, nullptr, &st_), 0);
  const BodyItems b = ItemsOf(st_);
  // Vertices 0 to 3 go round the face at y = 0 and 4 to 7 round the one at y = t in the same
  // order, so v and v + 4 face each other.
  const double want[8][3] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 3}, {0, 0, 3},
                             {0, 0.5, 0}, {4, 0.5, 0}, {4, 0.5, 3}, {0, 0.5, 3}};
  for (int v = 0; v < 8; v++) {
    EXPECT_EQ(b.Vert(v).x, want[v][0]);
    EXPECT_EQ(b.Vert(v).y, want[v][1]);
    EXPECT_EQ(b.Vert(v).z, want[v][2]);
  }
  // Edges 0 to 3 and 4 to 7 are the rings of the two faces; edge 8 + k joins vertex k to k + 4.
  const int32_t ends[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const uint16_t status[12] = {0x200, 0x100, 0x200, 0x100, 0x200, 0x100, 0x200, 0x100, 0x200, 0x200, 0x200, 0x200};
  for (int e = 0; e < 12; e++) {
    EXPECT_EQ(b.Edge(e).v1, ends[e][0]) << e;
    EXPECT_EQ(b.Edge(e).v2, ends[e][1]) << e;
    EXPECT_EQ(b.Edge(e).status, status[e]) << e;
    EXPECT_EQ(b.Edge(e).color, 3);
  }
  // The first two materials go to the faces at y = 0 and y = t, the third to bottom and top, the
  // fourth to both ends.
  const int16_t mats[6] = {5, 6, 7, 8, 7, 8};
  const double normals[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
  for (int p = 0; p < 6; p++) {
    EXPECT_EQ(b.Pgon(p).iumat, mats[p]) << p;
    EXPECT_EQ(b.Pgon(p).status, p < 2 ? 0x100 : 0) << p;
    const ModelVect n = b.Normal(p);
    EXPECT_EQ(n.x, normals[p][0]);
    EXPECT_EQ(n.y, normals[p][1]);
    EXPECT_EQ(n.z, normals[p][2]);
  }
  // Edge references count from 1 so that a minus sign can mean "walked backwards". Here edges 5,
  // 10, 1 and 9 give the loop 5-6-2-1-5, counter-clockwise seen from outside, which agrees with
  // the normal (1, 0, 0).
  EXPECT_EQ(b.Refs(3), (std::vector<int32_t>{6, -11, -2, 10}));
  EXPECT_EQ(st_.coorKind, 21);
  EXPECT_EQ(st_.coorRef[0], 5);  // |x3 - x1| = |x2 - x1|: the second face's corners
  EXPECT_EQ(st_.bodyPen, 3);
  EXPECT_EQ(st_.bodyMat, 7);
  EXPECT_NE(st_.status & kBodyManyMaterials, 0);
}

TEST_F(WallBoxTest, SlantedEndsTakeNormalsSquareToTheirFaces) {
  ASSERT_EQ(MakeWallBox(1, 1, 1, 1, 1, 2, 0, 4, 3.5, 0.4, 0.3, 15, 15, 15, 15, nullptr, &st_), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Vects(), 4);  // vY, vZ, vStart, vEnd: no vX
  for (int p : {3, 5}) {
    const ModelVect n = b.Normal(p);
    const ModelEdge e = b.Edge(p == 3 ? 9 : 8);  // E10 / E9 run across the end's foot
    const ModelVert a = b.Vert(e.v1), c = b.Vert(e.v2);
    // A zero dot product with the foot edge makes the normal square to the slanted end. The
    // start's foot runs (0.4, 0.3), so its unit normal is (-0.6, 0.8, 0). The opposite vector
    // would pass too, hence the sign checks after the loop.
    EXPECT_NEAR(n.x * (c.x - a.x) + n.y * (c.y - a.y), 0, 1e-12) << p;
    EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1, 1e-12);
  }
  EXPECT_LT(b.Normal(5).x, 0);
  EXPECT_GT(b.Normal(3).x, 0);
  EXPECT_EQ(st_.status & kBodyManyMaterials, 0);
}

TEST_F(WallBoxTest, SingleFaceIsOnePolygonWithoutSecondPolygons) {
  // Zero thickness leaves just the face at y = 0, so each edge has one polygon and the coordinate
  // reference starts at corner 1 instead of 5.
  ASSERT_EQ(MakeWallBox(1, 1, 1, 1, 1, 2, 0, 4, 4, 0, 0, 15, 15, 15, 15, nullptr, &st_), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 4);
  EXPECT_EQ(b.Edges(), 4);
  EXPECT_EQ(b.Pgons(), 1);
  EXPECT_EQ(b.Vects(), 1);
  for (int e = 0; e < 4; e++) {
    EXPECT_EQ(b.Edge(e).pgon1, 0);
    EXPECT_EQ(b.Edge(e).pgon2, -1);
  }
  EXPECT_EQ(st_.coorRef[0], 1);
  EXPECT_EQ(st_.coorRef[1], 2);
  EXPECT_EQ(st_.coorRef[2], 1);
  EXPECT_EQ(st_.coorRef[3], 4);
}

TEST_F(WallBoxTest, ClearMaskBitsHideEdgesAndSidePolygons) {
  // Side 1 (bottom) fully hidden, side 3 (top) only its second-face edge hidden.
  ASSERT_EQ(MakeWallBox(1, 1, 1, 1, 1, 2, 0, 4, 4, 0, 0.3, 0, 15, 11, 15, nullptr, &st_), 0);
  const BodyItems b = ItemsOf(st_);
  // Edge 9 also borders the bottom but stays visible: a side's mask does not govern all four edges
  // of its polygon. The top's mask 11 is 15 without bit 4, and that bit alone hides edge 6.
  const int hidden[] = {0, 4, 8, 6};  // E1, E5, E9 (bottom), E7 (top, second face)
  for (int e = 0; e < 12; e++) {
    const bool want = std::find(std::begin(hidden), std::end(hidden), e) != std::end(hidden);
    EXPECT_EQ((b.Edge(e).status & 1) != 0, want) << e;
  }
  // The bottom polygon is marked because its whole mask is 0; one cleared bit leaves the top
  // polygon's status at 0.
  EXPECT_EQ(b.Pgon(2).status, 0x80);
  EXPECT_EQ(b.Pgon(4).status, 0);
}

TEST_F(WallBoxTest, ASecondPieceJoinsTheBodyAndMarksItMixed) {
  ASSERT_EQ(MakeWallBox(1, 4, 4, 4, 4, 2, 0, 4, 4, 0, 0.3, 15, 15, 15, 15, nullptr, &st_), 0);
  // No reset in between, so this piece is appended. Each piece has one pen and one material, but
  // they differ between the two, which sets both "many" flags.
  ASSERT_EQ(MakeWallBox(2, 5, 5, 5, 5, 2, 4, 6, 6, 4, 0.3, 15, 15, 15, 15, nullptr, &st_), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 16);
  EXPECT_EQ(b.Edges(), 24);
  EXPECT_EQ(b.Pgons(), 12);
  EXPECT_EQ(st_.coorKind, 99);
  EXPECT_EQ(st_.bodyType, kBodyTypeMixed);
  EXPECT_NE(st_.status & kBodyManyPens, 0);
  EXPECT_NE(st_.status & kBodyManyMaterials, 0);
  // The second piece refers to its own vertices, edges and polygons.
  EXPECT_EQ(b.Edge(12).v1, 8);
  EXPECT_EQ(b.Edge(12).pgon1, 6);
  // The first piece's 12 edges shift the references 1 to 4 to 13 to 16.
  EXPECT_EQ(b.Refs(6), (std::vector<int32_t>{13, 14, 15, 16}));
  const BodyMeasure m = MeasureBody(b);
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.normalsAgree);
  // The pieces touch at x = 4 but keep their own end faces, so the body stays closed and the
  // volumes simply add up to 3.6.
  EXPECT_NEAR(m.volume, (4 + 2) * 0.3 * 2, 1e-9);
}

}  // namespace

}  // namespace wall3d_box_test
