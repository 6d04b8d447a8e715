// The library part editor through the real program: two doors of the test library placed in a wall
// and selected, File > Open Library Part... opens one editor window titled with the door's file name
// whose parameter list shows A, B and the door's own two parameters with their values (the cells'
// texts and the ink of each row on the screen), with the 2D and 3D script windows holding the
// part's scripts; the command again only brings that window forward; File > Close closes it and its
// script windows without a question. With nothing selected the command shows the Open dialog, and
// the door chosen there opens in an editor; its New button with the object kind shown gives an
// untitled object editor with A and B only. A script window the user closed stays closed when the
// part is opened in the next run of the program (the show options are kept in the preferences).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/number_texts.h"
#include "database/selection.h"
#include "library/editor/lib_edit_rec.h"
#include "library/lib_part_file.h"
#include "platform/emulation/paths.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "program/part_editor_steps.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "shell/main_loop.h"
#include "support/test_library.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace lib_editor_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kDoorTool = 6;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kCloseItem = 4, kOpenLibPartItem = 10;
constexpr int16_t kOpenDlg = 173;
constexpr int16_t kWindowMenu = 134;
constexpr int16_t kFileList = 1120;

std::string Title(tb::WindowPtr w) {
  tb::Str255 title{};
  tb::GetWTitle(w, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

int CountWins(WinKind kind) {
  int n = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    if (GetWinKind(GetWinListWindow(i)) == kind) ++n;
  }
  return n;
}

// The first line of a text window's text.
std::string FirstLine(tb::WindowPtr w) {
  tb::Handle h = GetTextHandle(w);
  if (h == nullptr) return "<no text>";
  std::string s(*h, static_cast<size_t>(tb::GetHandleSize(h)));
  return s.substr(0, s.find('\r'));
}

// What the editor window shows: its title, each list row's cell text and whether the row is inked
// on the screen, and the script windows it owns.
void NoteEditor(const std::string& key) {
  // The lengths as the program's unit settings write them.
  for (double v : {0.9, 2.1, 0.06}) {
    char text[64] = "";
    LengthToStr(false, text, v);
    Finding(key + " length " + std::to_string(v).substr(0, 4), text);
  }
  tb::WindowPtr editor = FindWin(kEditorWinKind);
  Finding(key + " editors", CountWins(kEditorWinKind));
  if (editor == nullptr) return;
  Finding(key + " title", Title(editor));
  Finding(key + " front", GetFrontDocWin(true) == editor ? 1 : 0);
  auto rec = reinterpret_cast<LibEditHdl>(GetWinData(editor));
  if (rec == nullptr || (*rec)->parListH == nullptr) {
    Finding(key + " no list", "");
    return;
  }
  tb::ListHandle list = (*rec)->parListH;
  const int16_t rows = (*list)->dataBounds.bottom;
  Finding(key + " rows", rows);
  for (int16_t row = 0; row <= rows; ++row) {
    char cell[600] = {};
    int16_t len = sizeof cell - 1;
    tb::LGetCell(cell, &len, tb::Cell{row, 0}, list);
    const std::string text(cell, static_cast<size_t>(std::max<int16_t>(len, 0)));
    // The fields before the pixel edges: flags, type, name, description, value.
    std::string shown;
    size_t at = 0;
    for (int f = 0; f < 5 && at != std::string::npos; ++f) {
      const size_t tab = text.find('\t', at);
      shown += (f > 0 ? "|" : "") + text.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
      at = tab == std::string::npos ? tab : tab + 1;
    }
    Finding(key + " row " + std::to_string(row), shown);
    tb::Rect r{};
    // The row below the last one: where a further row would lie.
    tb::LRect(&r, tb::Cell{static_cast<int16_t>(row < rows ? row : rows - 1), 0}, list);
    if (row == rows) tb::OffsetRect(&r, 0, static_cast<int16_t>(r.bottom - r.top));
    Finding(key + " ink " + std::to_string(row), e2e::PixelsUnlikeBackground(editor, r));
  }
  for (WinKind k : {45, 46, 48, 51}) {
    tb::WindowPtr w = FindWinOfOwner(k, editor);
    Finding(key + " script " + std::to_string(k), w == nullptr ? "<none>" : FirstLine(w));
    Finding(key + " script shown " + std::to_string(k), w != nullptr && reinterpret_cast<tb::WindowPeek>(w)->visible ? 1 : 0);
  }
}

void CloseAndQuit() {
  NoteEditor("again");
  e2e::NoteModals();
  Finding("close begins", 1);
  if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
  e2e::AfterDialogs([] {
    Then([] {
      Finding("closed editors", CountWins(kEditorWinKind));
      Finding("closed scripts", CountWins(45) + CountWins(46) + CountWins(48) + CountWins(51));
      e2e::NoteModals();
      Finding("close ends", 1);
      e2e::QuitByMenu();
    });
  });
}

// The modal findings noted between two markers.
int ModalsBetween(const e2e::RunResult& r, const std::string& from, const std::string& to) {
  int n = 0;
  bool in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == from) in = true;
    else if (key == to) in = false;
    else if (in && key.rfind("modal", 0) == 0) ++n;
  }
  return n;
}

