// The element listing through the real program: a wall drawn by clicks on story 0 and another on
// story 1 (Go Up makes it), then Calculate > Make Listing 1 opens the list window named after the
// plan with its heading and collects both stories. Choosing the list window again from the Window
// menu lists nothing new; after Command-A in the plan it lists the selection (the current story);
// Listing 1 Setup with "all stories together" switched on lists once for all stories. File > Save As
// writes the window's text as listing text (blanks for tabs, CR LF line ends) and the listing as
// spreadsheet text (a new 'TEXT' file of 'XCEL'), the setup's settings unchanged by the export. A
// plan saved with the setup's settings gives them back when it is opened after they were changed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/settings/preferences_dlg.h"
#include "base/number_texts.h"
#include "listing/list_settings.h"
#include "listing/list_setup_dlgs.h"
#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "support/test_library.h"
#include "support/test_output.h"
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

// The stories a list window's text lists, in order: the story headings of its tables.
std::string Passes(const std::string& text) {
  std::string out;
  for (size_t at = text.find("\r\r"); at != std::string::npos; at = text.find("\r\r", at + 1)) {
    const std::string rest = text.substr(at + 2, 16);
    if (rest.rfind("All stories\r", 0) == 0) {
      out += "l-32001 ";
      continue;
    }
    size_t n = 0;
    while (n < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[n])) || rest[n] == '-')) ++n;
    if (n > 0 && rest.compare(n, 2, ": ") == 0) out += "l" + rest.substr(0, n) + " ";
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
  const std::string shown = text != nullptr ? std::string(*text, static_cast<size_t>(tb::GetHandleSize(text))) : "";
  Finding(key + " text", shown);
  Finding(key + " passes", Passes(shown));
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
  EXPECT_EQ(r.Get("first passes"), "l0 l1 ") << r.Describe();
  // Shown again without a change: nothing new.
  EXPECT_EQ(r.Get("again text"), r.Get("first text")) << r.Describe();
  EXPECT_EQ(r.Int("again front"), 37) << r.Describe();
  // After Select All: the selection (the wall of the current story, 1).
  EXPECT_EQ(r.Int("selected"), 1) << r.Describe();
  EXPECT_EQ(r.Get("selection passes"), "l1 ") << r.Describe();
  // The setup's "all stories together": one listing for all.
  EXPECT_EQ(r.Get("together passes"), "l-32001 ") << r.Describe();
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
  // All stories together (an empty story cell), the selection's one wall.
  const std::string rows = ReadFile(r.home + "/list35.tsv");
  size_t walls = 0;
  for (size_t at = rows.find("\r\n\tWall\t"); at != std::string::npos; at = rows.find("\r\n\tWall\t", at + 1)) ++walls;
  EXPECT_EQ(walls, 1u) << rows;
}

TEST_F(ElementListingProgram, APlanKeepsTheListingSettingsItWasSavedWith) {
  const e2e::RunResult r = Run(KeptScenario);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("no setup item")) << r.Describe();
  ASSERT_NE(r.Get("flags saved").find(" 20 "), std::string::npos) << r.Describe();
  ASSERT_EQ(r.Get("flags changed").find(" 20 "), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Get("flags opened"), r.Get("flags saved")) << r.Describe();
}


// ---- Walls with their properties and the component summary ----

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kToolSettingsItem = 22;
constexpr int16_t kElemDataItem = 17;
constexpr int16_t kElemDataMenu = 136;
constexpr int16_t kSaveItem = 6;
constexpr int16_t kWallDlg = 1231;
constexpr int16_t kWallHeightItem = 18;
constexpr int16_t kWallCritKind = 52;

constexpr int16_t kPrefsItem = 18, kPrefsMenu = 137, kUnitsPage = 1;
constexpr int16_t kLengthUnitItem = 10, kMetresEntry = 1;

void MetricScenario();

