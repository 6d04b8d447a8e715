// Converting a placed library part's symbol into plan elements through the real program: the
// preferences name the test library, a table is placed with the object tool, selected with the arrow
// tool (Select All) and Arrange > 10 chosen. The table goes, the four lines of its symbol stay where they were drawn
// as one undo step, and Undo gives the table back without the lines. With the group option on, the
// lines form one new group. A part whose script draws a polygon's outline and a text leaves lines and a text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "support/test_library.h"

namespace explode_lib_parts_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWindowTool = 5;
constexpr int16_t kObjectTool = 7;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kArrangeMenu = 154;
constexpr int16_t kGroupItem = 1;
constexpr int16_t kGroupOptionItem = 4;
constexpr int16_t kConvertItem = 10;
constexpr Coord kTablePos{2.0, 2.0};

using Step = std::function<void()>;

void RunSteps(std::shared_ptr<std::vector<Step>> steps, size_t i = 0) {
  if (i >= steps->size()) return;
  Then([steps, i] {
    (*steps)[i]();
    RunSteps(steps, i + 1);
  });
}

// The menu choice, and a pause so that the next step (which may type a command key) runs after the
// command: a key typed while the command redraws breaks it off.
Step Choose(int16_t item) {
  return [item] {
    if (!e2e::ScriptMenuChoice(kArrangeMenu, item)) Finding("no item", item);
    e2e::Pause(30);
  };
}

std::string StepNames() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

// The live lines as their ends relative to the table's position, sorted, and their group ids.
void NoteLines(const std::string& key) {
  std::vector<std::string> ends;
  std::set<int32_t> groups;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    auto at = [](Coord c) {
      char b[64];
      // Rounded to millimetres, without a sign on zero.
      auto mm = [](double v) { return std::round(v * 1000.0) / 1000.0 + 0.0; };
      std::snprintf(b, sizeof b, "(%.3f,%.3f)", mm(c.x - kTablePos.x), mm(c.y - kTablePos.y));
      return std::string(b);
    };
    std::string a = at(l.beg), b = at(l.end);
    if (b < a) std::swap(a, b);
    ends.push_back(a + "-" + b);
    groups.insert(l.head.topGroup);
  }
  std::sort(ends.begin(), ends.end());
  std::string all;
  for (const std::string& e : ends) all += e + " ";
  Finding(key + " lines", static_cast<int64_t>(ends.size()));
  Finding(key + " line ends", all);
  std::string g;
  for (int32_t id : groups) g += std::to_string(id) + " ";
  Finding(key + " line groups", g);
  Finding(key + " objects", e2e::CountLiveElems(kSymbType));
  Finding(key + " groups", e2e::CountLiveElems(kGroupType));
}

