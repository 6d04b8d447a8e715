// Values typed into the control box through the real program: a number typed in the plan window
// with the wall tool chosen opens its top value and Return hands it on. With two walls selected the new top changes both walls
// in one undo step named 503 that Edit > Undo takes back byte for byte; with nothing selected it goes
// into the wall tool's defaults and makes no undo step.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/number_parsing.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "settings/default_settings.h"
#include "windows/control_box.h"

namespace info_box_settings_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130;

std::string WallBytes() {
  std::string hex;
  char b[4];
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    const auto* w = reinterpret_cast<const unsigned char*>(GetElemRec(kWallType, i));
    if (static_cast<int8_t>(w[0]) <= 0) continue;
    for (size_t k = 0; k < sizeof(Wall); ++k) {
      const bool stamp = k >= offsetof(ElemHead, modTime) && k < offsetof(ElemHead, modTime) + 4;
      std::snprintf(b, sizeof b, "%02x", stamp ? 0 : w[k]), hex += b;
    }
    hex += "/";
  }
  return hex;
}
// The top of each live wall above the story level, in hundredths of the unit of the model.
std::string WallTops() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    text += std::to_string(static_cast<int>((w.bottom + w.height) * 100.0 + 0.5)) + ";";
  }
  return text;
}
std::string Steps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}
void NoteAll(const std::string& key) {
  Finding(key + " tops", WallTops());
  Finding(key + " bytes", WallBytes());
  Finding(key + " steps", Steps());
}

// A number typed in the plan window with the wall tool chosen opens the control box's first value
// (the top) with that number; Return, in a step of its own, hands it on. The typed text's value in
// the working unit is noted.
void TypeTop(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    char text[] = "4";
    double typed = 0;
    Finding("typed reads", StrToValue(text, &typed, false, false));
    FindingReal("typed", typed);
    FindingReal("story level", GetCurStoryLevel());
    e2e::TypeText("4");
    Then([] {
      Finding("edited item", CtlBoxEditItem());
      e2e::PressKey(13);
      Then([] { gNext(); });
    });
  });
}

// Two walls, (0 0)-(5 0) and (0 3)-(5 3), selected by a click and a Shift-click of the arrow tool.
void DrawAndSelectTwoWalls(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0}) || !ClickPlan({0, 3}) || !ClickPlan({5, 3})) {
        return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            tb::Point p{};
            if (!e2e::PlanPoint({2.5, 3}, &p)) return e2e::QuitByMenu();
            tb::ScriptModifiedClick(p, tb::shiftKey);
            e2e::Pause(tb::GetDblTime() + 1);
            Then([] {
              Finding("walls", e2e::CountLiveElems(kWallType));
              gNext();
            });
          });
        });
      });
    });
  });
}

void TopOfTwoWalls() {
  DrawAndSelectTwoWalls([] {
    NoteAll("before");
    TypeTop([] {
      NoteAll("after");
      if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
      Then([] {
        NoteAll("undone");
        e2e::QuitByMenu();
      });
    });
  });
}

void TopOfTheWallDefault() {
  NoteAll("before");
  TypeTop([] {
    NoteAll("after");
    FindingReal("default top", GetCurStoryLevel() + ToolDefaults().wall.bottom + ToolDefaults().wall.height);
    e2e::QuitByMenu();
  });
}

class InfoBoxSettingsProgram : public e2e::ProgramTest {};

// The tops the typed value gives two walls on the story, as WallTops writes them.
std::string TypedTops(const e2e::RunResult& r) {
  const std::string one = std::to_string(static_cast<int>((r.Real("typed") - r.Real("story level")) * 100.0 + 0.5));
  return one + ";" + one + ";";
}

TEST_F(InfoBoxSettingsProgram, ATopTypedWithTwoWallsSelectedChangesBothInOneStep) {
  const e2e::RunResult r = Run(TopOfTwoWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("typed reads"), 1) << r.Describe();
  EXPECT_EQ(r.Int("edited item"), kCtlValue1) << r.Describe();
  EXPECT_NE(r.Get("before tops"), TypedTops(r)) << r.Describe();
  EXPECT_EQ(r.Get("after tops"), TypedTops(r)) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "503 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
}

TEST_F(InfoBoxSettingsProgram, WithNothingSelectedTheTopGoesToTheWallDefault) {
  const e2e::RunResult r = Run(TopOfTheWallDefault);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("typed reads"), 1) << r.Describe();
  EXPECT_EQ(r.Int("edited item"), kCtlValue1) << r.Describe();
  EXPECT_NEAR(r.Real("default top"), r.Real("typed"), 1e-9) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << r.Describe();
}

}  // namespace

}  // namespace info_box_settings_program_test
