// The transform commands through the real program: a wall drawn with the wall tool, selected by a
// click of the arrow tool, moved by Edit > Move with its two points clicked in the plan; Edit > Undo
// puts it back and Edit > Redo moves it again; the selected wall dragged by its body moves too; while
// the move's second point is given the wall's outline follows the cursor and is gone afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "tools/loop_tools.h"

namespace xform_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kMoveItem = 22;
constexpr int16_t kWallMethodRef = 1121;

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

void MoveAWall() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("drawn", Walls());
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ScriptMenuChoice(kEditMenu, kMoveItem)) Finding("no move item", "");
            Then([] {
              if (!ClickPlan({0, 0}) || !ClickPlan({1, 0})) return e2e::QuitByMenu();
              Then([] {
                e2e::NoteModals();
                Finding("moved", Walls());
                // The names of the steps in the log: the wall's drawing, then the move.
                std::string names;
                UndoEntry e{};
                for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
                  if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
                }
                Finding("steps", names);
                if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                Then([] {
                  Finding("after undo", Walls());
                  if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
                  Then([] {
                    Finding("after redo", Walls());
                    e2e::QuitByMenu();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// The highest begin point's y among the live walls.
double HighestWallBeginY() {
  double high = -1e300;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node b;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    high = b.pos.y > high ? b.pos.y : high;
  }
  return high;
}

// Two walls 3 m apart; the second selected and moved by Edit > Move whose reference point is
// clicked two pixels below the first wall's reference line, at no point of it, and whose second
// point is the second wall's begin point: the reference point snaps onto that line as any point
// input does, so the wall moves up by exactly 3 m.
void MoveByAPointOnAnotherWallsEdge() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan({0, 3}) || !ClickPlan({5, 3})) return e2e::QuitByMenu();
        Then([] {
          Finding("drawn", Walls());
          if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan({2.5, 3})) return e2e::QuitByMenu();
            Then([] {
              if (!e2e::ScriptMenuChoice(kEditMenu, kMoveItem)) Finding("no move item", "");
              Then([] {
                tb::Point ref{};
                if (!e2e::PlanPoint({1.7, 0}, &ref)) return e2e::QuitByMenu();
                ref.v = static_cast<int16_t>(ref.v + 2);
                e2e::ClickAt(ref);
                e2e::Pause(tb::GetDblTime() + 1);
                if (!ClickPlan({0, 3})) return e2e::QuitByMenu();
                Then([] {
                  e2e::NoteModals();
                  Finding("moved", Walls());
                  e2e::FindingReal("moved begin y", HighestWallBeginY());
                  e2e::QuitByMenu();
                });
              });
            });
          });
        });
      });
    });
  });
}

