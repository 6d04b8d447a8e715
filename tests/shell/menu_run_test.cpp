// A menu command in the started program: the user presses on the View title, releases on its item
// 11, and the command runs once as a menu command (state 2) of the main loop, after which the title
// is no longer highlighted; then the program is quit through the File menu.
#include <gtest/gtest.h>

#include "base/standin_calls.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/ui_fixture.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/program_entry.h"

namespace {

using uitest::Mid;

struct Seen {
  int passes = 0;
  bool scripted = false;
  bool quitScripted = false;
  int fitCalls = -1;
  int32_t fitState = -1;
  int16_t hilitedAfter = -1;
  int exitStatus = -1;
};
Seen gSeen;

// Presses on a menu's title and releases on one of its items.
bool ScriptMenuChoice(int16_t menuId, int16_t item) {
  tb::Rect title{};
  if (!tb::GetMenuTitleRect(menuId, &title)) return false;
  tb::MenuHandle menu = GetSlotMenu(MenuSlotOf(menuId));
  tb::Rect itemRect{};
  if (menu == nullptr || !tb::GetPopUpItemRect(menu, 3, static_cast<int16_t>(title.left + 3), 0, item, &itemRect)) {
    return false;
  }
  tb::ScriptMouseMove(Mid(title));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(Mid(itemRect));
  tb::ScriptMouseUp();
  return true;
}

void Drive() {
  ++gSeen.passes;
  if (gSeen.passes > 20000) {
    SetLeaveLoop(true);  // a program that does not react is stopped
    return;
  }
  if (!gSeen.scripted) {
    gSeen.scripted = true;
    ClearStandInCalls();
    if (!ScriptMenuChoice(133, 11)) SetLeaveLoop(true);
    return;
  }
  if (gSeen.quitScripted || CountStandInCalls("FitInWindow") == 0 || tb::CountScriptSteps() > 0) return;
  gSeen.fitCalls = CountStandInCalls("FitInWindow");
  for (const StandInCall& c : GetStandInCalls()) {
    if (c.name == "FitInWindow") gSeen.fitState = c.value;
  }
  gSeen.hilitedAfter = tb::GetHilitedMenu();
  gSeen.quitScripted = true;
  tb::MenuHandle file = GetSlotMenu(MenuSlotOf(kFileMenuId));
  if (file == nullptr || !ScriptMenuChoice(kFileMenuId, tb::CountMItems(file))) SetLeaveLoop(true);
}

class MenuRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gSeen = Seen{};
    SetMainLoopIdleProc(Drive);
    const char* argv[] = {"murvidax", "--headless"};
    gSeen.exitStatus = ProgramMain(2, argv);
    SetMainLoopIdleProc(nullptr);
  }
};

TEST_F(MenuRun, ViewItemElevenRunsOnceAsAMenuCommand) {
  ASSERT_TRUE(gSeen.scripted) << "the program never reached its main loop";
  EXPECT_EQ(gSeen.fitCalls, 1);
  EXPECT_EQ(gSeen.fitState, kStateMenu);
  EXPECT_EQ(gSeen.hilitedAfter, 0) << "the View title is no longer highlighted";
}

TEST_F(MenuRun, TheProgramQuitsAfterwards) {
  EXPECT_TRUE(gSeen.quitScripted);
  EXPECT_EQ(gSeen.exitStatus, 0);
  EXPECT_LT(gSeen.passes, 20000);
}

}  // namespace
