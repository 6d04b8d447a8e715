// Wall pieces with openings: the face region extruded through the thickness into closed outward
// solids whose volume is the region's area times the thickness, face statuses by the region's
// shape, slanted ends made by moving vertices or by cutting, user cutting planes, mirrors, wire
// models, single faces, and openings that leave nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "M/store/model_arrays.h"
#include "body_measure.h"
#include "geom/transformations.h"
#include "scripthost/body_builder.h"
#include "scripthost/wall3d_holes.h"
#include "wall_areas.h"

namespace wall3d_holes_test {

namespace {

class WallHolesTest : public BodyFixture {
 protected:
  int16_t Make(const Holes& holes, double x1, double x2, double x3, double x4, double t, double h = 3,
               const std::vector<double>& cuts = {}, const Transf* tr = nullptr, int16_t modelKind = 2) {
    ResetModel3D();
    ResetBody3D(&st_);
    st_.modelKind = modelKind;
    std::vector<double> flat;
    for (const auto& r : holes) flat.insert(flat.end(), r.begin(), r.end());
    return MakeWallWithHoles(1, 2, 2, 2, 2, h, x1, x2, x3, x4, t, 0, 36, 15, 15, 15, 15,
                             static_cast<int32_t>(holes.size()), flat.data(), nullptr,
                             static_cast<int32_t>(cuts.size() / 4), cuts.data(), tr, &st_);
  }
};

struct HolesCase {
  const char* name;
  Holes holes;
  double x1, x2, x3, x4, t;
  int16_t bodyType;
};

TEST_F(WallHolesTest, PiecesAreClosedOutwardSolidsOfTheRegionTimesTheThickness) {
  const HolesCase cases[] = {
      {"window", {{1, 1, 2, 2.5}}, 0, 4, 4, 0, 0.3, 3100},
      {"door", {{1, 0, 2, 2}}, 0, 4, 4, 0, 0.3, 3100},
      {"two windows and a door", {{0.5, 1, 1, 2}, {3, 1, 3.5, 2}, {1.5, 0, 2.5, 2.2}}, 0, 4, 4, 0, 0.3, 3100},
      {"split in two", {{1.5, -1, 2.5, 4}}, 0, 4, 4, 0, 0.3, 3100},
      {"negative thickness", {{1, 1, 2, 2.5}}, 0, 4, 4, 0, -0.3, 3100},
      {"slanted ends moved", {{1, 1, 2, 2.5}}, 0, 4, 3.7, 0.3, 0.3, 3100},
      {"slanted ends moved, negative", {{1, 0, 2, 2.5}}, 0.3, 4, 4.2, 0, -0.3, 3100},
      {"door in the slanted start", {{0.1, 0, 1, 2}}, 0, 4, 4, 0.5, 0.3, kWallCutBodyType},
      {"window in both slanted ends", {{0.2, 1, 1, 2}, {3.5, 1, 3.9, 2}}, 0.4, 4, 3.6, 0, 0.3, kWallCutBodyType},
      {"door in the slanted finish, negative", {{3.2, 0, 3.9, 2}}, 0, 4, 3.5, 0, -0.4, kWallCutBodyType},
  };
  for (const HolesCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Make(c.holes, c.x1, c.x2, c.x3, c.x4, c.t), 0);
    EXPECT_EQ(st_.status & kBodyAddFailed, 0);
    EXPECT_EQ(st_.bodyType, c.bodyType);
    const BodyMeasure m = MeasureBody(ItemsOf(st_));
    EXPECT_TRUE(m.chained);
    EXPECT_TRUE(m.closed);
    EXPECT_TRUE(m.linksAgree);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_NEAR(m.volume, StraightPieceVolume(c.holes, c.x1, c.x2, c.x3, c.x4, c.t, 3), 2e-4);
  }
}

TEST_F(WallHolesTest, WindowGivesFacesWithAHoleAndEightSidePolygons) {
  ASSERT_EQ(Make({{1, 1, 2, 2.5}}, 0, 4, 4, 0, 0.3), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 8 + 2);
  EXPECT_EQ(b.Edges(), 3 * 8);
  EXPECT_EQ(b.Verts(), 2 * 8);
  EXPECT_EQ(b.Vects(), 3);
  EXPECT_EQ(b.Pgon(8).status, 0x160);
  EXPECT_EQ(b.Pgon(9).status, 0x160);
  // The side polygons of the window's jambs take the end material, its head and sill the horizontal.
  int hidden = 0;
  for (int32_t e = 0; e < b.Edges(); e++) hidden += b.Edge(e).status & 1;
  EXPECT_EQ(hidden, 0);
}

TEST_F(WallHolesTest, DoorMakesANotchedOutline) {
  ASSERT_EQ(Make({{1, 0, 2, 2}}, 0, 4, 4, 0, 0.3), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 8 + 2);
  EXPECT_EQ(b.Pgon(8).status, 0x110);
  EXPECT_EQ(b.Refs(8).size(), 8u);
}

TEST_F(WallHolesTest, SlantedEndsOnAPlainRectangleMoveTheirVertices) {
  ASSERT_EQ(Make({}, 0, 4, 3.6, 0.5, 0.3), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Verts(), 8);  // the texture reference points are corners of the piece
  EXPECT_EQ(b.Vects(), 4);      // vY, vZ, the start and the finish normal: vX went again
  EXPECT_EQ(st_.bodyType, 3100);
  // The second face's start and finish vertices sit on the slanted ends.
  int onStart = 0, onEnd = 0;
  for (int32_t v = 0; v < 8; v++) {
    const ModelVert p = b.Vert(v);
    if (std::fabs(p.y - 0.3) < 1e-12 && std::fabs(p.x - 0.5) < 1e-12) onStart++;
    if (std::fabs(p.y - 0.3) < 1e-12 && std::fabs(p.x - 3.6) < 1e-12) onEnd++;
  }
  EXPECT_EQ(onStart, 2);
  EXPECT_EQ(onEnd, 2);
}

TEST_F(WallHolesTest, UserCuttingPlaneRemovesItsSide) {
  // Everything above half the height goes (z > 1.5 is removed).
  ASSERT_EQ(Make({{1, 1, 2, 2.5}}, 0, 4, 4, 0, 0.3, 3, {0, 0, 1, 1.5}), 0);
  const BodyMeasure m = MeasureBody(ItemsOf(st_));
  EXPECT_TRUE(m.closed);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_NEAR(m.volume, (4 * 1.5 - 0.5) * 0.3, 1e-9);
  EXPECT_EQ(st_.bodyType, kWallCutBodyType);
  // A plane without a normal cuts nothing; one that removes everything leaves nothing.
  ASSERT_EQ(Make({{1, 1, 2, 2.5}}, 0, 4, 4, 0, 0.3, 3, {0, 0, 0, -5}), 0);
  EXPECT_NEAR(MeasureBody(ItemsOf(st_)).volume, 10.5 * 0.3, 1e-9);
  ASSERT_EQ(Make({{1, 1, 2, 2.5}}, 0, 4, 4, 0, 0.3, 3, {0, 0, 1, -1}), 0);
  EXPECT_EQ(ItemsOf(st_).Verts(), 0);
}

TEST_F(WallHolesTest, MirroredPiecesStayOutward) {
  Transf tr;
  InitTransf(&tr);
  tr.m22 = -1;
  tr.tz = 2;
  CalcTransfStatus3D(&tr);
  for (double x4 : {0.0, 0.5}) {
    ASSERT_EQ(Make({{0.2, 0, 1, 2}}, 0, 4, 4, x4, 0.3, 3, {}, &tr), 0);
    const BodyMeasure m = MeasureBody(ItemsOf(st_));
    EXPECT_TRUE(m.closed);
    EXPECT_TRUE(m.normalsAgree);
    EXPECT_NEAR(m.volume, StraightPieceVolume({{0.2, 0, 1, 2}}, 0, 4, 4, x4, 0.3, 3), 2e-4);
  }
}

TEST_F(WallHolesTest, WireModelsGetEdgesOnly) {
  for (double x4 : {0.0, 0.5}) {
    ASSERT_EQ(Make({{0.2, 0, 1, 2}}, 0, 4, 4, x4, 0.3, 3, {}, nullptr, 0), 0);
    const BodyItems b = ItemsOf(st_);
    EXPECT_GT(b.Edges(), 0);
    EXPECT_EQ(b.Pgons(), 0);
    EXPECT_EQ(b.Vects(), 0);
    for (int32_t e = 0; e < b.Edges(); e++) EXPECT_TRUE(b.Edge(e).pgon1 == -1 && b.Edge(e).pgon2 == -1);
  }
}

TEST_F(WallHolesTest, SingleFaceWithAWindowIsOneFaceWithAHole) {
  ASSERT_EQ(Make({{1, 1, 2, 2}}, 0, 4, 4, 0, 0), 0);
  const BodyItems b = ItemsOf(st_);
  EXPECT_EQ(b.Pgons(), 1);
  EXPECT_EQ(b.Edges(), 8);
  EXPECT_EQ(b.Vects(), 1);
  EXPECT_EQ(b.Refs(0).size(), 9u);  // four, a separator, four
  const BodyMeasure m = MeasureBody(b);
  EXPECT_TRUE(m.normalsAgree);
  EXPECT_NEAR(m.area, 11, 1e-12);
}

TEST_F(WallHolesTest, OpeningsCoveringThePieceBuildNothing) {
  ASSERT_EQ(Make({{-1, -1, 5, 4}}, 0, 4, 4, 0, 0.3), 0);
  EXPECT_EQ(ItemsOf(st_).Verts(), 0);
  EXPECT_EQ(st_.bodyType, kBodyTypeUnset);
}

}  // namespace

}  // namespace wall3d_holes_test