// The wall tool's height, through its settings dialog (nothing selected: the tool's defaults).
void SetWallHeight(const std::string& height, std::function<void()> next) {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([height, next] {
    tb::AnswerModal(kWallDlg, {tb::TypeIntoItem(kWallHeightItem, height), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kToolSettingsItem)) Finding("no settings item", "");
    e2e::AfterModal(kWallDlg, 0, [next] { Then(next); });
  });
}

bool ClickCritItem(int16_t item) {
  tb::WindowPtr w = FindWin(kWallCritKind);
  if (w == nullptr) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>(r.left + 8)}));
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void ExportWithProperties() {
  SaveListAs("Spreadsheet text (*.tsv)", "walls35", [] {
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
}

void ListWithProperties() {
  if (!e2e::ScriptMenuChoice(kCalcMenu, kListItem)) Finding("no list item", "");
  Then([] {
    NoteListWindow("props");
    ExportWithProperties();
  });
}

void SetupForProperties() {
  // Component summary, and the pen, height and fill columns, and the count.
  tb::AnswerModal(kListing1SetupDlg,
                  {tb::ClickItem(4), tb::ClickItem(20), tb::ClickItem(36), tb::ClickItem(43), tb::ClickItem(58),
                   tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kCalcMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kListing1SetupDlg, 0, [] {
    Finding("flags for properties", SettingsFlags());
    Then(ListWithProperties);
  });
}

// The walls' properties for their pen and fill: a descriptor and "Plaster", 1 m2 per surface.
void WriteWallProperties() {
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kElemDataItem, kElemDataMenu, 1)) return e2e::QuitByMenu();
  Then([] {
    Finding("criteria window", FindWin(kWallCritKind) != nullptr ? 1 : 0);
    if (!ClickCritItem(34)) return e2e::QuitByMenu();
    e2e::TypeText("Rendered");
    ClickCritItem(10);
    e2e::TypeText("Plaster");
    ClickCritItem(11);
    e2e::TypeText("1");
    ClickCritItem(12);
    e2e::TypeText("m2");
    ClickCritItem(15);  // per surface
    ClickCritItem(6);   // Add
    Then([] {
      if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
      Then(SetupForProperties);
    });
  });
}

void PropertiesScenario() {
  // Preferences > Working Units: metres (a left arrow between the two clicks, which would otherwise
  // make a double click of them).
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(kLengthUnitItem, kMetresEntry), tb::PressModalKey(28), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPrefsItem, kPrefsMenu, kUnitsPage)) Finding("no preferences item", "");
  e2e::AfterDialogs(MetricScenario);
}

void MetricScenario() {
  Finding("length unit", GetWorkingUnits().lengthUnit);
  SetWallHeight("2.5", [] {
    DrawWall(Coord{0, 3}, Coord{4, 3}, [] {
      SetWallHeight("3", [] {
        DrawWall(Coord{0, 0}, Coord{5, 0}, [] {
          DrawWall(Coord{0, 1.5}, Coord{5, 1.5}, [] {
            std::string heights;
            for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
              Wall w;
              std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
              if (w.head.state > 0) heights += std::to_string(w.height) + " ";
            }
            Finding("wall heights", heights);
            WriteWallProperties();
          });
        });
      });
    });
  });
}

// The rows of a tab-separated file as python's csv module reads them, one line per row with its
// cells joined by '|'.
std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
  const std::string cmd = "python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='', "
                          "encoding='latin-1'), delimiter='\\t'): print('|'.join(r))\" '" + path + "'";
  std::vector<std::vector<std::string>> rows;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return rows;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> cells;
    std::string cell;
    for (char c : line) {
      if (c == '|') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    cells.push_back(cell);
    rows.push_back(cells);
  }
  pclose(p);
  return rows;
}

// The line of text that holds at, without its CR.
std::string LineAt(const std::string& text, size_t at) {
  const size_t begin = text.rfind('\r', at);
  const size_t from = begin == std::string::npos ? 0 : begin + 1;
  return text.substr(from, text.find('\r', from) - from);
}

