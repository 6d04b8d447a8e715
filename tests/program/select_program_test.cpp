// Selection through the real program: walls drawn with the wall tool, then picked with the arrow
// tool from the toolbox: a click selects a wall and shows its marks, a Shift-click adds another, a
// click on empty ground drops the selection, and a rectangle dragged over empty ground selects what it
// touches; Backspace deletes the selected wall in one undo step that Undo takes back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "base/tools_typesets.h"
#include "database/selection.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "windows/window_updates.h"

namespace select_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;

uint32_t ScreenPixel(tb::Point global) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  if (global.v < m.bounds.top || global.v >= m.bounds.bottom || global.h < m.bounds.left || global.h >= m.bounds.right) {
    return 0xFFFFFFFFu;
  }
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(m.baseAddr) + (global.v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (global.h - m.bounds.left) * 4, 4);
  return v & 0xFFFFFF00u;
}

// The screen's pixels in a 15 x 15 box round a model point.
std::vector<uint32_t> BoxAround(Coord c) {
  std::vector<uint32_t> out;
  tb::Point p{};
  if (!e2e::PlanPoint(c, &p)) return out;
  for (int dv = -7; dv <= 7; ++dv) {
    for (int dh = -7; dh <= 7; ++dh) out.push_back(ScreenPixel(tb::Point{static_cast<int16_t>(p.v + dv), static_cast<int16_t>(p.h + dh)}));
  }
  return out;
}
int64_t Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int64_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

std::shared_ptr<std::vector<uint32_t>> gBefore = std::make_shared<std::vector<uint32_t>>();

// The selected walls as "i j ..." (wall indexes of the used entries in list order).
void NoteSel(const std::string& key) {
  std::string text;
  int64_t n = 0;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    if (!GetSelItem(p, &e) || e.kind == 0) continue;
    ++n;
    // The wall as the type of its entry (a click on a wall's body picks its reference line item).
    text += std::string(KindToTypeCode(e.kind) == kWallType ? "wall" : "other") + ":" + std::to_string(e.index) + " ";
  }
  Finding(key + " count", n);
  Finding(key, text);
}

// Each stage runs in a step of its own once the events of the one before were taken.
void Stage5Rectangle() {
  NoteSel("empty click");
  tb::Point a{}, b{};
  if (!e2e::PlanPoint({1, -1}, &a) || !e2e::PlanPoint({4, 1}, &b)) return e2e::QuitByMenu();
  tb::ScriptDrag(a, b, 8);
  e2e::Pause(tb::GetDblTime() + 1);
  Then([] {
    NoteSel("rectangle");
    e2e::QuitByMenu();
  });
}

void Stage4EmptyClick() {
  NoteSel("shift click");
  // The first wall, still selected, shows its marks along its length (a quarter of the way along one).
  Finding("marks changed pixels", Changed(*gBefore, BoxAround(Coord{1.25, 0})));
  if (!ClickPlan({2.5, 1.5})) return e2e::QuitByMenu();
  Then(Stage5Rectangle);
}

void Stage3ShiftClick() {
  NoteSel("click");
  tb::Point p{};
  if (!e2e::PlanPoint({2.5, 3}, &p)) return e2e::QuitByMenu();
  tb::ScriptModifiedClick(p, tb::shiftKey);
  e2e::Pause(tb::GetDblTime() + 1);
  Then(Stage4EmptyClick);
}

void Stage2Click() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    *gBefore = BoxAround(Coord{1.25, 0});
    if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
    Then(Stage3ShiftClick);
  });
}

// A rectangle of four walls: 1 along the bottom, 3 along the top.
void SelectWalls() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
      Then(Stage2Click);
    });
  });
}

class SelectProgram : public e2e::ProgramTest {};

TEST_F(SelectProgram, ClickShiftClickEmptyClickAndRectangle) {
  const e2e::RunResult r = Run(SelectWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kArrowTool) << r.Describe();
  EXPECT_EQ(r.Int("click count"), 1) << r.Describe();
  EXPECT_EQ(r.Get("click"), "wall:1 ") << r.Describe();
  EXPECT_GT(r.Int("marks changed pixels"), 0) << "the wall's end shows a mark\n" << r.Describe();
  EXPECT_EQ(r.Int("shift click count"), 2) << r.Describe();
  EXPECT_EQ(r.Get("shift click"), "wall:1 wall:3 ") << r.Describe();
  EXPECT_EQ(r.Int("empty click count"), 0) << r.Describe();
  EXPECT_EQ(r.Int("rectangle count"), 1) << r.Describe();
  EXPECT_EQ(r.Get("rectangle"), "wall:1 ") << r.Describe();
}

