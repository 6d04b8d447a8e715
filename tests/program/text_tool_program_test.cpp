// The text tool as a user places a text, through the real program: a click where the text starts,
// the text typed (the field widens with it), the keypad's Enter to end it. The text is stored, drawn
// at its size where it was placed, and drawn the same by View > Redraw; a drag gives a box text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "tools/coord_lock.h"
#include "tools/loop_tools.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace text_tool_program_test {

namespace {

using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr uint8_t kKeypadEnter = 3;

// The ink of the whole plan drawing area on the screen.
int64_t PlanInk() {
  tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
  return plan != nullptr ? e2e::InkInWindow(plan, GetWinDrawRect(plan, 0)) : -1;
}

void NoteText(const std::string& key) {
  Finding(key + " texts", e2e::CountLiveElems(kWordType));
  const int32_t ind = e2e::FirstLiveElem(kWordType);
  if (ind == 0) return;
  Word w;
  std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
  FindingReal(key + " anchor x", w.anchor.x);
  FindingReal(key + " anchor y", w.anchor.y);
  Finding(key + " lines", w.lineCount);
}

// The text tool, one click at (2, 2), "Hall", the keypad's Enter.
void PlaceHall() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({2, 2})) return e2e::QuitByMenu();
    Then([] {
      Finding("typing after the click", LoopTools().textInput);
      const tb::Rect f = LoopTools().textField;
      Finding("field width before", f.right - f.left);
      e2e::TypeText("Hall");
      Then([] {
        const tb::Rect f = LoopTools().textField;
        Finding("field width typed", f.right - f.left);
        e2e::PressKey(kKeypadEnter);
        e2e::AfterUpdates([] {
          Finding("typing after enter", LoopTools().textInput);
          NoteText("placed");
          // The text's ink: right of and below its top-left anchor at (2, 2).
          Finding("text ink", e2e::InkIn({2, 1.2}, {4.5, 2.05}));
          Finding("plan ink", PlanInk());
          e2e::ComparePlanWithRedraw([](int64_t differing) {
            Finding("redraw differing", differing);
            Finding("text ink after redraw", e2e::InkIn({2, 1.2}, {4.5, 2.05}));
            Finding("plan ink after redraw", PlanInk());
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// "Hall" typed as a user types it (shift held for the capital) and placed; the mouse moved over the
// plan and the plan compared with a full redraw (View > Redraw); moved again and compared again.
void PlaceHallAndMove() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({2, 2})) return e2e::QuitByMenu();
    Then([] {
      // The capital typed as a user types it: shift held around the key.
      tb::ScriptKeyDown(0, tb::kShiftKeyCode);
      e2e::PressKey('H');
      tb::ScriptKeyUp(tb::kShiftKeyCode);
      e2e::TypeText("all");
      Then([] {
        e2e::PressKey(kKeypadEnter);
        e2e::AfterUpdates([] {
          tb::Point at{};
          if (!e2e::PlanPoint({6, 4}, &at)) return e2e::QuitByMenu();
          e2e::MoveTo(at);
          e2e::AfterUpdates([] {
            Finding("lock after the move", CoordLock());
            e2e::ComparePlanWithRedraw([](int64_t differing) {
              Finding("moved differing", differing);
              tb::Point at{};
              if (!e2e::PlanPoint({7, 5}, &at)) return e2e::QuitByMenu();
              e2e::MoveTo(at);
              e2e::AfterUpdates([] {
                e2e::ComparePlanWithRedraw([](int64_t differing) {
                  Finding("moved after redraw differing", differing);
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

// The text tool, a drag from (1, 3) to (5, 1): a box text; "Box" and a click outside end it.
void DragABox() {
  if (!e2e::ClickTool(kTextTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point from{}, to{};
    if (!e2e::PlanPoint({1, 3}, &from) || !e2e::PlanPoint({5, 1}, &to)) return e2e::QuitByMenu();
    tb::ScriptDrag(from, to, 6);
    Then([] {
      Finding("typing in the box", LoopTools().textInput);
      e2e::TypeText("Box");
      Then([] {
        if (!e2e::ClickPlan({8, -3})) return e2e::QuitByMenu();
        e2e::PressKey(27);
        Then([] {
          const int32_t ind = e2e::FirstLiveElem(kWordType);
          Finding("box texts", e2e::CountLiveElems(kWordType));
          if (ind != 0) {
            Word w;
            std::memcpy(&w, GetElemRec(kWordType, ind), sizeof w);
            FindingReal("box width", w.blockWidth);
          }
          e2e::ComparePlanWithRedraw([](int64_t differing) {
            Finding("box differing", differing);
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

class TextToolProgram : public e2e::ProgramTest {};

TEST_F(TextToolProgram, AClickTheTypedTextAndEnterPlaceAVisibleText) {
  const e2e::RunResult r = Run(PlaceHall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("typing after the click"), 3) << "one click starts the typing\n" << r.Describe();
  EXPECT_GT(r.Int("field width typed"), r.Int("field width before") + 10) << "the field widens with the text\n"
                                                                        << r.Describe();
  EXPECT_EQ(r.Int("typing after enter"), 0) << r.Describe();
  EXPECT_EQ(r.Int("placed texts"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("placed anchor x"), 2.0, 0.1) << r.Describe();
  EXPECT_NEAR(r.Real("placed anchor y"), 2.0, 0.1) << r.Describe();
  EXPECT_EQ(r.Int("placed lines"), 1) << r.Describe();
  EXPECT_GT(r.Int("text ink"), 20) << "the text is drawn at its size, not as a dot\n" << r.Describe();
  // View > Redraw draws the text where it was, and nothing else (no stray line).
  EXPECT_GT(r.Int("text ink after redraw"), 20) << r.Describe();
  EXPECT_EQ(r.Int("text ink after redraw"), r.Int("text ink")) << r.Describe();
}

// Once the text is placed the plan equals a full redraw pixel for pixel: the typing field, its caret
// and the input's feedback leave no ink behind, and the placed text's letters stand on the pixels the
// redraw puts them on (the text typed into the field before does not shift them).
TEST_F(TextToolProgram, ThePlanAfterPlacingATextEqualsAFullRedraw) {
  const e2e::RunResult r = Run(PlaceHall);
  EXPECT_EQ(r.Int("placed texts"), 1) << r.Describe();
  EXPECT_GT(r.Int("plan ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("redraw differing", -1), 0) << r.Describe();
  EXPECT_EQ(r.Int("plan ink after redraw"), r.Int("plan ink")) << r.Describe();
}

// A capital typed with shift held starts no direction snap: no lock is left on once the text is
// placed, and moves over the plan leave it as a full redraw draws it (no mark of a lock).
TEST_F(TextToolProgram, MovesAfterPlacingLeaveThePlanAsAFullRedrawDrawsIt) {
  const e2e::RunResult r = Run(PlaceHallAndMove);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("lock after the move", -1), kLockNone) << r.Describe();
  EXPECT_EQ(r.Int("moved differing", -1), 0) << r.Describe();
  EXPECT_EQ(r.Int("moved after redraw differing", -1), 0) << r.Describe();
}

TEST_F(TextToolProgram, ADragGivesABoxText) {
  const e2e::RunResult r = Run(DragABox);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("typing in the box"), 3) << r.Describe();
  EXPECT_EQ(r.Int("box texts"), 1) << r.Describe();
  EXPECT_GT(r.Real("box width"), 0.0) << r.Describe();
  EXPECT_EQ(r.Int("box differing", -1), 0) << r.Describe();
}

}  // namespace

}  // namespace text_tool_program_test
