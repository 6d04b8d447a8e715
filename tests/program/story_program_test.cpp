// The Stories menu and the story settings through the real program: Go Up at the top story offers
// a new story (alert 838) and makes it; the story settings dialog inserts a story above the current
// one and names it; the menu then lists the three stories, the new one checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/stories.h"
#include "dialogs/dialog_bracket.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"

namespace story_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kViewMenu = 133;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kStoryMenu = 138;

// Runs fn once the n-th modal dialog or alert of that id has ended, at the next poll (a step of the
// script can come due while a dialog or alert polls for its answers).
void AfterModal(int16_t id, int n, std::function<void()> fn) {
  Then([id, n, fn] {
    int ended = 0;
    for (const tb::ModalRecord& m : tb::GetModalLog()) ended += m.id == id && m.item != 0;
    if (ended < n) return AfterModal(id, n, fn);
    // An alert's record is complete as it comes up; the command goes on after it.
    Then([fn] { Then(fn); });
  });
}

// Runs fn once pred holds, or after that many polls (nested loops of a command poll too, so a step
// can come due before the command has finished).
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
  Finding(key, items);
  const StoryInfo& info = PlanStoryInfo();
  Finding(key + " range", std::to_string(info.first) + ".." + std::to_string(info.last) + " at " +
                              std::to_string(info.current));
}

void GoUp();

void StoriesByMenu() {
  NoteStoryMenu("start");
  Then(GoUp);
}

void GoUp() {
  // Go Up at the only story: the new-story question, answered with its New Story button.
  tb::AnswerModal(838, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 2)) Finding("no go up item", "");
  WhenTrue([] { return PlanStoryInfo().last == 1; }, [] {
    NoteStoryMenu("after go up");
    // Story settings: insert a story above the current one and name it.
    tb::AnswerModal(1217, {tb::ClickItem(14), tb::TypeIntoItem(10, "roof"), tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 1)) Finding("no settings item", "");
    AfterModal(1217, 1, [] {
      NoteStoryMenu("after settings");
      // Go Down twice walks the stories through the menu; Cancel in the settings applies nothing.
      if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 3)) Finding("no go down item", "");
      Then([] {
        NoteStoryMenu("after go down");
        tb::AnswerModal(1217, {tb::ClickItem(16), tb::ClickItem(2)});
        if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, 1)) Finding("no settings item", "");
        AfterModal(1217, 2, [] {
          NoteStoryMenu("after cancel");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

class StoryProgram : public e2e::ProgramTest {};

TEST_F(StoryProgram, StoriesMenuMakesAndNamesStories) {
  const e2e::RunResult r = Run(StoriesByMenu);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no go up item")) << r.Describe();
  EXPECT_FALSE(r.Has("no settings item")) << r.Describe();
  EXPECT_EQ(r.Get("start range"), "0..0 at 0") << r.Describe();
  EXPECT_EQ(r.Get("after go up range"), "0..1 at 1") << r.Describe();
  EXPECT_EQ(r.Get("after settings range"), "0..2 at 2") << r.Describe();
  const std::string items = r.Get("after settings");
  EXPECT_EQ(items.substr(0, items.find('|')), " roof*") << r.Describe();
  int rows = 0;
  for (char c : items) rows += c == '|';
  EXPECT_EQ(rows, 3) << r.Describe();
  EXPECT_EQ(r.Get("after go down range"), "0..2 at 1") << r.Describe();
  const std::string down = r.Get("after go down");
  EXPECT_EQ(down.find('*'), down.find('|', down.find('|') + 1) - 1) << "the middle item is checked\n" << r.Describe();
  EXPECT_EQ(r.Get("after cancel range"), "0..2 at 1") << r.Describe();
}

}  // namespace

}  // namespace story_program_test
