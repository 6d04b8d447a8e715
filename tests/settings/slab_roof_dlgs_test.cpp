// The slab and roof settings dialogs answered as a user would: elevations against the story's level,
// slopes in each unit, the two thicknesses of a roof, the show-on-stories boxes, the old roof's level
// count (stored counts out of range included), Cancel and an unchanged OK.
#include "settings/dialogs/slab_roof_dlgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "database/stories.h"
#include "platform/toolbox/memory.h"
#include "settings/dialogs/tool_settings_dlg.h"
#include "settings/settings_dlg_rig.h"

namespace slab_roof_dlgs_test {

namespace {

using setdlgtest::SameBytes;
using setdlgtest::SettingsDlgTest;

class SlabRoofDlgs : public SettingsDlgTest {
 protected:
  void TearDown() override {
    // The two records share one entries handle.
    if (PlanStoryInfo().entries != nullptr) tb::DisposeHandle(PlanStoryInfo().entries);
    PlanStoryInfo().entries = nullptr;
    CurStoryInfo().entries = nullptr;
    SettingsDlgTest::TearDown();
  }
  // One story, 0, at the level.
  static void SetStoryLevel(double level) {
    StoryInfo& info = PlanStoryInfo();
    if (info.entries != nullptr) tb::DisposeHandle(info.entries);
    info.first = 0;
    info.last = 0;
    info.current = 0;
    info.entries = tb::NewHandleClear(static_cast<int32_t>(2 * sizeof(StoryEntry)));
    StoryEntry e{};
    e.level = level;
    PutStoryEntry(info, 0, e);
    CurStoryInfo() = info;
  }
  static CeilSettings Slab() {
    CeilSettings s;
    std::memset(&s, 0, sizeof s);
    s.pen = 2;
    s.layer = 1;
    s.material[0] = s.material[1] = s.material[2] = 1;
    s.fillOrComp = 1;
    s.thick = 0.25;
    s.topOffset = 0.2;
    std::strcpy(s.idText, "S-1");
    std::memset(s.rsv48, 0x5A, sizeof s.rsv48);
    return s;
  }
  static NewRoofSettings Roof(double slope) {
    NewRoofSettings s;
    std::memset(&s, 0, sizeof s);
    s.pen = 1;
    s.layer = 1;
    s.pivotHeight = 2.7;
    s.thick = 0.3;
    s.slope = slope;
    s.material[0] = s.material[1] = s.material[2] = 1;
    s.fillOrComp = 1;
    std::memset(s.rsv64, 0x5A, sizeof s.rsv64);
    return s;
  }
  static OldRoofSettings OldRoof(int16_t levels) {
    OldRoofSettings s;
    std::memset(&s, 0, sizeof s);
    s.pen = 1;
    s.layer = 1;
    s.material[0] = s.material[1] = 1;
    s.levels = levels;
    for (int i = 0; i < 5; ++i) s.levelHeights[i] = 0.5 * i;
    s.pivotElev = 2.5;
    s.value64 = 1.0;
    return s;
  }
};

// ---- Slope units ----

TEST_F(SlabRoofDlgs, SlopeUnitsConvertBothWays) {
  const double a45 = std::atan(1.0);
  struct Case {
    int16_t unit;
    double slope;  // of a 45 degree roof
  } cases[] = {{0, 45.0}, {1, 100.0}, {2, 3.6576}, {3, 0.3048}};
  for (const Case& c : cases) {
    EXPECT_NEAR(AngleToSlope(c.unit, a45), c.slope, 1e-9) << c.unit;
    EXPECT_NEAR(SlopeToAngle(c.unit, c.slope), a45, 1e-12) << c.unit;
    EXPECT_NEAR(SlopeToAngle(c.unit, AngleToSlope(c.unit, 0.3)), 0.3, 1e-12) << c.unit;
  }
  for (int16_t unit : {int16_t{-1}, int16_t{4}, int16_t{200}}) {
    EXPECT_EQ(SlopeToAngle(unit, 12.0), 0.0) << unit;
    EXPECT_EQ(AngleToSlope(unit, 0.5), 0.0) << unit;
  }
}

// ---- Slab ----

TEST_F(SlabRoofDlgs, SlabToolDefaultsAreEditedAboveTheStoryLevel) {
  SetStoryLevel(3.0);
  ToolDefaults().ceil.topOffset = 0.2;
  CheckInsideDialog([] {
    EXPECT_NEAR(GetDItemValue(23), 3.2, 1e-12) << "absolute";
    EXPECT_NEAR(GetDItemValue(21), 0.2, 1e-12) << "above the story";
  });
  DoToolSettings(9);
  EXPECT_EQ(EndedWith(1230), 2);
  EXPECT_EQ(ToolDefaults().ceil.topOffset, 0.2) << "Cancel";
  // Typing the absolute top stores it above the story.
  tb::AnswerModal(1230, {tb::TypeIntoItem(23, "3.5"), tb::ClickItem(1)});
  DoToolSettings(9);
  EXPECT_EQ(EndedWith(1230), 1);
  EXPECT_NEAR(ToolDefaults().ceil.topOffset, 0.5, 1e-12);
  // An OK without a change keeps the stored value exactly, not turned through the level.
  ToolDefaults().ceil.topOffset = 0.1;
  const ToolDefaultsRec before = ToolDefaults();
  tb::AnswerModal(1230, {tb::ClickItem(1)});
  DoToolSettings(9);
  EXPECT_EQ(EndedWith(1230), 1);
  EXPECT_TRUE(SameBytes(ToolDefaults().ceil, before.ceil));
}

TEST_F(SlabRoofDlgs, SlabRelativeTopFollowsAndCancelLeavesEveryByte) {
  SetStoryLevel(3.0);
  CeilSettings s = Slab();
  s.topOffset += 3.0;  // absolute, as the callers give it
  const CeilSettings before = s;
  bool redraw = true;
  SettingsMask mask = 1;
  tb::AnswerModal(1230, {tb::TypeIntoItem(21, "1"), tb::TypeIntoItem(19, "0.4"), tb::ClickItem(2)});
  EXPECT_FALSE(CeilSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_TRUE(SameBytes(s, before));
  EXPECT_FALSE(redraw);
  EXPECT_EQ(mask, 0u);
  tb::AnswerModal(1230, {tb::TypeIntoItem(21, "1"), tb::TypeIntoItem(19, "0.4"), tb::ClickItem(1)});
  ASSERT_TRUE(CeilSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_NEAR(s.topOffset, 4.0, 1e-12) << "the absolute field followed the relative one";
  EXPECT_DOUBLE_EQ(s.thick, 0.4);
  EXPECT_EQ(mask, 0x1u | 0x2u);
  EXPECT_FALSE(redraw) << "neither pen nor layer changed";
  EXPECT_EQ(std::memcmp(s.rsv48, before.rsv48, sizeof s.rsv48), 0) << "bytes not shown are carried";
}

TEST_F(SlabRoofDlgs, SlabShownOnAllStoriesChecksAndDimsTheOtherTwo) {
  CeilSettings s = Slab();
  s.bytes12[0] = 1;
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(28), 1);
    EXPECT_EQ(GetDItemValue(29), 1);
    EXPECT_TRUE(Dimmed(28) && Dimmed(29));
  });
  bool redraw = false;
  SettingsMask mask = 0;
  EXPECT_FALSE(CeilSettingsDlg(&s, 0, 0, &redraw, &mask));
  // Unchecked by a click: the two are enabled again; OK writes the three flags.
  // (A key between the two clicks, the right arrow, keeps the answers' clicks apart.)
  tb::AnswerModal(1230, {tb::ClickItem(27), tb::PressModalKey(29), tb::ClickItem(29)});
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(29), 0);
    EXPECT_TRUE(IsDItemChanged(29));
    EXPECT_EQ(GetDItemValue(27), 0);
    EXPECT_FALSE(Dimmed(28) || Dimmed(29));
  });
  EXPECT_FALSE(CeilSettingsDlg(&s, 0, 0, &redraw, &mask));
  tb::AnswerModal(1230, {tb::ClickItem(27), tb::PressModalKey(29), tb::ClickItem(29), tb::ClickItem(1)});
  ASSERT_TRUE(CeilSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.bytes12[0], 0);
  EXPECT_EQ(s.bytes12[2], 0) << "item 29 was enabled and clicked off";
  EXPECT_EQ(mask & 0x100u, 0x100u);
  EXPECT_EQ(mask & 0x400u, 0x400u);
}

