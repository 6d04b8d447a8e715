// An Undo typed while a command is still redrawing: Edit > Polygon Editing > Label Selection on a
// selected wall and Command-Z typed at once, before the labelling's redraw is over. The key stops
// that redraw (a user break) and is taken afterwards; the Undo's own redraw must still run in full:
// the wall is drawn again and a click on it selects it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "database/element_tables.h"
#include "database/selection.h"
#include "program/program_rig.h"

namespace undo_click_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kColumnTool = 4;
constexpr uint8_t kEscapeKey = 27;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kPolygonEditingItem = 16;
constexpr int16_t kPolygonEditingMenu = 146;
constexpr int16_t kLabelSelectionItem = 3;

using Step = std::function<void()>;

void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    RunSteps(steps, i + 1);
  });
}

void LabelThenUndoAtOnce() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kWallTool); },
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); },
      [] {
        ClickPlan({-3, 2});
        ClickPlan({3, 2});
      },
      [] { ClickTool(kArrowTool); },
      [] { ClickPlan({0, 2}); },
      [] {
        Finding("selected", SelListCount());
        Finding("ink before", e2e::InkIn({-2, 1.7}, {2, 2.3}));
        // The menu choice and the Undo key go in together: the key waits in the queue while the
        // labelling redraws.
        if (!e2e::ScriptSubmenuChoice(kEditMenu, kPolygonEditingItem, kPolygonEditingMenu, kLabelSelectionItem)) {
          Finding("no item", 1);
        }
        e2e::CommandKey('z');
      },
      [] {
        Finding("labels after undo", e2e::CountLiveElems(kLabelType));
        Finding("ink after undo", e2e::InkIn({-2, 1.7}, {2, 2.3}));
        // The first click after the Undo, straight on the wall.
        ClickPlan({0, 2});
      },
      [] {
        Finding("selected again", SelListCount());
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

// A column placed with one click and Escape typed at once: the Escape waits in the queue while the
// column draws and stops that drawing. The break ends with it: a second column, placed afterwards,
// is drawn, and so is the first one once the window is redrawn.
void ColumnThenEscape() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kColumnTool); },
      [] {
        ClickPlan({2, 2});
        e2e::PressKey(kEscapeKey);
      },
      [] {
        Finding("columns", e2e::CountLiveElems(kColuType));
        ClickPlan({-2, -2});
      },
      [] {
        Finding("columns after second", e2e::CountLiveElems(kColuType));
        Finding("ink of the second", e2e::InkIn({-2.1, -2.1}, {-1.9, -1.9}));
        Finding("ink of the first", e2e::InkIn({1.9, 1.9}, {2.1, 2.1}));
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

class UndoClickProgram : public e2e::ProgramTest {};

TEST_F(UndoClickProgram, UndoTypedDuringARedrawLeavesThePlanDrawnAndClickable) {
  const e2e::RunResult r = Run(LabelThenUndoAtOnce);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 1) << r.Describe();
  ASSERT_GT(r.Int("ink before"), 0) << r.Describe();
  EXPECT_EQ(r.Get("no item"), "") << r.Describe();
  EXPECT_EQ(r.Int("labels after undo"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink after undo"), 0) << "the Undo's redraw stopped at once\n" << r.Describe();
  EXPECT_EQ(r.Int("selected again"), 1) << r.Describe();
}

TEST_F(UndoClickProgram, EscapeAfterAColumnLeavesItAndTheNextColumnDrawn) {
  const e2e::RunResult r = Run(ColumnThenEscape);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("columns"), 1) << r.Describe();
  EXPECT_EQ(r.Int("columns after second"), 2) << r.Describe();
  EXPECT_GT(r.Int("ink of the second"), 0) << r.Describe();
  EXPECT_GT(r.Int("ink of the first"), 0) << r.Describe();
}

}  // namespace

}  // namespace undo_click_program_test