void ConvertTable(bool groupOption) {
  auto steps = std::make_shared<std::vector<Step>>();
  if (groupOption) steps->push_back(Choose(kGroupOptionItem));
  steps->push_back([] { ClickTool(kObjectTool); });
  steps->push_back([] {
    tb::Point at{};
    if (e2e::PlanPoint(kTablePos, &at)) e2e::MoveTo(at);
    e2e::Pause(2);
  });
  steps->push_back([] { ClickPlan(kTablePos); });
  steps->push_back([] { ClickTool(kArrowTool); });
  steps->push_back([] {
    e2e::Pause(tb::GetDblTime() + 1);
    e2e::CommandKey('a');
  });
  steps->push_back([] {
    Finding("group option", GroupOption() ? 1 : 0);
    Finding("selected", SelListCount());
    NoteLines("before");
  });
  steps->push_back(Choose(kConvertItem));
  steps->push_back([] {
    NoteLines("converted");
    Finding("steps", StepNames());
    e2e::CommandKey('z');
  });
  steps->push_back([] {
    NoteLines("undone");
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
  RunSteps(steps);
}

// The live windows as "part " or "none " (whether they have a library part), and the counts of walls,
// lines and arcs.
void NoteWindows(const std::string& key) {
  std::string windows;
  for (int32_t i = 1; i <= GetElemCount(kWindType, nullptr, false); ++i) {
    Wind w;
    std::memcpy(&w, GetElemRec(kWindType, i), sizeof w);
    if (w.head.state > 0) windows += std::string(w.libInd > 0 ? "part" : "none") + " ";
  }
  Finding(key + " windows", windows);
  Finding(key + " walls", e2e::CountLiveElems(kWallType));
  Finding(key + " lines", e2e::CountLiveElems(kLineType));
  Finding(key + " arcs", e2e::CountLiveElems(kArcType));
}

// A wall from (0, 0) to (6, 0), a window placed on it at (3, 0), everything selected, Arrange > 10,
// then Undo.
void ConvertWindow() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kWallTool); },
      [] { e2e::ClickInfoBoxChoice(kWallMethodRef, 1); },
      [] {
        tb::Point at{};
        if (e2e::PlanPoint(Coord{0, 0}, &at)) e2e::MoveTo(at);
        e2e::Pause(2);
      },
      [] {
        ClickPlan(Coord{0, 0});
        ClickPlan(Coord{6, 0});
      },
      [] { ClickTool(kWindowTool); },
      [] {
        tb::Point at{};
        if (e2e::PlanPoint(Coord{3, 0}, &at)) e2e::MoveTo(at);
        e2e::Pause(2);
      },
      [] { ClickPlan(Coord{3, 0}); },
      [] {
        // The tool asks for the side to open to.
        if (LoopState().nesting > 1) ClickPlan(Coord{3, -1});
      },
      [] {
        e2e::Pause(tb::GetDblTime() + 1);
        e2e::CommandKey('a');
      },
      [] { NoteWindows("before"); },
      Choose(kConvertItem),
      [] {
        NoteWindows("converted");
        Finding("steps", StepNames());
        e2e::CommandKey('z');
      },
      [] {
        NoteWindows("undone");
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

// The live fills and texts: their counts, each fill's point count and each text's characters.
void NoteFillsAndTexts(const std::string& key) {
  std::string fills, texts;
  for (int32_t i = 1; i <= GetElemCount(kHatchType, nullptr, false); ++i) {
    Hatch h;
    std::memcpy(&h, GetElemRec(kHatchType, i), sizeof h);
    if (h.head.state > 0) fills += std::to_string(GetPolyPointCount(h.poly.poly)) + " ";
  }
  for (int32_t i = 1; i <= GetElemCount(kWordType, nullptr, false); ++i) {
    Word w;
    std::memcpy(&w, GetElemRec(kWordType, i), sizeof w);
    if (w.head.state <= 0) continue;
    const char* chars = GetTextMemoStr(w.text);
    const int32_t n = GetTextMemoLength(w.text);
    texts += (chars != nullptr && n > 0 ? std::string(chars, static_cast<size_t>(n)) : std::string("?")) + " ";
  }
  Finding(key + " fills", fills);
  Finding(key + " texts", texts);
  Finding(key + " lines", e2e::CountLiveElems(kLineType));
  Finding(key + " objects", e2e::CountLiveElems(kSymbType));
}

// The polygon part placed with the object tool, selected, Arrange > 10, then Undo.
void ConvertPolyPart() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kObjectTool); },
      [] {
        tb::Point at{};
        if (e2e::PlanPoint(kTablePos, &at)) e2e::MoveTo(at);
        e2e::Pause(2);
      },
      [] { ClickPlan(kTablePos); },
      [] { ClickTool(kArrowTool); },
      [] {
        e2e::Pause(tb::GetDblTime() + 1);
        e2e::CommandKey('a');
      },
      [] { NoteFillsAndTexts("before"); },
      Choose(kConvertItem),
      [] {
        NoteFillsAndTexts("converted");
        e2e::CommandKey('z');
      },
      [] {
        NoteFillsAndTexts("undone");
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

// Two tables placed, grouped (Arrange > Group of everything), everything selected, Arrange > 10.
void ConvertGroupedTable() {
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      [] { ClickTool(kObjectTool); },
      [] {
        tb::Point at{};
        if (e2e::PlanPoint(kTablePos, &at)) e2e::MoveTo(at);
        e2e::Pause(2);
      },
      [] { ClickPlan(kTablePos); },
      [] { ClickPlan(Coord{kTablePos.x + 3.0, kTablePos.y}); },
      [] { ClickTool(kArrowTool); },
      [] {
        e2e::Pause(tb::GetDblTime() + 1);
        e2e::CommandKey('a');
      },
      Choose(kGroupItem),
      [] { e2e::CommandKey('a'); },
      [] { NoteLines("before"); },
      Choose(kConvertItem),
      [] {
        NoteLines("converted");
        Finding("steps", StepNames());
        e2e::QuitByMenu();
      }});
  RunSteps(steps);
}

class ExplodeLibPartsProgram : public e2e::ProgramTest {
 protected:
  e2e::RunResult RunWith(e2e::Scenario scenario) {
    e2e::RunOptions options;
    options.libraryFolders = {TestLibraryPath()};
    return Run(scenario, options);
  }
};

// The table's script draws the rectangle of its A by B (1 by 0.6) from its position.
const char* const kTableLines =
    "(0.000,0.000)-(0.000,0.600) (0.000,0.000)-(1.000,0.000) (0.000,0.600)-(1.000,0.600) "
    "(1.000,0.000)-(1.000,0.600) ";

