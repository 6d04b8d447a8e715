// The editor's hooks: the menu dispatcher hands every menu's items to the handler the table names;
// the editor alone (the defaults) runs no command and ends the start on the menu update, and a table
// installed with gaps keeps the defaults in them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/standin_calls.h"
#include "shell/app/commands/menu_3d.h"
#include "platform/ui_fixture.h"
#include "shell/app/editor_installs.h"
#include "shell/editor_hooks.h"
#include "shell/menu_dispatch.h"
#include "shell/run_state.h"

namespace editor_hooks_test {

namespace {

std::vector<std::string> gCalls;

void Note(const char* what, int32_t a, int32_t b = 0) {
  gCalls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
}

class EditorHooksTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gCalls.clear();
    ClearStandInCalls();
    ResetMenuDispatch();
  }
  void TearDown() override {
    InstallEditorHooks();  // the rest of the binary runs with the program's table
    Reset3DMenuHooks();
    ResetMenuDispatch();
    UiTest::TearDown();
  }
  static void Choose(int16_t menuId, int16_t item) {
    MenuChoiceId() = menuId;
    MenuChoiceItem() = item;
    DoMenuCommand();
  }
};

// Each menu's items reach the member of its menu, with the item (the window list menus also with
// their id); Repeat (Edit item 3) stays the dispatcher's own and repeats the last repeatable command.
TEST_F(EditorHooksTest, EachMenuReachesItsMember) {
  EditorHooks fake{};
  fake.fileMenu = [](int16_t item) { Note("file", item); };
  fake.editMenu = [](int16_t item, bool fromKey) { Note("edit", item, fromKey ? 1 : 0); };
  fake.viewMenu = [](int16_t item) { Note("view", item); };
  fake.windowListMenu = [](int16_t menuId, int16_t item) { Note("windows", menuId, item); };
  fake.preferencesMenu = [](int16_t item) { Note("preferences", item); };
  fake.renderingSettingsMenu = [](int16_t item) { Note("rendering", item); };
  fake.addOnMenu = [](int16_t item) { Note("addons", item); };
  fake.elemFitMenu = [](int16_t item) { Note("fit", item); };
  fake.recentFileItem = [](int16_t item) { Note("recent", item); };
  fake.pictureGuideItem = [](int16_t item) { Note("guide", item); };
  SetEditorHooks(fake);

  const struct {
    int16_t menuId, item;
    const char* expected;  // nullptr: no member is called
  } cases[] = {
      {129, 2, "file 2 0"},      {130, 5, "edit 5 0"},          {133, 11, "view 11 0"},
      {134, 3, "windows 134 3"}, {137, 2, "preferences 2 0"},   {141, 4, "rendering 4 0"},
      {141, 5, nullptr},         {145, 7, "addons 7 0"},        {147, 2, "fit 2 0"},
      {4099, 1, "recent 1 0"},   {-16490, 2, "guide 2 0"},      {138, 1, nullptr},
  };
  for (const auto& c : cases) {
    gCalls.clear();
    Choose(c.menuId, c.item);
    if (c.expected == nullptr) {
      EXPECT_TRUE(gCalls.empty()) << c.menuId << "/" << c.item;
    } else {
      EXPECT_EQ(gCalls, std::vector<std::string>{c.expected}) << c.menuId << "/" << c.item;
    }
  }
  // Element fitting item 2 was the last repeatable command: Repeat runs it again.
  gCalls.clear();
  Choose(130, 3);
  EXPECT_EQ(gCalls, std::vector<std::string>{"fit 2 0"});
}

// The editor alone: a menu command reaches no handler (nothing recorded), nothing is due or shared,
// and the menu update at start ends the start.
TEST_F(EditorHooksTest, TheEditorAloneRunsNoCommand) {
  ResetEditorHooks();
  Choose(129, 12);
  Choose(133, 11);
  Choose(132, 1);
  EXPECT_EQ(StandInCallSequence(), "");
  const EditorHooks& hooks = GetEditorHooks();
  EXPECT_FALSE(hooks.periodicSaveTick());
  EXPECT_FALSE(hooks.isProjectDone());
  EXPECT_FALSE(hooks.isStoryLockedForMe(1));
  EXPECT_TRUE(hooks.noLinkedViews());
  EXPECT_FALSE(hooks.has3DViewHistory());
  EXPECT_EQ(hooks.sectionFlags(), 0);
  EXPECT_EQ(hooks.draw3DPass(0, 0, 0), 0);
  EXPECT_TRUE(hooks.isRecoverablePlan(0));  // kept for a recovery, never deleted
  SetStartupRunning(true);
  hooks.updMenusAtStart();
  EXPECT_FALSE(StartupRunning());
}

// The program's table: the same choices reach the program's handlers.
TEST_F(EditorHooksTest, TheProgramsTableReachesItsHandlers) {
  InstallEditorHooks();
  // The cutting planes dialog is modal: the menu's route to it is what is counted here.
  Get3DMenuHooks().cuttingPlanesDlg = [] {
    RecordStandInCall("DoCuttingPlanesDlg");
    return false;
  };
  // File item 13 (a separator) has no command of its own: DoFileMenu records it.
  Choose(129, 13);
  Choose(132, 5);
  EXPECT_EQ(CountStandInCalls("DoFileMenu"), 1);
  EXPECT_EQ(CountStandInCalls("DoCuttingPlanesDlg"), 1);  // 3D item 5 runs the cutting planes dialog
}

// A table with gaps: every member not given keeps its default, none is ever null.
TEST_F(EditorHooksTest, GapsKeepTheirDefaults) {
  EditorHooks only{};
  only.helpMenu = [](int16_t item) { Note("help", item); };
  SetEditorHooks(only);
  Choose(155, 1);
  Choose(129, 12);
  EXPECT_EQ(gCalls, std::vector<std::string>{"help 1 0"});
  EXPECT_EQ(StandInCallSequence(), "");
  SetStartupRunning(true);
  GetEditorHooks().updMenusAtStart();
  EXPECT_FALSE(StartupRunning());
}

}  // namespace

}  // namespace editor_hooks_test
