// The element change log through the real program: it is stopped until the plan's 3D model is built
// (Window > 3D Window, View > Rebuild); a wall drawn afterwards is entered with its unique id as an edited element,
// while the wall the model already holds is not; File > Reload Libraries stops the log again, so that
// the next build of the model is a full one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "addons/elem_change_log.h"
#include "database/element_tables.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"

namespace change_log_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kReloadItem = 12;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kViewMenu = 133, kRebuildItem = 2;

std::string gLibrary;

// The unique id of the live wall of that index, and whether the log holds it (edited: flag 1).
void NoteWall(const std::string& key, int32_t ind) {
  const ElemHead* head = ind > 0 ? GetElemRec(kWallType, ind) : nullptr;
  const int32_t unId = head != nullptr ? head->unId : 0;
  Finding(key + " id", unId);
  int64_t flags = -1;
  for (const ChangeLogEntry& e : GetChangeLogEntries()) {
    if (e.unId == unId && e.type == kWallType) flags = e.flags;
  }
  Finding(key + " logged", flags);
}

int16_t WindowMenuItemOfKind(int16_t kind) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kind && e->menuId == kWindowMenu) return e->item;
  }
  return 0;
}

void DrawWall(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

void ReloadLibraries() {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) {
    Finding("no reload item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kLibListPanel, 0, [] {
    Then([] {
      Finding("running after reload", IsChangeLogRunning() ? 1 : 0);
      e2e::QuitByMenu();
    });
  });
}

void SecondWallAfterTheModel() {
  DrawWall(Coord{0, 1.5}, Coord{6, 1.5}, [] {
    Finding("walls", e2e::CountLiveElems(kWallType));
    int32_t second = 0;
    const int32_t first = e2e::FirstLiveElem(kWallType);
    for (int32_t i = first + 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
      if (GetElemRec(kWallType, i) != nullptr && GetElemRec(kWallType, i)->state > 0) second = i;
    }
    NoteWall("first", first);
    NoteWall("second", second);
    ReloadLibraries();
  });
}

void OpenThe3DWindow() {
  Finding("running before 3D", IsChangeLogRunning() ? 1 : 0);
  const int16_t item = WindowMenuItemOfKind(27);
  if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) {
    Finding("no 3D window item", "");
    return e2e::QuitByMenu();
  }
  Then([] {
    Finding("3D window open", FindWin(27) != nullptr ? 1 : 0);
    // The 3D window in front; View > Rebuild converts the plan into its model.
    if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
    e2e::AfterUpdates([] {
      Finding("running after 3D", IsChangeLogRunning() ? 1 : 0);
      // Back to the plan through the Window menu.
      const int16_t plan = WindowMenuItemOfKind(20);
      if (plan <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, plan)) Finding("no plan item", "");
      e2e::AfterUpdates(SecondWallAfterTheModel);
    });
  });
}

void Scenario() { DrawWall(Coord{0, 0}, Coord{6, 0}, OpenThe3DWindow); }

class ChangeLogProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxchangelog");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(ChangeLogProgram, TheModelBuildStartsTheLogANewWallIsLoggedAndAReloadStopsIt) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(Scenario, options);
  ASSERT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("running before 3D"), 0) << r.Describe();
  ASSERT_EQ(r.Int("3D window open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("running after 3D"), 1) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  EXPECT_NE(r.Int("second id"), 0) << r.Describe();
  EXPECT_EQ(r.Int("second logged"), 1) << "the new wall is an edited element" << r.Describe();
  EXPECT_EQ(r.Int("first logged"), -1) << "the model holds the first wall as it is" << r.Describe();
  EXPECT_EQ(r.Int("running after reload"), 0) << r.Describe();
}

}  // namespace

}  // namespace change_log_program_test