TEST_F(ExplodeLibPartsProgram, TheTablesSymbolBecomesLinesInOneStepAndUndoGivesTheTableBack) {
  const e2e::RunResult r = RunWith([] { ConvertTable(false); });
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before objects"), 1) << r.Describe();
  EXPECT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Int("before lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("converted objects"), 0) << r.Describe();
  EXPECT_EQ(r.Int("converted lines"), 4) << r.Describe();
  EXPECT_EQ(r.Get("converted line ends"), kTableLines) << r.Describe();
  // Group option off: the lines belong to no group.
  EXPECT_EQ(r.Get("converted line groups"), "0 ") << r.Describe();
  EXPECT_EQ(r.Int("converted groups"), 0) << r.Describe();
  const std::string steps = r.Get("steps");
  ASSERT_FALSE(steps.empty()) << r.Describe();
  EXPECT_EQ(steps.substr(steps.size() - 5), "1046 ") << r.Describe();
  EXPECT_EQ(steps.find("1046"), steps.rfind("1046")) << "one step\n" << r.Describe();
  EXPECT_EQ(r.Int("undone objects"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone lines"), 0) << r.Describe();
}

TEST_F(ExplodeLibPartsProgram, WithTheGroupOptionTheLinesFormOneNewGroup) {
  const e2e::RunResult r = RunWith([] { ConvertTable(true); });
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("group option"), 1) << r.Describe();
  EXPECT_EQ(r.Int("converted lines"), 4) << r.Describe();
  const std::string groups = r.Get("converted line groups");
  EXPECT_NE(groups, "0 ") << r.Describe();
  EXPECT_EQ(std::count(groups.begin(), groups.end(), ' '), 1) << "one group\n" << r.Describe();
  EXPECT_EQ(r.Int("converted groups"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone groups"), 0) << r.Describe();
  EXPECT_EQ(r.Int("undone objects"), 1) << r.Describe();
}

// The window's script draws its frame line, the sash line and the swing arc.
TEST_F(ExplodeLibPartsProgram, AWindowBecomesAnEmptyOpeningAndItsSymbolStaysAsLinesAndAnArc) {
  const e2e::RunResult r = RunWith(ConvertWindow);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("before windows"), "part ") << r.Describe();
  EXPECT_EQ(r.Int("before lines"), 0) << r.Describe();
  EXPECT_EQ(r.Get("converted windows"), "none ") << r.Describe();
  EXPECT_EQ(r.Int("converted walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("converted lines"), 2) << r.Describe();
  EXPECT_EQ(r.Int("converted arcs"), 1) << r.Describe();
  const std::string steps = r.Get("steps");
  ASSERT_GE(steps.size(), 5u) << r.Describe();
  EXPECT_EQ(steps.substr(steps.size() - 5), "1046 ") << r.Describe();
  EXPECT_EQ(r.Get("undone windows"), "part ") << r.Describe();
  EXPECT_EQ(r.Int("undone lines"), 0) << r.Describe();
  EXPECT_EQ(r.Int("undone arcs"), 0) << r.Describe();
}

// The polygon part's script draws an open outline of a triangle (frame without the closing side) and
// the number 7: they become two lines and a text.
TEST_F(ExplodeLibPartsProgram, AScriptsPolygonAndTextBecomeLinesAndAText) {
  e2e::RunOptions options;
  options.libraryFolders = {TestPolyLibraryPath()};
  const e2e::RunResult r = Run(ConvertPolyPart, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("before texts"), "") << r.Describe();
  EXPECT_EQ(r.Int("converted objects"), 0) << r.Describe();
  EXPECT_EQ(r.Int("converted lines"), 2) << r.Describe();
  EXPECT_EQ(r.Get("converted texts"), "7 ") << r.Describe();
  // The polygon is drawn as a frame only: no fill.
  EXPECT_EQ(r.Get("converted fills"), "") << r.Describe();
  EXPECT_EQ(r.Int("undone lines"), 0) << r.Describe();
  EXPECT_EQ(r.Get("undone texts"), "") << r.Describe();
  EXPECT_EQ(r.Int("undone objects"), 1) << r.Describe();
}

TEST_F(ExplodeLibPartsProgram, ObjectsInAGroupAreNotConverted) {
  const e2e::RunResult r = RunWith(ConvertGroupedTable);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before objects"), 2) << r.Describe();
  ASSERT_EQ(r.Int("before groups"), 1) << "the tables were grouped\n" << r.Describe();
  EXPECT_EQ(r.Int("converted objects"), 2) << r.Describe();
  EXPECT_EQ(r.Int("converted lines"), 0) << r.Describe();
  EXPECT_EQ(r.Get("steps").find("1046"), std::string::npos) << "an empty step is not kept\n" << r.Describe();
}

}  // namespace

}  // namespace explode_lib_parts_program_test
