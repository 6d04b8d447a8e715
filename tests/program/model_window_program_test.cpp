// The plan's 3D window through the real program: a wall drawn on the plan, Window > 3D Window opens
// the 3D window with the wall's model drawn in it (chosen again to come in front after the build's
// report), the plan window's title names the story, and File > Close closes the 3D window again,
// leaving the plan window; the Window menu marks follow.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/activate_seams.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace model_window_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kCloseItem = 4;
constexpr int16_t kWindowMenu = 134;

std::string TitleOf(tb::WindowPtr w) {
  tb::Str255 title;
  tb::GetWTitle(w, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

void Note3DWindow(const std::string& key) {
  tb::WindowPtr w = FindWin(27);
  Finding(key + " open", w != nullptr ? 1 : 0);
  if (w == nullptr) return;
  Finding(key + " in front", CurWin() == w ? 1 : 0);
  Finding(key + " visible", reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
  Finding(key + " title", TitleOf(w));
  Finding(key + " ink", e2e::InkInWindow(w, GetWinDrawRect(w, 27)));
}

// The marks of the plan's and the 3D window's items in the Window menu as the menu shows them now.
void NoteWindowMarks(const std::string& key) {
  tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenu);
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if ((e->kind != 20 && e->kind != 27) || e->menuId != kWindowMenu || e->item <= 0) continue;
    int16_t mark = 0;
    tb::GetItemMark(menu, e->item, &mark);
    Finding(key + (e->kind == 20 ? " plan mark" : " 3D mark"), mark);
  }
}

void CloseAndCheck() {
  if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
  Then([] {
    Note3DWindow("closed");
    NoteWindowMarks("closed");
    Finding("plan after close", FindWin(20) != nullptr ? 1 : 0);
    Finding("wanted after close", Plan3DWinWanted() ? 1 : 0);
    e2e::QuitByMenu();
  });
}

void Open3DWindowByMenu() {
  Then([] {
    Finding("plan title", TitleOf(FindWin(20)));
    Note3DWindow("before");
    NoteWindowMarks("before");
    // The Window menu's item of the plan's 3D window, as the menu lists it now.
    int16_t item = 0;
    for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
      const WinMenuEntry* e = GetWinMenuEntry(i);
      if (e->kind == 27 && e->menuId == kWindowMenu) item = e->item;
    }
    tb::Str255 text{};
    if (item > 0) tb::GetMenuItemText(tb::GetMenuHandle(kWindowMenu), item, text);
    Finding("3D window item text", std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    // The model is built as the window opens; its report brings the report window forward, and the
    // 3D window is chosen again to come back in front.
    const bool opening = e2e::Open3DWindowInFront([] {
      Note3DWindow("opened");
      NoteWindowMarks("opened");
      CloseAndCheck();
    });
    if (!opening) {
      Finding("no 3D window item", "");
      e2e::QuitByMenu();
    }
  });
}

void DrawWallThenOpen3D() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        Finding("walls", e2e::CountLiveElems(kWallType));
        Open3DWindowByMenu();
      });
    });
  });
}

void EmptyPlanThenOpen3D() { Open3DWindowByMenu(); }

class ModelWindowProgram : public e2e::ProgramTest {};

TEST_F(ModelWindowProgram, WindowMenuOpensThe3DWindowWithTheWallAndCloseClosesIt) {
  const e2e::RunResult r = Run(DrawWallThenOpen3D);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 1) << r.Describe();
  EXPECT_FALSE(r.Has("no 3D window item")) << r.Describe();
  EXPECT_EQ(r.Get("3D window item text"), "3D Window") << r.Describe();
  EXPECT_EQ(r.Int("before open"), 0) << r.Describe();
  ASSERT_EQ(r.Int("opened open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("opened in front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("opened visible"), 1) << r.Describe();
  EXPECT_NE(r.Get("opened title").find(" : 3D"), std::string::npos) << r.Describe();
  // The plan window names the story it shows.
  EXPECT_NE(r.Get("plan title").find(" : "), std::string::npos) << r.Describe();
  EXPECT_NE(r.Get("plan title").find(". Story"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("closed open"), 0) << r.Describe();
  EXPECT_EQ(r.Int("plan after close"), 1) << r.Describe();
  EXPECT_EQ(r.Int("wanted after close"), 0) << r.Describe();
  // The Window menu marks the front window's item, and the closed-window mark (list 529 item 1)
  // stands on the item of a view whose window is not open.
  constexpr int64_t kCheck = 18, kClosed = 0x95;
  EXPECT_EQ(r.Int("before plan mark"), kCheck) << r.Describe();
  EXPECT_EQ(r.Int("before 3D mark"), kClosed) << r.Describe();
  EXPECT_EQ(r.Int("opened plan mark"), 0) << r.Describe();
  EXPECT_EQ(r.Int("opened 3D mark"), kCheck) << r.Describe();
  EXPECT_EQ(r.Int("closed plan mark"), kCheck) << r.Describe();
  EXPECT_EQ(r.Int("closed 3D mark"), kClosed) << r.Describe();

  // The same window over an empty plan: what the wall adds is its drawing (the palettes in front of
  // the window count in both).
  const e2e::RunResult empty = Run(EmptyPlanThenOpen3D);
  EXPECT_TRUE(empty.exited && empty.exitStatus == 0) << empty.Describe();
  ASSERT_EQ(empty.Int("opened open"), 1) << empty.Describe();
  EXPECT_GT(r.Int("opened ink"), empty.Int("opened ink") + 100) << r.Describe() << empty.Describe();
}

}  // namespace

}  // namespace model_window_program_test
