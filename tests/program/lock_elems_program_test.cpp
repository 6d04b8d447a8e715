// Locking through the real program, outside a shared project: a wall with a door, the wall selected
// by a click of the arrow tool and locked with Arrange > Lock; the door is locked with it, Edit >
// Move of the locked wall is refused and the wall stays; Arrange > Unlock frees both, and the move
// then works; Edit > Undo takes the move back and then the unlock, which gives the locks back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/backend/headless.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "tools/loop_tools.h"

namespace lock_elems_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using placed_door_steps::RunSteps;
using placed_door_steps::Step;

constexpr int16_t kDoorTool = 6;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1;
constexpr int16_t kMoveItem = 22;
constexpr int16_t kArrangeMenu = 154;
constexpr int16_t kLockItem = 6;
constexpr int16_t kUnlockItem = 7;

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

// The locks of the live records of a type, "n n ".
std::string Locks(ElemTypeCode type) {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h != nullptr && h->state > 0) text += std::to_string(h->lock) + " ";
  }
  return text;
}

void NoteState(const std::string& key) {
  Finding(key + " walls", Walls());
  Finding(key + " wall locks", Locks(kWallType));
  Finding(key + " door locks", Locks(kDoorType));
}

Step Menu(int16_t menu, int16_t item) {
  return [menu, item] {
    if (!e2e::ScriptMenuChoice(menu, item)) Finding("no menu item", menu * 100 + item);
    e2e::Pause(30);
  };
}

Step Click(Coord p) {
  return [p] {
    if (!ClickPlan(p)) e2e::QuitByMenu();
  };
}

Step Note(const std::string& key) {
  return [key] { NoteState(key); };
}

void LockMoveUnlock() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
        Note("drawn"),
        [] {
          if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
        },
        Click({1, 0}),
        Menu(kArrangeMenu, kLockItem),
        Note("locked"),
        [] { Finding("selected after lock", SelListCount()); },
        // Edit > Move of the locked wall: its reference point is clicked, and then where it would go.
        Menu(kEditMenu, kMoveItem),
        Click({0, 0}),
        Click({1, 0}),
        [] { e2e::PressKey(27); },
        Note("refused"),
        [] { Finding("selected after refusal", SelListCount()); },
        Click({1, 0}),
        [] { Finding("selected before unlock", SelListCount()); },
        Menu(kArrangeMenu, kUnlockItem),
        Note("unlocked"),
        Click({1, 0}),
        Menu(kEditMenu, kMoveItem),
        Click({0, 0}),
        Click({1, 0}),
        Note("moved"),
        Menu(kEditMenu, kUndoItem),
        Note("move undone"),
        Menu(kEditMenu, kUndoItem),
        Note("unlock undone"),
        [] {
          e2e::NoteModals();
          e2e::QuitByMenu();
        },
    });
    RunSteps(steps);
  });
}

constexpr int16_t kLabelTool = 18;
constexpr int16_t kLabelTextDlg = 1254;
constexpr int16_t kSelectAllItem = 9;

// A free label placed with the label tool, everything selected with Edit > Select All and locked:
// the label is replaced by one copy that carries the lock (none is left twice); Undo gives the old
// label back unlocked.
void LockALabel() {
  tb::AnswerModal(kLabelTextDlg, {tb::TypeIntoItem(3, "Door A"), tb::ClickItem(1)});
  if (!e2e::ClickTool(kLabelTool)) return e2e::QuitByMenu();
  e2e::Then([] {
    if (!ClickPlan({1, 1}) || !ClickPlan({2, 2}) || !ClickPlan({4, 3})) return e2e::QuitByMenu();
    e2e::AfterModal(kLabelTextDlg, 0, [] {
      auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
          [] { Finding("placed labels", Locks(kLabelType)); },
          [] {
            if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
          },
          Menu(kEditMenu, kSelectAllItem),
          Menu(kArrangeMenu, kLockItem),
          [] { Finding("locked labels", Locks(kLabelType)); },
          Menu(kEditMenu, kUndoItem),
          [] {
            Finding("undone labels", Locks(kLabelType));
            e2e::NoteModals();
            e2e::QuitByMenu();
          },
      });
      RunSteps(steps);
    });
  });
}

constexpr int16_t kWindowTool = 5;
constexpr int16_t kCameraTool = 26;

