// Walls ending on a face: the gaps they open in that face and the skin lines continued across them.
#include <vector>

#include "walls/wall_fixture.h"
#include "walls/wall_tees.h"

namespace wall_tees_test {

namespace {

// Builds small joints of a host wall and a wall resting on it, resolves the host and checks the
// gaps and skin lines left in the shared WallGeom(). The resting wall must name the host in
// conWall1 or conWall2 before Resolve runs, and the results must be read before the next Resolve.
// Gap and line positions are fractions of the host's length, here 6. The SkinMatch tests need no
// walls: they feed skin lists straight to MatchSkins, which picks a mode, and to
// MarkContinuingSkins, which takes a mode and marks and pairs the skins that continue.
class WallTees : public WallFixture {
 protected:
  // A host along x (face A y 0, face B y 0.3) and a wall of the given fill resting on its face B.
  int32_t HostWithTee(int16_t hostFill, int16_t teeFill, double teeThick = 0.2) {
    const int32_t host = WallAt({0, 0}, {6, 0}, 0.0, 0.3, 0.0, hostFill);
    // Minus half the thickness as offset centres the wall on x 3, so 0.2 covers x 2.9 to 3.1. Its
    // axis starts at y 0.5, short of face B at 0.3, so the joint rests on the link set below and
    // not on touching ends.
    const int32_t tee = WallAt({3, 0.5}, {3, 3}, -teeThick / 2, teeThick, 0.0, teeFill);
    Rec<Wall>(kWallType, tee)->conWall1 = host;
    return host;
  }
};

TEST_F(WallTees, SameFillOpensTheFaceWhereTheWallJoins) {
  const int32_t host = HostWithTee(1, 1);
  ASSERT_TRUE(Resolve(host));
  EXPECT_TRUE(WallGeom().gapAList.empty());
  ASSERT_EQ(WallGeom().gapBList.size(), 2u);
  // The wall's sides at x 2.9 and 3.1, divided by the host's length 6: about 0.4833 and 0.5167.
  EXPECT_NEAR(WallGeom().gapBList[0], 2.9 / 6, 1e-9);
  EXPECT_NEAR(WallGeom().gapBList[1], 3.1 / 6, 1e-9);
  EXPECT_TRUE(WallGeom().skinLines.empty());
}

TEST_F(WallTees, WallFromTheOtherSideOpensFaceA) {
  const int32_t host = WallAt({0, 0}, {6, 0}, 0.0, 0.3);
  const int32_t tee = WallAt({2, -3}, {2, -0.2}, 0.1, 0.2);  // runs up, ends below face A (y 0)
  // This wall meets the host with its second point, hence conWall2, where HostWithTee links the
  // first point through conWall1.
  Rec<Wall>(kWallType, tee)->conWall2 = host;
  ASSERT_TRUE(Resolve(host));
  ASSERT_EQ(WallGeom().gapAList.size(), 2u);
  // Running up, the wall has its left side towards smaller x: offset 0.1 and thickness 0.2 put its
  // sides at x 1.9 and 1.7. The list still holds the smaller fraction first.
  EXPECT_NEAR(WallGeom().gapAList[0], 1.7 / 6, 1e-9);
  EXPECT_NEAR(WallGeom().gapAList[1], 1.9 / 6, 1e-9);
}

TEST_F(WallTees, OtherFillOrNoThicknessOpensNothing) {
  struct Case {
    const char* what;
    int16_t teeFill;
    double teeThick;
  };
  // Each row changes one thing from the joint that does open: the fill, or a thickness of a
  // millionth.
  for (const Case& c : {Case{"other fill", 2, 0.2}, Case{"no thickness", 1, 0.000001}}) {
    const int32_t host = HostWithTee(1, c.teeFill, c.teeThick);
    ASSERT_TRUE(Resolve(host));
    EXPECT_TRUE(WallGeom().gapBList.empty()) << c.what;
  }
}

TEST_F(WallTees, PlainWallAgainstAnInnerSkinContinuesTheSkinLines) {
  // Host skins from face A: 3 (0.05), 1 (0.2), 3 (0.05). The resting wall has fill 1, the inner skin.
  const int16_t comp = Composite({{3, 0.05f}, {1, 0.2f}, {3, 0.05f}});
  // A composite is given as a fill by its negated number; the cast is needed because the minus
  // turns int16_t into int.
  const int32_t host = HostWithTee(static_cast<int16_t>(-comp), 1);
  Rec<Wall>(kWallType, host)->skinOrder = 1;
  ASSERT_TRUE(Resolve(host));
  ASSERT_EQ(WallGeom().gapBList.size(), 2u);
  const auto& lines = WallGeom().skinLines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].skinInd, 1);
  EXPECT_EQ(lines[0].kind, 2);
  EXPECT_EQ(lines[0].first, 1);
  EXPECT_EQ(lines[1].skinInd, 2);
  EXPECT_EQ(lines[1].kind, 0);
  for (const SkinLineRec& l : lines) {
    EXPECT_NEAR(l.tLo, 2.9 / 6, 1e-9);
    EXPECT_NEAR(l.tHi, 3.1 / 6, 1e-9);
    // The joint is on face B and was made through conWall1, the resting wall's first point.
    EXPECT_EQ(l.onFaceA, 0);
    EXPECT_EQ(l.atBegin, 1);
  }
}

