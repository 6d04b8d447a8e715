// Settings by click through the real program. An option click on a slab of the story above (shown on
// its story below) while the wall tool is current makes the slab tool current with the slab's
// settings, its elevation rebased to the current story. An option-command click on a wall applies
// the wall tool's defaults to it as one undo step, which one Undo takes back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"

namespace click_settings_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kSlabTool = 9;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWallDlg = 1231;
constexpr int16_t kWallThickItem = 33;
constexpr int16_t kSlabDlg = 1230;
constexpr int16_t kSlabShowBelowItem = 29;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kStoryMenu = 138;

// Runs fn once pred holds, or after that many polls.
void WhenTrue(std::function<bool()> pred, std::function<void()> fn, int polls = 500) {
  Then([pred, fn, polls] {
    if (!pred() && polls > 0) return WhenTrue(pred, fn, polls - 1);
    fn();
  });
}

// A click at a model point with modifier keys held, then a pause longer than the double-click time.
bool ModifiedClickPlan(Coord model, tb::EventModifiers modifiers) {
  tb::Point p{};
  if (!e2e::PlanPoint(model, &p)) {
    Finding("plan point off the window", "");
    return false;
  }
  tb::ScriptModifiedClick(p, modifiers);
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

int32_t UndoSteps() {
  int32_t steps = 0;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) steps += e.code == kStepBegCode;
  return steps;
}

double FirstWallThick() {
  const int32_t ind = e2e::FirstLiveElem(kWallType);
  if (ind <= 0) return -1;
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
  return w.thick;
}

// ---- Pick-up of a slab of the story above ----

void PickUpSlab() {
  // Go Up at the only story makes a new story above and goes there.
  tb::AnswerModal(838, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 2)) Finding("no go up item", "");
  WhenTrue([] { return PlanStoryInfo().current == 1; }, [] {
    if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
    Then([] {
      // The slab tool's defaults: shown on the story below its own too.
      tb::AnswerModal(kSlabDlg, {tb::ClickItem(kSlabShowBelowItem), tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem)) Finding("no settings item", "");
      e2e::AfterModal(kSlabDlg, 0, [] {
        for (Coord p : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}}) ClickPlan(p);
        Then([] {
          Finding("slabs", e2e::CountLiveElems(kCeilType));
          if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 3)) Finding("no go down item", "");
          WhenTrue([] { return PlanStoryInfo().current == 0; }, [] {
            if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
            Then([] {
              Finding("tool before", ToolCode());
              ModifiedClickPlan({5, 0}, tb::optionKey);
              Then([] {
                Finding("tool after", ToolCode());
                const int32_t ind = e2e::FirstLiveElem(kCeilType);
                if (ind > 0) {
                  Ceil c;
                  std::memcpy(&c, GetElemRec(kCeilType, ind), sizeof c);
                  FindingReal("slab elev", c.elev);
                  Finding("slab story", c.head.story);
                  FindingReal("slab thick", c.thick);
                  FindingReal("story rise", GetViewStoryLevel(c.head.story) - GetCurStoryLevel());
                }
                FindingReal("default elev", ToolDefaults().ceil.topOffset);
                FindingReal("default thick", ToolDefaults().ceil.thick);
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// ---- Injection of the wall defaults ----

void InjectWallDefaults() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        FindingReal("drawn thick", FirstWallThick());
        // The wall tool's defaults, by a double click on its button: a new thickness.
        tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallThickItem, "0.45"), tb::ClickItem(1)});
        tb::Point p{};
        if (!e2e::ToolButtonPoint(kWallTool, &p)) return e2e::QuitByMenu();
        e2e::ClickAt(p);
        e2e::ClickAt(p);
        e2e::Pause(tb::GetDblTime() + 1);
        e2e::AfterModal(kWallDlg, 0, [] {
          FindingReal("default thick", ToolDefaults().wall.thick);
          FindingReal("thick before", FirstWallThick());
          Finding("steps before", UndoSteps());
          ModifiedClickPlan({5, 0}, static_cast<tb::EventModifiers>(tb::optionKey | tb::cmdKey));
          Then([] {
            Finding("walls after", e2e::CountLiveElems(kWallType));
            FindingReal("thick after", FirstWallThick());
            Finding("steps after", UndoSteps());
            if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
            Then([] {
              Finding("walls undone", e2e::CountLiveElems(kWallType));
              FindingReal("thick undone", FirstWallThick());
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

class ClickSettingsProgram : public e2e::ProgramTest {};

TEST_F(ClickSettingsProgram, OptionClickPicksUpSlabOfStoryAbove) {
  const e2e::RunResult r = Run(PickUpSlab);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("plan point off the window")) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  EXPECT_EQ(r.Int("slab story"), 1) << r.Describe();
  EXPECT_EQ(r.Int("tool before"), kWallTool) << r.Describe();
  EXPECT_EQ(r.Int("tool after"), kSlabTool) << r.Describe();
  const double rise = r.Real("story rise");
  EXPECT_GT(rise, 1.0) << "the slab's story lies above the current one\n" << r.Describe();
  EXPECT_NEAR(r.Real("default elev"), r.Real("slab elev") + rise, 1e-9) << r.Describe();
  EXPECT_NEAR(r.Real("default thick"), r.Real("slab thick"), 1e-9) << r.Describe();
}

TEST_F(ClickSettingsProgram, OptionCommandClickInjectsWallDefaultsAsOneStep) {
  const e2e::RunResult r = Run(InjectWallDefaults);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  // The dialog's length unit is the working unit: only a change is asked for.
  const double drawn = r.Real("drawn thick");
  const double wanted = r.Real("default thick");
  EXPECT_GT(std::fabs(wanted - drawn), 0.01) << r.Describe();
  EXPECT_NEAR(r.Real("thick before"), drawn, 1e-9) << "changing the defaults changed no wall\n" << r.Describe();
  EXPECT_NEAR(r.Real("thick after"), wanted, 1e-9) << r.Describe();
  EXPECT_EQ(r.Int("walls after"), 1) << r.Describe();
  EXPECT_EQ(r.Int("steps after"), r.Int("steps before") + 1) << r.Describe();
  EXPECT_FALSE(r.Has("no undo item")) << r.Describe();
  EXPECT_EQ(r.Int("walls undone"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("thick undone"), drawn, 1e-9) << r.Describe();
}

}  // namespace

}  // namespace click_settings_program_test
