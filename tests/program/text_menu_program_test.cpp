// The Edit menu of text windows through the real program: the only text window a user reaches now
// is the report of missing library parts (a placed door whose part file is gone, then File > Reload
// Libraries), brought to the front from the Window menu. With it in front the Edit menu is the text windows' one, and its items run what they
// name: Font and Size opens the font dialog, Find and Replace the find dialog, Go to Line the line
// dialog; the script commands (check script, watch variables) stay dimmed outside script windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"

namespace text_menu_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kDoorTool = 6;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kReloadItem = 12;
constexpr int16_t kLibListPanel = 170;
constexpr int16_t kMissingAlert = 837;
constexpr int16_t kMissingReportWin = 41;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kTextEditMenu = 230;
constexpr int16_t kFontItem = 11;
constexpr int16_t kFindItem = 13;
constexpr int16_t kLineItem = 19;
constexpr int16_t kCheckItem = 24;
constexpr int16_t kWatchItem = 25;
constexpr int16_t kFontDlg = 815;
constexpr int16_t kFindDlg = 816;
constexpr int16_t kLineDlg = 818;

std::string gLibrary;

std::string ItemName(int16_t item) {
  tb::MenuHandle m = tb::GetMenuHandle(kTextEditMenu);
  if (m == nullptr) return "<no menu>";
  tb::Str255 text{};
  tb::GetMenuItemText(m, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}
int64_t ItemOn(int16_t item) {
  tb::MenuHandle m = tb::GetMenuHandle(kTextEditMenu);
  return m != nullptr ? (tb::IsMenuItemEnabled(m, item) ? 1 : 0) : -1;
}

// Each command through the menu, its dialog cancelled; then the next.
void RunCommand(int16_t item, int16_t dialog, void (*next)()) {
  static void (*gNext)() = nullptr;
  static int16_t gDialog = 0;
  gNext = next;
  gDialog = dialog;
  tb::AnswerModal(dialog, {tb::ClickItem(2)});
  if (!e2e::ScriptMenuChoice(kTextEditMenu, item)) {
    Finding("missing item", item);
    return e2e::QuitByMenu();
  }
  e2e::AfterModal(dialog, 0, [] {
    Finding("dialog shown", gDialog);
    Then([] { gNext(); });
  });
}

void Done() {
  e2e::NoteModals();
  e2e::QuitByMenu();
}

void ReportInFront() {
  tb::WindowPtr report = FindWin(kMissingReportWin);
  Finding("report in front", report != nullptr && report == tb::FrontWindow() ? 1 : 0);
  Finding("menu 230 items", tb::GetMenuHandle(kTextEditMenu) != nullptr
                                ? tb::CountMItems(tb::GetMenuHandle(kTextEditMenu)) : -1);
  for (int16_t item : {kFontItem, kFindItem, kLineItem, kCheckItem, kWatchItem}) {
    Finding("item " + std::to_string(item), ItemName(item));
    Finding("item " + std::to_string(item) + " on", ItemOn(item));
  }
  RunCommand(kFontItem, kFontDlg, [] { RunCommand(kFindItem, kFindDlg, [] { RunCommand(kLineItem, kLineDlg, Done); }); });
}

// The report's item of the Window menu (or of its submenu), as the menu lists it now.
void ShowReport() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind != kMissingReportWin || e->item <= 0) continue;
    const bool chosen = e->menuId == kWindowMenu ? e2e::ScriptMenuChoice(kWindowMenu, e->item)
                                                 : e2e::ScriptSubmenuChoice(kWindowMenu, e->parentItem, e->menuId, e->item);
    if (chosen) return Then(ReportInFront);
  }
  Finding("no report item", "");
  e2e::QuitByMenu();
}

// File > Reload Libraries with the door's file gone: the missing-parts alert, then the report.
void Reload() {
  tb::AnswerModal(kLibListPanel, {tb::ClickItem(1)});
  tb::AnswerModal(kMissingAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kLibListPanel, 0, [] { e2e::AfterModal(kMissingAlert, 0, [] { Then(ShowReport); }); });
}

void PlaceDoorAndLoseItsFile() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    Finding("doors", e2e::CountLiveElems(kDoorType));
    std::rename((gLibrary + "/Test Door.mpd").c_str(), (gLibrary + "/Test Door.old").c_str());
    Reload();
  });
}

class TextMenuProgram : public e2e::ProgramTest {
 protected:
  void SetUp() override {
    e2e::ProgramTest::SetUp();
    gLibrary = e2e::CopyTestLibrary("mxtextmenu");
    ASSERT_FALSE(gLibrary.empty());
  }
  void TearDown() override {
    std::filesystem::remove_all(gLibrary);
    e2e::ProgramTest::TearDown();
  }
};

TEST_F(TextMenuProgram, TheTextWindowsEditMenuRunsTheCommandsItNames) {
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceDoorAndLoseItsFile, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("report in front"), 1) << r.Describe();
  // The menu has an item for every command its handler knows, up to the watch palette's 25.
  EXPECT_EQ(r.Int("menu 230 items"), 25) << r.Describe();
  EXPECT_EQ(r.Get("item 11"), "Font and Size...") << r.Describe();
  EXPECT_EQ(r.Get("item 13"), "Find and Replace...") << r.Describe();
  EXPECT_EQ(r.Get("item 19"), "Go to Line...") << r.Describe();
  EXPECT_EQ(r.Get("item 24"), "Check Script") << r.Describe();
  EXPECT_EQ(r.Get("item 25"), "Watch Variables...") << r.Describe();
  EXPECT_EQ(r.Int("item 11 on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("item 13 on"), 1) << r.Describe();
  EXPECT_EQ(r.Int("item 19 on"), 1) << r.Describe();
  // A report is no script: nothing to check or to watch.
  EXPECT_EQ(r.Int("item 24 on"), 0) << r.Describe();
  EXPECT_EQ(r.Int("item 25 on"), 0) << r.Describe();
  const std::vector<std::string> shown = r.All("dialog shown");
  EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(kFontDlg), std::to_string(kFindDlg), std::to_string(kLineDlg)}))
      << r.Describe();
}

}  // namespace

}  // namespace text_menu_program_test
