// The palette options through the real program: Options > Palettes > Palette Options (dialog 699)
// answered. On OK the palettes whose options changed are opened again with the dialog of their new
// size and layout (the toolbox with large icons in two columns is another window than the small one
// in one column); Cancel changes nothing; a click on the text beside a radio chooses that radio. The
// options are in the preferences file after quit and open the palettes so at the next start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/settings/palette_options_dlg.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/windows.h"
#include "program/program_rig.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"

namespace palette_options_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kPalettesItem = 16;
constexpr int16_t kPaletteOptionsItem = 1;
// Labels beside radios.
constexpr int16_t kTwoColumnsLabel = 16;
constexpr int16_t kOneColumnLabel = 15;
constexpr int16_t kPromptLineLabel = 36;
constexpr int16_t kListOnlyLabel = 29;

void NotePalettes(const std::string& key) {
  for (int16_t sub : {kToolboxPalette, kInfoBoxPalette, kCoordBoxPalette, kControlBoxPalette}) {
    const std::string name = key + " " + std::to_string(sub);
    Finding(name + " dialog", OpenedPaletteDialog(sub));
    tb::WindowPtr w = PaletteWin(sub);
    Finding(name + " width", w != nullptr ? w->portRect.right - w->portRect.left : -1);
    Finding(name + " height", w != nullptr ? w->portRect.bottom - w->portRect.top : -1);
  }
  Finding(key + " views layout", GetPaletteSettings().viewsB);
}

std::vector<tb::ModalStep> gSteps;

void AnswerPaletteOptions() {
  NotePalettes("before");
  tb::AnswerModal(kPaletteOptionsDlg, gSteps);
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPalettesItem, kPaletteMenu, kPaletteOptionsItem)) {
    Finding("no palette options item", "");
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(kPaletteOptionsDlg, 0, [] {
    e2e::NoteModals();
    Then([] {
      NotePalettes("after");
      e2e::QuitByMenu();
    });
  });
}

class PaletteOptionsProgram : public e2e::ProgramTest {};

TEST_F(PaletteOptionsProgram, OkOpensThePalettesAgainWithTheirNewLookCancelKeepsThem) {
  const std::string tool = std::to_string(kToolboxPalette), info = std::to_string(kInfoBoxPalette);
  const struct {
    const char* what;
    std::vector<tb::ModalStep> steps;
    int16_t toolDialog;  // 0: as before
    int16_t infoDialog;
    int16_t viewsLayout;
  } kCases[] = {
      {"large icons, two columns by the text beside the radio, OK",
       {tb::ClickItem(kPalToolLarge), tb::ClickItem(kTwoColumnsLabel), tb::ClickItem(1)}, kToolboxFirstDialog + 3, 0, 0},
      {"the same, Cancel", {tb::ClickItem(kPalToolLarge), tb::ClickItem(kTwoColumnsLabel), tb::ClickItem(2)}, 0, 0, 0},
      // The text beside the radio that is on leaves the group as it is.
      {"large icons, one column", {tb::ClickItem(kPalToolLarge), tb::ClickItem(kOneColumnLabel), tb::ClickItem(1)},
       kToolboxFirstDialog + 2, 0, 0},
      {"large Info box with its prompt line, the QuickViews list only",
       {tb::ClickItem(kPalInfoLarge), tb::ClickItem(kPromptLineLabel), tb::ClickItem(kListOnlyLabel), tb::ClickItem(1)}, 0,
       4028, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    gSteps = c.steps;
    const e2e::RunResult r = Run(AnswerPaletteOptions);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_FALSE(r.Has("no palette options item")) << r.Describe();
    ASSERT_EQ(r.Int("before " + tool + " dialog"), kToolboxFirstDialog) << r.Describe();
    ASSERT_EQ(r.Int("before " + info + " dialog"), 4025) << r.Describe();
    const int16_t toolDialog = c.toolDialog != 0 ? c.toolDialog : kToolboxFirstDialog;
    const int16_t infoDialog = c.infoDialog != 0 ? c.infoDialog : int16_t{4025};
    EXPECT_EQ(r.Int("after " + tool + " dialog"), toolDialog) << r.Describe();
    EXPECT_EQ(r.Int("after " + info + " dialog"), infoDialog) << r.Describe();
    EXPECT_EQ(r.Int("after views layout"), c.viewsLayout) << r.Describe();
    // Another dialog is another window: the palette's size follows it.
    for (const std::string& sub : {tool, info}) {
      const bool changed = r.Int("after " + sub + " dialog") != r.Int("before " + sub + " dialog");
      const bool resized = r.Int("after " + sub + " width") != r.Int("before " + sub + " width") ||
                           r.Int("after " + sub + " height") != r.Int("before " + sub + " height");
      EXPECT_EQ(resized, changed) << sub << "\n" << r.Describe();
      EXPECT_GT(r.Int("after " + sub + " width"), 0) << r.Describe();
    }
    // The coordinate box and the control box were not asked to change.
    for (int16_t sub : {kCoordBoxPalette, kControlBoxPalette}) {
      const std::string name = std::to_string(sub);
      EXPECT_EQ(r.Int("after " + name + " dialog"), r.Int("before " + name + " dialog")) << r.Describe();
    }
  }
}

void NoteAtStart() {
  Then([] {
    NotePalettes("start");
    e2e::QuitByMenu();
  });
}

TEST_F(PaletteOptionsProgram, TheOptionsAreKeptInThePreferencesForTheNextStart) {
  gSteps = {tb::ClickItem(kPalToolLarge), tb::ClickItem(kTwoColumnsLabel), tb::ClickItem(kPalInfoLarge), tb::ClickItem(1)};
  const e2e::RunResult first = Run(AnswerPaletteOptions);
  ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  e2e::RunOptions again;
  again.home = first.home;
  const e2e::RunResult r = Run(NoteAtStart, again);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("start " + std::to_string(kToolboxPalette) + " dialog"), kToolboxFirstDialog + 3) << r.Describe();
  EXPECT_EQ(r.Int("start " + std::to_string(kInfoBoxPalette) + " dialog"), 4026) << r.Describe();
}

}  // namespace

}  // namespace palette_options_program_test
