// Info box values with nothing selected go into the tool defaults: elevations against the current
// story's level, the old roof's stack fitted to a new top, the section marker's range rule, and the
// kinds the box cannot set refused.
#include "settings/dialogs/apply/info_box_apply.h"

#include <gtest/gtest.h>

#include "database/stories.h"
#include "platform/toolbox/memory.h"
#include "settings/settings_dlg_rig.h"
#include "tools/fill_tool.h"
#include "tools/section_tool.h"

namespace info_box_apply_test {

namespace {

using setdlgtest::SettingsDlgTest;

class InfoBoxApply : public SettingsDlgTest {
 protected:
  void TearDown() override {
    if (PlanStoryInfo().entries != nullptr) tb::DisposeHandle(PlanStoryInfo().entries);
    PlanStoryInfo().entries = nullptr;
    CurStoryInfo().entries = nullptr;
    ResetSectionToolSets();
    ResetFillDefaults();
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
};

// The slab tool on a story at 2.0: top 3.0 and bottom 2.8 give a top offset of 1.0 and a thickness
// of 0.2; walls and columns take their bottom offset and height the same way.
TEST_F(InfoBoxApply, ElevationsAreTakenAgainstTheStoryLevel) {
  SetStoryLevel(2.0);
  ASSERT_TRUE(InfoBoxToDefaults(9, 9, 1, 1, 3.0, 2.8));
  EXPECT_NEAR(ToolDefaults().ceil.topOffset, 1.0, 1e-12);
  EXPECT_NEAR(ToolDefaults().ceil.thick, 0.2, 1e-12);
  ASSERT_TRUE(InfoBoxToDefaults(3, 3, ToolDefaults().wall.fill, 1, 5.0, 2.5));
  EXPECT_NEAR(ToolDefaults().wall.bottom, 0.5, 1e-12);
  EXPECT_NEAR(ToolDefaults().wall.height, 2.5, 1e-12);
  ASSERT_TRUE(InfoBoxToDefaults(4, 4, ToolDefaults().colu.coreFill, 1, 4.0, 1.0));
  EXPECT_NEAR(ToolDefaults().colu.bottom, -1.0, 1e-12);
  EXPECT_NEAR(ToolDefaults().colu.height, 3.0, 1e-12);
}

// The old roof's stack: depth 1 and two levels of 1 on a story at 0; the top cuts the last level, or
// the last level takes what is left up to it.
TEST_F(InfoBoxApply, TheOldRoofStackIsFittedToTheTop) {
  struct Case {
    double bottom, top, depth, l1, l2;
  } cases[] = {
      {0.0, 2.5, 1.0, 1.0, 0.5},
      {0.0, 4.0, 1.0, 1.0, 2.0},
      {0.0, 0.5, 0.5, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    OldRoofSettings s{};
    s.levels = 2;
    s.value64 = 1.0;
    s.levelHeights[1] = s.levelHeights[2] = 1.0;
    FitOldRoofStack(&s, 0.0, c.top, c.bottom);
    EXPECT_NEAR(s.value64, c.depth, 1e-12) << c.top;
    EXPECT_NEAR(s.levelHeights[1], c.l1, 1e-12) << c.top;
    EXPECT_NEAR(s.levelHeights[2], c.l2, 1e-12) << c.top;
  }
  // An empty first level takes the rest before the last one; a stored count out of range is bounded.
  OldRoofSettings s{};
  s.levels = 2;
  s.value64 = 1.0;
  s.levelHeights[2] = 1.0;
  FitOldRoofStack(&s, 0.0, 3.0, 0.0);
  EXPECT_NEAR(s.levelHeights[1], 1.0, 1e-12);
  EXPECT_NEAR(s.levelHeights[2], 1.0, 1e-12);
  s.levels = 30000;
  FitOldRoofStack(&s, 0.0, 3.0, 0.0);
  EXPECT_NEAR(s.levelHeights[4], 0.0, 1e-12);
}

// The section tool's range: a bottom not below the top switches it off with the top at the bottom.
TEST_F(InfoBoxApply, TheSectionRangeRule) {
  ASSERT_TRUE(InfoBoxToDefaults(25, 25, 0, 1, 3.0, 1.0));
  EXPECT_EQ(SectionToolSets().rangeOn, 1);
  EXPECT_DOUBLE_EQ(SectionToolSets().rangeTop, 3.0);
  ASSERT_TRUE(InfoBoxToDefaults(25, 25, 0, 1, 1.0, 2.0));
  EXPECT_EQ(SectionToolSets().rangeOn, 0);
  EXPECT_DOUBLE_EQ(SectionToolSets().rangeTop, 2.0);
  EXPECT_DOUBLE_EQ(SectionToolSets().rangeBottom, 2.0);
}

// Dimensions share one text size; fills take pattern and layer; windows and cameras are refused.
TEST_F(InfoBoxApply, TextSizesPatternsAndRefusedKinds) {
  ASSERT_TRUE(InfoBoxToDefaults(14, 14, 0, 1, 0.0, 3.5));
  EXPECT_DOUBLE_EQ(ToolDefaults().dimText.textSize, 3.5);
  ASSERT_TRUE(InfoBoxToDefaults(20, 20, 7, 1, 0.0, 0.0));
  EXPECT_EQ(FillDefaults().pattern, 7);
  EXPECT_FALSE(InfoBoxToDefaults(5, 5, 0, 1, 2.0, 1.0));
  EXPECT_FALSE(InfoBoxToDefaults(26, 26, 0, 1, 2.0, 1.0));
}

// Which values a kind takes from the box.
TEST_F(InfoBoxApply, WhatEachKindTakes) {
  SettingsOverride top{}, layer{}, attr{};
  top.setTop = true;
  layer.setLayer = true;
  attr.setAttr = true;
  struct Case {
    int16_t kind;
    bool top, layer, attr;
  } cases[] = {
      {3, true, true, true}, {5, true, false, false}, {10, true, true, false}, {12, false, true, false},
      {21, false, true, false}, {20, false, true, true}, {401, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InfoBoxKindTakes(c.kind, top), c.top) << c.kind;
    EXPECT_EQ(InfoBoxKindTakes(c.kind, layer), c.layer) << c.kind;
    EXPECT_EQ(InfoBoxKindTakes(c.kind, attr), c.attr) << c.kind;
  }
}

}  // namespace

}  // namespace info_box_apply_test
