// A column placed on a wall through the real program. The wall and column tools are set to the empty
// fill in their settings dialogs (so that only lines show), the wall tool draws a wall along x (its
// body below its reference line, y -0.3 .. 0), the column tool places a 0.3 square column centred on
// the reference line. The screen shows the column merged with the wall: the column's contour only
// outside the wall's body (none across the body where it stands in it), the wall's face line broken
// over the column, its far face whole. Edit > Undo takes the column away and gives the plain wall's
// drawing back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"

namespace column_in_wall_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kColuTool = 4;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWallDlg = 1231;
constexpr int16_t kWallFillItem = 30;
constexpr int16_t kColuDlg = 1240;
constexpr int16_t kColuFillItem = 33;

// Places the ink is counted in: thin rectangles over lines that the column and the wall may draw.
struct Probe {
  const char* name;
  Coord from, to;
};
const std::vector<Probe>& Probes() {
  static const std::vector<Probe> probes = {
      {"column edge inside wall", {2.92, -0.17}, {3.08, -0.13}},   // the column's edge at y -0.15
      {"column side inside wall", {2.83, -0.12}, {2.87, -0.04}},   // its side x 2.85 in the body
      {"column edge outside wall", {2.92, 0.13}, {3.08, 0.17}},    // its edge at y 0.15
      {"wall face over column", {2.92, -0.02}, {3.08, 0.02}},      // the face at y 0
      {"wall face away", {1.92, -0.02}, {2.08, 0.02}},
      {"wall far face", {2.92, -0.32}, {3.08, -0.28}},             // the face at y -0.3
  };
  return probes;
}

void Look(const std::string& when) {
  Finding(when + " columns", e2e::CountLiveElems(kColuType));
  for (const Probe& p : Probes()) Finding(when + " " + p.name, e2e::InkIn(p.from, p.to));
}

// A double click on a tool's button opens the tool's settings, answered by steps; next runs after.
void ToolDialog(int16_t tool, int16_t dlg, const std::vector<tb::ModalStep>& steps, void (*next)()) {
  tb::AnswerModal(dlg, steps);
  tb::Point p{};
  if (!e2e::ToolButtonPoint(tool, &p)) {
    Finding("missing tool button", tool);
    return e2e::QuitByMenu();
  }
  e2e::MoveTo(p);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::AfterModal(dlg, 0, [next] {
    e2e::NoteModals();
    next();
  });
}

void UndoAndLook() {
  if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
  e2e::Pause(2);
  Then([] {
    Look("undone");
    e2e::QuitByMenu();
  });
}

void PlaceColumn() {
  if (!ClickTool(kColuTool)) return e2e::QuitByMenu();
  Then([] {
    if (!ClickPlan({3, 0})) return e2e::QuitByMenu();
    Then([] {
      e2e::PressKey(27);
      e2e::Pause(2);
      Then([] {
        Look("column");
        e2e::DumpScreen();
        UndoAndLook();
      });
    });
  });
}

void DrawWall() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      Then([] {
        e2e::PressKey(27);
        Then([] {
          Finding("walls", e2e::CountLiveElems(kWallType));
          Look("wall");
          ToolDialog(kColuTool, kColuDlg, {tb::TypeIntoItem(kColuFillItem, "2"), tb::ClickItem(1)}, PlaceColumn);
        });
      });
    });
  });
}

void PlaceColumnOnWall() {
  ToolDialog(kWallTool, kWallDlg, {tb::TypeIntoItem(kWallFillItem, "2"), tb::ClickItem(1)}, DrawWall);
}

class ColumnInWallProgram : public e2e::ProgramTest {};

TEST_F(ColumnInWallProgram, AColumnOnAWallDrawsMergedWithItAndUndoGivesThePlainWallBack) {
  const e2e::RunResult r = Run(PlaceColumnOnWall);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("column columns"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone columns"), 0) << r.Describe();

  // The plain wall: both faces drawn, nothing where the column will stand outside it.
  EXPECT_GT(r.Int("wall wall face over column"), 2) << r.Describe();
  EXPECT_GT(r.Int("wall wall far face"), 2) << r.Describe();
  EXPECT_EQ(r.Int("wall column edge outside wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("wall column edge inside wall"), 0) << r.Describe();

  // With the column: its contour outside the wall, none inside the body; the wall's face cut at the
  // column, its far face and the face away from the column untouched.
  EXPECT_GT(r.Int("column column edge outside wall"), 2) << r.Describe();
  EXPECT_EQ(r.Int("column column edge inside wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("column column side inside wall"), 0) << r.Describe();
  EXPECT_EQ(r.Int("column wall face over column"), 0) << r.Describe();
  EXPECT_GT(r.Int("column wall far face"), 2) << r.Describe();
  EXPECT_GT(r.Int("column wall face away"), 2) << r.Describe();

  // Undone: the plain wall's drawing again.
  for (const Probe& p : Probes()) {
    EXPECT_EQ(r.Int(std::string("undone ") + p.name), r.Int(std::string("wall ") + p.name)) << p.name << "\n" << r.Describe();
  }
}

}  // namespace

}  // namespace column_in_wall_program_test
