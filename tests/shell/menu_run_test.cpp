// Menu commands in the started program: the user presses on the View title and releases on its item
// 13 (Full Screen, whose handler is still a stand-in, so the item is dimmed and nothing runs); then
// on the Window menu's item 1, the floor plan that is already the current window, which leaves the
// current window as it was, after which the title is no longer highlighted; then the program is quit
// through the File menu.
#include <gtest/gtest.h>

#include "base/standin_calls.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/ui_fixture.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/app/program_entry.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace menu_run_test {

namespace {

using uitest::Mid;

struct Seen {
  int passes = 0;
  bool scripted = false;
  bool windowScripted = false;
  tb::GrafPtr currentBefore = nullptr;
  tb::GrafPtr currentAfter = nullptr;
  int16_t kindAfter = -1;
  bool quitScripted = false;
  int fullScreenCalls = -1;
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
    if (!ScriptMenuChoice(133, 13)) SetLeaveLoop(true);
    return;
  }
  if (!gSeen.windowScripted) {
    // The dimmed item was chosen (the script played out); give the loop a few passes to run it.
    static int idleAfter = 0;
    if (tb::CountScriptSteps() > 0 || ++idleAfter < 20) return;
    gSeen.fullScreenCalls = CountStandInCalls("ToggleFullScreen");
    gSeen.windowScripted = true;
    ClearStandInCalls();
    gSeen.currentBefore = CurWin();
    if (!ScriptMenuChoice(134, 1)) SetLeaveLoop(true);
    return;
  }
  static int idleAfterWindow = 0;
  if (gSeen.quitScripted || tb::CountScriptSteps() > 0 || ++idleAfterWindow < 20) return;
  gSeen.currentAfter = CurWin();
  gSeen.kindAfter = GetWinKind(CurWin());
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

TEST_F(MenuRun, ADimmedStandInCommandDoesNotRunAndABuiltOneRunsOnce) {
  ASSERT_TRUE(gSeen.scripted) << "the program never reached its main loop";
  EXPECT_EQ(gSeen.fullScreenCalls, 0) << "Full Screen is dimmed while its handler is a stand-in";
  ASSERT_TRUE(gSeen.windowScripted);
  EXPECT_EQ(gSeen.kindAfter, 20) << "the floor plan is the current window";
  EXPECT_EQ(gSeen.currentAfter, gSeen.currentBefore) << "choosing the current window changes nothing";
  EXPECT_EQ(gSeen.hilitedAfter, 0) << "the Window title is no longer highlighted";
}

TEST_F(MenuRun, TheProgramQuitsAfterwards) {
  EXPECT_TRUE(gSeen.quitScripted);
  EXPECT_EQ(gSeen.exitStatus, 0);
  EXPECT_LT(gSeen.passes, 20000);
}

}  // namespace

}  // namespace menu_run_test