TEST_F(SlabRoofDlgs, SlabCompositeFixesTheThickness) {
  const int16_t comp = AddComposite("Deck", 0.35f);
  CeilSettings s = Slab();
  bool redraw = false;
  SettingsMask mask = 0;
  tb::AnswerModal(1230, {tb::TypeIntoItem(31, std::to_string(-comp)), tb::ClickItem(1)});
  ASSERT_TRUE(CeilSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.fillOrComp, -comp);
  EXPECT_NEAR(s.thick, 0.35, 1e-6);
  EXPECT_EQ(mask, 0x800u | 0x1u);
  // At set-up a composite shows its thickness as static text, the field hidden.
  CheckInsideDialog([] {
    EXPECT_TRUE(Hidden(19));
    EXPECT_FALSE(Hidden(32));
    char text[256] = "";
    GetDItemText(32, text);
    EXPECT_STRNE(text, "");
  });
  EXPECT_FALSE(CeilSettingsDlg(&s, 0, 0, &redraw, &mask));
}

// ---- Roof with a pivot line ----

TEST_F(SlabRoofDlgs, RoofSlopeShownInTheChosenUnitKeepsItsAngle) {
  NewRoofSettings s = Roof(45.0);
  SlopeUnit() = 1;
  CheckInsideDialog([] {
    EXPECT_NEAR(GetDItemValue(19), 100.0, 1e-9) << "percent";
    EXPECT_TRUE(Hidden(30));
  });
  bool redraw = false;
  SettingsMask mask = 0;
  EXPECT_FALSE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  // Switched to rise per 12 feet: the length field shows 3.6576 m; OK keeps 45 degrees.
  SlopeUnit() = 0;
  CheckInsideDialog([] {
    EXPECT_NEAR(GetDItemValue(30), 3.6576, 1e-9);
    EXPECT_TRUE(Hidden(19));
    EXPECT_FALSE(Hidden(30));
  });
  tb::AnswerModal(1220, {tb::PickPopupEntry(35, 3)});
  EXPECT_FALSE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  tb::AnswerModal(1220, {tb::PickPopupEntry(35, 3), tb::ClickItem(1)});
  ASSERT_TRUE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_NEAR(s.slope, 45.0, 1e-9);
  EXPECT_EQ(SlopeUnit(), 2);
}

