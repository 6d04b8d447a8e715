// What the plan shows after edits, through the real program and its screen: Edit > Drag (Ctrl+D)
// moves the selected wall by the two points clicked, with the rubber band running from the first
// click to the mouse, in one undo step (also from the wall's end); an input given up with Escape
// (Drag's, Multiply's) leaves no line behind; the copies of Edit > Multiply show; a selected wall
// dragged with the arrow shows only at its new place; a palette hidden, a window closed or a dialog
// cancelled over the plan uncovers it. After each step the plan on the screen is compared with a
// full redraw (View > Redraw): no stale and no missing ink.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "plandraw/window_redraw.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "shell/main_loop.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace plan_redraw_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130, kUndoItem = 1, kMultiplyItem = 29;
constexpr int16_t kMultiplyDlg = 1212, kMultiplyCountItem = 12;
constexpr int16_t kOptionsMenu = 131, kPalettesItem = 16, kInfoBoxItem = 5;

// The live walls as "(x y)-(x y) " in table order.
std::string Walls() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    char t[96];
    std::snprintf(t, sizeof t, "(%.2f %.2f)-(%.2f %.2f) ", b.pos.x + 0.0, b.pos.y + 0.0, e.pos.x + 0.0, e.pos.y + 0.0);
    text += t;
  }
  return text;
}

int32_t UndoSteps() {
  int32_t steps = 0;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) steps += e.code == kStepBegCode ? 1 : 0;
  return steps;
}

// A single wall from a to b, then next.
void DrawWall(Coord a, Coord b, std::function<void()> next) {
  static std::function<void()> gNext;
  static Coord gA, gB;
  gNext = std::move(next);
  gA = a;
  gB = b;
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(gA) || !ClickPlan(gB)) return e2e::QuitByMenu();
      Then([] { gNext(); });
    });
  });
}

// The wall from (0, 0) to (5, 0) drawn and selected by a click of the arrow, then next.
void SelectedWall(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  DrawWall({0, 0}, {5, 0}, [] {
    if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
      Then([] { gNext(); });
    });
  });
}

// Notes the redraw comparison under key, then next.
void CheckRedraw(const std::string& key, std::function<void()> next) {
  static std::function<void()> gNext;
  static std::string gKey;
  gNext = std::move(next);
  gKey = key;
  e2e::ComparePlanWithRedraw([](int64_t differing) {
    Finding(gKey + " differing", differing);
    gNext();
  });
}

// Ctrl+D with the wall selected, the first click on empty ground above it, the mouse halfway to the
// second point (the rubber band is looked at there), the second click 1 m below the first.
void DragByCtrlD() {
  SelectedWall([] {
    Finding("selected", static_cast<int64_t>(CurSelList().count));
    Finding("steps before", UndoSteps());
    e2e::CommandKey('d');
    Then([] {
      if (!ClickPlan({1, 3})) return e2e::QuitByMenu();
      Then([] {
        tb::Point mid{};
        if (!e2e::PlanPoint({1, 2.5}, &mid)) return e2e::QuitByMenu();
        e2e::MoveTo(mid);
        e2e::Pause(2);
        Then([] {
          // The band runs from the first click (1, 3) down to the mouse at (1, 2.5); nothing else is
          // drawn at (1, 2.75) in this plan.
          Finding("band ink", e2e::InkIn({0.95, 2.7}, {1.05, 2.8}));
          if (!ClickPlan({1, 2})) return e2e::QuitByMenu();
          Then([] {
            Finding("moved", Walls());
            Finding("steps after", UndoSteps());
            Finding("ink at the old place", e2e::InkIn({2.3, -0.05}, {2.7, 0.05}));
            Finding("ink at the new place", e2e::InkIn({2.3, -1.05}, {2.7, -0.95}));
            CheckRedraw("moved", [] {
              if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo item", "");
              Then([] {
                Finding("after undo", Walls());
                CheckRedraw("undone", [] { e2e::QuitByMenu(); });
              });
            });
          });
        });
      });
    });
  });
}