TEST_F(ElementListingProgram, WallsAreListedWithTheirPropertiesAndTheComponentSummary) {
  const std::string lib = TestOutputPath("element_listing_props_lib");
  emu::RemoveHostTree(lib);
  ASSERT_EQ(mkdir(lib.c_str(), 0700), 0) << lib;
  e2e::RunOptions options;
  options.libraryFolders = {lib};
  const e2e::RunResult r = Run(PropertiesScenario, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no preferences item") || r.Has("no settings item") || r.Has("no save item") || r.Has("no setup item") || r.Has("no list item"))
      << r.Describe();
  ASSERT_EQ(r.Int("length unit"), 1) << r.Describe();
  ASSERT_EQ(r.Get("wall heights"), "2.500000 3.000000 3.000000 ") << r.Describe();
  ASSERT_EQ(r.Int("criteria window"), 1) << r.Describe();
  EXPECT_EQ(r.Get("flags for properties"), "3 4 12 13 14 15 16 17 18 19 20 36 43 58 ") << r.Describe();
  const std::string text = r.Get("props text");
  // The wall table: a row of the two 5 m walls (count 2, surface A 30.00) and one of the 4 m wall.
  const size_t title = text.find("\rWalls\t");
  ASSERT_NE(title, std::string::npos) << text;
  const size_t row1 = text.find("\rWall\t", title);
  ASSERT_NE(row1, std::string::npos) << text;
  const size_t row2 = text.find("\rWall\t", row1 + 1);
  ASSERT_NE(row2, std::string::npos) << text;
  std::string rows[2] = {LineAt(text, row1 + 1), LineAt(text, row2 + 1)};
  if (rows[0].find("\t      1\t") != std::string::npos) std::swap(rows[0], rows[1]);
  EXPECT_NE(rows[0].find("\t      2\t"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find("30.00"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("\t      1\t"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find("10.00"), std::string::npos) << rows[1];
  // The descriptor indented under each row.
  EXPECT_EQ(text.substr(text.find('\r', row1 + 1), 12), "\r   Rendered") << text;
  EXPECT_EQ(text.substr(text.find('\r', row2 + 1), 12), "\r   Rendered") << text;
  // The story summary: Plaster 40, a whole number without decimals.
  const size_t summary = text.find("\rComponent\t");
  ASSERT_NE(summary, std::string::npos) << text;
  const size_t plaster = text.find("\rPlaster\t", summary);
  ASSERT_NE(plaster, std::string::npos) << text;
  const std::string line = LineAt(text, plaster + 1);
  EXPECT_EQ(line.substr(line.size() - 3), " 40") << line;

  // The export as python's csv reads it.
  const std::vector<std::vector<std::string>> csv = CsvRows(r.home + "/walls35.tsv");
  ASSERT_FALSE(csv.empty()) << r.home;
  int named = 0;
  for (const std::string& c : csv[0]) named += c.empty() ? 0 : 1;
  EXPECT_EQ(named, 19) << r.Describe();
  int walls = 0;
  bool plasterRow = false;
  for (const auto& row : csv) {
    if (row.size() > 6 && row[1] == "Wall") {
      ++walls;
      if (row[3] == "2") {
        EXPECT_EQ(row[4], "30.00");
        EXPECT_EQ(row[5], "30.00");
        EXPECT_EQ(row[6], "9.00");
      } else {
        EXPECT_EQ(row[3], "1");
        EXPECT_EQ(row[4], "10.00");
        EXPECT_EQ(row[6], "3.00");
      }
    }
    if (row.size() > 3 && row[1] == "Component" && row[2] == "Plaster") {
      plasterRow = true;
      EXPECT_EQ(row[3], "40");
    }
  }
  EXPECT_EQ(walls, 2) << r.Describe();
  EXPECT_TRUE(plasterRow) << r.Describe();
  emu::RemoveHostTree(lib);
}

// ---- Every kind of a small plan ----

constexpr int16_t kDoorTool = 6, kColumnTool = 4, kSlabTool = 9, kFillTool = 20;

void ListEveryKind();

// A polygon tool's outline by clicks, closed on its first point; a fill's area text is placed at
// textAt when the tool asks for it.
void DrawOutline(int16_t tool, std::vector<Coord> points, Coord textAt, std::function<void()> next) {
  if (!e2e::ClickTool(tool)) return e2e::QuitByMenu();
  Then([points, textAt, next] {
    for (Coord p : points) {
      if (!ClickPlan(p)) Finding("point off", std::to_string(p.x) + " " + std::to_string(p.y));
    }
    Then([textAt, next] {
      if (LoopState().nesting > 1 && !ClickPlan(textAt)) Finding("point off", "text");
      Then(next);
    });
  });
}

void SmallPlanScenario() {
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(kLengthUnitItem, kMetresEntry), tb::PressModalKey(28), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPrefsItem, kPrefsMenu, kUnitsPage)) Finding("no preferences item", "");
  e2e::AfterDialogs([] {
    e2e::PlaceOpeningInWall(kDoorTool, [] {
      if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan(Coord{5, 3})) Finding("point off", "column");
        Then([] {
          // An L-shaped slab of 4 square metres and a 1.5 x 1.5 fill.
          DrawOutline(kSlabTool, {{0, 1}, {3, 1}, {3, 2}, {1, 2}, {1, 3}, {0, 3}, {0, 1}}, {0.5, 1.5}, [] {
            DrawOutline(kFillTool, {{3.5, 1}, {5, 1}, {5, 2.5}, {3.5, 2.5}, {3.5, 1}}, {4, 1.5}, ListEveryKind);
          });
        });
      });
    });
  });
}

