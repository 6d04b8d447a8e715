// Labelling the selection through the real program: a wall and a line drawn, both selected with the
// arrow tool, Edit > Polygon Editing > Label Selection chosen: the wall gets a label that points at
// it, the line none; Unlabel Selection removes it, and two Undos bring it back and take it away.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "program/program_rig.h"

namespace label_sel_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kLineTool = 21;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kLineMethodRef = 1135;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kPolygonEditingItem = 16;
constexpr int16_t kPolygonEditingMenu = 146;

using Step = std::function<void()>;

void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    RunSteps(steps, i + 1);
  });
}

Step Clicks(std::vector<Coord> pts) {
  return [pts] {
    for (Coord c : pts) ClickPlan(c);
  };
}

Step Choose(int16_t item) {
  return [item] {
    if (!e2e::ScriptSubmenuChoice(kEditMenu, kPolygonEditingItem, kPolygonEditingMenu, item)) {
      Finding("no item", item);
    }
  };
}

// The live labels as "owner-type:owner " and the first wall's and line's label links.
void NoteLabels(const std::string& key) {
  std::string labels;
  for (int32_t i = 1; i <= GetElemCount(kLabelType, nullptr, false); ++i) {
    Label l;
    std::memcpy(&l, GetElemRec(kLabelType, i), sizeof l);
    if (l.head.state > 0) labels += std::to_string(l.ownerKind) + ":" + std::to_string(l.owner) + " ";
  }
  Finding(key + " labels", labels);
  const int32_t wall = e2e::FirstLiveElem(kWallType);
  Finding(key + " wall", wall);
  if (wall > 0) Finding(key + " wall label", reinterpret_cast<const Wall*>(GetElemRec(kWallType, wall))->label);
}

std::string StepNames() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

void LabelUndoUnlabel() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kWallTool); }, [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); }, Clicks({{-3, 2}, {3, 2}}),
      [] { ClickTool(kLineTool); }, [] { e2e::ClickInfoBoxChoice(kLineMethodRef, 1); }, Clicks({{-3, -2}, {3, -2}}),
      [] { ClickTool(kArrowTool); }, Clicks({{9, 5}}), Clicks({{0, 2}}),
      [] {
        tb::Point p{};
        if (e2e::PlanPoint(Coord{0, -2}, &p)) tb::ScriptModifiedClick(p, tb::shiftKey);
        e2e::Pause(tb::GetDblTime() + 1);
      },
      [] {
        Finding("selected", SelListCount());
        NoteLabels("before");
      },
      Choose(3),
      [] {
        NoteLabels("labelled");
        Finding("steps labelled", StepNames());
      },
      // Chosen again: the wall has its label already, nothing more is made (an empty step is not kept).
      Choose(3),
      [] { NoteLabels("again"); },
      Choose(4),
      [] {
        NoteLabels("unlabelled");
        Finding("steps unlabelled", StepNames());
        e2e::CommandKey('z');
      },
      [] {
        NoteLabels("unlabel undone");
        e2e::CommandKey('z');
      },
      [] {
        NoteLabels("undone");
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

class LabelSelProgram : public e2e::ProgramTest {};

TEST_F(LabelSelProgram, SelectedWallIsLabelledAndUndoAndUnlabelTakeItBack) {
  const e2e::RunResult r = Run(LabelUndoUnlabel);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 2) << r.Describe();
  EXPECT_EQ(r.Get("before labels"), "") << r.Describe();
  EXPECT_EQ(r.Int("before wall label"), 0) << r.Describe();
  const std::string wallLabel = std::to_string(kWallType) + ":" + r.Get("labelled wall") + " ";
  // Only the wall is labelled (the selected line is not), and its link names the label.
  EXPECT_EQ(r.Get("labelled labels"), wallLabel) << r.Describe();
  EXPECT_GT(r.Int("labelled wall label"), 0) << r.Describe();
  EXPECT_NE(r.Get("steps labelled").find("1031"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("again labels"), wallLabel) << "a labelled wall gets no second label\n" << r.Describe();
  EXPECT_EQ(r.Get("unlabelled labels"), "") << r.Describe();
  EXPECT_EQ(r.Int("unlabelled wall label"), 0) << r.Describe();
  EXPECT_NE(r.Get("steps unlabelled").find("1031 1032"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("unlabel undone labels"), wallLabel) << r.Describe();
  EXPECT_EQ(r.Int("unlabel undone wall label"), r.Int("labelled wall label")) << r.Describe();
  EXPECT_EQ(r.Get("undone labels"), "") << r.Describe();
  EXPECT_EQ(r.Int("undone wall label"), 0) << r.Describe();
}

}  // namespace

}  // namespace label_sel_program_test
