// The plain outline of a wall or of an opening in the shared coordinate buffer: four corners of a
// straight band, two opposite arcs of a curved one, and what bad indexes and a full memory give.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "walls/wall_fixture.h"
#include "walls/wall_outline_buf.h"

namespace wall_outline_buf_test {

namespace {

class WallOutlineBuf : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    ASSERT_TRUE(AllocCoordBuf(4));
  }
  void TearDown() override {
    FreeCoordBuf();
    ClearMemFullFlag();
    WallFixture::TearDown();
  }
  static std::vector<Coord> Buf() {
    std::vector<Coord> v(static_cast<size_t>(CoordBufCount()));
    if (!v.empty()) std::memcpy(v.data(), *CoordBuf(), v.size() * sizeof(Coord));
    return v;
  }
  static int32_t Opening(int32_t wall, double pos, double width, int16_t kind) {
    const int32_t o = AddRecord(kind == 2 ? kWindType : kDoorType, 1);
    MakeOpening(wall, o, pos, width, kind);
    return o;
  }
};

TEST_F(WallOutlineBuf, AStraightWallGivesItsFourBandCornersWithoutJunctions) {
  const int32_t corner = Node({4, 0});
  const int32_t w = WallOn(Node({0, 0}), corner, 0.1, 0.2);
  WallOn(corner, Node({4, 3}), 0.0, 0.2);  // an L corner that the plain outline ignores
  ASSERT_TRUE(WallOutlineToBuf(w, nullptr, 0));
  const std::vector<Coord> b = Buf();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_AT(b[0], 0, 0.1);
  EXPECT_AT(b[1], 4, 0.1);
  EXPECT_AT(b[2], 4, 0.3);
  EXPECT_AT(b[3], 0, 0.3);
}

TEST_F(WallOutlineBuf, AnOpeningGivesItsCornersInItsWall) {
  const int32_t w = WallAt({0, 0}, {6, 0}, 0.0, 0.25);
  for (int16_t kind : {int16_t{1}, int16_t{2}}) {
    const int32_t o = Opening(w, 2.0, 1.0, kind);
    Coord expect[4];
    CalcOpeningCorners(o, Rec<Wall>(kWallType, w), expect, nullptr, nullptr, kind);
    ASSERT_TRUE(WallOutlineToBuf(w, &o, kind)) << kind;
    const std::vector<Coord> b = Buf();
    ASSERT_EQ(b.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_AT(b[i], expect[i].x, expect[i].y) << "kind " << kind << " corner " << i;
    EXPECT_NEAR(b[0].y, 0.0, 1e-9);
    EXPECT_NEAR(b[2].y, 0.25, 1e-9);
    EXPECT_LT(b[0].x, b[1].x);
  }
}

TEST_F(WallOutlineBuf, ACurvedWallGivesTheFirstFaceThenTheSecondBackwards) {
  // A half circle about (2, 0) counter-clockwise from (4, 0) to (0, 0): face A at radius 2 - 0.1
  // (offset 0.1 to the left, towards the centre), face B at 2 - 0.4.
  for (double sign : {1.0, -1.0}) {
    const Coord b{4, 0}, e{0, 0};
    const int32_t w = sign > 0 ? WallAt(b, e, 0.1, 0.3, kPi) : WallAt(e, b, 0.1, 0.3, -kPi);
    ASSERT_TRUE(WallOutlineToBuf(w, nullptr, 0));
    const std::vector<Coord> pts = Buf();
    ASSERT_GT(pts.size(), 8u);
    Coord c[4];
    CalcWallCorners(Rec<Wall>(kWallType, w), c, nullptr);
    EXPECT_AT(pts.front(), c[0].x, c[0].y);
    EXPECT_AT(pts.back(), c[3].x, c[3].y);
    // Every point on one of the two radii; the first run on face A up to corner 2, then face B from
    // corner 3 on, each run turning the other way about the centre.
    const double rA = std::hypot(c[0].x - 2.0, c[0].y), rB = std::hypot(c[3].x - 2.0, c[3].y);
    size_t switchAt = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      const double r = std::hypot(pts[i].x - 2.0, pts[i].y);
      ASSERT_TRUE(std::fabs(r - rA) < 1e-9 || std::fabs(r - rB) < 1e-9) << i;
      if (switchAt == 0 && std::fabs(r - rB) < 1e-9) switchAt = i;
    }
    ASSERT_GT(switchAt, 1u);
    EXPECT_AT(pts[switchAt - 1], c[1].x, c[1].y);
    EXPECT_AT(pts[switchAt], c[2].x, c[2].y);
    auto turn = [&](size_t i) {
      const double ax = pts[i].x - 2.0, ay = pts[i].y, bx = pts[i + 1].x - 2.0, by = pts[i + 1].y;
      return ax * by - ay * bx;
    };
    EXPECT_GT(turn(0) * sign, 0.0) << "face A turns with the wall";
    EXPECT_LT(turn(switchAt) * sign, 0.0) << "face B turns back";
    Rec<Wall>(kWallType, w)->head.state = 0;
  }
}

TEST_F(WallOutlineBuf, BadIndexesAndAFullMemoryLeaveTheBufferUnfilled) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  const int32_t door = Opening(w, 1.0, 0.8, 1);
  const std::vector<Coord> marks{{7, 7}, {7, 7}, {7, 7}, {7, 7}};
  PutCoordBuf(4, marks.data());
  const int32_t badOpenings[] = {0, door + 1, -3};
  for (int32_t bad : badOpenings) EXPECT_FALSE(WallOutlineToBuf(w, &bad, 1)) << bad;
  EXPECT_FALSE(WallOutlineToBuf(w, &door, 3)) << "neither door nor window";
  EXPECT_FALSE(WallOutlineToBuf(0, nullptr, 0));
  EXPECT_FALSE(WallOutlineToBuf(w + 1, nullptr, 0));
  Rec<Wall>(kWallType, w)->endNode = 999;
  EXPECT_FALSE(WallOutlineToBuf(w, nullptr, 0)) << "a node outside the table";
  for (const Coord& c : Buf()) EXPECT_AT(c, 7, 7);

  // Out of memory: the resize refuses and nothing is copied.
  Rec<Wall>(kWallType, w)->endNode = Node({4, 0});
  SetMemFullFlag();
  EXPECT_FALSE(WallOutlineToBuf(w, nullptr, 0));
  for (const Coord& c : Buf()) EXPECT_AT(c, 7, 7);
}

}  // namespace

}  // namespace wall_outline_buf_test
