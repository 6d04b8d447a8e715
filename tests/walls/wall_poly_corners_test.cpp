// One corner of a wall's computed outline: fitted at junctions, numbered by the reference side,
// skin separator points of composites, and what a corner number or wall index out of range gives.
#include <cmath>
#include <limits>

#include "walls/wall_draw.h"
#include "walls/wall_fixture.h"
#include "walls/wall_poly_corners.h"

namespace wall_poly_corners_test {

namespace {

class WallPolyCorners : public WallFixture {
 protected:
  static Coord Corner(int32_t wall, int16_t corner) {
    Coord out{-999.0, -999.0};
    GetWallPolyCorner(wall, corner, &out);
    return out;
  }
};

TEST_F(WallPolyCorners, CornersAreThoseOfTheFittedOutlineNumberedByTheReferenceSide) {
  // An L corner: the first wall's end is mitred to (4, 0) on face A and (3.8, 0.2) on face B.
  const int32_t corner = Node({4, 0});
  const int32_t w = WallOn(Node({0, 0}), corner, 0.0, 0.2);
  WallOn(corner, Node({4, 3}), 0.0, 0.2);
  const Coord faceA[2] = {{0, 0}, {4, 0}};       // begin, end
  const Coord faceB[2] = {{0, 0.2}, {3.8, 0.2}};
  // Reference sides 0 and 3 number from face B: corners 1 and 4, 2 and 3 exchange.
  for (uint8_t side : {0, 1, 2, 3}) {
    Rec<Wall>(kWallType, w)->skinOrder = side;
    const bool fromB = side == 0 || side == 3;
    const Coord expect[5] = {{},
                             fromB ? faceB[0] : faceA[0], fromB ? faceB[1] : faceA[1],
                             fromB ? faceA[1] : faceB[1], fromB ? faceA[0] : faceB[0]};
    for (int16_t c = 1; c <= 4; ++c) EXPECT_AT(Corner(w, c), expect[c].x, expect[c].y) << "side " << int(side) << " corner " << c;
  }
}

TEST_F(WallPolyCorners, TheQueryComputesWithoutDrawingAndRestoresTheDrawTarget) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  Rec<Wall>(kWallType, w)->skinOrder = 1;
  Rec<Wall>(kWallType, w)->polyCorners[1] = Coord{7, 7};  // a stale cache is not answered
  gDrawTarget() = kTargetNone;
  EXPECT_AT(Corner(w, 2), 4, 0);
  EXPECT_EQ(gDrawTarget(), kTargetNone);
  EXPECT_AT(Rec<Wall>(kWallType, w)->polyCorners[1], 4, 0) << "the cache is refreshed";
}

TEST_F(WallPolyCorners, SkinSeparatorPointsFollowTheFourCornersAndAreNeverRenumbered) {
  const int16_t comp = Composite({{1, 0.1f}, {2, 0.2f}, {1, 0.1f}});
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.4, 0.0, static_cast<int16_t>(-comp));
  for (uint8_t side : {0, 1}) {
    Rec<Wall>(kWallType, w)->skinOrder = side;
    // Two separators: points 5, 6 and 7, 8, each from the begin to the end of the wall.
    const Coord p5 = Corner(w, 5), p6 = Corner(w, 6), p7 = Corner(w, 7), p8 = Corner(w, 8);
    EXPECT_NEAR(p5.x, 0.0, 1e-9) << int(side);
    EXPECT_NEAR(p6.x, 4.0, 1e-9) << int(side);
    EXPECT_NEAR(p5.y, p6.y, 1e-9) << int(side);
    EXPECT_NEAR(p7.y, p8.y, 1e-9) << int(side);
    EXPECT_NEAR(std::fabs(p7.y - p5.y), 0.2, 1e-6) << "the core between them, side " << int(side);
    EXPECT_AT(Corner(w, 9), -999, -999) << "only two separators";
  }
}

TEST_F(WallPolyCorners, CornersAndWallsOutOfRangeLeaveThePointAlone) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  for (int16_t c : {int16_t{0}, int16_t{-3}, int16_t{5}, int16_t{99}, std::numeric_limits<int16_t>::max()})
    EXPECT_AT(Corner(w, c), -999, -999) << "corner " << c;
  for (int32_t bad : {0, -1, w + 1}) EXPECT_AT(Corner(bad, 1), -999, -999) << "wall " << bad;
}

TEST_F(WallPolyCorners, ADeletedWallAnswersItsCachedCorners) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  Wall* rec = Rec<Wall>(kWallType, w);
  rec->skinOrder = 0;
  rec->polyCorners[0] = Coord{1, 1};
  rec->polyCorners[3] = Coord{4, 4};
  SetRecState(kWallType, w, -1);
  EXPECT_AT(Corner(w, 1), 4, 4) << "numbered from face B";
  EXPECT_AT(Corner(w, 4), 1, 1);
}

TEST_F(WallPolyCorners, PlainDrawingOfADeletedWallDoesNothing) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  SetRecState(kWallType, w, -1);
  Coord pts[5];
  for (Coord& p : pts) p = Coord{-999.0, -999.0};
  gDrawTarget() = kTargetScreen;
  DrwWallPlain(w, pts);
  for (const Coord& p : pts) EXPECT_AT(p, -999, -999);
  SetRecState(kWallType, w, 1);
  DrwWallPlain(w, pts);
  EXPECT_AT(pts[1], 0, 0);
  EXPECT_AT(pts[3], 4, 0.2);
}

}  // namespace

}  // namespace wall_poly_corners_test
