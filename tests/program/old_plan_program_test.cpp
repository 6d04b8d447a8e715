// Opening a plan of an old version through the real program: a plan written as a Windows writer of
// version 4.1 stored it (made by the old-plan builder, since no such writer is here) lies in the plan
// kind's folder; File > Open chooses it in the Open dialog and the plan window shows its walls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "M/store/env_record.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/host_windows.h"
#include "program/program_rig.h"
#include "support/old_plan_builder.h"
#include "windows/window_list.h"
#include "M/store/view3d_access.h"

namespace old_plan_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenItem = 2;
constexpr int16_t kOpenDialog = 172;
constexpr int16_t kOpenFileList = 1120;

void NoteTitle(const std::string& key) {
  tb::WindowPtr plan = FindWin(20);
  if (plan == nullptr) {
    Finding(key + " plan window", 0);
    return;
  }
  Finding(key + " plan window", 1);
  tb::Str255 title;
  tb::GetWTitle(plan, title);
  // The document's name, before the story the title names after " : ".
  const std::string shown(reinterpret_cast<const char*>(title + 1), title[0]);
  Finding(key + " title", shown.substr(0, shown.find(" : ")));
}

// The layer names and the 3D window's drawing method of the plan now open.
void NoteAttrsAndEnv(const std::string& key) {
  std::string names;
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayer, &max) == 0) {
    for (int16_t i = 1; i <= max; ++i) {
      char name[32] = {};
      if (GetAttrName(kAttrLayer, i, name) == 0) names += std::string(i > 1 ? "," : "") + name;
    }
  }
  Finding(key + " layers", names);
  Finding(key + " draw method", GetView3DMethod());
}

void OpenOld(const char* file) {
  tb::AnswerModal(kOpenDialog, {tb::ClickListRow(kOpenFileList, file)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  Then([] {
    Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      w32::HWND dialog = w32::GetWindowHWND(front);
      char text[256] = "";
      w32::GetWindowTextA(w32::GetDlgItem(dialog, 2012), text, sizeof text);
      Finding("preview version", text);
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      e2e::AfterDialogs([] {
        Finding("opened walls", e2e::CountLiveElems(kWallType));
        Finding("opened lines", e2e::CountLiveElems(kLineType));
        NoteTitle("opened");
        NoteAttrsAndEnv("opened");
        e2e::DumpScreen();
        e2e::QuitByMenu();
      });
    });
  });
}

void OpenOldHouse() { OpenOld("oldhouse.mvp"); }
void OpenOldFonts() { OpenOld("oldfonts.mvp"); }

class OldPlanProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    // The plans lie in the user's home, where the Open dialog starts.
    home_ = e2e::NewHome("old-plan");
    ASSERT_FALSE(home_.empty());
    Write("oldhouse.mvp", oldplan::SmallOldPlan(false));
    // A 4.4 plan with its own layers, pens, fonts and 3D environment, whose library folder is of
    // the writer's machine too.
    oldplan::Block b;
    b.real = 104.4f;
    b.libDirId = 2;
    b.libPath = "C:\\Library";
    Write("oldfonts.mvp", oldplan::HeaderBlock(b) + oldplan::FontsAttrsOldPlan().substr(oldplan::HeaderBlock(b).size()));
  }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream out(home_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  e2e::RunResult RunAtHome(e2e::Scenario scenario) {
    e2e::RunOptions options;
    options.home = home_;
    return Run(scenario, options);
  }
  std::string home_;
};

TEST_F(OldPlanProgram, FileOpenOfAVersionFourOnePlanShowsItsWalls) {
  const e2e::RunResult run = RunAtHome(OpenOldHouse);
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.Describe();
  EXPECT_NE(run.Get("preview version").find("4.1"), std::string::npos) << run.Describe();
  EXPECT_EQ(run.Int("opened walls"), 2) << run.Describe();
  EXPECT_EQ(run.Int("opened lines"), 1) << run.Describe();
  EXPECT_EQ(run.Get("opened title"), "Old Plan") << "the title the plan was saved with\n" << run.Describe();
}

TEST_F(OldPlanProgram, FileOpenOfAVersionFourFourPlanTakesItsAttributesAndEnvironment) {
  const e2e::RunResult run = RunAtHome(OpenOldFonts);
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.Describe();
  EXPECT_NE(run.Get("preview version").find("4.4"), std::string::npos) << run.Describe();
  EXPECT_EQ(run.Int("opened walls"), 1) << run.Describe();
  EXPECT_EQ(run.Get("opened layers"), "Walls,Doors,Notes") << "the plan's own layers\n" << run.Describe();
  EXPECT_EQ(run.Int("opened draw method"), 11) << "the plan's 3D environment\n" << run.Describe();
}

}  // namespace

}  // namespace old_plan_program_test