// Ctrl+D, a first click, the mouse moved away, Escape: nothing moves and no band is left.
void DragGivenUp() {
  SelectedWall([] {
    e2e::CommandKey('d');
    Then([] {
      if (!ClickPlan({1, 3})) return e2e::QuitByMenu();
      Then([] {
        tb::Point away{};
        if (!e2e::PlanPoint({3, 1.5}, &away)) return e2e::QuitByMenu();
        e2e::MoveTo(away);
        e2e::Pause(2);
        e2e::PressKey(27);
        Then([] {
          Finding("after escape", Walls());
          Finding("input running", LoopState().nesting > 1 ? 1 : 0);
          CheckRedraw("escaped", [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

// Edit > Multiply, two copies by (0, -1.5) each: both copies show.
void MultiplyTwice() {
  SelectedWall([] {
    tb::AnswerModal(kMultiplyDlg, {tb::TypeIntoItem(kMultiplyCountItem, "2"), tb::PauseModal(30), tb::PressModalKey(13)});
    if (!e2e::ScriptMenuChoice(kEditMenu, kMultiplyItem)) Finding("no multiply item", "");
    Then([] {
      if (!ClickPlan({1, 3}) || !ClickPlan({1, 1.5})) return e2e::QuitByMenu();
      Then([] {
        e2e::NoteModals();
        Finding("copied", Walls());
        Finding("ink at the second copy", e2e::InkIn({2.3, -3.05}, {2.7, -2.95}));
        CheckRedraw("multiplied", [] { e2e::QuitByMenu(); });
      });
    });
  });
}

// A wall drawn across the plan under the Info box, then the Info box hidden by its menu item: the
// plan shows the wall where the palette was.
Coord gUnderA{}, gUnderB{};
void HiddenPaletteUncoversTheWall() {
  Then([] {
    tb::WindowPtr info = PaletteWin(kInfoBoxPalette);
    tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
    if (info == nullptr || plan == nullptr) {
      Finding("no info box", "");
      return e2e::QuitByMenu();
    }
    const tb::Point infoMid = e2e::GlobalOf(info, tb::Point{static_cast<int16_t>((info->portRect.top + info->portRect.bottom) / 2),
                                                            static_cast<int16_t>((info->portRect.left + info->portRect.right) / 2)});
    // The wall's ends: one below the Info box, one beside it near its top, so that the wall runs
    // under the palette (which lies along the plan's top and left edges).
    const tb::Point infoTop = e2e::GlobalOf(info, tb::Point{info->portRect.top, info->portRect.right});
    const tb::Point infoBottom = e2e::GlobalOf(info, tb::Point{info->portRect.bottom, info->portRect.left});
    auto freeAt = [plan](tb::Point global) {
      tb::WindowPtr hit = nullptr;
      return tb::FindWindow(global, &hit) == tb::inContent && hit == plan;
    };
    tb::Point a{static_cast<int16_t>(infoBottom.v + 30), static_cast<int16_t>(infoMid.h - 150)};
    tb::Point b{static_cast<int16_t>(infoTop.v + 8), static_cast<int16_t>(infoTop.h + 15)};
    if (!freeAt(a) || !freeAt(b)) {
      Finding("no free ends", "");
      return e2e::QuitByMenu();
    }
    tb::GrafPtr old = nullptr;
    tb::GetPort(&old);
    tb::SetPort(plan);
    tb::GlobalToLocal(&a);
    tb::GlobalToLocal(&b);
    gUnderA = PtToCoord(a);
    gUnderB = PtToCoord(b);
    tb::SetPort(old);
    DrawWall(gUnderA, gUnderB, [] {
      Finding("drawn", Walls());
      if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kInfoBoxItem)) {
        Finding("no info box item", "");
        return e2e::QuitByMenu();
      }
      e2e::AfterUpdates([] {
        tb::WindowPtr info = PaletteWin(kInfoBoxPalette);
        Finding("info box visible", info != nullptr && reinterpret_cast<tb::WindowPeek>(info)->visible ? 1 : 0);
        CheckRedraw("palette hidden", [] { e2e::QuitByMenu(); });
      });
    });
  });
}

// The selected wall pressed on and dragged 1 m down with the arrow, and placed there by a click (a
// point is given by a click, not by the release, with the program's first click method): it moves in
// one undo step, and the screen shows it only at its new place.
void PressAndDragTheSelectedWall() {
  SelectedWall([] {
    Finding("steps before", UndoSteps());
    tb::Point from{}, to{};
    if (!e2e::PlanPoint({2.5, 0}, &from) || !e2e::PlanPoint({2.5, -1}, &to)) return e2e::QuitByMenu();
    tb::ScriptDrag(from, to, 8);
    e2e::Pause(tb::GetDblTime() + 2);
    Then([] {
      if (!ClickPlan({2.5, -1})) return e2e::QuitByMenu();
      e2e::AfterUpdates([] {
        Finding("dragged", Walls());
        Finding("steps after", UndoSteps());
        Finding("ink at the old place", e2e::InkIn({2.3, -0.05}, {2.7, 0.05}));
        CheckRedraw("dragged", [] { e2e::QuitByMenu(); });
      });
    });
  });
}

// Ctrl+D with the first click on the selected wall's end and the second 1 m below it: the whole wall
// moves (it is not stretched), in one undo step.
void CtrlDFromTheWallsEnd() {
  SelectedWall([] {
    Finding("steps before", UndoSteps());
    e2e::CommandKey('d');
    Then([] {
      if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan({0, -1})) return e2e::QuitByMenu();
        e2e::AfterUpdates([] {
          Finding("moved", Walls());
          Finding("steps after", UndoSteps());
          CheckRedraw("moved", [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

// Edit > Multiply's dialog confirmed, the first point clicked, the mouse moved away and Escape: no
// copy is made and the rubber band leaves no line.
void MultiplyGivenUp() {
  SelectedWall([] {
    tb::AnswerModal(kMultiplyDlg, {tb::TypeIntoItem(kMultiplyCountItem, "2"), tb::PauseModal(30), tb::PressModalKey(13)});
    if (!e2e::ScriptMenuChoice(kEditMenu, kMultiplyItem)) Finding("no multiply item", "");
    Then([] {
      if (!ClickPlan({1, 3})) return e2e::QuitByMenu();
      Then([] {
        tb::Point away{};
        if (!e2e::PlanPoint({3, 1.5}, &away)) return e2e::QuitByMenu();
        e2e::MoveTo(away);
        e2e::Pause(2);
        Then([] {
          Finding("band ink", e2e::InkIn({1.95, 2.2}, {2.05, 2.3}));
          e2e::PressKey(27);
          e2e::AfterUpdates([] {
            Finding("after escape", Walls());
            Finding("input running", LoopState().nesting > 1 ? 1 : 0);
            CheckRedraw("multiply escaped", [] { e2e::QuitByMenu(); });
          });
        });
      });
    });
  });
}

// Edit > Multiply's dialog over the plan, given up with Cancel: the plan under it is drawn again.
void CancelledDialogUncoversThePlan() {
  SelectedWall([] {
    tb::AnswerModal(kMultiplyDlg, {tb::PauseModal(10), tb::ClickItem(2)});
    if (!e2e::ScriptMenuChoice(kEditMenu, kMultiplyItem)) Finding("no multiply item", "");
    e2e::AfterUpdates([] {
      e2e::NoteModals();
      Finding("after cancel", Walls());
      Finding("input running", LoopState().nesting > 1 ? 1 : 0);
      CheckRedraw("cancelled", [] { e2e::QuitByMenu(); });
    });
  });
}

// A wall, the plan's 3D window opened over the plan by the Window menu and closed by File > Close:
// the plan it uncovered is drawn again.
constexpr int16_t kFileMenu = 129, kCloseItem = 4, kWindowMenu = 134;
void ClosedWindowUncoversThePlan() {
  DrawWall({0, 0}, {5, 0}, [] {
    // The 3D window (its model built; chosen again after the build's report).
    const bool opened = e2e::Open3DWindowInFront([] {
      Finding("3D open", FindWin(27) != nullptr ? 1 : 0);
      if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
      e2e::AfterUpdates([] {
        Finding("3D open after close", FindWin(27) != nullptr ? 1 : 0);
        CheckRedraw("window closed", [] { e2e::QuitByMenu(); });
      });
    });
    if (!opened) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

// The ink in a square of 9 x 9 pixels of the plan window centred on a model point's pixel; -1 when
// the point lies off the window.
int64_t InkAround(Coord c) {
  tb::Point g{};
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  if (plan == nullptr || !e2e::PlanPoint(c, &g)) return -1;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(plan);
  tb::GlobalToLocal(&g);
  tb::SetPort(saved);
  return e2e::InkInWindow(plan, tb::Rect{static_cast<int16_t>(g.v - 4), static_cast<int16_t>(g.h - 4),
                                         static_cast<int16_t>(g.v + 5), static_cast<int16_t>(g.h + 5)});
}

// The grid snap switched on in the Info box (the second cell of its grid strip): the lock mark shows at the
// cursor over empty ground. The mouse rests at (2.05, 2.05), View > Redraw, then the mouse goes to
// (5.05, 3.05): the ink at both places is noted after each step, and the plan is compared with a full
// redraw at the end.
constexpr int16_t kGridChoice = 2;
void GridSnapMarkThroughARedraw() {
  tb::WindowPtr box = PaletteWin(kInfoBoxPalette);
  const InfoBoxItem& it = GetInfoBoxItem(kInfoGridItem);
  if (box == nullptr || !it.shown) {
    Finding("no grid choice", "");
    return e2e::QuitByMenu();
  }
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(box), kInfoGridItem, &type, &h, &r);
  const tb::Rect cell = InfoBoxCellRect(r, it.min, it.max, kGridChoice);
  e2e::ClickAt(e2e::GlobalOf(box, tb::Point{static_cast<int16_t>((cell.top + cell.bottom) / 2),
                                            static_cast<int16_t>((cell.left + cell.right) / 2)}));
  e2e::Pause(tb::GetDblTime() + 1);
  Then([] {
    Finding("grid mode", GridMode());
    tb::Point at{};
    if (!e2e::PlanPoint({2.05, 2.05}, &at)) return e2e::QuitByMenu();
    e2e::MoveTo(at);
    e2e::AfterUpdates([] {
      Finding("ink at the rest", InkAround({2.05, 2.05}));
      CheckRedraw("rested", [] {
        Finding("ink at the rest after the redraw", InkAround({2.05, 2.05}));
        tb::Point at{};
        if (!e2e::PlanPoint({5.05, 3.05}, &at)) return e2e::QuitByMenu();
        e2e::MoveTo(at);
        e2e::AfterUpdates([] {
          Finding("ink at the old rest", InkAround({2.05, 2.05}));
          Finding("ink at the new rest", InkAround({5.05, 3.05}));
          CheckRedraw("moved on", [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

class PlanRedrawProgram : public e2e::ProgramTest {};

TEST_F(PlanRedrawProgram, CtrlDDragsTheSelectedWallByTheTwoClicksInOneStep) {
  const e2e::RunResult r = Run(DragByCtrlD);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_GT(r.Int("band ink"), 0) << "the band runs from the first click to the mouse\n" << r.Describe();
  EXPECT_EQ(r.Get("moved"), "(0.00 -1.00)-(5.00 -1.00) ") << r.Describe();
  EXPECT_EQ(r.Int("steps after"), r.Int("steps before") + 1) << "one undo step\n" << r.Describe();
  EXPECT_EQ(r.Int("ink at the old place"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink at the new place"), 0) << r.Describe();
  EXPECT_EQ(r.Int("moved differing", -1), 0) << "the screen shows the plan as a full redraw does\n" << r.Describe();
  EXPECT_EQ(r.Get("after undo"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Int("undone differing", -1), 0) << r.Describe();
}

TEST_F(PlanRedrawProgram, EscapeEndsTheDragWithoutALineLeft) {
  const e2e::RunResult r = Run(DragGivenUp);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("after escape"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  EXPECT_EQ(r.Int("escaped differing", -1), 0) << "no band left on the screen\n" << r.Describe();
}

TEST_F(PlanRedrawProgram, TheCopiesOfMultiplyShow) {
  const e2e::RunResult r = Run(MultiplyTwice);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("copied"), "(0.00 0.00)-(5.00 0.00) (0.00 -1.50)-(5.00 -1.50) (0.00 -3.00)-(5.00 -3.00) ")
      << r.Describe();
  EXPECT_GT(r.Int("ink at the second copy"), 0) << r.Describe();
  EXPECT_EQ(r.Int("multiplied differing", -1), 0) << r.Describe();
}

TEST_F(PlanRedrawProgram, AHiddenPaletteUncoversThePlanUnderIt) {
  const e2e::RunResult r = Run(HiddenPaletteUncoversTheWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no free ends")) << r.Describe();
  EXPECT_FALSE(r.Get("drawn").empty()) << r.Describe();
  EXPECT_EQ(r.Int("info box visible"), 0) << r.Describe();
  EXPECT_EQ(r.Int("palette hidden differing", -1), 0) << r.Describe();
}

TEST_F(PlanRedrawProgram, ASelectedWallDraggedWithTheArrowShowsOnlyAtItsNewPlace) {
  const e2e::RunResult r = Run(PressAndDragTheSelectedWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("dragged"), "(0.00 -1.00)-(5.00 -1.00) ") << r.Describe();
  EXPECT_EQ(r.Int("steps after"), r.Int("steps before") + 1) << r.Describe();
  EXPECT_EQ(r.Int("ink at the old place"), 0) << r.Describe();
  EXPECT_EQ(r.Int("dragged differing", -1), 0) << r.Describe();
}

TEST_F(PlanRedrawProgram, CtrlDFromTheWallsEndMovesTheWholeWall) {
  const e2e::RunResult r = Run(CtrlDFromTheWallsEnd);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("moved"), "(0.00 -1.00)-(5.00 -1.00) ") << r.Describe();
  EXPECT_EQ(r.Int("steps after"), r.Int("steps before") + 1) << r.Describe();
  EXPECT_EQ(r.Int("moved differing", -1), 0) << r.Describe();
}

TEST_F(PlanRedrawProgram, EscapeEndsMultiplyWithoutACopyOrALineLeft) {
  const e2e::RunResult r = Run(MultiplyGivenUp);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_GT(r.Int("band ink"), 0) << "the band runs from the first click to the mouse\n" << r.Describe();
  EXPECT_EQ(r.Get("after escape"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  EXPECT_EQ(r.Int("multiply escaped differing", -1), 0) << "no band left on the screen\n" << r.Describe();
}

TEST_F(PlanRedrawProgram, AClosedWindowUncoversThePlanUnderIt) {
  const e2e::RunResult r = Run(ClosedWindowUncoversThePlan);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_EQ(r.Int("3D open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("3D open after close"), 0) << r.Describe();
  EXPECT_EQ(r.Int("window closed differing", -1), 0) << r.Describe();
}

TEST_F(PlanRedrawProgram, ACancelledDialogLeavesThePlanAsAFullRedrawDrawsIt) {
  const e2e::RunResult r = Run(CancelledDialogUncoversThePlan);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("after cancel"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Int("input running"), 0) << r.Describe();
  EXPECT_EQ(r.Int("cancelled differing", -1), 0) << r.Describe();
}

// With the grid snap on, the 2 x 2 mark at the cursor stays where the cursor is through View > Redraw
// and moves with it afterwards: no dot is inverted back in where it was before the redraw.
TEST_F(PlanRedrawProgram, TheGridSnapsMarkFollowsTheCursorThroughARedraw) {
  const e2e::RunResult r = Run(GridSnapMarkThroughARedraw);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no grid choice")) << r.Describe();
  ASSERT_TRUE(r.Int("grid mode") == 1 || r.Int("grid mode") == 2) << r.Describe();
  EXPECT_EQ(r.Int("ink at the rest"), 4) << "the mark at the cursor\n" << r.Describe();
  EXPECT_EQ(r.Int("rested differing", -1), 0) << r.Describe();
  EXPECT_EQ(r.Int("ink at the rest after the redraw"), 4) << "the redraw keeps the mark at the cursor\n" << r.Describe();
  EXPECT_EQ(r.Int("ink at the old rest"), 0) << "no dot left or inverted back in\n" << r.Describe();
  EXPECT_EQ(r.Int("ink at the new rest"), 4) << r.Describe();
  EXPECT_EQ(r.Int("moved on differing", -1), 0) << r.Describe();
}

}  // namespace

}  // namespace plan_redraw_program_test
