// Columns cutting into a wall: which columns belong to it and where their outlines cross it.
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_fixture.h"

namespace wall_colu_conns_test {

namespace {

class WallColumns : public WallFixture {
 protected:
  // The column records handed out by the outline of the wall.
  static std::vector<ColuConn> Conns(int32_t wall) {
    std::vector<Coord> c(5);
    tb::Handle h = nullptr;
    int32_t n = -1;
    CalcWallPoly(wall, c.data(), &h, &n, 1);
    std::vector<ColuConn> out;
    if (h == nullptr) {
      EXPECT_EQ(n, 0);
      return out;
    }
    EXPECT_GE(GetHdlSize(h), static_cast<int32_t>((n + 1) * sizeof(ColuConn)));
    for (int32_t i = 1; i <= n; ++i) {
      ColuConn rec;
      std::memcpy(&rec, *h + static_cast<size_t>(i) * sizeof(ColuConn), sizeof rec);
      out.push_back(rec);
    }
    DisposeHdl(h);
    return out;
  }
};

TEST_F(WallColumns, ColumnAcrossTheWallCrossesBothFacesTwice) {
  // Body y 0..0.3 along x 0..4; a 0.5 square column on its middle reaches beyond both faces.
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  const int32_t col = Column({2, 0.15}, 0.5, 0.5);
  const auto conns = Conns(w);
  ASSERT_EQ(conns.size(), 1u);
  const ColuConn& c = conns[0];
  EXPECT_EQ(c.otherInd, col);
  ASSERT_EQ(c.crossACount, 2);
  ASSERT_EQ(c.crossBCount, 2);
  EXPECT_NEAR(c.crossA[0], 1.75 / 4, 1e-9);
  EXPECT_NEAR(c.crossA[1], 2.25 / 4, 1e-9);
  EXPECT_NEAR(c.crossB[0], 1.75 / 4, 1e-9);
  EXPECT_NEAR(c.crossB[1], 2.25 / 4, 1e-9);
  EXPECT_NEAR(c.tMin, 1.75 / 4, 1e-9);
  EXPECT_NEAR(c.tMax, 2.25 / 4, 1e-9);
  EXPECT_EQ(c.flags & (kConnEdgeBit0 * 15), (kConnEdgeBit0 << 1) | (kConnEdgeBit0 << 3));
  EXPECT_EQ(c.flags & (kConnAtBegin | kConnAtEnd), 0);
  EXPECT_EQ(c.crossEndsCount, 0);
  EXPECT_EQ(c.skins.count, 1);
}

TEST_F(WallColumns, VeneerWidensTheColumnsOutline) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  Column({2, 0.15}, 0.5, 0.5, 0.0, 0.05);
  const auto conns = Conns(w);
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_NE(conns[0].flags & kConnVeneer, 0);
  EXPECT_NEAR(conns[0].crossA[0], 1.7 / 4, 1e-9);
  EXPECT_NEAR(conns[0].crossA[1], 2.3 / 4, 1e-9);
  EXPECT_NEAR(conns[0].half1, 0.3, 1e-12);
}

TEST_F(WallColumns, TheListIsHandedOutOnlyWithItsCount) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  Column({2, 0.15}, 0.5, 0.5);
  std::vector<Coord> c(5);
  tb::Handle h = reinterpret_cast<tb::Handle>(&c);  // must be overwritten
  CalcWallPoly(w, c.data(), &h, nullptr, 1);
  EXPECT_EQ(h, nullptr) << "without the count nothing is handed out (and nothing leaks)";
  EXPECT_EQ(WallGeom().coluConns, nullptr);
  EXPECT_EQ(Conns(w).size(), 1u);
}

