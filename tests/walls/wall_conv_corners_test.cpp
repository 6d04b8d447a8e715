// Fitted wall corners for the model conversion: the same corners as the outline, the T-links that a
// conversion of the selection follows, and the nested call that keeps a running computation intact.
#include "database/selection.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_conv_corners.h"
#include "walls/wall_fixture.h"

namespace wall_conv_corners_test {

namespace {

class WallConvCorners : public WallFixture {
 protected:
  void TearDown() override {
    DisposeSelFlags();
    WallConvFilterFlag() = 0;
    WallFixture::TearDown();
  }
  static std::vector<Coord> Corners4(int32_t wall) {
    std::vector<Coord> c(5, Coord{-999.0, -999.0});
    EXPECT_TRUE(CalcWallCorners4(wall, c.data()));
    return c;
  }
  static void ExpectSame(const std::vector<Coord>& a, const std::vector<Coord>& b, const char* what) {
    for (size_t i = 1; i <= 4; ++i) EXPECT_AT(a[i], b[i].x, b[i].y) << what << " corner " << i;
  }
};

TEST_F(WallConvCorners, CornersAreThoseOfTheOutline) {
  // A free wall, an L corner, a T of three walls at one node, a curved wall at a straight one.
  const int32_t free = WallAt({0, 10}, {4, 10}, 0.1, 0.3);
  const int32_t corner = Node({4, 0});
  const int32_t l1 = WallOn(Node({0, 0}), corner, 0.0, 0.2);
  const int32_t l2 = WallOn(corner, Node({4, 3}), 0.0, 0.2);
  const int32_t t3 = WallOn(corner, Node({8, 0}), -0.15, 0.3);
  const int32_t arc = WallOn(Node({8, 0}), Node({12, 0}), 0.0, 0.2, 1.0);
  Rec<Wall>(kWallType, t3)->endNode = Rec<Wall>(kWallType, arc)->begNode;
  const std::vector<Coord> free4 = Corners4(free);
  EXPECT_AT(free4[1], 0, 10.1);
  EXPECT_AT(free4[3], 4, 10.4);
  for (int32_t w : {free, l1, l2, t3, arc}) ExpectSame(Corners4(w), Outline(w), "wall");
}

TEST_F(WallConvCorners, ATLinkIsFollowedOnlyToAWallInPlay) {
  // The stem comes down onto the host's body (y 0..0.2) and ends on its reference line: fitted, its
  // end corners stop at the host's near face, y 0.2; free, they stay on y 0.
  const int32_t host = WallAt({0, 0}, {6, 0}, 0.0, 0.2);
  const int32_t stem = WallAt({3, 3}, {3, 0}, 0.0, 0.2);
  Rec<Wall>(kWallType, stem)->conWall2 = host;
  auto fitted = [&] {
    const std::vector<Coord> c = Corners4(stem);
    EXPECT_NEAR(c[2].y, c[3].y, 1e-9);
    return std::fabs(c[2].y - 0.2) < 1e-9;
  };
  struct Case {
    const char* what;
    uint8_t target;
    uint8_t filter;
    int selection;  // 0 no selection flags, 1 flags with the host selected, 2 flags without it
    bool followed;
  };
  const Case cases[] = {
      {"conversion, no selection flags", kTargetModelPrims, 0, 0, true},
      {"conversion, host selected", kTargetModelPrims, 0, 1, true},
      {"conversion, host not selected", kTargetModelPrims, 0, 2, false},
      {"conversion with the filter flag", kTargetModelPrims, 1, 1, true},
      {"compute only", kTargetWallOutline, 0, 2, true},
  };
  for (const Case& c : cases) {
    gDrawTarget() = c.target;
    WallConvFilterFlag() = c.filter;
    DisposeSelFlags();
    if (c.selection != 0) {
      ASSERT_EQ(NewSelFlags(), 0);
      SetFlag(CurSelFlags().flags[kSfWall], stem, true);
      if (c.selection == 1) SetFlag(CurSelFlags().flags[kSfWall], host, true);
    }
    EXPECT_EQ(fitted(), c.followed) << c.what;
    EXPECT_EQ(Rec<Wall>(kWallType, stem)->conWall2, host) << "the stored link stays";
  }
}

TEST_F(WallConvCorners, OutsideTheSelectionConversionTheHostMustBeShownLiveAndOverlapping) {
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  const int32_t host = WallAt({0, 0}, {6, 0}, 0.0, 0.2);
  const int32_t stem = WallAt({3, 3}, {3, 0}, 0.0, 0.2);
  Rec<Wall>(kWallType, stem)->conWall2 = host;
  EXPECT_NEAR(Corners4(stem)[2].y, 0.2, 1e-9) << "fitted while the host is in play";
  struct Case {
    const char* what;
    void (*spoil)(Wall*, int16_t);
  };
  const Case cases[] = {
      {"hidden layer", [](Wall* h, int16_t layer) { h->head.layer = layer; }},
      {"deleted", [](Wall* h, int16_t) { h->head.state = -1; }},
      {"above the stem", [](Wall* h, int16_t) { h->bottom = 3.0; }},
  };
  for (const Case& c : cases) {
    const Wall saved = *Rec<Wall>(kWallType, host);
    c.spoil(Rec<Wall>(kWallType, host), hidden);
    const std::vector<Coord> s = Corners4(stem);
    EXPECT_AT(s[2], 3, 0) << c.what << ": a free end keeps the band";
    EXPECT_AT(s[3], 3.2, 0) << c.what;
    *Rec<Wall>(kWallType, host) = saved;
  }
  // The conversion of the selection takes a host on a hidden layer when it is selected, even with no
  // vertical overlap.
  gDrawTarget() = kTargetModelPrims;
  ASSERT_EQ(NewSelFlags(), 0);
  SetFlag(CurSelFlags().flags[kSfWall], host, true);
  Rec<Wall>(kWallType, host)->head.layer = hidden;
  Rec<Wall>(kWallType, host)->bottom = 3.0;
  const std::vector<Coord> s = Corners4(stem);
  EXPECT_NEAR(s[2].y, 0.2, 1e-9);
  EXPECT_NEAR(s[3].y, 0.2, 1e-9);
}

TEST_F(WallConvCorners, ADeletedWallOrABadIndexLeavesTheCornersAlone) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.2);
  SetRecState(kWallType, w, -1);
  for (int32_t ind : {w, 0, w + 1}) {
    Coord out[5];
    for (Coord& c : out) c = Coord{-999.0, -999.0};
    EXPECT_FALSE(CalcWallCorners4(ind, out)) << ind;
    EXPECT_FALSE(CalcWallCorners4Nested(ind, out)) << ind;
    for (const Coord& c : out) EXPECT_AT(c, -999, -999);
  }
}

