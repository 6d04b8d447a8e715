// Menus and quick clicks through the real program: a menu opened by a click on its title stays open
// until the next click; Escape closes it, and a key typed while it is open (Ctrl+W among them) is not
// run afterwards. A click whose press and release reach the program together (as a quick click of a
// real mouse does) still chooses the menu item or the tool under it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/tools_typesets.h"
#include "database/selection.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "program/program_rig.h"
#include "shell/loop_tool_state.h"
#include "shell/menu_bar.h"
#include "windows/palettes.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace menu_keys_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130, kSelectAllItem = 9;
constexpr int16_t kFloorPlanKind = 20;

// A fingerprint of the screen's pixels in a global rectangle, without those of the palettes (whose
// contents follow the tool and the mouse).
uint64_t ScreenPrint(const tb::Rect& r) {
  const tb::PixMap& m = **tb::GetScreenPixMap();
  uint64_t h = 1469598103934665603ull;
  for (int16_t v = r.top; v < r.bottom; ++v) {
    for (int16_t x = r.left; x < r.right; ++x) {
      if (v < m.bounds.top || v >= m.bounds.bottom || x < m.bounds.left || x >= m.bounds.right) continue;
      tb::WindowPtr under = nullptr;
      tb::FindWindow(tb::Point{v, x}, &under);
      if (under != nullptr && GetWinKind(under) == kPaletteWinKind) continue;
      uint32_t p = 0;
      std::memcpy(&p, reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) + (x - m.bounds.left) * 4, 4);
      h = (h ^ (p & 0xFFFFFF00u)) * 1099511628211ull;
    }
  }
  return h;
}

// Where a menu's pane comes down: below its title, as wide and high as its items.
tb::Rect PaneArea(int16_t menuId) {
  tb::Rect title{};
  if (!tb::GetMenuTitleRect(menuId, &title)) return tb::Rect{};
  tb::MenuHandle menu = GetSlotMenu(MenuSlotOf(menuId));
  tb::Rect first{}, last{};
  if (menu == nullptr || !tb::GetPopUpItemRect(menu, 3, static_cast<int16_t>(title.left + 3), 0, 1, &first) ||
      !tb::GetPopUpItemRect(menu, 3, static_cast<int16_t>(title.left + 3), 0, tb::CountMItems(menu), &last)) {
    return tb::Rect{};
  }
  return tb::Rect{first.top, first.left, last.bottom, first.right};
}

tb::Point Middle(const tb::Rect& r) {
  return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
}

// The Edit menu opened by a click on its title; looked at while open; Ctrl+W and Escape typed.
uint64_t gPaneBefore = 0;
void EscapeClosesAnOpenMenu() {
  Then([] {
    tb::Rect title{};
    if (!tb::GetMenuTitleRect(kEditMenu, &title)) {
      Finding("no edit menu", "");
      return e2e::QuitByMenu();
    }
    gPaneBefore = ScreenPrint(PaneArea(kEditMenu));
    e2e::ClickAt(Middle(title));
    e2e::Pause(2);
    Then([] {
      Finding("open pane differs", ScreenPrint(PaneArea(kEditMenu)) != gPaneBefore ? 1 : 0);
      Finding("hilited while open", tb::GetHilitedMenu());
      e2e::CommandKey('w');
      e2e::PressKey(27);
      e2e::Pause(2);
      Then([] {
        Finding("closed pane as before", ScreenPrint(PaneArea(kEditMenu)) == gPaneBefore ? 1 : 0);
        Finding("hilited after escape", tb::GetHilitedMenu());
        Finding("plan open after", FindWin(kFloorPlanKind) != nullptr ? 1 : 0);
        e2e::QuitByMenu();
      });
    });
  });
}

// A wall, the arrow tool by a quick click on its button, the Edit menu opened by a click on its
// title and Select All chosen by a quick click.
void QuickClicksChoose() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({5, 0})) return e2e::QuitByMenu();
      Then([] {
        tb::Point arrow{};
        if (!e2e::ToolButtonPoint(kArrowTool, &arrow)) return e2e::QuitByMenu();
        tb::ScriptQuickClick(arrow);
        e2e::Pause(tb::GetDblTime() + 1);
        Then([] {
          Finding("tool after quick click", ToolCode());
          tb::Rect title{};
          if (!tb::GetMenuTitleRect(kEditMenu, &title)) return e2e::QuitByMenu();
          e2e::ClickAt(Middle(title));
          e2e::Pause(2);
          Then([] {
            tb::Rect title{}, item{};
            tb::MenuHandle menu = GetSlotMenu(MenuSlotOf(kEditMenu));
            if (!tb::GetMenuTitleRect(kEditMenu, &title) || menu == nullptr ||
                !tb::GetPopUpItemRect(menu, 3, static_cast<int16_t>(title.left + 3), 0, kSelectAllItem, &item)) {
              Finding("no select all item", "");
              return e2e::QuitByMenu();
            }
            tb::ScriptQuickClick(Middle(item));
            e2e::Pause(2);
            Then([] {
              Finding("selected after quick click", static_cast<int64_t>(CurSelList().count));
              Finding("hilited after choice", tb::GetHilitedMenu());
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

class MenuKeysProgram : public e2e::ProgramTest {};

TEST_F(MenuKeysProgram, EscapeClosesAnOpenMenuAndKeysTypedMeanwhileDoNothing) {
  const e2e::RunResult r = Run(EscapeClosesAnOpenMenu);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no edit menu")) << r.Describe();
  EXPECT_EQ(r.Int("open pane differs"), 1) << "the click on the title leaves the menu open\n" << r.Describe();
  EXPECT_EQ(r.Int("hilited while open"), kEditMenu) << r.Describe();
  EXPECT_EQ(r.Int("closed pane as before"), 1) << "Escape closes the menu\n" << r.Describe();
  EXPECT_EQ(r.Int("hilited after escape"), 0) << r.Describe();
  EXPECT_EQ(r.Int("plan open after"), 1) << "Ctrl+W typed into the open menu closed nothing\n" << r.Describe();
}

TEST_F(MenuKeysProgram, QuickClicksChooseAToolAndAMenuItem) {
  const e2e::RunResult r = Run(QuickClicksChoose);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("tool after quick click"), kArrowTool) << r.Describe();
  EXPECT_EQ(r.Int("selected after quick click"), 1) << "Select All chosen by the quick click\n" << r.Describe();
  EXPECT_EQ(r.Int("hilited after choice"), 0) << r.Describe();
}

}  // namespace

}  // namespace menu_keys_program_test
