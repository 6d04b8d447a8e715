// The element listing through the real program: a wall drawn by clicks on story 0 and another on
// story 1 (Go Up makes it), then Calculate > Make Listing 1 opens the list window named after the
// plan with its heading and collects both stories. Choosing the list window again from the Window
// menu lists nothing new; after Command-A in the plan it lists the selection (the current story);
// Listing 1 Setup with "all stories together" switched on lists once for all stories. File > Save As
// writes the window's text as listing text (blanks for tabs, CR LF line ends) and the listing as
// spreadsheet text (a new 'TEXT' file of 'XCEL'), the setup's settings unchanged by the export. A
// plan saved with the setup's settings gives them back when it is opened after they were changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/file_layer.h"
#include "base/standin_calls.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "listing/list_settings.h"
#include "listing/list_setup_dlgs.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_updates.h"

namespace element_listing_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveAsItem = 7;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kStoryMenu = 138;
constexpr int16_t kGoUpItem = 2;
constexpr int16_t kNewStoryAlert = 838;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kCalcMenu = 149;
constexpr int16_t kSetupItem = 1;
constexpr int16_t kListItem = 2;
constexpr int16_t kPutCalcDlg = 175;
constexpr int16_t kTypeCombo = 1136;
constexpr int16_t kNameItem = 2003;
constexpr int16_t kAllStoriesTogether = 54;

// The stories listed so far, in call order: each pass over a story's listers reaches the column
// lister.
std::string Passes() {
  std::string out;
  for (const StandInCall& c : GetStandInCalls()) {
    if (c.name == "ListColumns") out += "l" + std::to_string(c.value) + " ";
  }
  return out;
}

std::string SettingsFlags() {
  std::string on;
  for (int16_t n = kListFirstFlag; n <= kListLastFlag; ++n) {
    if (GetListFlag(ListSets(), n)) on += std::to_string(n) + " ";
  }
  return on;
}

int16_t WindowMenuItemOfKind(int16_t kind) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kind && e->menuId == kWindowMenu) return e->item;
  }
  return 0;
}

bool ChooseWindow(int16_t kind) {
  const int16_t item = WindowMenuItemOfKind(kind);
  return item > 0 && e2e::ScriptMenuChoice(kWindowMenu, item);
}

std::string OSTypeText(tb::OSType t) {
  return std::string{static_cast<char>(t >> 24), static_cast<char>(t >> 16), static_cast<char>(t >> 8), static_cast<char>(t)};
}

void NoteListWindow(const std::string& key) {
  tb::WindowPtr list = FindWin(37);
  Finding(key + " window", list != nullptr ? 1 : 0);
  Finding(key + " front", GetWinKind(reinterpret_cast<tb::WindowPtr>(CurWin())));
  if (list == nullptr) return;
  char fileName[64] = "", title[64] = "";
  GetWinFileName(list, fileName, title);
  Finding(key + " title", title);
  if (tb::WindowPtr plan = FindWin(20)) {
    char planName[64] = "", planTitle[64] = "";
    GetWinFileName(plan, planName, planTitle);
    Finding(key + " plan name", planName);
  }
  tb::Handle text = GetTextHandle(list);
  Finding(key + " text", text != nullptr ? std::string(*text, static_cast<size_t>(tb::GetHandleSize(text))) : "");
  Finding(key + " passes", Passes());
}

void DrawWall(Coord a, Coord b, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([a, b, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([a, b, next] {
      if (!ClickPlan(a) || !ClickPlan(b)) return e2e::QuitByMenu();
      Then(next);
    });
  });
}

