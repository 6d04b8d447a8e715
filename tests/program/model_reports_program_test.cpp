// The Special menu's 3D model reports through the real program: a wall drawn, the 3D window opened
// (which brings the report window along), then Model Check, Model Statistics, Body Dump (through its
// filter dialog, confirmed) and Material List write their lines into the report window.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "M/dump_filter_dlg.h"
#include "platform/backend/headless.h"
#include "platform/emulation/prog_registry.h"
#include "platform/toolbox/menus.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"

namespace model_reports_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kSpecialMenu = 144;
constexpr int16_t kStatisticsItem = 1, kCheckItem = 2, kDumpItem = 3, kListsItem = 4;
constexpr uint32_t kSpecialMenuValue = 32001;

void FirstStart() {
  Then([] {
    emu::GetRegistryDword(nullptr, kSpecialMenuValue, 1, 1);
    e2e::QuitByMenu();
  });
}

void NoteReport(const std::string& key) {
  Finding(key + " report open", FindWin(42) != nullptr ? 1 : 0);
  Finding(key, placed_door_steps::ReportWindowText());
}

void Choose(int16_t item, const std::string& key, std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(kSpecialMenu, item)) {
    Finding("no item " + std::to_string(item), "");
    return e2e::QuitByMenu();
  }
  Then([key, next] {
    NoteReport(key);
    next();
  });
}

void RunTheReports() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  const int16_t item = placed_door_steps::WindowMenuItemOf(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    Choose(kCheckItem, "check", [] {
      Choose(kStatisticsItem, "statistics", [] {
        tb::AnswerModal(kDumpFilterDlg, {tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSpecialMenu, kDumpItem)) Finding("no item 3", "");
        e2e::AfterModal(kDumpFilterDlg, 0, [] {
          NoteReport("dump");
          Choose(kListsItem, "lists", [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

void DrawAWall() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan({0, 0}) || !ClickPlan({6, 0})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then(RunTheReports);
    });
  });
}

class ModelReportsProgram : public e2e::ProgramTest {};

TEST_F(ModelReportsProgram, TheFourModelReportsWriteIntoTheReportWindow) {
  const e2e::RunResult first = Run(FirstStart);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(DrawAWall, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  for (int item : {1, 2, 3, 4}) ASSERT_FALSE(r.Has("no item " + std::to_string(item))) << r.Describe();
  ASSERT_EQ(r.Int("check report open"), 1) << r.Describe();
  // The check names the arrays it read; each report follows the one before. The 3D window built the
  // wall into one box body, projected for the view: the check finds it sound and the statistics
  // count its body, faces, edges and vertices in the model's and the view's arrays.
  const std::string check = r.Get("check");
  EXPECT_NE(check.find("Model check of the model"), std::string::npos) << r.Describe();
  EXPECT_NE(check.find("No problems found."), std::string::npos) << r.Describe();
  const std::string statistics = r.Get("statistics");
  EXPECT_EQ(statistics.rfind(check, 0), 0u) << r.Describe();
  for (const char* line : {"ONBODIS      1", "NPGONS       6", "NEDGES      12", "NVERTS       8"}) {
    EXPECT_NE(statistics.find(line), std::string::npos) << line << "\n" << r.Describe();
  }
  EXPECT_EQ(statistics.find("UBODIS       0"), std::string::npos) << "the view's body record" << r.Describe();
  EXPECT_NE(statistics.find("TOTAL"), std::string::npos) << r.Describe();
  const std::string dump = r.Get("dump");
  EXPECT_NE(dump.find("3D from the Floor Plan"), std::string::npos) << r.Describe();
  EXPECT_NE(dump.find("BODIES"), std::string::npos) << r.Describe();
  EXPECT_NE(r.Get("lists").find("UMATS     1 .. "), std::string::npos) << r.Describe();
}

}  // namespace

}  // namespace model_reports_program_test