int CountAlerts(const e2e::RunResult& r, int16_t id) {
  int n = 0;
  for (const std::string& m : r.All("modal")) {
    if (m.find(" " + std::to_string(id) + " ") != std::string::npos) ++n;
  }
  return n;
}

void OpenSelected() {
  Finding("doors", e2e::CountLiveElems(kDoorType));
  e2e::CommandKey('a');
  Then([] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        NoteEditor("first");
        // The plan in front again (through the Window menu), the command once more: the open editor
        // comes forward.
        const int16_t item = placed_door_steps::WindowMenuItemOf(20);
        if (item <= 0 || !e2e::ScriptMenuChoice(kWindowMenu, item)) Finding("no plan window item", "");
        Then([] {
          Finding("plan front", GetWinKind(GetFrontDocWin(true)) == 20 ? 1 : 0);
          if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
          e2e::AfterDialogs([] { e2e::AfterUpdates(CloseAndQuit); });
        });
      });
    });
  });
}

void TwoDoorsThenOpen() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    // A second door of the same part further along the wall.
    if (!ClickPlan(Coord{1.0, 0})) return e2e::QuitByMenu();
    Then([] {
      if (LoopState().nesting > 1 && !ClickPlan(Coord{1.0, -1})) return e2e::QuitByMenu();
      Then(OpenSelected);
    });
  });
}

class LibEditorProgramTest : public e2e::ProgramTest {};

void ExpectDoorRows(const e2e::RunResult& r, const std::string& key) {
  EXPECT_EQ(r.Int(key + " rows"), 5) << r.Describe();
  ASSERT_TRUE(r.Has(key + " length 0.90")) << r.Describe();
  EXPECT_EQ(r.Get(key + " row 0"), "00|23|A|Width|" + r.Get(key + " length 0.90")) << r.Describe();
  EXPECT_EQ(r.Get(key + " row 1"), "00|24|B|Height|" + r.Get(key + " length 2.10")) << r.Describe();
  EXPECT_EQ(r.Get(key + " row 2"), "-1|") << r.Describe();
  EXPECT_EQ(r.Get(key + " row 3"), "10|2|frameW|Own size|" + r.Get(key + " length 0.06")) << r.Describe();
  EXPECT_EQ(r.Get(key + " row 4"), "10|12|handle|Own text|Lever") << r.Describe();
  for (int row = 0; row < 5; ++row) {
    EXPECT_GT(r.Int(key + " ink " + std::to_string(row)), 20) << "row " << row << " shows nothing\n" << r.Describe();
  }
  EXPECT_EQ(r.Int(key + " ink 5"), 0) << "below the last row\n" << r.Describe();
}