// Delete: walls drawn, one clicked with the arrow, and Backspace pressed in the plan window.
void DeleteStage2() {
  Finding("walls after delete", e2e::CountLiveElems(kWallType));
  NoteSel("after delete");
  e2e::CommandKey('z');
  Then([] {
    Finding("walls after undo", e2e::CountLiveElems(kWallType));
    e2e::CommandKey('z');
    Then([] {
      // The delete was one step: the next Undo takes back the drawing of the rectangle.
      Finding("walls after second undo", e2e::CountLiveElems(kWallType));
      e2e::QuitByMenu();
    });
  });
}

void DeleteStage1() {
  Finding("walls before delete", e2e::CountLiveElems(kWallType));
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
    Then([] {
      NoteSel("before delete");
      e2e::Pause(tb::GetDblTime() + 1);
      e2e::PressKey(8);
      Then(DeleteStage2);
    });
  });
}

// A rectangle of four walls, as for the selection test.
void DrawWallsToDelete() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
      Then(DeleteStage1);
    });
  });
}

TEST_F(SelectProgram, BackspaceDeletesTheSelectedWall) {
  const e2e::RunResult r = Run(DrawWallsToDelete);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls before delete"), 4) << r.Describe();
  ASSERT_EQ(r.Int("before delete count"), 1) << r.Describe();
  EXPECT_EQ(r.Int("walls after delete"), 3) << r.Describe();
  EXPECT_EQ(r.Int("after delete count"), 0) << r.Describe();
  EXPECT_EQ(r.Int("walls after undo"), 4) << r.Describe();
  EXPECT_EQ(r.Int("walls after second undo"), 0) << r.Describe();
}

// Select All (Command-A) is the find step of the current tool, added to the selection: with the
// column tool it selects the column, with the wall tool the walls too, with the arrow everything (the
// same five); Backspace then deletes it all.
constexpr int16_t kColumnTool = 4;

void SelectAllStage3() {
  NoteSel("arrow select all");
  e2e::PressKey(8);
  Then([] {
    Finding("walls left", e2e::CountLiveElems(kWallType));
    Finding("columns left", e2e::CountLiveElems(kColuType));
    e2e::QuitByMenu();
  });
}

void SelectAllStage2() {
  NoteSel("wall select all");
  if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    e2e::CommandKey('a');
    Then(SelectAllStage3);
  });
}

void SelectAllStage1() {
  Finding("columns", e2e::CountLiveElems(kColuType));
  e2e::CommandKey('a');
  Then([] {
    NoteSel("column select all");
    if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
    Then([] {
      e2e::CommandKey('a');
      Then(SelectAllStage2);
    });
  });
}

void DrawWallsAndColumn() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 3)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!ClickTool(kColumnTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 1.5})) return e2e::QuitByMenu();
          Then(SelectAllStage1);
        });
      });
    });
  });
}

TEST_F(SelectProgram, SelectAllTakesTheCurrentToolsElements) {
  const e2e::RunResult r = Run(DrawWallsAndColumn);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 4) << r.Describe();
  ASSERT_EQ(r.Int("columns"), 1) << r.Describe();
  EXPECT_EQ(r.Int("column select all count"), 1) << r.Describe();
  EXPECT_EQ(r.Get("column select all"), "other:1 ") << r.Describe();
  EXPECT_EQ(r.Int("wall select all count"), 5) << r.Describe();
  EXPECT_EQ(r.Get("wall select all"), "wall:1 wall:2 wall:3 wall:4 other:1 ") << r.Describe();
  EXPECT_EQ(r.Int("arrow select all count"), 5) << r.Describe();
  EXPECT_EQ(r.Int("walls left"), 0) << r.Describe();
  EXPECT_EQ(r.Int("columns left"), 0) << r.Describe();
}

}  // namespace

}  // namespace select_program_test