// A window placed in a wall and a camera beside it. With the arrow, Edit > Select All and Arrange >
// Lock lock the wall and its window; the camera, clicked with the arrow and locked, carries the lock
// and there is still one camera (a camera is given its lock in place, not copied). Undo gives the
// camera back unlocked, a second Undo the wall and the window.
void LockAWindowAndACamera() {
  e2e::PlaceOpeningInWall(kWindowTool, [] {
    auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
        [] {
          if (!e2e::ClickTool(kCameraTool)) e2e::QuitByMenu();
        },
        Click({1, 2}),
        Click({1.5, 3}),
        [] {
          Finding("placed windows", Locks(kWindType));
          Finding("placed cameras", Locks(kCameraType));
          if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
        },
        Menu(kEditMenu, kSelectAllItem),
        Menu(kArrangeMenu, kLockItem),
        [] {
          Finding("locked walls", Locks(kWallType));
          Finding("locked windows", Locks(kWindType));
        },
        Click({1, 2}),
        [] { Finding("selected camera", SelListCount()); },
        Menu(kArrangeMenu, kLockItem),
        [] {
          Finding("locked cameras", Locks(kCameraType));
        },
        Menu(kEditMenu, kUndoItem),
        [] { Finding("undone cameras", Locks(kCameraType)); },
        Menu(kEditMenu, kUndoItem),
        [] {
          Finding("undone walls", Locks(kWallType));
          Finding("undone windows", Locks(kWindType));
          e2e::NoteModals();
          e2e::QuitByMenu();
        },
    });
    RunSteps(steps);
  });
}

class LockElemsProgram : public e2e::ProgramTest {};

TEST_F(LockElemsProgram, AWindowIsLockedWithItsWallAndALockedCameraIsNotLeftTwice) {
  const e2e::RunResult r = Run(LockAWindowAndACamera);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no menu item")) << r.Describe();
  ASSERT_EQ(r.Get("placed windows"), "0 ") << r.Describe();
  ASSERT_EQ(r.Get("placed cameras"), "0 ") << r.Describe();
  EXPECT_EQ(r.Get("locked walls"), "1 ") << r.Describe();
  EXPECT_EQ(r.Get("locked windows"), "1 ") << r.Describe();
  EXPECT_EQ(r.Int("selected camera"), 1) << r.Describe();
  EXPECT_EQ(r.Get("locked cameras"), "1 ") << "one camera, locked" << r.Describe();
  EXPECT_EQ(r.Get("undone walls"), "0 ") << r.Describe();
  EXPECT_EQ(r.Get("undone windows"), "0 ") << r.Describe();
  EXPECT_EQ(r.Get("undone cameras"), "0 ") << r.Describe();
}

TEST_F(LockElemsProgram, ALockedWallAndItsDoorRefuseTheMoveUntilUnlocked) {
  const e2e::RunResult r = Run(LockMoveUnlock);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no menu item")) << r.Describe();
  ASSERT_EQ(r.Get("drawn walls"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  ASSERT_EQ(r.Get("drawn door locks"), "0 ") << r.Describe();
  // Outside a shared project a lock is 1; the door is locked with its wall, and nothing is doubled.
  EXPECT_EQ(r.Get("locked walls"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("locked wall locks"), "1 ") << r.Describe();
  EXPECT_EQ(r.Get("locked door locks"), "1 ") << r.Describe();
  EXPECT_EQ(r.Get("refused walls"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("refused wall locks"), "1 ") << r.Describe();
  EXPECT_EQ(r.Get("unlocked wall locks"), "0 ") << r.Describe();
  EXPECT_EQ(r.Get("unlocked door locks"), "0 ") << r.Describe();
  EXPECT_EQ(r.Get("moved walls"), "(1.00 0.00)-(6.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("move undone walls"), "(0.00 0.00)-(5.00 0.00) ") << r.Describe();
  EXPECT_EQ(r.Get("unlock undone wall locks"), "1 ") << r.Describe();
  EXPECT_EQ(r.Get("unlock undone door locks"), "1 ") << r.Describe();
}

TEST_F(LockElemsProgram, ALockedFreeLabelIsNotLeftTwice) {
  const e2e::RunResult r = Run(LockALabel);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("placed labels"), "0 ") << r.Describe();
  EXPECT_EQ(r.Get("locked labels"), "1 ") << r.Describe();
  EXPECT_EQ(r.Get("undone labels"), "0 ") << r.Describe();
}

}  // namespace

}  // namespace lock_elems_program_test