TEST_F(LibEditorProgramTest, TwoSelectedDoorsOpenOneEditorListingTheDoorsParameters) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(TwoDoorsThenOpen, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("doors"), 2) << r.Describe();
  ASSERT_EQ(r.Int("first editors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("first title").find("Test Door.mpd"), 0u) << r.Describe();
  EXPECT_EQ(r.Int("first front"), 1) << r.Describe();
  ExpectDoorRows(r, "first");
  EXPECT_EQ(r.Get("first script 45"), "LINE2 0, 0, A, 0") << r.Describe();
  EXPECT_EQ(r.Get("first script 46"), "BLOCK frameW, 0.1, B") << r.Describe();
  EXPECT_EQ(r.Int("first script shown 45"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first script shown 46"), 1) << r.Describe();
  // The interface and value-list scripts' windows are there (empty texts), hidden by their options.
  EXPECT_EQ(r.Get("first script 48"), "") << r.Describe();
  EXPECT_EQ(r.Get("first script 51"), "") << r.Describe();
  EXPECT_EQ(r.Int("first script shown 48"), 0) << r.Describe();
  // The command again: the same window, brought forward.
  EXPECT_EQ(r.Int("plan front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("again editors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("again front"), 1) << r.Describe();
  // File > Close: the editor and its script windows go without a question.
  EXPECT_EQ(r.Int("closed editors"), 0) << r.Describe();
  EXPECT_EQ(r.Int("closed scripts"), 0) << r.Describe();
  EXPECT_EQ(ModalsBetween(r, "close begins", "close ends"), 0) << r.Describe();
}

void ChooseInOpenDialog() {
  // The door kind in the type list, the library's folder typed and opened, then the door's row of
  // the file list chosen.
  const std::string folder = emu::HostPathToWin(TestLibraryPath());
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "Door (*.mpd)"),
                             tb::TypeIntoItem(w32::kCtlNameField, folder), tb::ClickItem(1),
                             tb::ClickListRow(kFileList, "Test Door.mpd"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
  e2e::AfterModal(kOpenDlg, 0, [] {
    e2e::AfterUpdates([] {
      NoteEditor("chosen");
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

TEST_F(LibEditorProgramTest, WithNothingSelectedTheOpenDialogChoosesThePart) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(ChooseInOpenDialog, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("chosen editors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("chosen title").find("Test Door.mpd"), 0u) << r.Describe();
  ExpectDoorRows(r, "chosen");
}

// The Open dialog's New button with the object kind shown: an untitled object editor listing A and B
// only, with no file of its own; with the script kind shown, an untitled script text window.
void NewFromOpenDialog(const std::string& typeText) {
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, typeText), tb::ClickItem(w32::kCtlHelp)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
  e2e::AfterModal(kOpenDlg, 0, [] {
    e2e::AfterUpdates([] {
      NoteEditor("new");
      tb::WindowPtr editor = FindWin(kEditorWinKind);
      auto rec = editor != nullptr ? reinterpret_cast<LibEditHdl>(GetWinData(editor)) : nullptr;
      Finding("new part kind", rec != nullptr ? (*rec)->partKind : 0);
      Finding("new origin", rec != nullptr ? (*rec)->originKind : 0);
      Finding("new file", rec != nullptr ? (*rec)->partFile.name[0] : -1);
      Finding("new changed", editor != nullptr && IsWinChanged(editor) ? 1 : 0);
      Finding("new text windows", CountWins(44));
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

TEST_F(LibEditorProgramTest, TheOpenDialogsNewButtonGivesAnUntitledPartOfTheKindShown) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { NewFromOpenDialog("Object (*.mpo)"); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("new editors"), 1) << r.Describe();
  EXPECT_EQ(r.Int("new part kind"), 3) << r.Describe();
  EXPECT_EQ(r.Int("new origin"), -1) << r.Describe();
  EXPECT_EQ(r.Int("new file"), 0) << "a new part has no file yet\n" << r.Describe();
  EXPECT_EQ(r.Int("new changed"), 0) << r.Describe();
  EXPECT_NE(r.Get("new title").find("Untitled"), std::string::npos) << r.Describe();
  // A and B (fields: flags, type, name, description, value) and nothing after them.
  EXPECT_EQ(r.Int("new rows"), 2) << r.Describe();
  EXPECT_NE(r.Get("new row 0").find("|A|Width|"), std::string::npos) << r.Describe();
  EXPECT_NE(r.Get("new row 1").find("|B|"), std::string::npos) << r.Describe();
  EXPECT_GT(r.Int("new ink 0"), 0) << r.Describe();
  EXPECT_GT(r.Int("new ink 1"), 0) << r.Describe();
  EXPECT_EQ(r.Get("new row 2"), "") << r.Describe();
  EXPECT_EQ(r.Int("new text windows"), 0) << r.Describe();
}

// A door, the table and the lamp: three parts selected ask with alert 829 (the count in its text)
// before any opens; Cancel opens none, OK opens one editor for each.
constexpr int16_t kArrowTool = 1, kObjectTool = 7, kLampTool = 8;
constexpr int16_t kManyPartsAlert = 829;

void OpenThreeSelectedParts() {
  Finding("placed doors", e2e::CountLiveElems(kDoorType));
  Finding("placed lamps", e2e::CountLiveElems(kLightType));
  Finding("placed objects", e2e::CountLiveElems(kSymbType));
  Then([] {
    Finding("selected", SelListCount());
    tb::AnswerModal(kManyPartsAlert, {tb::ClickItem(2)});
    e2e::NoteModals();
    Finding("cancel begins", 1);
    if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
    e2e::AfterDialogs([] {
      e2e::NoteModals();
      Finding("cancel ends", 1);
      Finding("cancelled editors", CountWins(kEditorWinKind));
      tb::AnswerModal(kManyPartsAlert, {tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
      e2e::AfterDialogs([] {
        e2e::AfterUpdates([] {
          e2e::NoteModals();
          Finding("ok ends", 1);
          Finding("opened editors", CountWins(kEditorWinKind));
          std::string titles;
          for (int32_t i = 0; i < CountWinList(); ++i) {
            tb::WindowPtr w = GetWinListWindow(i);
            if (GetWinKind(w) == kEditorWinKind) titles += Title(w) + "|";
          }
          Finding("opened titles", titles);
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void ThreePartsThenOpen() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    auto steps = std::make_shared<std::vector<placed_door_steps::Step>>();
    steps->push_back([] { e2e::ClickTool(kObjectTool); });
    steps->push_back(placed_door_steps::ClickAtPlan(Coord{2.0, 2.0}));
    steps->push_back([] { e2e::ClickTool(kLampTool); });
    steps->push_back(placed_door_steps::ClickAtPlan(Coord{4.0, 2.0}));
    // The door tool's Select All takes the door; shift-clicks with the arrow tool add the table and
    // the lamp.
    steps->push_back([] { e2e::ClickTool(kDoorTool); });
    steps->push_back([] { e2e::CommandKey('a'); });
    steps->push_back([] { e2e::ClickTool(kArrowTool); });
    for (Coord at : {Coord{2.0, 2.0}, Coord{4.0, 2.0}}) {
      steps->push_back([at] {
        tb::Point p{};
        if (!e2e::PlanPoint(at, &p)) return Finding("plan point off the window", "");
        e2e::MoveTo(p);
        tb::ScriptModifiedClick(p, tb::shiftKey);
        e2e::Pause(40);
      });
    }
    steps->push_back(OpenThreeSelectedParts);
    placed_door_steps::RunSteps(steps);
  });
}

TEST_F(LibEditorProgramTest, ThreeSelectedPartsAskFirstAndOpenOnlyOnOk) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(ThreePartsThenOpen, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("placed doors"), 1) << r.Describe();
  ASSERT_EQ(r.Int("placed lamps"), 1) << r.Describe();
  ASSERT_EQ(r.Int("placed objects"), 1) << r.Describe();
  ASSERT_EQ(r.Int("selected"), 3) << r.Describe();
  // Cancel: the alert with the count, and no editor.
  std::vector<std::string> asked;
  bool in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "cancel begins") in = true;
    else if (key == "cancel ends") in = false;
    else if (in && key == "modal") asked.push_back(value);
  }
  ASSERT_EQ(asked.size(), 1u) << r.Describe();
  EXPECT_EQ(asked[0].find(std::to_string(kManyPartsAlert) + " item 2"), 2u) << r.Describe();
  EXPECT_NE(asked[0].find("[3]"), std::string::npos) << "the count in the alert\n" << r.Describe();
  EXPECT_EQ(r.Int("cancelled editors"), 0) << r.Describe();
  // OK: an editor for each part, in the order of their names.
  EXPECT_EQ(CountAlerts(r, kManyPartsAlert), 2) << r.Describe();
  EXPECT_EQ(r.Int("opened editors"), 3) << r.Describe();
  const std::string titles = r.Get("opened titles");
  for (const char* file : {"Test Door.mpd", "Test Lamp.mpl", "Test Table.mpo"}) {
    EXPECT_NE(titles.find(file), std::string::npos) << file << "\n" << r.Describe();
  }
}

// File > Open Library Part... with a word selected in a script text window opens the part of that
// name (by its name or by its file name, in any case) without a dialog, brings an open part's
// window forward, and a word that names nothing shows the Open dialog.
constexpr int16_t kTextEditMenu = 230, kSelectAllItem = 9;
constexpr int16_t kTextWinKind = 44;

// A menu choice, then next once its dialogs have ended and the windows are drawn.
void MenuThen(int16_t menu, int16_t item, std::function<void()> next) {
  if (!e2e::ScriptMenuChoice(menu, item)) Finding("no menu item " + std::to_string(menu) + "/" + std::to_string(item), "");
  e2e::AfterDialogs([next] { e2e::AfterUpdates(next); });
}

void OpenAtCaret(const std::string& label, const std::string& text, int back, std::function<void()> next);

// The text window forward, its whole text replaced by the typed word and selected, then File > Open
// Library Part...; next once the command has ended.
void OpenWordFromText(const std::string& word, std::function<void()> next) { OpenAtCaret(word, word, -1, std::move(next)); }

void WordsInATextWindow() {
  // A new script text from the Open dialog's New button with the script kind shown.
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "QZL script text (*.qzl)"), tb::ClickItem(w32::kCtlHelp)});
  MenuThen(kFileMenu, kOpenLibPartItem, [] {
    Finding("text windows", CountWins(kTextWinKind));
    OpenWordFromText("Test Table", [] {
      OpenWordFromText("Test Table", [] {
        OpenWordFromText("test door.MPD", [] {
          tb::AnswerModal(kOpenDlg, {tb::ClickItem(2)});
          OpenWordFromText("No Such Part", [] { e2e::QuitByMenu(); });
        });
      });
    });
  });
}

TEST_F(LibEditorProgramTest, AWordSelectedInATextWindowOpensThePartOfThatName) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run(WordsInATextWindow, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("text windows"), 1) << r.Describe();
  // The part's name: its editor opens, no dialog asked.
  EXPECT_EQ(r.Int("Test Table front before"), kTextWinKind) << r.Describe();
  ASSERT_EQ(r.Get("Test Table front").find("Test Table.mpo"), 0u) << r.Describe();
  EXPECT_EQ(ModalsBetween(r, "Test Table begins", "Test Table ends"), 0) << r.Describe();
  // Every "Test Table ..." finding is noted twice: the second time the text window was in front
  // again and the open editor came forward, still the only one.
  const std::vector<std::string> editors = r.All("Test Table editors");
  ASSERT_EQ(editors.size(), 2u) << r.Describe();
  EXPECT_EQ(editors[0], "1") << r.Describe();
  EXPECT_EQ(editors[1], "1") << r.Describe();
  const std::vector<std::string> fronts = r.All("Test Table front");
  ASSERT_EQ(fronts.size(), 2u) << r.Describe();
  EXPECT_EQ(fronts[1].find("Test Table.mpo"), 0u) << r.Describe();
  // A file name in another case: the door's editor.
  EXPECT_EQ(r.Int("test door.MPD editors"), 2) << r.Describe();
  EXPECT_EQ(r.Get("test door.MPD front").find("Test Door.mpd"), 0u) << r.Describe();
  EXPECT_EQ(ModalsBetween(r, "test door.MPD begins", "test door.MPD ends"), 0) << r.Describe();
  // A word that names no part: the Open dialog (cancelled), nothing more opens.
  EXPECT_EQ(ModalsBetween(r, "No Such Part begins", "No Such Part ends"), 1) << r.Describe();
  EXPECT_EQ(CountAlerts(r, kOpenDlg), 2) << "the New dialog and this one\n" << r.Describe();
  EXPECT_EQ(r.Int("No Such Part editors"), 2) << r.Describe();
}

// File > Open Library Part... with only a caret in a text window takes the word around the caret,
// by the rule a double click selects a word with: inside a part's name the part opens and the word
// becomes the selection; a caret between blanks has no word and the Open dialog comes as before.
// The test library's names hold blanks, so the object is copied as a part named by one word.
constexpr const char* kOneWordPart = "Bench";

std::string LibraryWithAOneWordPart() {
  const std::string folder = e2e::CopyTestLibrary("lib-editor-word");
  if (folder.empty()) return "";
  std::string bytes;
  {
    std::ifstream in(folder + "/Test Table.mpo", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  LibPartFileHeader head{};
  if (bytes.size() < sizeof head) return "";
  std::memcpy(&head, bytes.data(), sizeof head);
  std::memset(head.name, 0, sizeof head.name);
  std::memcpy(head.name, kOneWordPart, std::strlen(kOneWordPart));
  std::memcpy(bytes.data(), &head, sizeof head);
  std::ofstream(folder + "/" + kOneWordPart + ".mpo", std::ios::binary | std::ios::trunc) << bytes;
  return folder;
}

// The text window forward (through the Window menu), its whole text replaced by the typed text, then
// all of it selected (back < 0) or the caret moved back by that many left arrows, then File > Open
// Library Part...; the front window and the text window's selection before and after are noted
// under the label, next runs once the command has ended.
void OpenAtCaret(const std::string& label, const std::string& text, int back, std::function<void()> next) {
  static std::string gLabel, gText;
  static int gBack;
  static std::function<void()> gNext;
  gLabel = label;
  gText = text;
  gBack = back;
  gNext = std::move(next);
  const int16_t item = placed_door_steps::WindowMenuItemOf(kTextWinKind);
  if (item <= 0) {
    Finding("no text window item", "");
    return e2e::QuitByMenu();
  }
  static const auto openPart = [] {
    tb::WindowPtr textWin = GetFrontDocWin(true);
    Finding(gLabel + " front before", GetWinKind(textWin));
    if (TextDocHandle doc = GetTextDoc(textWin)) {
      Finding(gLabel + " caret", (*doc)->selStart);
      Finding(gLabel + " caret end", (*doc)->selEnd);
    }
    e2e::NoteModals();
    Finding(gLabel + " begins", 1);
    MenuThen(kFileMenu, kOpenLibPartItem, [textWin] {
      e2e::NoteModals();
      Finding(gLabel + " ends", 1);
      Finding(gLabel + " editors", CountWins(kEditorWinKind));
      tb::WindowPtr front = GetFrontDocWin(true);
      Finding(gLabel + " front", GetWinKind(front) == kEditorWinKind ? Title(front) : "<kind " + std::to_string(GetWinKind(front)) + ">");
      if (TextDocHandle doc = GetTextDoc(textWin)) {
        const int32_t from = (*doc)->selStart, to = (*doc)->selEnd;
        Finding(gLabel + " selected", from >= 0 && to >= from && to <= static_cast<int32_t>(gText.size())
                                          ? gText.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))
                                          : "<out of range>");
      }
      gNext();
    });
  };
  MenuThen(kWindowMenu, item, [] {
    MenuThen(kTextEditMenu, kSelectAllItem, [] {
      e2e::TypeText(gText);
      Then([] {
        if (gBack < 0) return MenuThen(kTextEditMenu, kSelectAllItem, openPart);
        for (int i = 0; i < gBack; ++i) e2e::PressKey(28);
        Then(openPart);
      });
    });
  });
}

void CaretsInATextWindow() {
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "QZL script text (*.qzl)"), tb::ClickItem(w32::kCtlHelp)});
  MenuThen(kFileMenu, kOpenLibPartItem, [] {
    Finding("text windows", CountWins(kTextWinKind));
    // The caret between the "n" and the "c" of the part's name.
    OpenAtCaret("inside", std::string("CALL ") + kOneWordPart + " PARAMETERS", 13, [] {
      // The caret behind the last letter of the name: the word it stands behind.
      OpenAtCaret("behind", std::string("! ") + kOneWordPart, 0, [] {
        // The caret between two blanks: no word, the Open dialog (cancelled).
        tb::AnswerModal(kOpenDlg, {tb::ClickItem(2)});
        OpenAtCaret("blank", std::string(kOneWordPart) + "  more", 5, [] { e2e::QuitByMenu(); });
      });
    });
  });
}

TEST_F(LibEditorProgramTest, ACaretInsideAPartsNameInATextWindowOpensThatPart) {
  const std::string folder = LibraryWithAOneWordPart();
  ASSERT_FALSE(folder.empty());
  e2e::RunOptions options;
  options.libraryFolders = {folder};
  const e2e::RunResult r = Run(CaretsInATextWindow, options);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("text windows"), 1) << r.Describe();
  const std::string partFile = std::string(kOneWordPart) + ".mpo";
  // Inside the name: a bare caret before the command, the part's editor after it, no dialog, and the
  // name selected in the text window.
  EXPECT_EQ(r.Int("inside caret"), 8) << r.Describe();
  EXPECT_EQ(r.Int("inside caret end"), 8) << r.Describe();
  EXPECT_EQ(r.Int("inside editors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("inside front").find(partFile), 0u) << r.Describe();
  EXPECT_EQ(ModalsBetween(r, "inside begins", "inside ends"), 0) << r.Describe();
  EXPECT_EQ(r.Get("inside selected"), kOneWordPart) << r.Describe();
  // Behind the name: the same part, its open editor brought forward (still one).
  EXPECT_EQ(r.Int("behind caret"), r.Int("behind caret end")) << r.Describe();
  EXPECT_EQ(r.Int("behind editors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("behind front").find(partFile), 0u) << r.Describe();
  EXPECT_EQ(ModalsBetween(r, "behind begins", "behind ends"), 0) << r.Describe();
  EXPECT_EQ(r.Get("behind selected"), kOneWordPart) << r.Describe();
  // Between blanks: the Open dialog, nothing opened, the caret left as it was.
  EXPECT_EQ(r.Int("blank caret"), 6) << r.Describe();
  EXPECT_EQ(ModalsBetween(r, "blank begins", "blank ends"), 1) << r.Describe();
  EXPECT_EQ(CountAlerts(r, kOpenDlg), 2) << "the New dialog and this one\n" << r.Describe();
  EXPECT_EQ(r.Int("blank editors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("blank selected"), "") << r.Describe();
}

// The library folder the Open dialog is pointed at.
std::string gLibFolder;

// The door chosen in the Open dialog, then then() once the editor is drawn.
void OpenDoorThroughTheDialog(void (*then)()) {
  const std::string folder = emu::HostPathToWin(gLibFolder.empty() ? TestLibraryPath() : gLibFolder);
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, "Door (*.mpd)"),
                             tb::TypeIntoItem(w32::kCtlNameField, folder), tb::ClickItem(1),
                             tb::ClickListRow(kFileList, "Test Door.mpd"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
  e2e::AfterModal(kOpenDlg, 0, [then] { e2e::AfterUpdates(then); });
}

// First run: the door's 3D script window brought forward through the editor's subwindow pop-up and
// closed with File > Close, then the program quits.
void CloseThe3DScriptAndQuit() {
  OpenDoorThroughTheDialog([] {
    NoteEditor("before");
    part_editor_steps::PickSubWin("3D Script");
    Then([] {
      Finding("front kind", GetWinKind(GetFrontDocWin(true)));
      if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
      e2e::AfterDialogs([] {
        NoteEditor("closed");
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// Second run: the door opened again.
void OpenAgainAndQuit() {
  OpenDoorThroughTheDialog([] {
    NoteEditor("next run");
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
}

// A copy of the test library whose door's symbol window shows only layer 2 (the shown-layers word of
// its parameter header), so that the symbol's lines on layer 1 are hidden. "" when the door's file
// does not hold the sections its directory names.
std::string LibraryWithDoorLayersShown(int32_t shownLayers) {
  const std::string folder = e2e::CopyTestLibrary("lib-editor-layers");
  if (folder.empty()) return "";
  const std::string file = folder + "/Test Door.mpd";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  LibPartFileHeader head{};
  if (bytes.size() < sizeof head) return "";
  std::memcpy(&head, bytes.data(), sizeof head);
  bool patched = false;
  for (int32_t i = 0; i < head.entryCount && !patched; ++i) {
    const size_t at = static_cast<size_t>(head.dirOffset) + static_cast<size_t>(i) * sizeof(LibSectDirEntry);
    if (head.dirOffset < 0 || at + sizeof(LibSectDirEntry) > bytes.size()) break;
    LibSectDirEntry entry{};
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    // The parameter data follows the section's head; its shown-layers word is at byte 24.
    const size_t word = static_cast<size_t>(entry.offset) + sizeof(LibSectHeader) + 24;
    if (entry.tag != kSectPARD || entry.offset < 0 || word + 4 > bytes.size()) continue;
    std::memcpy(bytes.data() + word, &shownLayers, sizeof shownLayers);
    patched = true;
  }
  if (!patched) {
    std::filesystem::remove_all(folder);
    return "";
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return folder;
}

void OpenAndNoteAlerts() {
  // The note is answered as a user would (OK) should it come.
  tb::AnswerModal(702, {tb::ClickItem(1)});
  OpenDoorThroughTheDialog([] {
    NoteEditor("opened");
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
}

// A part whose symbol has elements on layers its symbol window hides tells so with alert 702 when
// it opens; the same part with its layers shown opens without it.
TEST_F(LibEditorProgramTest, ASymbolWithElementsOnHiddenLayersIsToldWhenThePartOpens) {
  struct Case {
    int32_t shownLayers;
    int alerts;
  };
  for (const Case& c : {Case{2, 1}, Case{1, 0}}) {
    gLibFolder = LibraryWithDoorLayersShown(c.shownLayers);
    ASSERT_FALSE(gLibFolder.empty());
    e2e::RunOptions options;
    options.libraryFolders = {gLibFolder};
    const e2e::RunResult r = Run(OpenAndNoteAlerts, options);
    std::filesystem::remove_all(gLibFolder);
    gLibFolder.clear();
    ASSERT_TRUE(r.exited) << r.Describe();
    EXPECT_EQ(r.Int("opened editors"), 1) << "layers " << c.shownLayers << r.Describe();
    EXPECT_EQ(CountAlerts(r, 702), c.alerts) << "layers " << c.shownLayers << r.Describe();
  }
}

TEST_F(LibEditorProgramTest, AScriptWindowClosedByTheUserStaysClosedInTheNextRun) {
  const std::string home = e2e::NewHome("lib-editor-show-options");
  ASSERT_FALSE(home.empty());
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  options.home = home;
  const e2e::RunResult a = Run(CloseThe3DScriptAndQuit, options);
  ASSERT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_EQ(a.Int("before editors"), 1) << a.Describe();
  EXPECT_EQ(a.Int("before script shown 45"), 1) << a.Describe();
  ASSERT_EQ(a.Int("before script shown 46"), 1) << a.Describe();
  EXPECT_EQ(a.Int("front kind"), 46) << a.Describe();
  EXPECT_EQ(a.Int("closed script shown 46"), 0) << a.Describe();
  EXPECT_EQ(a.Int("closed script shown 45"), 1) << a.Describe();

  const e2e::RunResult b = Run(OpenAgainAndQuit, options);
  ASSERT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_EQ(b.Int("next run editors"), 1) << b.Describe();
  // The 3D script's window is made (with the part's text) but stays hidden; the 2D script's shows.
  EXPECT_EQ(b.Get("next run script 46"), "BLOCK frameW, 0.1, B") << b.Describe();
  EXPECT_EQ(b.Int("next run script shown 46"), 0) << b.Describe();
  EXPECT_EQ(b.Int("next run script shown 45"), 1) << b.Describe();
  std::filesystem::remove_all(home);
}

}  // namespace

}  // namespace lib_editor_program_test
