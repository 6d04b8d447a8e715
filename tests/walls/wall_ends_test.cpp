// End lines of the wall ends: free ends, ends beside a thinner partner, T-ends.
#include <vector>

#include "walls/wall_fixture.h"

namespace wall_ends_test {

namespace {

class WallEnds : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    gDrawTarget() = kTargetNone;  // nothing is drawn, but the end lines are collected
  }
  static const std::vector<LineSegRec>& Lines() { return WallGeom().segList; }
};

TEST_F(WallEnds, FreeEndsGetOneEndLineEach) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3);
  ASSERT_TRUE(Resolve(w));
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_AT(Lines()[0].beg, 0, 0);
  EXPECT_AT(Lines()[0].end, 0, 0.3);
  EXPECT_AT(Lines()[1].beg, 4, 0);
  EXPECT_AT(Lines()[1].end, 4, 0.3);
  EXPECT_EQ(WallGeom().begLinesFirst, 0);
  EXPECT_EQ(WallGeom().begLinesLast, 1);
  EXPECT_EQ(WallGeom().endLinesFirst, 1);
  EXPECT_EQ(WallGeom().endLinesLast, 2);
}

TEST_F(WallEnds, FreeEndOfACompositeWithOwnPensHasOnePiecePerSkin) {
  const int16_t comp = Composite({{1, 0.1f, 0, 3}, {2, 0.2f, 0, 4}, {3, 0.1f, 0, 5}});
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.4, 0.0, static_cast<int16_t>(-comp));
  Rec<Wall>(kWallType, w)->skinOrder = 1;
  Rec<Wall>(kWallType, w)->compPens = 1;
  ASSERT_TRUE(Resolve(w));
  ASSERT_EQ(Lines().size(), 6u);
  const double ys[4] = {0.0, 0.1, 0.3, 0.4};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Lines()[static_cast<size_t>(i)].beg.y, ys[i], 1e-6) << i;
    EXPECT_NEAR(Lines()[static_cast<size_t>(i)].end.y, ys[i + 1], 1e-6) << i;
    EXPECT_EQ(Lines()[static_cast<size_t>(i)].pen, 3 + i);
  }
}

TEST_F(WallEnds, JoinedEndsDrawOnlyWhatThePartnerLeavesOpen) {
  const int32_t corner = Node({4, 0});
  const int32_t l1 = WallOn(Node({0, 0}), corner, 0.0, 0.2);
  WallOn(corner, Node({4, 3}), 0.0, 0.2);
  ASSERT_TRUE(Resolve(l1));
  EXPECT_EQ(Lines().size(), 1u) << "only the free begin: the corner needs no end line";

  // In line with a thinner wall: the two stretches of the end line beside it.
  const int32_t mid = Node({4, 5});
  const int32_t thick = WallOn(Node({0, 5}), mid, -0.1, 0.2);
  WallOn(mid, Node({8, 5}), -0.05, 0.1);
  ASSERT_TRUE(Resolve(thick));
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_AT(Lines()[1].beg, 4, 5.05);
  EXPECT_AT(Lines()[1].end, 4, 5.1);
  EXPECT_AT(Lines()[2].beg, 4, 4.95);
  EXPECT_AT(Lines()[2].end, 4, 4.9);
}

TEST_F(WallEnds, TEndReachingPastTheLinkedFaceDrawsToItsCorner) {
  const int32_t host = WallAt({0, 0}, {2, 0}, 0.0, 0.3);
  const int32_t tee = WallAt({2.05, 0.5}, {2.05, 3}, -0.1, 0.2);  // faces at x 2.15 and 1.95
  Rec<Wall>(kWallType, tee)->conWall1 = host;
  ASSERT_TRUE(Resolve(tee));
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_AT(Lines()[0].beg, 2.15, 0.3);
  EXPECT_AT(Lines()[0].end, 2, 0.3) << "to the end corner of the host's face";
  EXPECT_EQ(WallGeom().begLinesFirst, 0);
}

