// An Info box choice applied to the selection through the real program: two walls drawn with
// different reference kinds, both selected, the wall tool's reference kind picked in the Info box:
// only the wall of the other kind is replaced (its copy stays selected), in one undo step (503) that
// Edit > Undo takes back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"

namespace info_box_edit_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWallRefKindRef = 1105;  // choices 1 kind 1, 2 kind 2, 3 kind 0
constexpr int16_t kEditMenu = 130;

using Step = std::function<void()>;

// Hands one step at a time to Then, and step i + 1 only after step i has run. Each lambda shares
// ownership of the list, so the list outlives the function that built it.
void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    RunSteps(steps, i + 1);
  });
}

// The live walls as "index:kind" in table order.
std::string Walls() {
  std::string text;
  // Table indices start at 1 and the count itself is a valid index.
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    // A replaced wall drops out by its state while the others keep their indices, so replacing
    // wall 2 by a new record turns "1:1 2:0 " into "1:1 3:1 ".
    if (w.head.state > 0) text += std::to_string(i) + ":" + std::to_string(w.skinOrder) + " ";
  }
  return text;
}

// The selection's walls as "index ..." in list order.
std::string SelWalls() {
  std::string text;
  for (int32_t p = 1; p <= SelListCount(); ++p) {
    SelItem e{};
    // Entries of kind 0 are passed over before the kind is converted to a type code.
    if (GetSelItem(p, &e) && e.kind != 0 && KindToTypeCode(e.kind) == kWallType) text += std::to_string(e.index) + " ";
  }
  return text;
}

std::string StepNames() {
  std::string names;
  UndoEntry e{};
  // Runs from entry 0 until GetUndoEntry fails. Only entries that begin a step add their command
  // number, so a step with many entries still shows up once.
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

Step Choice(int16_t ref, int16_t k) {
  return [ref, k] {
    if (!e2e::ClickInfoBoxChoice(ref, k)) Finding("missing choice", ref);
  };
}
Step Tool(int16_t tool) {
  return [tool] {
    if (!ClickTool(tool)) Finding("missing tool", tool);
  };
}
Step Clicks(std::vector<Coord> pts) {
  return [pts] {
    for (Coord c : pts) ClickPlan(c);
  };
}

void ReferenceKindOfSelectedWalls() {
  // Choice 1 gives the wall at y = 0 kind 1, and choice 3 gives the wall at y = 3 kind 0. The
  // arrow click at (9, 5), away from the walls, comes before the second choice because a choice
  // also acts on selected walls.
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      Tool(kWallTool), Choice(kWallMethodRef, 1), Choice(kWallRefKindRef, 1), Clicks({{0, 0}, {5, 0}}),
      Tool(kArrowTool), Clicks({{9, 5}}), Tool(kWallTool), Choice(kWallRefKindRef, 3), Clicks({{0, 3}, {5, 3}}),
      Tool(kArrowTool), Clicks({{9, 5}}), Clicks({{2.5, 0}}),
      [] {
        tb::Point p{};
        // Shift adds the second wall to the selection made by the plain click at (2.5, 0); both
        // clicks hit the middle of a wall.
        if (e2e::PlanPoint({2.5, 3}, &p)) tb::ScriptModifiedClick(p, tb::shiftKey);
        e2e::Pause(tb::GetDblTime() + 1);
      },
      Tool(kWallTool),
      [] {
        // Read after the switch back to the wall tool, so the count also shows that the selection
        // survives the change of tool.
        Finding("selected", SelListCount());
        Finding("walls before", Walls());
        Finding("steps before", StepNames());
      },
      Choice(kWallRefKindRef, 1),
      [] {
        Finding("walls after", Walls());
        Finding("selection after", SelWalls());
        Finding("steps after", StepNames());
        if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
      },
      [] {
        // Read in a step of its own, after the one that chose the menu item.
        Finding("walls undone", Walls());
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

class InfoBoxEditProgram : public e2e::ProgramTest {};

TEST_F(InfoBoxEditProgram, ReferenceKindReplacesOnlyTheWallOfAnotherKind) {
  const e2e::RunResult r = Run(ReferenceKindOfSelectedWalls);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("missing choice")) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 2) << r.Describe();
  EXPECT_EQ(r.Get("walls before"), "1:1 2:0 ") << r.Describe();
  EXPECT_EQ(r.Get("walls after"), "1:1 3:1 ") << "wall 2 is replaced by a copy of kind 1\n" << r.Describe();
  EXPECT_EQ(r.Get("selection after"), "1 3 ") << "the copy stays selected in the old wall's place\n" << r.Describe();
  // The earlier steps must be unchanged with exactly one 503 appended; a separate step for each
  // selected wall would fail here.
  EXPECT_EQ(r.Get("steps after"), r.Get("steps before") + "503 ") << r.Describe();
  EXPECT_EQ(r.Get("walls undone"), "1:1 2:0 ") << r.Describe();
}

}  // namespace

}  // namespace info_box_edit_program_test
