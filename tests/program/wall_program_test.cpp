// The wall tool through the real program: its toolbox button clicked, its method picked in the Info
// box, walls clicked in the plan window; the Edit menu takes them away and brings them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/window_updates.h"

namespace wall_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::CountLiveElems;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kWallMethodRef = 1121;  // the wall tool's method strip in the Info box

// Clicks choice k of the wall method strip; notes "no method choice" when it is not shown.
bool PickWallMethod(int16_t k) { return e2e::ClickInfoBoxChoice(kWallMethodRef, k); }

// Each wall method picked in turn by a click on its choice.
void PickEveryWallMethod() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("tool", ToolCode());
    Finding("method at start", GetToolMethods().wallMethod);
    auto pick = std::make_shared<std::function<void(int16_t)>>();
    *pick = [pick](int16_t k) {
      if (k < 1 || !PickWallMethod(k)) return e2e::QuitByMenu();
      Then([pick, k] {
        Finding("method after choice " + std::to_string(k), GetToolMethods().wallMethod);
        (*pick)(static_cast<int16_t>(k - 1));
      });
    };
    // From the last choice down to the first, so that every pick is a change.
    (*pick)(8);
  });
}

class WallProgram : public e2e::ProgramTest {};

TEST_F(WallProgram, EachMethodChoiceOfTheInfoBoxSetsTheWallMethod) {
  const e2e::RunResult r = Run(PickEveryWallMethod);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("tool"), kWallTool) << r.Describe();
  EXPECT_FALSE(r.Has("no method choice")) << r.Describe();
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(r.Int("method after choice " + std::to_string(k)), k - 1) << "choice " << k << "\n" << r.Describe();
  }
}

// ---- Walls clicked in the plan ----

// The live walls in the order they were made: their ends and nodes.
struct WallEnds {
  Coord beg, end;
  int32_t begNode, endNode;
};
std::vector<WallEnds> LiveWalls() {
  std::vector<WallEnds> walls;
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    Wall rec;
    std::memcpy(&rec, GetElemRec(kWallType, i), sizeof rec);
    if (rec.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, rec.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, rec.endNode), sizeof e);
    walls.push_back(WallEnds{b.pos, e.pos, rec.begNode, rec.endNode});
  }
  return walls;
}

std::string Pt(Coord c) {
  char t[48];
  std::snprintf(t, sizeof t, "(%.2f %.2f)", c.x + 0.0, c.y + 0.0);
  return t;
}

// The walls as "(x y)-(x y)" in the order made, and whether each ends where the next begins on
// the same node ("joined").
void NoteWalls(const std::string& key) {
  const std::vector<WallEnds> walls = LiveWalls();
  Finding(key + " count", static_cast<int64_t>(walls.size()));
  std::string text;
  for (const WallEnds& w : walls) text += Pt(w.beg) + "-" + Pt(w.end) + " ";
  Finding(key, text);
  int64_t joined = 0;
  for (size_t i = 0; i < walls.size(); ++i) {
    if (walls[i].endNode == walls[(i + 1) % walls.size()].begNode) ++joined;
  }
  Finding(key + " joined", joined);
}

// Chooses the wall tool and its method (choice k of the Info box), then runs next.
void WallToolWithMethod(int16_t k, void (*next)()) {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([k, next] {
    Finding("tool", ToolCode());
    if (!PickWallMethod(k)) return e2e::QuitByMenu();
    Then([next] {
      Finding("method", GetToolMethods().wallMethod);
      next();
    });
  });
}

