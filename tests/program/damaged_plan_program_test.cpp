// A damaged plan file opened through the real program: the open reports the file by its name and asks
// nothing about library folders (a file that cannot be read names no folders worth asking for), and
// the plan that was open stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database/element_tables.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/win32/file_dialogs.h"
#include "program/program_rig.h"
#include "windows/window_list.h"

namespace damaged_plan_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenItem = 2;
constexpr int16_t kOpenDlg = 172;
constexpr int16_t kColumnTool = 4;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void SaveAndOpenCut();

// A plan with a column saved as "flat"; its bytes cut to their first half written as "broken.mvp",
// which File > Open then opens by its typed name.
void OpenACutPlan() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(Coord{1, 1})) return e2e::QuitByMenu();
    e2e::AfterUpdates(SaveAndOpenCut);
  });
}

void SaveAndOpenCut() {
  e2e::SavePlanAs("flat", [] {
    const std::string bytes = ReadAll(e2e::HomeFile("flat.mvp"));
    Finding("plan bytes", static_cast<int64_t>(bytes.size()));
    std::ofstream(e2e::HomeFile("broken.mvp"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    Finding("columns before", e2e::CountLiveElems(kColuType));
    Finding("opening", "");
    tb::AnswerModal(kOpenDlg, {tb::TypeIntoItem(w32::kCtlNameField, "broken.mvp"), tb::ClickItem(1)});
    // A library folder question is turned down (it must not come); the alerts are confirmed.
    tb::AnswerModal(kLibListPanel, {tb::ClickItem(2)});
    for (int16_t alert : {697, 840, 841, 835, 836, 838}) tb::AnswerModal(alert, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) {
      Finding("no open item", "");
      return e2e::QuitByMenu();
    }
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        e2e::NoteModals();
        Finding("plan windows", FindWin(kWinKindPlan) != nullptr ? 1 : 0);
        Finding("columns after", e2e::CountLiveElems(kColuType));
        e2e::QuitByMenu();
      });
    });
  });
}

class DamagedPlanProgram : public e2e::ProgramTest {};

TEST_F(DamagedPlanProgram, ACutPlanIsReportedByNameWithoutALibraryFolderQuestion) {
  const e2e::RunResult r = Run(OpenACutPlan);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("plan bytes"), 256) << r.Describe();
  ASSERT_EQ(r.Int("columns before"), 1) << r.Describe();
  bool opening = false, asked = false, named = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "opening") opening = true;
    if (!opening || key != "modal") continue;
    asked = asked || value.rfind("D 170", 0) == 0;
    named = named || value.find("broken.mvp") != std::string::npos;
  }
  EXPECT_FALSE(asked) << "no question about library folders for a file that cannot be read\n" << r.Describe();
  EXPECT_TRUE(named) << "the alert names the file\n" << r.Describe();
  EXPECT_EQ(r.Int("plan windows"), 1) << r.Describe();
  EXPECT_EQ(r.Int("columns after"), 1) << "the plan that was open stays\n" << r.Describe();
}

}  // namespace

}  // namespace damaged_plan_program_test