TEST_F(WallConvCorners, TheNestedCallLeavesTheRunningComputationIntact) {
  const int32_t corner = Node({4, 0});
  const int32_t outerWall = WallOn(Node({0, 0}), corner, 0.0, 0.2);
  WallOn(corner, Node({4, 3}), 0.0, 0.2);
  const int32_t other = WallAt({10, 0}, {14, 0}, 0.0, 0.3);
  Rec<Wall>(kWallType, other)->bottom = 1.0;
  Column({2, 0.1}, 0.4, 0.4);
  Outline(outerWall);  // caches the corners that the column search reads
  ASSERT_TRUE(Resolve(outerWall));
  CollectColuConns();
  WallGeomWork& w = WallGeom();
  const std::vector<JunctionEntry> beg = w.begJunctions, end = w.endJunctions;
  const double bot = w.botElev, top = w.topElev, endParamB = w.endParamB;
  const int32_t conns = w.coluConnCount;
  ASSERT_EQ(end.size(), 3u);
  ASSERT_GT(conns, 0);
  gDrawTarget() = kTargetScreen;

  Coord out[5];
  ASSERT_TRUE(CalcWallCorners4Nested(other, out));
  EXPECT_AT(out[3], 14, 0.3);
  EXPECT_EQ(gDrawTarget(), kTargetScreen);
  EXPECT_EQ(w.wallInd, outerWall);
  EXPECT_TRUE(w.listsOn);
  ASSERT_EQ(w.begJunctions.size(), beg.size());
  ASSERT_EQ(w.endJunctions.size(), end.size());
  for (size_t i = 1; i < end.size(); ++i) EXPECT_EQ(w.endJunctions[i].wallInd, end[i].wallInd);
  EXPECT_EQ(w.botElev, bot);
  EXPECT_EQ(w.topElev, top);
  EXPECT_EQ(w.endParamB, endParamB);
  EXPECT_EQ(w.coluConnCount, conns);
  EXPECT_NE(w.coluConns, nullptr);
}

}  // namespace

}  // namespace wall_conv_corners_test