// Chain: four walls round a 5 x 4 rectangle, back at the start, ended by a second click there;
// then Edit > Undo and Edit > Redo.
void ChainOfFourWalls() {
  WallToolWithMethod(2, [] {
    for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}, Coord{0, 0}, Coord{0, 0}}) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
    Then([] {
      e2e::NoteModals();
      Finding("input running", LoopState().nesting > 1 ? 1 : 0);
      NoteWalls("walls");
      if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
      Then([] {
        NoteWalls("after undo");
        if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
        Then([] {
          NoteWalls("after redo");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// Chain: three walls, then Escape while the fourth's end is asked for.
void ChainEndedByEscape() {
  WallToolWithMethod(2, [] {
    for (Coord c : {Coord{0, 0}, Coord{5, 0}, Coord{5, 4}, Coord{0, 4}}) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
    // Escape once the clicks are handled (pressed while a wall draws it would stop the drawing).
    Then([] {
      e2e::PressKey(27);
      Then([] {
        Finding("input running", LoopState().nesting > 1 ? 1 : 0);
        NoteWalls("walls");
        e2e::QuitByMenu();
      });
    });
  });
}

// Rectangle: the first corner and the opposite corner clicked; the walls run counter-clockwise
// whichever corner comes second.
void RectangleFromCorners() {
  WallToolWithMethod(3, [] {
    if (!ClickPlan({1, 1}) || !ClickPlan({-3, 4})) return e2e::QuitByMenu();
    Then([] {
      NoteWalls("walls");
      // The signed area of the outline the walls run round (positive: counter-clockwise).
      const std::vector<WallEnds> walls = LiveWalls();
      double area = 0;
      for (const WallEnds& w : walls) area += w.beg.x * w.end.y - w.end.x * w.beg.y;
      e2e::FindingReal("signed area", area / 2);
      e2e::QuitByMenu();
    });
  });
}

TEST_F(WallProgram, AChainBackToItsStartMakesFourJoinedWalls) {
  const e2e::RunResult r = Run(ChainOfFourWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 1) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 4) << r.Describe();
  EXPECT_EQ(r.Get("walls"), "(0.00 0.00)-(5.00 0.00) (5.00 0.00)-(5.00 4.00) (5.00 4.00)-(0.00 4.00) (0.00 4.00)-(0.00 0.00) ")
      << r.Describe();
  EXPECT_EQ(r.Int("walls joined"), 4) << "each corner one node of both walls\n" << r.Describe();
}

// Edit > Undo after the chain takes its one undo step back: all four walls go; Edit > Redo brings
// them back joined as they were.
TEST_F(WallProgram, EditUndoTakesTheWholeChainAwayAndRedoBringsItBack) {
  const e2e::RunResult r = Run(ChainOfFourWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 4) << r.Describe();
  EXPECT_EQ(r.Int("after undo count"), 0) << "one undo step takes all four\n" << r.Describe();
  EXPECT_EQ(r.Int("after redo count"), 4) << r.Describe();
  EXPECT_EQ(r.Get("after redo"), r.Get("walls")) << r.Describe();
  EXPECT_EQ(r.Int("after redo joined"), 4) << r.Describe();
}

TEST_F(WallProgram, EscapeAfterThreeWallsOfAChainKeepsThem) {
  const e2e::RunResult r = Run(ChainEndedByEscape);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 3) << r.Describe();
  EXPECT_EQ(r.Get("walls"), "(0.00 0.00)-(5.00 0.00) (5.00 0.00)-(5.00 4.00) (5.00 4.00)-(0.00 4.00) ") << r.Describe();
  EXPECT_EQ(r.Int("walls joined"), 2) << "the open chain's inner corners\n" << r.Describe();
}

TEST_F(WallProgram, TheRectangleMethodMakesFourWallsCounterClockwise) {
  const e2e::RunResult r = Run(RectangleFromCorners);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("method"), 2) << r.Describe();
  ASSERT_EQ(r.Int("walls count"), 4) << r.Describe();
  EXPECT_EQ(r.Int("walls joined"), 4) << r.Describe();
  EXPECT_NEAR(r.Real("signed area"), 12.0, 0.05) << "a 4 x 3 outline run counter-clockwise\n" << r.Describe();
}

}  // namespace

}  // namespace wall_program_test
