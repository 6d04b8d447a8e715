// Walls from the selection through the real program: two lines drawn with the line tool as a chain,
// selected with the arrow tool's Select All, then Edit > Element Fitting > Walls from Selection: a
// wall along each line, in one undo step; with nothing selected the command makes nothing; with
// nothing selected and a box drawn with the marquee tool, the walls follow the lines in the box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "tools/marquee_services.h"
#include "windows/info_box.h"

namespace walls_from_sel_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kMarqueeMethodRef = 1149;  // 1 polygon, 2 box, 3 rotated box
constexpr int16_t kLineTool = 21;
constexpr int16_t kLineMethodRef = 1135;
constexpr int16_t kChainMethod = 2;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kSelectAllItem = 9;
constexpr int16_t kFittingItem = 13;
constexpr int16_t kFittingMenu = 147;
constexpr int16_t kWallsItem = 1;

// The live walls as "(x y)-(x y)" each, in the order made.
void NoteWalls(const std::string& key) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node beg, end;
    std::memcpy(&beg, GetNodeRec(w.begNode), sizeof beg);
    std::memcpy(&end, GetNodeRec(w.endNode), sizeof end);
    char t[80];
    std::snprintf(t, sizeof t, "(%.0f %.0f)-(%.0f %.0f) ", beg.pos.x + 0.0, beg.pos.y + 0.0,
                  end.pos.x + 0.0, end.pos.y + 0.0);
    text += t;
  }
  Finding(key + " walls", CountLiveElems(kWallType));
  Finding(key + " wall ends", text);
  Finding(key + " lines", CountLiveElems(kLineType));
}

bool MenuItemEnabled(int16_t menu, int16_t item) {
  tb::MenuHandle m = GetSlotMenu(MenuSlotOf(menu));
  return m != nullptr && tb::IsMenuItemEnabled(m, item);
}

// Two lines as a chain, (0 0)-(4 0)-(4 3); then the arrow tool, and with select the arrow's Select All.
void TwoLinesThen(bool select, void (*next)()) {
  static void (*gNext)() = nullptr;
  static bool gSelect = false;
  gNext = next;
  gSelect = select;
  if (!ClickTool(kLineTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kChainMethod)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{4, 3}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (gSelect && !e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) return e2e::QuitByMenu();
          Then([] {
            Finding("selected", SelListCount());
            Finding("item enabled", MenuItemEnabled(kFittingMenu, kWallsItem) ? 1 : 0);
            gNext();
          });
        });
      });
    });
  });
}

void WallsChosenThenUndo() {
  if (!e2e::ScriptSubmenuChoice(kEditMenu, kFittingItem, kFittingMenu, kWallsItem)) return e2e::QuitByMenu();
  Then([] {
    NoteWalls("made");
    e2e::ScriptMenuChoice(kEditMenu, 1);
    Then([] {
      NoteWalls("undone");
      e2e::QuitByMenu();
    });
  });
}

class WallsFromSelProgram : public e2e::ProgramTest {};

TEST_F(WallsFromSelProgram, SelectedLinesBecomeWallsInOneUndoStep) {
  const e2e::RunResult r = Run([] { TwoLinesThen(true, WallsChosenThenUndo); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 2) << r.Describe();
  EXPECT_EQ(r.Int("item enabled"), 1) << r.Describe();
  EXPECT_EQ(r.Int("made walls"), 2) << r.Describe();
  EXPECT_EQ(r.Get("made wall ends"), "(0 0)-(4 0) (4 0)-(4 3) ") << r.Describe();
  EXPECT_EQ(r.Int("made lines"), 2) << r.Describe();
  // One Undo takes both walls and leaves the lines.
  EXPECT_EQ(r.Int("undone walls"), 0) << r.Describe();
  EXPECT_EQ(r.Int("undone lines"), 2) << r.Describe();
}

TEST_F(WallsFromSelProgram, NothingSelectedMakesNoWall) {
  const e2e::RunResult r = Run([] { TwoLinesThen(false, WallsChosenThenUndo); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 0) << r.Describe();
  EXPECT_EQ(r.Int("made walls"), 0) << r.Describe();
  // The Undo that follows takes back the line chain instead: the command wrote no step.
  EXPECT_EQ(r.Int("undone lines"), 0) << r.Describe();
}

// Nothing selected; the marquee tool draws a box around the first line only (its two clicks end the
// point input, so the box stays drawn without a running input); the command takes the lines inside.
void MarqueeAroundFirstLine() {
  if (!ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{-1, -1}) || !ClickPlan(Coord{3, 1})) return e2e::QuitByMenu();
      Then([] {
        Finding("marquee drawn", CurMarquee().area.empty == 0 ? 1 : 0);
        Finding("marquee item enabled", MenuItemEnabled(kFittingMenu, kWallsItem) ? 1 : 0);
        WallsChosenThenUndo();
      });
    });
  });
}

TEST_F(WallsFromSelProgram, WithADrawnMarqueeTheLinesInsideBecomeWalls) {
  const e2e::RunResult r = Run([] { TwoLinesThen(false, MarqueeAroundFirstLine); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 0) << r.Describe();
  ASSERT_EQ(r.Int("marquee drawn"), 1) << r.Describe();
  EXPECT_EQ(r.Int("marquee item enabled"), 1) << r.Describe();
  EXPECT_EQ(r.Get("made wall ends"), "(0 0)-(4 0) ") << r.Describe();
  EXPECT_EQ(r.Int("made lines"), 2) << r.Describe();
  EXPECT_EQ(r.Int("undone walls"), 0) << r.Describe();
}

}  // namespace

}  // namespace walls_from_sel_program_test
