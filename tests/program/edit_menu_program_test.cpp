// Edit > Undo and Edit > Redo through the real program: a column placed with the column tool is taken
// away by Undo (the plan and the screen lose it) and brought back by Redo where it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/backend/headless.h"
#include "program/program_rig.h"

namespace edit_menu_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kColumnTool = 4;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1, kRedoItem = 2;
constexpr Coord kColumnAt{2.5, 1.5};
constexpr int16_t kColuDlg = 1240;
constexpr int16_t kColuFillItem = 33;

void Note(const std::string& when) {
  Finding(when + " columns", e2e::CountLiveElems(kColuType));
  // The column's body around its centre (its outline and fill), away from the origin's mark.
  Finding(when + " ink", e2e::InkIn({kColumnAt.x - 0.3, kColumnAt.y - 0.3}, {kColumnAt.x + 0.3, kColumnAt.y + 0.3}));
  const int32_t ind = e2e::FirstLiveElem(kColuType);
  if (ind == 0) return;
  Colu c;
  std::memcpy(&c, GetElemRec(kColuType, ind), sizeof c);
  e2e::FindingReal(when + " x", c.centre.x);
  e2e::FindingReal(when + " y", c.centre.y);
}

void Menu(int16_t item, const std::string& when, void (*next)()) {
  if (!e2e::ScriptMenuChoice(kEditMenu, item)) Finding("no item " + when, "");
  e2e::Pause(2);
  Then([when, next] {
    Note(when);
    next();
  });
}

// The column tool's settings (a double click on its button) get the empty fill, so that the column
// draws its outline; then the tool places a column with one click.
void PlaceUndoRedo() {
  Then([] {
    Note("empty");
    tb::AnswerModal(kColuDlg, {tb::TypeIntoItem(kColuFillItem, "2"), tb::ClickItem(1)});
    tb::Point p{};
    if (!e2e::ToolButtonPoint(kColumnTool, &p)) return e2e::QuitByMenu();
    e2e::MoveTo(p);
    e2e::ClickAt(p);
    e2e::ClickAt(p);
    e2e::Pause(tb::GetDblTime() + 1);
    e2e::AfterModal(kColuDlg, 0, [] {
      if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
      Then([] {
      if (!e2e::ClickPlan(kColumnAt)) return e2e::QuitByMenu();
      e2e::Pause(2);
      Then([] {
        Note("placed");
        Menu(kUndoItem, "undone", [] { Menu(kRedoItem, "redone", [] { e2e::QuitByMenu(); }); });
      });
      });
    });
  });
}

class EditMenuProgram : public e2e::ProgramTest {};

TEST_F(EditMenuProgram, UndoTakesAPlacedColumnAwayAndRedoBringsItBackWhereItWas) {
  const e2e::RunResult r = Run(PlaceUndoRedo);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no item undone") || r.Has("no item redone")) << r.Describe();
  ASSERT_EQ(r.Int("empty columns"), 0) << r.Describe();
  EXPECT_EQ(r.Int("empty ink"), 0) << r.Describe();
  ASSERT_EQ(r.Int("placed columns"), 1) << r.Describe();
  EXPECT_GT(r.Int("placed ink"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("placed x"), kColumnAt.x, 0.05) << r.Describe();
  EXPECT_NEAR(r.Real("placed y"), kColumnAt.y, 0.05) << r.Describe();

  EXPECT_EQ(r.Int("undone columns"), 0) << r.Describe();
  EXPECT_EQ(r.Int("undone ink"), 0) << "the screen loses the column\n" << r.Describe();

  ASSERT_EQ(r.Int("redone columns"), 1) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("redone x"), r.Real("placed x")) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("redone y"), r.Real("placed y")) << r.Describe();
  EXPECT_EQ(r.Int("redone ink"), r.Int("placed ink")) << "the same drawing again\n" << r.Describe();
}

}  // namespace

}  // namespace edit_menu_program_test
