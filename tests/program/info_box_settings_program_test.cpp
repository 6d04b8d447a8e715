// Values typed into the control box through the real program: with two walls selected a new top
// changes both walls in one undo step named 503 that Edit > Undo takes back byte for byte; with
// nothing selected it goes into the wall tool's defaults and makes no undo step.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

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
#include "windows/palettes.h"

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
// "bottom+height" of each live wall, in centimetres.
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

// The control box's top value opened by a click and "4.5" typed with Return.
bool TypeTop() {
  tb::Point p{};
  if (!e2e::PaletteItemPoint(kControlBoxPalette, kCtlValue1, &p)) {
    Finding("no top value", "");
    return false;
  }
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::TypeText("4.5\r");
  return true;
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
    if (!TypeTop()) return e2e::QuitByMenu();
    Then([] {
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
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    NoteAll("before");
    if (!TypeTop()) return e2e::QuitByMenu();
    Then([] {
      NoteAll("after");
      FindingReal("default top", ToolDefaults().wall.bottom + ToolDefaults().wall.height);
      e2e::QuitByMenu();
    });
  });
}

class InfoBoxSettingsProgram : public e2e::ProgramTest {};

TEST_F(InfoBoxSettingsProgram, ATopTypedWithTwoWallsSelectedChangesBothInOneStep) {
  const e2e::RunResult r = Run(TopOfTwoWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  EXPECT_NE(r.Get("before tops"), "450;450;") << r.Describe();
  EXPECT_EQ(r.Get("after tops"), "450;450;") << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "503 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
}

TEST_F(InfoBoxSettingsProgram, WithNothingSelectedTheTopGoesToTheWallDefault) {
  const e2e::RunResult r = Run(TopOfTheWallDefault);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_NEAR(r.Real("default top"), 4.5, 1e-9) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << r.Describe();
}

}  // namespace

}  // namespace info_box_settings_program_test