TEST_F(SlabRoofDlgs, RoofSlopeOf90DegreesIsRefused) {
  NewRoofSettings s = Roof(30.0);
  SlopeUnit() = 0;
  bool redraw = false;
  SettingsMask mask = 0;
  tb::AnswerModal(1220, {tb::TypeIntoItem(19, "90"), tb::ClickItem(1)});
  const bool ok = NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask);
  EXPECT_LE(s.slope, 89.0 + 1e-9) << "ok " << ok;
}

TEST_F(SlabRoofDlgs, ThicknessSquareToTheRoofGivesTheVerticalOne) {
  NewRoofSettings s = Roof(60.0);
  SlopeUnit() = 0;
  bool redraw = true;
  SettingsMask mask = 0;
  tb::AnswerModal(1220, {tb::TypeIntoItem(21, "0.1"), tb::ClickItem(1)});
  ASSERT_TRUE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_NEAR(s.thick, 0.2, 1e-9);
  EXPECT_EQ(mask, 0x8000u);
  EXPECT_FALSE(redraw);
  // The vertical one typed: 0x10.
  tb::AnswerModal(1220, {tb::TypeIntoItem(20, "0.5"), tb::ClickItem(1)});
  ASSERT_TRUE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_DOUBLE_EQ(s.thick, 0.5);
  EXPECT_EQ(mask, 0x10u);
}

TEST_F(SlabRoofDlgs, RoofOKWithoutAChangeKeepsEveryByte) {
  NewRoofSettings s = Roof(33.3);
  s.word4 = 3;
  std::strcpy(s.idText, "R-7");
  SlopeUnit() = 2;
  const NewRoofSettings before = s;
  bool redraw = true;
  SettingsMask mask = 1;
  tb::AnswerModal(1220, {tb::ClickItem(1)});
  ASSERT_TRUE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_EQ(mask, 0u);
  EXPECT_FALSE(redraw);
  EXPECT_TRUE(SameBytes(s, before));
  EXPECT_EQ(SlopeUnit(), 2);
}