TEST_F(WallTees, CompositesSharingSkinsContinueThemAcrossTheJoint) {
  // Host skins 3, 1, 3 (0.05, 0.2, 0.05); the resting wall 3, 1 (its core), 3 (0.05, 0.1, 0.05).
  const int16_t hostComp = Composite({{3, 0.05f}, {1, 0.2f}, {3, 0.05f}});
  const int16_t teeComp = Composite({{3, 0.05f}, {1, 0.1f, kSkinCoreFlag}, {3, 0.05f}});
  const int32_t host = HostWithTee(static_cast<int16_t>(-hostComp), static_cast<int16_t>(-teeComp));
  ASSERT_TRUE(Resolve(host));
  // Every skin of the resting wall continues: one gap across its whole width.
  ASSERT_EQ(WallGeom().gapBList.size(), 2u);
  // The tolerance is wider than in the plain joint because the width is now summed from float
  // skins, 0.05f + 0.1f + 0.05f.
  EXPECT_NEAR(WallGeom().gapBList[0], 2.9 / 6, 1e-6);
  EXPECT_NEAR(WallGeom().gapBList[1], 3.1 / 6, 1e-6);
  // The core's separator lines run across the core's width, the outer skin's out to the far side.
  const auto& lines = WallGeom().skinLines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].skinInd, 1);
  EXPECT_EQ(lines[0].kind, 2);
  // The core starts one outer skin in from the side: 2.9 + 0.05 = 2.95, and ends at 2.95 + 0.1 =
  // 3.05.
  EXPECT_NEAR(lines[0].tLo, 2.95 / 6, 1e-6);
  EXPECT_NEAR(lines[0].tHi, 3.05 / 6, 1e-6);
  EXPECT_EQ(lines[1].skinInd, 2);
  EXPECT_EQ(lines[1].kind, 0);
  EXPECT_NEAR(lines[1].tHi, 3.1 / 6, 1e-6);
}