void ListEveryKind() {
  Finding("doors", e2e::CountLiveElems(kDoorType));
  Finding("columns", e2e::CountLiveElems(kColuType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  Finding("fills", e2e::CountLiveElems(kHatchType));
  if (const int32_t d = e2e::FirstLiveElem(kDoorType)) {
    Door door;
    std::memcpy(&door, GetElemRec(kDoorType, d), sizeof door);
    e2e::FindingReal("door area", door.width * door.height);
  }
  tb::AnswerModal(kListing1SetupDlg, {tb::ClickItem(58), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kCalcMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kListing1SetupDlg, 0, [] {
    if (!e2e::ScriptMenuChoice(kCalcMenu, kListItem)) Finding("no list item", "");
    Then([] {
      NoteListWindow("every");
      SaveListAs("Spreadsheet text (*.tsv)", "every35", [] {
        SaveListAs("Listing text (*.lst)", "every34", [] {
          e2e::NoteModals();
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(ElementListingProgram, EveryKindOfASmallPlanIsListedInItsOrder) {
  const e2e::RunResult r = Run(SmallPlanScenario);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("point off") || r.Has("no preferences item") || r.Has("no setup item") || r.Has("no list item"))
      << r.Describe();
  ASSERT_EQ(r.Int("doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("columns"), 1) << r.Describe();
  ASSERT_EQ(r.Int("slabs"), 1) << r.Describe();
  ASSERT_EQ(r.Int("fills"), 1) << r.Describe();
  // The tables in the order walls, columns, doors, fills, slabs, each heading once.
  const std::string text = r.Get("every text");
  size_t last = 0;
  // (Fills and slabs have no title: their headings start with a column mark; the slabs' has a volume.)
  for (const char* title : {"\rWalls\t", "\rColumn\tCount\t", "\rDoors\t", "\r\t\t       Count\t          Area\t\r",
                            "\r\t\t       Count\t          Area\t\t       Volume\t\r"}) {
    const size_t at = text.find(title, last);
    EXPECT_NE(at, std::string::npos) << title << "\n" << text;
    if (at == std::string::npos) continue;
    EXPECT_EQ(text.find(title, at + 1), std::string::npos) << title << "\n" << text;
    last = at;
  }
  // The spreadsheet rows: the door's area, the slab's and the fill's areas.
  const std::vector<std::vector<std::string>> csv = CsvRows(r.home + "/every35.tsv");
  char doorArea[32];
  std::snprintf(doorArea, sizeof doorArea, "%.2f", std::stod(r.Get("door area")));
  std::string door, slab, fill, column;
  for (const auto& row : csv) {
    if (row.size() < 5) continue;
    if (row[1] == "Door") door = row[4];
    if (row[1] == "Slab") slab = row[4];
    if (row[1] == "Fill") fill = row[4];
    if (row[1] == "Column") column = row[4];
  }
  EXPECT_EQ(door, doorArea) << r.Describe();
  EXPECT_EQ(slab, "4.00") << r.Describe();
  EXPECT_EQ(fill, "2.25") << r.Describe();
  EXPECT_FALSE(column.empty()) << r.Describe();
  // The listing text: the window's text without tabs, CR LF line ends.
  std::string shown;
  for (char c : text) shown += c == '\r' ? std::string("\r\n") : std::string(1, c == '\t' ? ' ' : c);
  EXPECT_EQ(ReadFile(r.home + "/every34.lst"), shown);
}


// ---- Every kind, with a veneered column, a window, a roof, an object and a lamp ----
// The same plan grown by the tools a user takes for them: the column tool's settings dialog gives the
// column a core of 0.4 along its x and 0.3 across and a veneer of 0.1; a window goes into the wall
// beside the door; a roof by its pivot line, side and outline; an object and a lamp of the test
// library. Listing 1 Setup switches the count and the size column on. The slab's and the fill's
// areas are checked against shapely's areas of the clicked points.

constexpr int16_t kWindowTool = 5, kObjectTool = 7, kLampTool = 8, kRoofTool = 11;
constexpr int16_t kRoofMethodRef = 1129;
constexpr int16_t kColuDlg = 1240, kColuSizeXItem = 35, kColuSizeYItem = 37, kColuVeneerItem = 45;
constexpr int16_t kCountFlag = 58, kSizeFlag = 49;
constexpr int16_t kDoorDlg = 1201, kOpeningWidthItem = 16, kOpeningHeightItem = 17;

const std::vector<Coord>& FullSlab() {
  static const std::vector<Coord> points{{0, 1}, {3, 1}, {3, 2}, {1.5, 2}, {1.5, 3.5}, {0, 3.5}, {0, 1}};
  return points;
}
const std::vector<Coord>& FullFill() {
  static const std::vector<Coord> points{{3.5, 1}, {5.5, 1}, {5.5, 3}, {3.5, 3}, {3.5, 1}};
  return points;
}

// The roof's plan outline, below its pivot line (-4, 0)-(-1, 0).
const std::vector<Coord>& FullRoof() {
  static const std::vector<Coord> points{{-4, 0}, {-1, 0}, {-1, -3}, {-4, -3}, {-4, 0}};
  return points;
}

// shapely's area of the closed outline over the cosine of a slope in degrees (a plane's area over
// its plan), with two decimals ("" when python or shapely cannot run).
std::string ShapelyArea(const std::vector<Coord>& points, double slope = 0.0) {
  std::string ring;
  for (const Coord& p : points) ring += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + "),";
  const std::string cmd =
      "/usr/bin/python3 -c \"import math; from shapely.geometry import Polygon; print('%.2f' % (Polygon([" + ring +
      "]).area / math.cos(math.radians(" + std::to_string(slope) + "))))\" 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[64];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A tool's button, a click at p, and the second click some tools ask for (an opening's side) at q.
// The pointer is moved to p first, as the hand does, so that the tool's feedback follows it.
void PlaceWithTool(int16_t tool, Coord p, Coord q, std::function<void()> next) {
  if (!e2e::ClickTool(tool)) return e2e::QuitByMenu();
  Then([p, q, next] {
    tb::Point at{};
    if (e2e::PlanPoint(p, &at)) e2e::MoveTo(at);
    e2e::Pause(2);
    if (!ClickPlan(p)) Finding("point off", "tool click");
    Then([q, next] {
      if (LoopState().nesting > 1 && !ClickPlan(q)) Finding("point off", "second click");
      Then(next);
    });
  });
}

void ListTheFullPlan();


// A roof by the pivot line (-4, 0)-(-1, 0), its side below and its outline 3 x 3 below the line.
void DrawFullRoof() {
  if (!e2e::ClickTool(kRoofTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kRoofMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      std::vector<Coord> clicks{{-4, 0}, {-1, 0}, {-2.5, -2}};
      clicks.insert(clicks.end(), FullRoof().begin(), FullRoof().end());
      for (Coord p : clicks) {
        if (!ClickPlan(p)) Finding("point off", "roof");
      }
      Then(ListTheFullPlan);
    });
  });
}

void PlaceVeneeredColumn() {
  if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
  Then([] {
    tb::AnswerModal(kColuDlg, {tb::TypeIntoItem(kColuSizeXItem, "0.4"), tb::TypeIntoItem(kColuSizeYItem, "0.3"),
                               tb::TypeIntoItem(kColuVeneerItem, "0.1"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kToolSettingsItem)) Finding("no settings item", "");
    e2e::AfterModal(kColuDlg, 0, [] {
      Then([] {
        if (!ClickPlan(Coord{-1, 3})) Finding("point off", "column");
        Then([] {
          DrawOutline(kSlabTool, FullSlab(), {0.5, 1.5}, [] {
            DrawOutline(kFillTool, FullFill(), {4, 1.5}, DrawFullRoof);
          });
        });
      });
    });
  });
}

void MetricFullPlan();

void FullPlanScenario() {
  PlaceWithTool(kObjectTool, Coord{-3.5, 1}, Coord{-2.5, 1}, [] {
    Finding("objects placed", e2e::CountLiveElems(kSymbType));
    PlaceWithTool(kLampTool, Coord{-3.5, 3.5}, Coord{-2.5, 3.5}, MetricFullPlan);
  });
}

void MetricFullPlan() {
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(kLengthUnitItem, kMetresEntry), tb::PressModalKey(28), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPrefsItem, kPrefsMenu, kUnitsPage)) Finding("no preferences item", "");
  e2e::AfterDialogs([] {
    // The door tool's settings: 0.9 wide and 2.1 high.
    if (!e2e::ClickTool(kDoorTool)) return e2e::QuitByMenu();
    Then([] {
      tb::AnswerModal(kDoorDlg, {tb::TypeIntoItem(kOpeningWidthItem, "0.9"), tb::TypeIntoItem(kOpeningHeightItem, "2.1"),
                                 tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kOptionsMenu, kToolSettingsItem)) Finding("no settings item", "");
      e2e::AfterModal(kDoorDlg, 0, [] {
        e2e::PlaceOpeningInWall(kDoorTool, [] {
          PlaceWithTool(kWindowTool, Coord{1, 0}, Coord{1, -1}, PlaceVeneeredColumn);
        });
      });
    });
  });
}

void ListTheFullPlan() {
  Finding("doors", e2e::CountLiveElems(kDoorType));
  Finding("windows", e2e::CountLiveElems(kWindType));
  Finding("columns", e2e::CountLiveElems(kColuType));
  Finding("slabs", e2e::CountLiveElems(kCeilType));
  Finding("fills", e2e::CountLiveElems(kHatchType));
  Finding("roofs", e2e::CountLiveElems(kNewRoofType) + e2e::CountLiveElems(kOldRoofType));
  Finding("objects", e2e::CountLiveElems(kSymbType));
  Finding("lamps", e2e::CountLiveElems(kLightType));
  if (const int32_t d = e2e::FirstLiveElem(kDoorType)) {
    Door door;
    std::memcpy(&door, GetElemRec(kDoorType, d), sizeof door);
    e2e::FindingReal("door width", door.width);
    e2e::FindingReal("door height", door.height);
  }
  if (const int32_t f = e2e::FirstLiveElem(kNewRoofType)) {
    NewRoof roof;
    std::memcpy(&roof, GetElemRec(kNewRoofType, f), sizeof roof);
    e2e::FindingReal("roof slope", roof.slopeAngle);
  }
  if (const int32_t c = e2e::FirstLiveElem(kColuType)) {
    Colu colu;
    std::memcpy(&colu, GetElemRec(kColuType, c), sizeof colu);
    e2e::FindingReal("column x", colu.coreSizeX);
    e2e::FindingReal("column y", colu.coreSizeY);
    e2e::FindingReal("column veneer", colu.veneerThick);
  }
  tb::AnswerModal(kListing1SetupDlg, {tb::ClickItem(kCountFlag), tb::ClickItem(kSizeFlag), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kCalcMenu, kSetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kListing1SetupDlg, 0, [] {
    Finding("full flags", SettingsFlags());
    if (!e2e::ScriptMenuChoice(kCalcMenu, kListItem)) Finding("no list item", "");
    Then([] {
      NoteListWindow("full");
      SaveListAs("Spreadsheet text (*.tsv)", "full35", [] {
        SaveListAs("Listing text (*.lst)", "full34", [] {
          e2e::NoteModals();
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(ElementListingProgram, EveryKindWithAVeneerAWindowARoofAnObjectAndALampIsListedInItsOrder) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(FullPlanScenario, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_FALSE(r.Has("point off") || r.Has("no preferences item") || r.Has("no settings item") || r.Has("no setup item") ||
               r.Has("no list item"))
      << r.Describe();
  for (const char* kind : {"doors", "windows", "columns", "slabs", "fills", "roofs", "objects", "lamps"}) {
    ASSERT_EQ(r.Int(kind), 1) << kind << "\n" << r.Describe();
  }
  ASSERT_NEAR(std::stod(r.Get("column x")), 0.4, 1e-9) << r.Describe();
  ASSERT_NEAR(std::stod(r.Get("column y")), 0.3, 1e-9) << r.Describe();
  ASSERT_NEAR(std::stod(r.Get("column veneer")), 0.1, 1e-9) << r.Describe();
  ASSERT_NE(r.Get("full flags").find(" 49 "), std::string::npos) << r.Describe();
  ASSERT_NE(r.Get("full flags").find(" 58 "), std::string::npos) << r.Describe();

  // The window's tables in the order walls, columns, doors, windows, objects, lamps, fills, slabs,
  // roofs, each heading once (fills and slabs have no title: their headings start with a column mark).
  const std::string text = r.Get("full text");
  size_t last = 0;
  for (const char* title : {"\rWalls\t", "\rColumn\tCount\t", "\rDoors\t", "\rWindows\t", "\rObjects\t", "\rLamps\t",
                            "\r\t\t       Count\t          Area\t\r",
                            "\r\t\t       Count\t          Area\t\t       Volume\t\r", "\rRoofs\t"}) {
    const size_t at = text.find(title, last);
    EXPECT_NE(at, std::string::npos) << title << "\n" << text;
    if (at == std::string::npos) continue;
    EXPECT_EQ(text.find(title, at + 1), std::string::npos) << title << "\n" << text;
    last = at;
  }
  // The veneered column: a whole-column line of 0.60 x 0.50, then its core and veneer lines.
  const size_t whole = text.find("\rColumn\t", text.find("\rColumn\tCount\t") + 1);
  ASSERT_NE(whole, std::string::npos) << text;
  EXPECT_NE(LineAt(text, whole + 1).find("0.60\tx\t0.50"), std::string::npos) << LineAt(text, whole + 1);
  const size_t core = text.find("\rCore\t", whole);
  const size_t veneer = text.find("\rVeneer\t", whole);
  EXPECT_NE(core, std::string::npos) << text;
  EXPECT_NE(veneer, std::string::npos) << text;
  EXPECT_LT(core, veneer) << text;
  EXPECT_LT(veneer, text.find("\rDoors\t")) << text;
  // Each of the other tables holds its element's line: the kind names (without the parts' names,
  // their setup item being off), and the roof as a pitched roof.
  for (const auto& [title, line] : std::vector<std::pair<std::string, std::string>>{
           {"\rWindows\t", "\rWindow\t"}, {"\rObjects\t", "\rObject\t"}, {"\rLamps\t", "\rLamp\t"},
           {"\rRoofs\t", "\rPitched roof\t"}}) {
    const size_t at = text.find(title);
    ASSERT_NE(at, std::string::npos) << title << "\n" << text;
    const size_t row = text.find(line, at + 1);
    EXPECT_NE(row, std::string::npos) << line << "\n" << text;
    EXPECT_LT(row, text.find("\r0: ", at)) << line << "\n" << text;
  }

  // The spreadsheet rows: each kind's rows in the same order; the door's area; the column's whole
  // row 0.60 and 0.50 in cells 9 and 10; the slab's and the fill's areas as shapely measures them.
  const std::vector<std::vector<std::string>> csv = CsvRows(r.home + "/full35.tsv");
  std::vector<std::string> order;
  std::string door, slab, fill, roofArea, roofFills, objectName, lampName, columnWide, columnDeep;
  int windows = 0, objects = 0, lamps = 0, roofs = 0;
  for (const auto& row : csv) {
    if (row.size() < 5) continue;
    const std::string& kind = row[1];
    if (kind != "Wall" && kind != "Column" && kind != "Door" && kind != "Window" && kind != "Object" && kind != "Lamp" &&
        kind != "Fill" && kind != "Slab" && kind != "Roof")
      continue;
    if (order.empty() || order.back() != kind) order.push_back(kind);
    if (kind == "Door") door = row[4];
    if (kind == "Slab") slab = row[4];
    if (kind == "Fill") fill = row[4];
    if (kind == "Roof") {
      roofArea = row[4];
      if (row.size() > 13) roofFills = row[2] + "|" + row[13];
    }
    if (kind == "Object") objectName = row[2];
    if (kind == "Lamp") lampName = row[2];
    if (kind == "Column" && row.size() > 10) {
      columnWide = row[9];
      columnDeep = row[10];
    }
    windows += kind == "Window";
    objects += kind == "Object";
    lamps += kind == "Lamp";
    roofs += kind == "Roof";
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Wall", "Column", "Door", "Window", "Object", "Lamp", "Fill", "Slab", "Roof"}))
      << r.Describe();
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(objects, 1);
  EXPECT_EQ(lamps, 1);
  EXPECT_EQ(roofs, 1);
  EXPECT_NEAR(std::stod(r.Get("door width")), 0.9, 1e-9) << r.Describe();
  EXPECT_NEAR(std::stod(r.Get("door height")), 2.1, 1e-9) << r.Describe();
  EXPECT_EQ(door, "1.89") << r.Describe();
  EXPECT_EQ(columnWide, "0.60") << r.Describe();
  EXPECT_EQ(columnDeep, "0.50") << r.Describe();
  const std::string slabOracle = ShapelyArea(FullSlab()), fillOracle = ShapelyArea(FullFill());
  const std::string roofOracle = ShapelyArea(FullRoof(), std::stod(r.Get("roof slope")));
  ASSERT_FALSE(slabOracle.empty() || fillOracle.empty() || roofOracle.empty()) << "python3 with shapely is needed (scripts/setup)";
  EXPECT_EQ(slab, slabOracle) << r.Describe();
  EXPECT_EQ(fill, fillOracle) << r.Describe();
  // The roof's area along its plane, the fill's name in its own cell before it.
  EXPECT_EQ(roofArea, roofOracle) << r.Describe();
  EXPECT_EQ(roofFills, "Solid Fill|Solid Fill") << r.Describe();
  // The placed parts' rows carry their parts' names.
  EXPECT_EQ(objectName, "Test Table") << r.Describe();
  EXPECT_EQ(lampName, "Test Lamp") << r.Describe();
  // The listing text: the window's text without tabs, CR LF line ends.
  std::string shown;
  for (char c : text) shown += c == '\r' ? std::string("\r\n") : std::string(1, c == '\t' ? ' ' : c);
  EXPECT_EQ(ReadFile(r.home + "/full34.lst"), shown);
}

}  // namespace

}  // namespace element_listing_program_test
