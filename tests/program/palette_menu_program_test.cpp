// The palette items of Options > Palettes through the real program: each reads "Hide ..." while its
// palette is shown and "Show ..." while it is hidden, from the start on; hiding the Info box by its
// item turns its text and the show/hide-all item's text, and the next start in the same home, which
// keeps the Info box hidden, reads the same. Hide All Palettes hides the four tool palettes and turns
// every item; choosing it again shows them all.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "shell/menu_state.h"
#include "windows/palettes.h"

namespace palette_menu_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

// The menu and item numbers lead to the submenu: item 16 of menu 131 opens the Palettes menu, and
// item 5 there is the Info box.
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kPalettesItem = 16;
constexpr int16_t kInfoBoxItem = 5;

// Without the menu the zeroed buffer comes back as an empty string, so a missing menu shows up as
// a failed text comparison in the test and not as a crash in the run. The 256 bytes hold the
// longest Toolbox string, 255 characters, and its closing zero.
std::string ItemText(int16_t item) {
  char text[256] = {};
  tb::MenuHandle menu = FindMenuById(kPaletteMenu);
  if (menu != nullptr) tb::getmenuitemtext(menu, item, text);
  return text;
}

// The key prefixes each finding, so one run can note the same items at several moments: with
// "hidden", item 5 is stored as "hidden item 5". The tests build the same strings to look the
// values up, so a change of wording here must be made there too.
void NoteItems(const std::string& key) {
  for (int16_t item = 2; item <= 7; ++item) Finding(key + " item " + std::to_string(item), ItemText(item));
  tb::WindowPtr info = PaletteWin(kInfoBoxPalette);
  // A palette without a window counts as not visible, which gives 0 just as a hidden window does.
  Finding(key + " info box visible", info != nullptr && reinterpret_cast<tb::WindowPeek>(info)->visible ? 1 : 0);
}

void HideTheInfoBox() {
  Then([] {
    NoteItems("start");
    // When the choice cannot be made, the run leaves a finding that the test asserts on and still
    // quits.
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kInfoBoxItem)) {
      Finding("no info box item", "");
      return e2e::QuitByMenu();
    }
    // The second look waits for a further step, so that it is taken after the choice and not in
    // the same step.
    Then([] {
      NoteItems("hidden");
      e2e::QuitByMenu();
    });
  });
}

void LookAtTheItems() {
  Then([] {
    NoteItems("restart");
    e2e::QuitByMenu();
  });
}

void NoteAllVisible(const std::string& key) {
  // Relies on the palette ids being consecutive from kCoordBoxPalette to kToolboxPalette; the
  // checks in the test walk the same range.
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    tb::WindowPtr w = PaletteWin(sub);
    Finding(key + " visible " + std::to_string(sub), w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
  }
}

void HideAllThenShowAll() {
  Then([] {
    if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, 2)) {
      Finding("no all item", "");
      return e2e::QuitByMenu();
    }
    Then([] {
      NoteItems("hidden");
      NoteAllVisible("hidden");
      // The result is not tested here: if this choice did nothing, the "shown" findings would
      // still read as hidden and the expectations would fail.
      e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, 2);
      Then([] {
        NoteItems("shown");
        NoteAllVisible("shown");
        e2e::QuitByMenu();
      });
    });
  });
}

class PaletteMenuProgram : public e2e::ProgramTest {};

TEST_F(PaletteMenuProgram, EachPaletteItemSaysWhatChoosingItDoes) {
  const e2e::RunResult first = Run(HideTheInfoBox);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  // Stops here because the "hidden" findings are noted only after the choice succeeded.
  ASSERT_FALSE(first.Has("no info box item")) << first.Describe();
  // A fresh start shows every tool palette.
  const std::pair<int16_t, const char*> shown[] = {{2, "Hide All Palettes"}, {3, "Hide Toolbox"}, {4, "Hide Coordinates"},
                                                   {5, "Hide Info Box"},     {6, "Hide Control Box"}};
  for (const auto& [item, text] : shown) {
    EXPECT_EQ(first.Get("start item " + std::to_string(item)), text) << first.Describe();
  }
  EXPECT_EQ(first.Int("start info box visible"), 1) << first.Describe();

  EXPECT_EQ(first.Int("hidden info box visible"), 0) << first.Describe();
  EXPECT_EQ(first.Get("hidden item 5"), "Show Info Box") << first.Describe();
  // One hidden palette is enough to turn item 2 to "Show", while item 3 keeps "Hide" because the
  // toolbox is still open.
  EXPECT_EQ(first.Get("hidden item 2"), "Show All Palettes") << "not all palettes are shown\n" << first.Describe();
  EXPECT_EQ(first.Get("hidden item 3"), "Hide Toolbox") << first.Describe();

  e2e::RunOptions again;
  // Starting in the first run's home is what carries the hidden state over.
  again.home = first.home;
  const e2e::RunResult second = Run(LookAtTheItems, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  EXPECT_EQ(second.Int("restart info box visible"), 0) << second.Describe();
  EXPECT_EQ(second.Get("restart item 5"), "Show Info Box") << second.Describe();
  EXPECT_EQ(second.Get("restart item 2"), "Show All Palettes") << second.Describe();
  EXPECT_EQ(second.Get("restart item 4"), "Hide Coordinates") << second.Describe();
}

TEST_F(PaletteMenuProgram, HideAllPalettesHidesThemAllAndTheSameItemShowsThemAgain) {
  const e2e::RunResult run = Run(HideAllThenShowAll);
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.Describe();
  ASSERT_FALSE(run.Has("no all item")) << run.Describe();
  for (int16_t sub = kCoordBoxPalette; sub <= kToolboxPalette; ++sub) {
    EXPECT_EQ(run.Int("hidden visible " + std::to_string(sub)), 0) << sub << "\n" << run.Describe();
    EXPECT_EQ(run.Int("shown visible " + std::to_string(sub)), 1) << sub << "\n" << run.Describe();
  }
  const std::pair<int16_t, const char*> hidden[] = {{2, "Show All Palettes"}, {3, "Show Toolbox"}, {4, "Show Coordinates"},
                                                    {5, "Show Info Box"},     {6, "Show Control Box"}};
  for (const auto& [item, text] : hidden) EXPECT_EQ(run.Get("hidden item " + std::to_string(item)), text) << run.Describe();
  const std::pair<int16_t, const char*> shown[] = {{2, "Hide All Palettes"}, {3, "Hide Toolbox"}, {4, "Hide Coordinates"},
                                                   {5, "Hide Info Box"},     {6, "Hide Control Box"}};
  for (const auto& [item, text] : shown) EXPECT_EQ(run.Get("shown item " + std::to_string(item)), text) << run.Describe();
}

}  // namespace

}  // namespace palette_menu_program_test
