// Opening a plan through File > Open in the real program: a first start makes a second story and
// saves the plan; a second start opens it and finds the Stories menu listing the opened plan's two
// stories once each, and the 3D menu's movie item named for a plan without a camera set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "base/string_lists.h"
#include "database/stories.h"
#include "dialogs/files/folder_dialogs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"

namespace plan_open_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kOpenItem = 2, kSaveAsItem = 7;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kStoryMenu = 138;
constexpr int16_t k3DMenu = 132;
constexpr int16_t kMovieItem = 16;

// Runs fn once pred holds, or after that many polls.
void WhenTrue(std::function<bool()> pred, std::function<void()> fn, int polls = 500) {
  Then([pred, fn, polls] {
    if (!pred() && polls > 0) return WhenTrue(pred, fn, polls - 1);
    fn();
  });
}

// The story items of the menu as "text|text|..." with the checked one marked by '*'.
void NoteStoryMenu(const std::string& key) {
  tb::MenuHandle menu = tb::GetMenuHandle(kStoryMenu);
  std::string items;
  for (int16_t i = 6; menu != nullptr && i <= tb::CountMItems(menu); ++i) {
    unsigned char text[256];
    tb::GetMenuItemText(menu, i, text);
    int16_t mark = 0;
    tb::GetItemMark(menu, i, &mark);
    items += std::string(reinterpret_cast<const char*>(text + 1), text[0]) + (mark != 0 ? "*" : "") + "|";
  }
  Finding(key + " stories", items);
}

void NoteMovieItem(const std::string& key) {
  tb::MenuHandle menu = tb::GetMenuHandle(k3DMenu);
  unsigned char text[256] = {};
  if (menu != nullptr) tb::GetMenuItemText(menu, kMovieItem, text);
  Finding(key + " movie item", std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// ---- First start: a second story, then Save As "stories" ----

void MakeStoryAndSave() {
  tb::AnswerModal(838, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 2)) Finding("no go up item", "");
  WhenTrue([] { return PlanStoryInfo().last == 1; }, [] {
    NoteStoryMenu("made");
    tb::AnswerModal(175, {tb::TypeIntoItem(2003, "stories"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
    e2e::AfterModal(175, 0, [] { e2e::QuitByMenu(); });
  });
}

// ---- Second start: File > Open chooses it ----

void OpenStories() {
  tb::AnswerModal(172, {tb::ClickListRow(1120, "stories.mvp"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  WhenTrue([] { return PlanStoryInfo().last == 1; }, [] {
    // The menus are refreshed once the open command has returned.
    Then([] {
      NoteStoryMenu("opened");
      NoteMovieItem("opened");
      char navText[256] = {};
      if (GetIndStr(navText, 1961, 1)) Finding("kind 0 navigation", navText);
      e2e::QuitByMenu();
    });
  });
}

// The plan goes into the run's home, where the file dialogs start.
class PlanOpenProgram : public e2e::ProgramTest {};

TEST_F(PlanOpenProgram, OpeningAPlanRebuildsTheStoryMenuAndTheMovieItem) {
  const e2e::RunResult first = Run(MakeStoryAndSave);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_EQ(first.Get("made stories"), " 1. Story*| 0. Story|") << first.Describe();

  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult second = Run(OpenStories, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_FALSE(second.Has("no open item")) << second.Describe();
  // The opened plan's two stories, each once.
  const std::string opened = second.Get("opened stories");
  int rows = 0;
  for (char c : opened) rows += c == '|';
  EXPECT_EQ(rows, 2) << second.Describe();
  EXPECT_NE(opened.find(" 1. Story"), std::string::npos) << second.Describe();
  EXPECT_NE(opened.find(" 0. Story"), std::string::npos) << second.Describe();
  EXPECT_EQ(std::count(opened.begin(), opened.end(), '*'), 1) << second.Describe();
  // No camera set: the movie item names the navigation of kind 0.
  ASSERT_FALSE(second.Get("kind 0 navigation").empty()) << second.Describe();
  EXPECT_EQ(second.Get("opened movie item"), second.Get("kind 0 navigation")) << second.Describe();
}

}  // namespace

}  // namespace plan_open_program_test