TEST_F(WallColumns, ColumnAtTheWallsEndCrossesTheEndLine) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  Column({4, 0.15}, 0.5, 0.2);  // y 0.05..0.25: inside the faces, across the end line
  const auto conns = Conns(w);
  ASSERT_EQ(conns.size(), 1u);
  const ColuConn& c = conns[0];
  EXPECT_NE(c.flags & kConnAtEnd, 0);
  EXPECT_EQ(c.flags & kConnAtBegin, 0);
  ASSERT_EQ(c.crossEndsCount, 2);
  EXPECT_NEAR(c.crossEnds[0], 0.05 / 0.3, 1e-9);
  EXPECT_NEAR(c.crossEnds[1], 0.25 / 0.3, 1e-9);
  EXPECT_EQ(c.crossACount + c.crossBCount, 0);
  EXPECT_NEAR(c.tMax, 4.25 / 4, 1e-9);
}

TEST_F(WallColumns, ColumnsThatDoNotCutTheWallAreLeftOut) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  // Turned by 45 degrees beside the wall's end corner: the boxes overlap, the outlines do not.
  Column({4.3, 0.6}, 0.5, 0.5, kPi / 4);
  Column({2, 0.15}, 0.5, 0.5, 0.0, 0.0, 1);                        // another story
  Rec<Colu>(kColuType, Column({1, 0.15}, 0.5, 0.5))->bottom = 3.0;  // above the wall
  SetRecState(kColuType, Column({3, 0.15}, 0.5, 0.5), -1);         // deleted
  EXPECT_TRUE(Conns(w).empty());
  // Standing wholly inside the wall's body, it belongs to the wall without crossing anything.
  const int32_t inside = Column({1, 0.15}, 0.1, 0.1);
  const auto conns = Conns(w);
  ASSERT_EQ(conns.size(), 1u);
  EXPECT_EQ(conns[0].otherInd, inside);
}

TEST_F(WallColumns, CoreCutColumnCrossesTheCoreFaces) {
  // Skins from face A: 0.05, core 0.2, 0.05. A column 0.26 deep reaches past the core on both sides
  // but not past the faces.
  const int16_t comp = Composite({{1, 0.05f}, {2, 0.2f, kSkinCoreFlag}, {1, 0.05f}});
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3, 0.0, static_cast<int16_t>(-comp));
  Rec<Wall>(kWallType, w)->skinOrder = 1;
  const int32_t col = Column({2, 0.15}, 0.4, 0.26);
  Rec<Colu>(kColuType, col)->bytes126[0] = 1;
  const auto conns = Conns(w);
  ASSERT_EQ(conns.size(), 1u);
  const ColuConn& c = conns[0];
  EXPECT_NE(c.flags & kConnCoreCut, 0);
  EXPECT_NE(c.flags & kConnCoreSideA, 0);
  EXPECT_NE(c.flags & kConnCoreSideB, 0);
  EXPECT_NEAR(c.coreStart, 0.05, 1e-6);
  EXPECT_NEAR(c.coreFromB, 0.05, 1e-6);
  EXPECT_EQ(c.firstCore, 1);
  EXPECT_EQ(c.lastCore, 2);
  // A column within the core does not cut it: the flag is dropped.
  Rec<Colu>(kColuType, col)->coreSizeY = 0.1;
  const auto small = Conns(w);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].flags & kConnCoreCut, 0);
}

TEST_F(WallColumns, ColumnOnACurvedWall) {
  // A quarter circle of radius 4 about the origin, body radius 3.8..4; a column at 45 degrees.
  const int32_t w = WallAt({4, 0}, {0, 4}, 0.0, 0.2, kHalfPi);
  const double d = std::sqrt(0.5);
  Column({3.9 * d, 3.9 * d}, 0.4, 0.4, kPi / 4);
  const auto conns = Conns(w);
  ASSERT_EQ(conns.size(), 1u);
  const ColuConn& c = conns[0];
  EXPECT_NE(c.flags & kConnCurved, 0);
  ASSERT_EQ(c.crossACount, 2);
  ASSERT_EQ(c.crossBCount, 2);
  EXPECT_LT(c.crossA[0], 0.5);
  EXPECT_GT(c.crossA[1], 0.5);
  EXPECT_NEAR((c.crossA[0] + c.crossA[1]) / 2, 0.5, 1e-9) << "symmetric about the column's middle";
  EXPECT_NEAR((c.tMin + c.tMax) / 2, 0.5, 1e-9);
}

}  // namespace

}  // namespace wall_colu_conns_test