TEST_F(WallEnds, TEndOfAnotherFillIsClosedByItsEndLine) {
  const int32_t host = WallAt({0, 0}, {6, 0}, 0.0, 0.3, 0.0, 1);
  const int32_t tee = WallAt({3, 0.5}, {3, 3}, -0.1, 0.2, 0.0, 2);
  Rec<Wall>(kWallType, tee)->conWall1 = host;
  ASSERT_TRUE(Resolve(tee));
  ASSERT_GE(Lines().size(), 1u);
  EXPECT_AT(Lines()[0].beg, 3.1, 0.3);
  EXPECT_AT(Lines()[0].end, 2.9, 0.3);

  // The same fill: the walls merge and no end line is drawn at the T.
  Rec<Wall>(kWallType, tee)->fillInd = 1;
  ASSERT_TRUE(Resolve(tee));
  EXPECT_EQ(WallGeom().begLinesFirst, -1);
  ASSERT_EQ(Lines().size(), 1u) << "the free end only";
  EXPECT_AT(Lines()[0].beg, 3.1, 3);
}

TEST_F(WallEnds, TEndBeginParametersBeyondMinusFourToOneAreTakenAsZero) {
  // A host along x with its upper face at y 0.3, and a tee of length 1 running upwards from y0
  // whose begin rests on the host: its faces cross the host's face at t = 0.3 - y0 (measured in
  // tee lengths from its begin). Crossings up to 4 lengths before the begin are kept, farther ones
  // and ones past the tee's end count as the begin itself.
  struct Case {
    double y0;
    double t;  // the begin parameter of both faces
  };
  const Case cases[] = {{0.5, -0.2}, {3.3, -3.0}, {4.2, -3.9}, {4.4, 0.0}, {9.7, 0.0}, {-3.0, 0.0}};
  for (const Case& c : cases) {
    const int32_t host = WallAt({-20, 0}, {20, 0}, 0.0, 0.3);
    const int32_t tee = WallAt({0.05, c.y0}, {0.05, c.y0 + 1.0}, -0.1, 0.2);
    Rec<Wall>(kWallType, tee)->conWall1 = host;
    ASSERT_TRUE(Resolve(tee)) << c.y0;
    EXPECT_NEAR(WallGeom().begParamA, c.t, 1e-9) << c.y0;
    EXPECT_NEAR(WallGeom().begParamB, c.t, 1e-9) << c.y0;
    Rec<Wall>(kWallType, tee)->head.state = -1;
    Rec<Wall>(kWallType, host)->head.state = -1;
  }
}

TEST_F(WallEnds, TEndEndParametersAreLeftAsTheyCross) {
  // The same at the tee's end: its end rests on the host 5 lengths past the end, and the parameter
  // keeps that (the outline's range repair deals with it).
  const int32_t host = WallAt({-20, 0}, {20, 0}, 0.0, 0.3);
  const int32_t tee = WallAt({0.05, 6.3}, {0.05, 5.3}, -0.1, 0.2);
  Rec<Wall>(kWallType, tee)->conWall2 = host;
  ASSERT_TRUE(Resolve(tee));
  EXPECT_NEAR(WallGeom().endParamA, 6.0, 1e-9);
  EXPECT_NEAR(WallGeom().endParamB, 6.0, 1e-9);
}

TEST_F(WallEnds, FurtherWallsAtANodeOpenTheFacesTheyJoin) {
  // Two thick walls in line with a thin wall leaving their node upwards (body x 3.95..4.05).
  const int32_t mid = Node({4, 0});
  const int32_t left = WallOn(Node({0, 0}), mid, -0.15, 0.3);
  const int32_t right = WallOn(mid, Node({8, 0}), -0.15, 0.3);
  WallOn(mid, Node({4, 3}), -0.05, 0.1);
  ASSERT_TRUE(Resolve(left));
  EXPECT_TRUE(WallGeom().gapAList.empty());
  ASSERT_EQ(WallGeom().gapBList.size(), 2u) << "the upper face (face B) of the left wall";
  EXPECT_NEAR(WallGeom().gapBList[0], 3.95 / 4, 1e-9);
  EXPECT_NEAR(WallGeom().gapBList[1], 4.05 / 4, 1e-9);
  ASSERT_TRUE(Resolve(right));
  ASSERT_EQ(WallGeom().gapBList.size(), 2u);
  EXPECT_NEAR(WallGeom().gapBList[0], -0.05 / 4, 1e-9);
  EXPECT_NEAR(WallGeom().gapBList[1], 0.05 / 4, 1e-9);
  // Computing only, no gaps are collected.
  gDrawTarget() = kTargetWallOutline;
  ASSERT_TRUE(Resolve(left));
  EXPECT_TRUE(WallGeom().gapBList.empty());
}

}  // namespace

}  // namespace wall_ends_test
