// Skin lists of plain and composite walls.
#include <vector>

#include "attributes/attr_layouts.h"
#include "walls/wall_fixture.h"
#include "walls/wall_skins.h"

namespace wall_skins_test {

namespace {

// Checks how a wall's fill is turned into a list of skins running from one face to the other, with
// their order, end positions, separator lines and pens. The tests on walls store a wall record,
// often with a composite as its fill, change its fields in place and call Build, which runs
// BuildWallSkins on a fresh copy, so each call sees the latest edits. Fills and LineFlags reduce a
// list to plain vectors that can be compared whole. The last test needs no wall and drives the
// reversing and end position steps directly.
class WallSkins : public WallFixture {
 protected:
  // The builder works on a copy of the record. Passing 0 as the wall index keeps the stored wall
  // untouched; only with writeBack does it get the real index and may update the stored thickness.
  static SkinList Build(int32_t wall, bool reverseFlag, bool writeBack = false) {
    Wall copy = *Rec<Wall>(kWallType, wall);
    SkinList list;
    BuildWallSkins(writeBack ? wall : 0, &copy, &list, reverseFlag);
    return list;
  }
  static std::vector<int16_t> Fills(const SkinList& l) {
    std::vector<int16_t> v;
    for (int i = 0; i < l.count; ++i) v.push_back(l.skins[i].fillInd);
    return v;
  }
  static std::vector<int16_t> LineFlags(const SkinList& l) {
    std::vector<int16_t> v;
    for (int i = 0; i < l.count; ++i) v.push_back(l.skins[i].lineFlags);
    return v;
  }
};

TEST_F(WallSkins, PlainFillIsOneSkinAcrossTheWall) {
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.25, 0.0, 7);
  const SkinList l = Build(w, true);
  ASSERT_EQ(l.count, 1);
  EXPECT_EQ(l.skins[0].fillInd, 7);
  EXPECT_DOUBLE_EQ(l.skins[0].endPos, 0.25);
  EXPECT_EQ(l.skins[0].lineFlags, 0);
}

TEST_F(WallSkins, CompositeOrderFollowsTheReferenceSide) {
  const int16_t comp = Composite({{1, 0.1f}, {2, 0.2f}, {3, 0.1f}});
  // A negative fill refers to a composite: -comp selects the composite with index comp.
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.4, 0.0, static_cast<int16_t>(-comp));
  struct Case {
    uint8_t side;
    bool reverseFlag;
    std::vector<int16_t> fills, flags;
  };
  // Order depends on side and flag together: with the flag set, sides 1 and 3 keep the composite's
  // order and 0 and 2 turn it round; clearing the flag swaps this for the sides tried, 0 and 1. In
  // the line flags, bit 1 is the line on a skin's near side and bit 2 the one on its far side, so
  // 1, 1, 3 draws four lines, each once.
  const Case cases[] = {
      {1, true, {1, 2, 3}, {1, 1, 3}}, {3, true, {1, 2, 3}, {1, 1, 3}}, {0, false, {1, 2, 3}, {1, 1, 3}},
      {0, true, {3, 2, 1}, {3, 2, 2}}, {2, true, {3, 2, 1}, {3, 2, 2}}, {1, false, {3, 2, 1}, {3, 2, 2}},
  };
  for (const Case& c : cases) {
    Rec<Wall>(kWallType, w)->skinOrder = c.side;
    const SkinList l = Build(w, c.reverseFlag);
    EXPECT_EQ(Fills(l), c.fills) << "side " << int(c.side) << " reverse " << c.reverseFlag;
    EXPECT_EQ(LineFlags(l), c.flags) << "side " << int(c.side) << " reverse " << c.reverseFlag;
    ASSERT_EQ(l.count, 3);
    EXPECT_EQ(l.skins[0].skinNo, 1) << "skin numbers stay with the positions";
    EXPECT_EQ(l.skins[2].skinNo, 3);
    EXPECT_NEAR(l.skins[0].endPos, 0.1, 1e-6);
    EXPECT_NEAR(l.skins[1].endPos, 0.3, 1e-6);
    EXPECT_DOUBLE_EQ(l.skins[2].endPos, 0.4) << "the last skin ends at the wall's thickness";
  }
}

TEST_F(WallSkins, CompositeThicknessIsTakenOverByTheStoredWall) {
  const int16_t comp = Composite({{1, 0.1f}, {2, 0.3f}});
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3, 0.0, static_cast<int16_t>(-comp));
  Build(w, true, false);
  EXPECT_DOUBLE_EQ(Rec<Wall>(kWallType, w)->thick, 0.3) << "a neighbour's copy writes nothing back";
  const SkinList l = Build(w, true, true);
  // The skins add up to 0.1 + 0.3 = 0.4, which replaces the 0.3 the wall was stored with.
  EXPECT_NEAR(Rec<Wall>(kWallType, w)->thick, 0.4, 1e-6);
  EXPECT_NEAR(l.skins[1].endPos, 0.4, 1e-6);
  // The outline of the wall uses the composite's thickness.
  const auto c = Outline(w);
  EXPECT_NEAR(c[4].y, 0.4, 1e-6);
}