TEST(SkinMatch, ModesByTheSkinsOfBothWalls) {
  // Skins without a given thickness get 0.1 and those without flags get 0, so a row that leaves
  // both out has skins of equal thickness.
  auto list = [](std::vector<int16_t> fills, std::vector<double> thick = {}, std::vector<int16_t> flags = {}) {
    SkinList l{};
    l.count = static_cast<int16_t>(fills.size());
    for (size_t i = 0; i < fills.size(); ++i) {
      l.skins[i].fillInd = fills[i];
      l.skins[i].thickness = i < thick.size() ? thick[i] : 0.1;
      l.skins[i].skinFlags = i < flags.size() ? flags[i] : 0;
    }
    return l;
  };
  struct Case {
    const char* what;
    SkinList mine, theirs;
    bool onA;
    int16_t mode, out;
  };
  // In the flag row the middle skin is the thinnest, 0.1 between two of 0.3, yet its flag 2 makes
  // it the core; its fill 5 is in {4, 5}, which gives mode 5. Taking the thickest would give fill
  // 7, which is not shared.
  const Case cases[] = {
      {"one skin each, same fill", list({4}), list({4}), true, 1, -1},
      {"one skin each, other fill", list({4}), list({5}), true, 0, -1},
      {"mine one skin found among theirs", list({4}), list({5, 4, 5}), true, 2, -1},
      {"their fill is my boundary skin on face A", list({4, 5, 6}), list({4}), true, 3, -1},
      {"their fill is my boundary skin on face B", list({4, 5, 6}), list({6}), false, 3, -1},
      {"their fill is an inner skin", list({4, 5, 6}), list({5}), true, 4, 1},
      {"searched from face B", list({5, 4, 5}), list({5}), false, 3, -1},
      {"several each, core by flag", list({4, 5}), list({7, 5, 7}, {0.3, 0.1, 0.3}, {0, 2, 0}), true, 5, 1},
      {"several each, core the thickest", list({4, 5}), list({7, 5, 8}, {0.1, 0.3, 0.1}), true, 5, 1},
      {"several each, equal thickness: middle", list({4, 5}), list({7, 5, 8}), true, 5, 1},
      {"several each, nothing shared", list({1, 2}), list({3, 4}), true, 0, -1},
  };
  for (const Case& c : cases) {
    int16_t out = -1;
    EXPECT_EQ(MatchSkins(&c.mine, &c.theirs, &out, c.onA), c.mode) << c.what;
    // A row's -1 means the index is not checked, not that it must stay -1.
    if (c.out >= 0) {
      EXPECT_EQ(out, c.out) << c.what;
    }
  }
}

TEST(SkinMatch, ContinuingSkinsPairAroundTheCore) {
  SkinList mine{}, theirs{};
  const int16_t mf[5] = {1, 2, 3, 2, 1}, tf[3] = {2, 3, 2};
  mine.count = 5;
  theirs.count = 3;
  for (int i = 0; i < 5; ++i) mine.skins[i].fillInd = mf[i];
  for (int i = 0; i < 3; ++i) theirs.skins[i].fillInd = tf[i];
  SkinPairing before{}, after{};
  int16_t mode = 5;
  // The 1 is the index of their core, fill 3, which is skin 2 of mine. Around it their {2, 3, 2}
  // lines up with my skins 1 to 3, leaving my outer skins of fill 1 without a partner.
  EXPECT_EQ(MarkContinuingSkins(&mode, &mine, &theirs, 1, before, after, true), 5);
  // ~1 is -2, so the core's entry is negative while the checked entries of the other pairs are
  // positive.
  EXPECT_EQ(before[2], static_cast<int16_t>(~1)) << "mine's core holds the complement of theirs";
  EXPECT_EQ(before[1], 1) << "their skin 0 pairs with my skin 1";
  EXPECT_EQ(after[3], 3) << "their skin 2 pairs with my skin 3";
  for (int i = 0; i < 3; ++i) EXPECT_NE(theirs.skins[i].lineFlags & kSkinContinues, 0) << i;

  // Mode 2: mine's only fill marks the matching skins of theirs; none matching ends in mode 0.
  SkinList one{};
  one.count = 1;
  one.skins[0].fillInd = 3;
  SkinList other = theirs;
  // The copy was taken after the first call had marked all three skins; without clearing, the
  // check that skin 0 is unmarked would fail.
  for (int i = 0; i < 3; ++i) other.skins[i].lineFlags = 0;
  mode = 2;
  EXPECT_EQ(MarkContinuingSkins(&mode, &one, &other, 0, before, after, true), 2);
  EXPECT_EQ(other.skins[1].lineFlags & kSkinContinues, kSkinContinues);
  EXPECT_EQ(other.skins[0].lineFlags & kSkinContinues, 0);
  one.skins[0].fillInd = 9;
  // The mode is passed by pointer, so it is set again before each call.
  mode = 2;
  EXPECT_EQ(MarkContinuingSkins(&mode, &one, &other, 0, before, after, true), 0);
}

}  // namespace

}  // namespace wall_tees_test
