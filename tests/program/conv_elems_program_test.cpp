// A column, a 4 x 2 m slab and a roof plane drawn with their tools become model bodies through the
// real program: the 3D window brought forward from the Window menu and rebuilt, and the Special
// menu's body dump (its filter dialog confirmed) lists a body for each of them. A column placed on
// a wall cuts the wall's body where it stands.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "M/dump_filter_dlg.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "primitives/model_prims.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace conv_elems_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3, kColumnTool = 4, kSlabTool = 9, kRoofTool = 11;
constexpr int16_t kWallMethodRef = 1121;  // 1 a single wall
constexpr int16_t kRoofMethodRef = 1129;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kSpecialMenu = 144;
constexpr int16_t kDumpItem = 3;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;
constexpr uint32_t kSpecialMenuValue = 32001;

void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

void Dump();

void OpenThe3DWindow() {
  Finding("columns", e2e::CountLiveElems(kColuType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  Finding("roofs", e2e::CountLiveElems(kNewRoofType));
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
    Then(Dump);
  });
}

void Dump() {
  const PrimBuildStats& s = GetPrimBuildStats();
  Finding("columns converted", s.columns);
  Finding("slabs converted", s.slabs);
  Finding("roofs converted", s.newRoofs);
  tb::AnswerModal(kDumpFilterDlg, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kSpecialMenu, kDumpItem)) Finding("no dump item", "");
  e2e::AfterModal(kDumpFilterDlg, 0, [] {
    Finding("dump", placed_door_steps::ReportWindowText());
    e2e::QuitByMenu();
  });
}

// Pivot (0, -1) - (4, -1), the side point below it, then the 4 x 2 polygon below the pivot line.
void DrawRoof() {
  if (!ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      for (Coord p : {Coord{0, -1}, Coord{4, -1}, Coord{2, -2}, Coord{0, -1}, Coord{4, -1}, Coord{4, -3},
                      Coord{0, -3}, Coord{0, -1}})
        ClickPlan(p);
      Then([] {
        e2e::PressKey(27);
        Then(OpenThe3DWindow);
      });
    });
  });
}

void DrawSlab() {
  if (!ClickTool(kSlabTool)) return e2e::QuitByMenu();
  Then([] {
    for (Coord p : {Coord{0, 0}, Coord{4, 0}, Coord{4, 2}, Coord{0, 2}, Coord{0, 0}}) ClickPlan(p);
    Then([] {
      e2e::PressKey(27);
      Then(DrawRoof);
    });
  });
}

void DrawAll() {
  if (!ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    ClickPlan({6, 1});
    Then([] {
      e2e::PressKey(27);
      Then(DrawSlab);
    });
  });
}

// A 5 m wall, then a column placed on its reference line half way along it.
void DrawWallAndColumn() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        if (!ClickTool(kColumnTool)) return e2e::QuitByMenu();
        Then([] {
          ClickPlan({2.5, 0});
          Then([] {
            e2e::PressKey(27);
            Then(OpenThe3DWindow);
          });
        });
      });
    });
  });
}

// The polygon count of each body of a dump ("PGONS first .. last").
std::vector<int> PgonCounts(const std::string& dump) {
  std::vector<int> out;
  const std::regex pgons(R"(PGONS\s+(\d+)\s+\.\.\s+(\d+))");
  for (std::sregex_iterator it(dump.begin(), dump.end(), pgons), end; it != end; ++it)
    out.push_back(std::stoi((*it)[2]) - std::stoi((*it)[1]) + 1);
  return out;
}

// The "BODY #n" entries of a dump.
int CountBodies(const std::string& dump) {
  const std::regex body(R"(BODY #\s*\d+)");
  return static_cast<int>(std::distance(std::sregex_iterator(dump.begin(), dump.end(), body), std::sregex_iterator()));
}

class ConvElemsProgram : public e2e::ProgramTest {};

TEST_F(ConvElemsProgram, AColumnASlabAndARoofBecomeABodyEach) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawAll, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("columns"), 1) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("roofs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no dump item")) << r.Describe();
  EXPECT_EQ(r.Int("columns converted"), 1) << r.Describe();
  EXPECT_EQ(r.Int("slabs converted"), 1) << r.Describe();
  EXPECT_EQ(r.Int("roofs converted"), 1) << r.Describe();
  EXPECT_EQ(CountBodies(r.Get("dump")), 3) << r.Get("dump");
}

// A column standing in a wall cuts the wall's body where it stands.
TEST_F(ConvElemsProgram, AColumnInAWallCutsTheWallsBody) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawWallAndColumn, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("columns"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("no dump item")) << r.Describe();
  EXPECT_EQ(r.Int("columns converted"), 1) << r.Describe();
  const std::vector<int> pgons = PgonCounts(r.Get("dump"));
  ASSERT_EQ(pgons.size(), 2u) << r.Get("dump");
  // The wall's body first, then the column's prism.
  // As tall as the wall, the column cuts it through its whole height: two boxes of 6 faces.
  EXPECT_EQ(pgons[0], 12) << r.Get("dump");
}

}  // namespace

}  // namespace conv_elems_program_test