// A wall drawn, selected by a click of the arrow tool, then dragged by its body one metre up.
void DragAWall() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            tb::Point from{};
            if (!e2e::PlanPoint({2.5, 0}, &from)) return e2e::QuitByMenu();
            e2e::Pause(tb::GetDblTime() + 1);
            // The press on the wall's body and a move of a few pixels start the move from the press
            // point; with the default point input (a point is given by a press) the next click ends it.
            tb::ScriptDrag(from, tb::Point{static_cast<int16_t>(from.v - 40), from.h}, 8);
            if (!ClickPlan({2.5, 1})) return e2e::QuitByMenu();
            Then([] {
              e2e::NoteModals();
              Finding("dragged", Walls());
              if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
              Then([] {
                Finding("after undo", Walls());
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// A wall drawn and selected, Edit > Move with its first point given; the mouse then stands 3 m
// above it, where the wall's outline follows it, and the move is ended 3 m below.
void MoveWithOutline() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            Finding("ink above before", e2e::InkIn({1.5, 2.6}, {3.5, 3.4}));
            if (!e2e::ScriptMenuChoice(kEditMenu, kMoveItem)) Finding("no move item", "");
            Then([] {
              if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
              tb::Point above{};
              if (!e2e::PlanPoint({0, 3}, &above)) return e2e::QuitByMenu();
              e2e::MoveTo(above);
              e2e::Pause(3);
              Then([] {
                Finding("ink above during", e2e::InkIn({1.5, 2.6}, {3.5, 3.4}));
                if (!ClickPlan({0, -3})) return e2e::QuitByMenu();
                Then([] {
                  e2e::Pause(3);
                  Then([] {
                    Finding("moved", Walls());
                    Finding("ink above after", e2e::InkIn({1.5, 2.6}, {3.5, 3.4}));
                    Finding("ink below after", e2e::InkIn({1.5, -3.4}, {3.5, -2.6}));
                    e2e::QuitByMenu();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// A wall drawn and selected, Edit > Move with its first point given; a right click opens the input's
// context menu, whose first item, "Make Copies", is chosen; the second point then makes a copy.
void MoveSwitchedToCopy() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            if (!e2e::ScriptMenuChoice(kEditMenu, kMoveItem)) Finding("no move item", "");
            Then([] {
              if (!ClickPlan({0, 0})) return e2e::QuitByMenu();
              tb::Point at{};
              if (!e2e::PlanPoint({2, 2}, &at)) return e2e::QuitByMenu();
              // The context menu opens at the click; its items' places from a menu of the same
              // items (the switch, the cancel, a separator and three of the View menu).
              tb::MenuHandle replica = tb::NewMenu(4998, reinterpret_cast<const uint8_t*>("\x01x"));
              for (const char* item : {"Make Copies", "Cancel Input", "-", "a", "b", "c"}) tb::appendmenu(replica, item);
              tb::Rect first{};
              const bool placed = tb::GetPopUpItemRect(replica, at.v, at.h, 0, 1, &first);
              tb::DisposeMenu(replica);
              if (!placed) return e2e::QuitByMenu();
              e2e::MoveTo(at);
              tb::ScriptRightDown();
              tb::ScriptRightUp();
              // The menu is up while it waits for the click on its item.
              const tb::Point item{static_cast<int16_t>((first.top + first.bottom) / 2),
                                   static_cast<int16_t>((first.left + first.right) / 2)};
              Then([item] {
                tb::ScriptMouseMove(item);
                tb::ScriptMouseDown();
                tb::ScriptMouseUp();
                e2e::Pause(tb::GetDblTime() + 1);
              });
              Then([] {
                if (!ClickPlan({1, 0})) return e2e::QuitByMenu();
                Then([] {
                  e2e::NoteModals();
                  Finding("after", Walls());
                  std::string names;
                  UndoEntry e{};
                  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
                    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
                  }
                  Finding("steps", names);
                  if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                  Then([] {
                    Finding("after undo", Walls());
                    e2e::QuitByMenu();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

// A wall drawn and selected, Edit > Multiply answered with rotate, 2 copies, distribute; the centre
// and the start are clicked, and the mouse goes round clockwise a quarter turn before the end is
// clicked: the quarter turn clockwise is shared by the two copies.
void MultiplyTurnedClockwise() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan({2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            tb::AnswerModal(1212, {tb::ClickItem(6), tb::TypeIntoItem(12, "2"), tb::ClickItem(9), tb::PauseModal(30),
                                   tb::PressModalKey(13)});
            if (!e2e::ScriptMenuChoice(kEditMenu, 29)) Finding("no multiply item", "");
            Then([] {
              if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
              Then([] {
                for (Coord c : {Coord{4.9, -1}, Coord{4, -3}, Coord{2, -4.5}}) {
                  tb::Point p{};
                  if (!e2e::PlanPoint(c, &p)) return e2e::QuitByMenu();
                  e2e::MoveTo(p);
                  e2e::Pause(3);
                }
                Then([] {
                  if (!ClickPlan({0, -5})) return e2e::QuitByMenu();
                  Then([] {
                    e2e::NoteModals();
                    Finding("turned", Walls());
                    e2e::QuitByMenu();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

class XformProgram : public e2e::ProgramTest {};

TEST_F(XformProgram, ARotationGivenClockwiseByItsArcTurnsTheCopiesClockwise) {
  const e2e::RunResult r = Run(MultiplyTurnedClockwise);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  // A coordinate that rounds to zero may print with its sign.
  std::string turned = r.Get("turned");
  for (size_t at = turned.find("-0.00"); at != std::string::npos; at = turned.find("-0.00")) turned.erase(at, 1);
  EXPECT_EQ(turned, "(0.00 0.00)-(5.00 0.00) (0.00 0.00)-(3.54 -3.54) (0.00 0.00)-(0.00 -5.00) ") << r.Describe();
}

TEST_F(XformProgram, MakeCopiesFromTheInputsContextMenuTurnsAMoveIntoACopy) {
  const e2e::RunResult r = Run(MoveSwitchedToCopy);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("after"), "(0.00 0.00)-(5.00 0.00) (1.00 0.00)-(6.00 0.00) ") << r.Describe();
  const std::string steps = r.Get("steps");
  ASSERT_GE(steps.size(), 2u) << r.Describe();
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1002 ")
      << "the step keeps the name of the move\n" << r.Describe();
  EXPECT_EQ(r.Get("after undo"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
}

TEST_F(XformProgram, TheOutlineFollowsTheCursorDuringAMoveAndGoesAfterIt) {
  const e2e::RunResult r = Run(MoveWithOutline);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("ink above before"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink above during"), 2) << r.Describe();
  EXPECT_EQ(r.Get("moved"), "(0.00 -3.00)-(5.00 -3.00) ") << r.Describe();
  EXPECT_EQ(r.Int("ink above after"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink below after"), 2) << r.Describe();
}

TEST_F(XformProgram, DraggingTheSelectedWallMovesItAndUndoPutsItBack) {
  const e2e::RunResult r = Run(DragAWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Get("dragged"), "(0.00 1.00)-(5.00 1.00) ") << r.Describe();
  EXPECT_EQ(r.Get("after undo"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
}

TEST_F(XformProgram, TheReferencePointSnapsOntoAnotherWallsLine) {
  const e2e::RunResult r = Run(MoveByAPointOnAnotherWallsEdge);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("drawn"), "(0.00 0.00)-(5.00 0.00) (0.00 3.00)-(5.00 3.00) ") << r.Describe();
  // Moved from the first wall's line to the second wall's own begin point: up by exactly 3 m.
  EXPECT_NEAR(r.Real("moved begin y"), 6.0, 1e-9) << r.Describe();
}

TEST_F(XformProgram, EditMoveMovesTheSelectedWallAndUndoPutsItBack) {
  const e2e::RunResult r = Run(MoveAWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("drawn"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_FALSE(r.Has("no move item")) << r.Describe();
  EXPECT_EQ(r.Get("moved"), "(1.00 0.00)-(6.00 0.00) ") << r.Describe();
  const std::string steps = r.Get("steps");
  EXPECT_EQ(steps.substr(steps.rfind(' ', steps.size() - 2) + 1), "1002 ") << r.Describe();
  EXPECT_EQ(r.Get("after undo"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("after redo"), "(1.00 0.00)-(6.00 0.00) ") << r.Describe();
}

}  // namespace

}  // namespace xform_program_test