TEST_F(WallSkins, ThinSkinsRunTogether) {
  // One millimetre per pixel: skins below two millimetres are thin.
  const int16_t comp =
      Composite({{1, 0.1f}, {2, 0.001f}, {3, 0.001f}, {4, 0.001f}, {5, 0.1f}, {6, 0.001f}, {7, 0.1f}});
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.305, 0.0, static_cast<int16_t>(-comp));
  Rec<Wall>(kWallType, w)->skinOrder = 1;
  const SkinList l = Build(w, true);
  // Skins 2 to 4 are thin neighbours and merge into one of fill 255, 3 x 0.001 = 0.003 thick. Skin
  // 6 has no thin neighbour but still takes fill 255, so seven skins become five.
  EXPECT_EQ(Fills(l), (std::vector<int16_t>{1, 255, 5, 255, 7}));
  EXPECT_NEAR(l.skins[1].thickness, 0.003, 1e-6);
  EXPECT_NEAR(l.skins[3].thickness, 0.001, 1e-6);
}

TEST_F(WallSkins, OwnPensDrawSeparatorsWithTheWiderPen) {
  auto pen = [](float width) {
    PenRec rec{};
    rec.width = width;
    int16_t index = 0;
    // The attribute call takes only the data behind the common head, hence the shifted pointer and
    // reduced size. The width in the name keeps the two pens' names apart.
    EXPECT_EQ(AddAttrWith(kAttrPen, ("Pen " + std::to_string(width)).c_str(), 0,
                          reinterpret_cast<const char*>(&rec) + kAttrHeadSize, sizeof rec - kAttrHeadSize, &index),
              0);
    return index;
  };
  const int16_t wide = pen(0.5f), thin = pen(0.2f);
  const int16_t comp = Composite({{1, 0.1f, 0, wide}, {2, 0.2f, 0, thin}, {3, 0.1f, 0, wide}});
  const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.4, 0.0, static_cast<int16_t>(-comp));
  Wall* rec = Rec<Wall>(kWallType, w);
  rec->skinOrder = 1;
  rec->compPens = 1;
  SkinList l = Build(w, true);
  EXPECT_EQ(l.ownPens, 1);
  // Both separators border the thin middle skin, so the wide outer skins draw them and the middle
  // one draws none.
  EXPECT_EQ(LineFlags(l), (std::vector<int16_t>{3, 0, 3}));
  EXPECT_EQ(l.skins[1].linePen, thin);

  // One pen for every skin: as without own pens, but the composite's pens are kept.
  const int16_t same = Composite({{1, 0.1f, 0, thin}, {2, 0.2f, 0, thin}});
  rec = Rec<Wall>(kWallType, w);
  rec->fillInd = static_cast<int16_t>(-same);
  rec->fillPen = 9;
  l = Build(w, true);
  EXPECT_EQ(l.ownPens, 0);
  EXPECT_EQ(LineFlags(l), (std::vector<int16_t>{1, 3}));
  EXPECT_EQ(l.skins[0].fillPen, thin);
  // Without own pens every skin takes the wall's pens.
  rec->compPens = 0;
  l = Build(w, true);
  EXPECT_EQ(l.skins[0].fillPen, 9);
  EXPECT_EQ(l.skins[1].contourPen, rec->head.state);
}

TEST_F(WallSkins, UnreadableCompositesGiveOneSkinOfFill255) {
  // A composite record too short for the variation it claims.
  CompositeRec head{};
  // Only the head is stored, so no skin data follows although one variation is announced.
  head.totalThick = 0.3f;
  head.nVariation = 1;
  int16_t shortComp = 0;
  ASSERT_EQ(AddAttrWith(kAttrComposite, "Short", 0, reinterpret_cast<const char*>(&head) + kAttrHeadSize,
                        sizeof head - kAttrHeadSize, &shortComp),
            0);
  // The first skin drops out for its fill of 0, the second for its zero thickness.
  const int16_t noSkins = Composite({{0, 0.1f}, {2, 0.0f}});  // every skin skipped
  for (int16_t fill : {static_cast<int16_t>(-shortComp), static_cast<int16_t>(-noSkins), int16_t{-300}}) {
    const int32_t w = WallAt({0, 0}, {4, 0}, 0.0, 0.3, 0.0, fill);
    const SkinList l = Build(w, true);
    ASSERT_EQ(l.count, 1) << fill;
    EXPECT_EQ(l.skins[0].fillInd, kUnreadableSkinFill) << fill;
    EXPECT_DOUBLE_EQ(l.skins[0].endPos, 0.3);
  }
}

TEST(SkinReverse, ReversingSwapsSkinsAndTheirLineEnds) {
  SkinList l{};
  l.count = 3;
  const int16_t flags[3] = {1, 1, 3};
  for (int i = 0; i < 3; ++i) {
    l.skins[i].fillInd = static_cast<int16_t>(10 + i);
    l.skins[i].lineFlags = flags[i];
    l.skins[i].skinNo = static_cast<int16_t>(i + 1);
    l.skins[i].thickness = 0.1 * (i + 1);
  }
  // Reversing puts the flags in the order 3, 1, 1 and then swaps near and far bits, giving 3, 2,
  // 2. End positions are summed afterwards because they depend on the new order: thicknesses 0.3,
  // 0.2, 0.1 end at 0.3, 0.5 and 0.6.
  ReverseSkins(&l);
  SetSkinEndPos(&l, 0.6);
  EXPECT_EQ(l.skins[0].lineFlags, 3);
  EXPECT_EQ(l.skins[1].lineFlags, 2);
  EXPECT_EQ(l.skins[2].lineFlags, 2);
  EXPECT_EQ(l.skins[0].fillInd, 12);
  EXPECT_EQ(l.skins[0].skinNo, 1);
  EXPECT_NEAR(l.skins[0].endPos, 0.3, 1e-12);
  EXPECT_NEAR(l.skins[1].endPos, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(l.skins[2].endPos, 0.6);
}

}  // namespace

}  // namespace wall_skins_test