TEST_F(SlabRoofDlgs, RoofModeThreeIsKeptButCannotBeChosen) {
  NewRoofSettings s = Roof(30.0);
  CheckInsideDialog([] {
    EXPECT_EQ(GetDItemValue(41), 1);
    EXPECT_TRUE(Dimmed(43));
  });
  bool redraw = false;
  SettingsMask mask = 0;
  EXPECT_FALSE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  tb::AnswerModal(1220, {tb::ClickItem(42), tb::ClickItem(1)});
  ASSERT_TRUE(NewRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.word4, 1);
  EXPECT_EQ(mask, 0x4000u);
}

// ---- Roof with stacked levels ----

TEST_F(SlabRoofDlgs, LoweredLevelCountHidesLevelsButOKWritesThem) {
  OldRoofSettings s = OldRoof(4);
  // The count is taken when the field is left (here by a click on the same-material box); the key
  // after it lets the dialog finish that click before the look.
  tb::AnswerModal(1221, {tb::TypeIntoItem(12, "2"), tb::ClickItem(37), tb::PressModalKey(29)});
  CheckInsideDialog([] {
    EXPECT_TRUE(Hidden(13) && Hidden(14)) << "levels 4 and 3";
    EXPECT_TRUE(Hidden(10) && Hidden(9)) << "their labels";
    EXPECT_FALSE(Hidden(15) || Hidden(16));
  });
  bool redraw = false;
  SettingsMask mask = 0;
  EXPECT_FALSE(OldRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.levels, 4) << "Cancel";
  tb::AnswerModal(1221, {tb::TypeIntoItem(12, "2"), tb::ClickItem(1)});
  ASSERT_TRUE(OldRoofSettingsDlg(&s, 0, 0, &redraw, &mask));
  EXPECT_EQ(s.levels, 2);
  EXPECT_DOUBLE_EQ(s.levelHeights[3], 1.5);
  EXPECT_DOUBLE_EQ(s.levelHeights[4], 2.0);
  EXPECT_EQ(mask, 0u) << "the level count has no bit";
}

// Stored level counts outside 1 .. 4 show as the nearest; the fields are the four of the record.
TEST_F(SlabRoofDlgs, StoredLevelCountsOutOfRange) {
  struct Case {
    int16_t stored;
    int16_t shown;
  } cases[] = {{0, 1}, {-7, 1}, {5, 4}, {32767, 4}, {3, 3}};
  for (const Case& c : cases) {
    OldRoofSettings s = OldRoof(c.stored);
    bool redraw = false;
    SettingsMask mask = 0;
    tb::AnswerModal(1221, {tb::ClickItem(1)});
    ASSERT_TRUE(OldRoofSettingsDlg(&s, 0, 0, &redraw, &mask)) << c.stored;
    EXPECT_EQ(s.levels, c.shown) << c.stored;
    EXPECT_DOUBLE_EQ(s.levelHeights[4], 2.0) << c.stored;
  }
}

TEST_F(SlabRoofDlgs, SelectedOldRoofsKeepTheirLevelCount) {
  OldRoofSettings s = OldRoof(3);
  CheckInsideDialog([] { EXPECT_TRUE(Hidden(12) && Hidden(11)); });
  bool redraw = false;
  SettingsMask mask = 0;
  EXPECT_FALSE(OldRoofSettingsDlg(&s, 2, 2, &redraw, &mask));
  // The base elevation typed relative to a story at 3: absolute 3 more; the pen marks a redraw.
  SetStoryLevel(3.0);
  tb::AnswerModal(1221, {tb::TypeIntoItem(28, "0.5"), tb::TypeIntoItem(25, "7"), tb::ClickItem(1)});
  ASSERT_TRUE(OldRoofSettingsDlg(&s, 2, 2, &redraw, &mask));
  EXPECT_NEAR(s.pivotElev, 3.5, 1e-12);
  EXPECT_EQ(s.pen, 7);
  EXPECT_EQ(mask, 0x20u | 0x2u);
  EXPECT_TRUE(redraw);
}

}  // namespace

}  // namespace slab_roof_dlgs_test
