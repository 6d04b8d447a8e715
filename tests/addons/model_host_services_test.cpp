// The openings of a wall as ranges for the 3D drawing: along a straight wall from its begin, as angles
// about a curved wall's centre (a range across the half turn marked), widened by a millimetre.
#include "addons/model_host_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "walls/wall_fixture.h"

namespace model_host_services_test {

namespace {

class WallOpeningRanges : public WallFixture {};

TEST_F(WallOpeningRanges, AStraightWallsDoorAndWindowAlongItFromItsBegin) {
  const int32_t wall = WallAt({2, 1}, {8, 1}, 0.0, 0.3);
  const int32_t door = AddRecord(kDoorType, 1, 501), wind = AddRecord(kWindType, 1, 502);
  MakeOpening(wall, door, 1.0, 0.9, 1);
  MakeOpening(wall, wind, 4.0, 1.2, 2);
  Rec<Wind>(kDoorType, door)->height = 2.1;
  Rec<Wind>(kWindType, wind)->sillHeight = 0.9;
  Rec<Wind>(kWindType, wind)->height = 1.5;
  Coord3D origin{}, dir{};
  std::vector<OpeningRange> ranges;
  ASSERT_EQ(GetWallOpeningRanges(wall, &origin, &dir, &ranges), 0);
  EXPECT_DOUBLE_EQ(origin.x, 2);
  EXPECT_DOUBLE_EQ(origin.y, 1);
  EXPECT_DOUBLE_EQ(dir.x, 1);
  EXPECT_DOUBLE_EQ(dir.y, 0);
  ASSERT_EQ(ranges.size(), 2u);
  // Doors first.
  EXPECT_NEAR(ranges[0].low, 0.549, 1e-12);
  EXPECT_NEAR(ranges[0].high, 1.451, 1e-12);
  EXPECT_NEAR(ranges[0].lowZ, -0.001, 1e-12);
  EXPECT_NEAR(ranges[0].highZ, 2.101, 1e-12);
  EXPECT_EQ(ranges[0].elemId, 501);
  EXPECT_EQ(ranges[0].angular, 0);
  EXPECT_NEAR(ranges[1].low, 3.399, 1e-12);
  EXPECT_NEAR(ranges[1].high, 4.601, 1e-12);
  EXPECT_NEAR(ranges[1].lowZ, 0.899, 1e-12);
  EXPECT_NEAR(ranges[1].highZ, 2.401, 1e-12);
  EXPECT_EQ(ranges[1].elemId, 502);
}

TEST_F(WallOpeningRanges, ACurvedWallsOpeningAcrossTheHalfTurnIsMarked) {
  const double r = 5.0, a1 = 2.5, a2 = 3.8;
  const int32_t wall = WallAt({r * std::cos(a1), r * std::sin(a1)}, {r * std::cos(a2), r * std::sin(a2)}, 0.0, 0.3,
                              a2 - a1);
  const int32_t wind = AddRecord(kWindType, 1, 777);
  MakeOpening(wall, wind, r * 0.65, 1.0, 2);  // centred on the arc's middle, at angle 3.15
  Rec<Wind>(kWindType, wind)->height = 1.0;
  Coord3D origin{}, dir{};
  std::vector<OpeningRange> ranges;
  ASSERT_EQ(GetWallOpeningRanges(wall, &origin, &dir, &ranges), 0);
  EXPECT_NEAR(origin.x, 0, 1e-9);
  EXPECT_NEAR(origin.y, 0, 1e-9);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].angular, 1) << ranges[0].low << " .. " << ranges[0].high;
  EXPECT_LT(ranges[0].low, M_PI);
  EXPECT_GT(ranges[0].high, M_PI);
  EXPECT_GT(ranges[0].high - ranges[0].low, 1.0 / r) << "at least the opening's width along the arc";
  // A point of the hole at angle -3.1 (past the half turn) lies in the range as the drawing reads it.
  const Coord3D inside{-3.1, 0, 0.5}, outside{2.0, 0, 0.5};
  EXPECT_EQ(FindOpeningRange(&inside, &inside, &ranges), 777);
  EXPECT_EQ(FindOpeningRange(&outside, &outside, &ranges), 0);
}

TEST_F(WallOpeningRanges, ABadOrDeadWallListsNothing) {
  const int32_t wall = WallAt({0, 0}, {6, 0}, 0.0, 0.3);
  std::vector<OpeningRange> ranges{OpeningRange{}};
  Coord3D origin{}, dir{};
  EXPECT_EQ(GetWallOpeningRanges(wall + 1, &origin, &dir, &ranges), -1111);
  EXPECT_TRUE(ranges.empty());
  EXPECT_EQ(GetWallOpeningRanges(0, &origin, &dir, &ranges), -1111);
  Rec<Wall>(kWallType, wall)->head.state = -1;
  EXPECT_EQ(GetWallOpeningRanges(wall, &origin, &dir, &ranges), -1111);
}

}  // namespace

}  // namespace model_host_services_test
