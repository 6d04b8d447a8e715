// The Window and 3D menus through the real program: the Window menu's item of the window that is
// already current changes nothing, the item of another window brings that window to the front; the
// 3D menu's drawing method items move the check mark.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/menu_bar.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_updates.h"

namespace view_menus_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t k3DMenu = 132;
constexpr int16_t kCalcMenu = 149;
constexpr int16_t kAreaCalcItem = 8;

// The menu and item of the Window menu entry that lists a window of the kind (false when none).
bool WinMenuItemOf(int16_t kind, int16_t* menuId, int16_t* item) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->kind != kind || e->window == nullptr || e->item == 0) continue;
    *menuId = e->menuId;
    *item = e->item;
    return true;
  }
  return false;
}

// The window of the kind is the current one and the frontmost document window.
int InFront(int16_t kind) {
  tb::WindowPtr cur = reinterpret_cast<tb::WindowPtr>(CurWin());
  return cur != nullptr && GetWinKind(cur) == kind && GetFrontDocWin(true) == cur ? 1 : 0;
}

// The area calculation window opened from the Calculate menu, then the floor plan chosen in the
// Window menu (it comes to the front), then chosen again (nothing changes).
void ChooseWindows() {
  Then([] {
    Finding("plan in front at start", InFront(20));
    if (!e2e::ScriptMenuChoice(kCalcMenu, kAreaCalcItem)) Finding("no area calculation item", "");
    e2e::Pause(2);
    Then([] {
      e2e::NoteModals();
      Finding("area calculation in front", InFront(23));
      int16_t menuId = 0, item = 0;
      if (!WinMenuItemOf(20, &menuId, &item)) {
        Finding("no plan item", "");
        return e2e::QuitByMenu();
      }
      Finding("plan item in menu", menuId);
      if (menuId != kWindowMenuId || !e2e::ScriptMenuChoice(menuId, item)) Finding("plan item not chosen", "");
      e2e::Pause(2);
      Then([menuId, item] {
        Finding("plan in front after choice", InFront(20));
        Finding("hilited after", tb::GetHilitedMenu());
        tb::WindowPtr before = reinterpret_cast<tb::WindowPtr>(CurWin());
        e2e::ScriptMenuChoice(menuId, item);
        e2e::Pause(2);
        Then([before] {
          Finding("same window after choosing it again", reinterpret_cast<tb::WindowPtr>(CurWin()) == before ? 1 : 0);
          Finding("plan still in front", InFront(20));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class ViewMenusProgram : public e2e::ProgramTest {};

TEST_F(ViewMenusProgram, WindowMenuBringsAnotherWindowToTheFrontAndLeavesTheCurrentOne) {
  const e2e::RunResult r = Run(ChooseWindows);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("plan in front at start"), 1) << r.Describe();
  ASSERT_EQ(r.Int("area calculation in front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plan item in menu"), kWindowMenuId) << r.Describe();
  EXPECT_EQ(r.Int("plan in front after choice"), 1) << r.Describe();
  EXPECT_EQ(r.Int("hilited after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("same window after choosing it again"), 1) << r.Describe();
  EXPECT_EQ(r.Int("plan still in front"), 1) << r.Describe();
}

// The check marks of the 3D menu's items 8 to 11, as the numbers of the marked items.
std::string MethodMarks() {
  tb::MenuHandle m = GetSlotMenu(MenuSlotOf(k3DMenu));
  if (m == nullptr) return "no menu";
  std::string s;
  for (int16_t item = 8; item <= 11; ++item) {
    int16_t mark = 0;
    tb::GetItemMark(m, item, &mark);
    if (mark != 0) s += std::to_string(item) + " ";
  }
  return s;
}

void ChooseMethods(int16_t item) {
  if (item > 11) return e2e::QuitByMenu();
  if (!e2e::ScriptMenuChoice(k3DMenu, item)) Finding("no 3D item " + std::to_string(item), "");
  e2e::Pause(2);
  Then([item] {
    Finding("marks after " + std::to_string(item), MethodMarks());
    ChooseMethods(static_cast<int16_t>(item + 1));
  });
}

void ChooseMethodsFrom8() {
  Then([] { ChooseMethods(8); });
}

TEST_F(ViewMenusProgram, DrawingMethodItemsMoveTheCheckMark) {
  const e2e::RunResult r = Run(ChooseMethodsFrom8);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  for (int item = 8; item <= 11; ++item) {
    EXPECT_EQ(r.Get("marks after " + std::to_string(item)), std::to_string(item) + " ") << r.Describe();
  }
}

}  // namespace

}  // namespace view_menus_program_test