// File > Save As of the list window as the kind named in the type list, under the name.
void SaveListAs(const std::string& typeRow, const std::string& name, std::function<void()> next) {
  tb::AnswerModal(kPutCalcDlg, {tb::PickComboRow(kTypeCombo, typeRow), tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kPutCalcDlg, 0, [next] { Then(next); });
}

void Export() {
  Finding("flags before export", SettingsFlags());
  SaveListAs("Spreadsheet text (*.tsv)", "list35", [] {
    int16_t vol = 0;
    int32_t dir = 0;
    GetDirRefLoc(35, &vol, &dir);
    tb::FInfo info{};
    const unsigned char name[] = "\x0Alist35.tsv";
    if (tb::HGetFInfo(vol, dir, name, &info) == tb::noErr) {
      Finding("export type", OSTypeText(info.fdType));
      Finding("export creator", OSTypeText(info.fdCreator));
    }
    Finding("flags after export", SettingsFlags());
    Finding("passes after export", Passes());
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
}

void SaveText() {
  SaveListAs("Listing text (*.lst)", "list34", Export);
}

void AllStoriesTogether() {
  // The setup dialog with the list window in front: the listing follows the new settings.
  tb::AnswerModal(kListing1SetupDlg, {tb::ClickItem(kAllStoriesTogether), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kCalcMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kListing1SetupDlg, 0, [] {
    Then([] {
      NoteListWindow("together");
      SaveText();
    });
  });
}

void SelectAllAndShowAgain() {
  e2e::CommandKey('a');
  Then([] {
    Finding("selected", SelListCount());
    if (!ChooseWindow(37)) Finding("no list window item", "");
    Then([] {
      NoteListWindow("selection");
      AllStoriesTogether();
    });
  });
}

void ShowAgainUnchanged() {
  // To the plan and back to the list window: nothing changed, nothing is listed anew.
  if (!ChooseWindow(20)) Finding("no plan item", "");
  Then([] {
    if (!ChooseWindow(37)) Finding("no list window item", "");
    Then([] {
      NoteListWindow("again");
      if (!ChooseWindow(20)) Finding("no plan item", "");
      Then(SelectAllAndShowAgain);
    });
  });
}

void MakeListing() {
  Finding("walls", e2e::CountLiveElems(kWallType));
  if (!e2e::ScriptMenuChoice(kCalcMenu, kListItem)) Finding("no list item", "");
  Then([] {
    NoteListWindow("first");
    ShowAgainUnchanged();
  });
}

void Scenario() {
  DrawWall(Coord{0, 0}, Coord{6, 0}, [] {
    tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kGoUpItem)) Finding("no go up item", "");
    e2e::AfterModal(kNewStoryAlert, 0, [] { DrawWall(Coord{0, 2}, Coord{6, 2}, MakeListing); });
  });
}

// ---- The settings kept with the plan ----

constexpr int16_t kWallPenColumn = 20;

void SetupClick(int16_t item, std::function<void()> next) {
  tb::AnswerModal(kListing1SetupDlg, {tb::ClickItem(item), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kCalcMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kListing1SetupDlg, 0, [next] { Then(next); });
}

void KeptScenario() {
  SetupClick(kWallPenColumn, [] {
    Finding("flags saved", SettingsFlags());
    e2e::SavePlanAs("listed", [] {
      SetupClick(kWallPenColumn, [] {
        Finding("flags changed", SettingsFlags());
        e2e::OpenPlanFile("listed.mvp", [] {
          Finding("flags opened", SettingsFlags());
          e2e::QuitByMenu();
        });
      });
    });
  });
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ElementListingProgram : public e2e::ProgramTest {};

TEST_F(ElementListingProgram, MakeListingShowsTheWindowAndSavesItsTextAndTheExport) {
  const e2e::RunResult r = Run(Scenario);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("walls"), 2) << r.Describe();
  EXPECT_FALSE(r.Has("no list item") || r.Has("no plan item") || r.Has("no list window item") || r.Has("no setup item") ||
               r.Has("no save as item"))
      << r.Describe();
  // The list window, named after the plan, with the heading; both stories collected and listed.
  EXPECT_EQ(r.Int("first window"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first front"), 37) << r.Describe();
  ASSERT_FALSE(r.Get("first plan name").empty()) << r.Describe();
  EXPECT_EQ(r.Get("first title"), r.Get("first plan name")) << r.Describe();
  const std::string heading = "\rQuantity list of the plan " + r.Get("first plan name") + " \r\r";
  EXPECT_EQ(r.Get("first text").substr(0, heading.size()), heading) << r.Describe();
  // Each story's walls under its story heading.
  EXPECT_NE(r.Get("first text").find("\r\r0: "), std::string::npos) << r.Describe();
  EXPECT_NE(r.Get("first text").find("\r\r1: "), std::string::npos) << r.Describe();
  const std::string first = r.Get("first passes");
  ASSERT_GE(first.size(), std::string("l0 l1 ").size()) << r.Describe();
  EXPECT_EQ(first.substr(first.size() - 6), "l0 l1 ") << r.Describe();
  // Shown again without a change: nothing new.
  EXPECT_EQ(r.Get("again passes"), first) << r.Describe();
  EXPECT_EQ(r.Int("again front"), 37) << r.Describe();
  // After Select All: the selection (the wall of the current story, 1).
  EXPECT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Get("selection passes"), first + "l1 ") << r.Describe();
  // The setup's "all stories together": one listing for all.
  EXPECT_EQ(r.Get("together passes"), first + "l1 l-32001 ") << r.Describe();
  EXPECT_EQ(r.Get("together text").substr(0, heading.size()), heading) << r.Describe();
  EXPECT_NE(r.Get("together text").find("\r\rAll stories\r"), std::string::npos) << r.Describe();

  // The listing text: blanks for tabs, CR LF line ends.
  const std::string text = ReadFile(r.home + "/list34.lst");
  std::string shown;
  for (char c : r.Get("together text")) shown += c == '\r' ? std::string("\r\n") : std::string(1, c == '\t' ? ' ' : c);
  EXPECT_EQ(text, shown) << r.Describe();
  EXPECT_EQ(text.find('\t'), std::string::npos);
  // The export: a new spreadsheet file; the export listed again (every kind, the selection's story)
  // and left the settings as they were.
  EXPECT_EQ(r.Get("export type"), "TEXT") << r.Describe();
  EXPECT_EQ(r.Get("export creator"), "XCEL") << r.Describe();
  EXPECT_FALSE(r.Get("flags before export").empty()) << r.Describe();
  EXPECT_EQ(r.Get("flags after export"), r.Get("flags before export")) << r.Describe();
  EXPECT_EQ(r.Get("passes after export"), r.Get("together passes") + "l-32001 ") << r.Describe();
  std::ifstream exported(r.home + "/list35.tsv", std::ios::binary);
  EXPECT_TRUE(exported.good()) << r.home;
}

TEST_F(ElementListingProgram, APlanKeepsTheListingSettingsItWasSavedWith) {
  const e2e::RunResult r = Run(KeptScenario);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no setup item")) << r.Describe();
  ASSERT_NE(r.Get("flags saved").find(" 20 "), std::string::npos) << r.Describe();
  ASSERT_EQ(r.Get("flags changed").find(" 20 "), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("flags opened"), r.Get("flags saved")) << r.Describe();
}

}  // namespace

}  // namespace element_listing_program_test
