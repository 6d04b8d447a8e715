// The library part editor's runs and drawings through the real program. A door opened in the editor
// (File > Open Library Part..., the Open dialog answered): its symbol window draws the wall piece
// the door sits in (light gray beside the opening, as thick as the wall tool's walls), and its 2D
// view (its script a line high above the door's origin) reaches down to that wall's far face so
// that the piece shows there too. A library whose
// master script lists woods for "finish": the table's value cell of that parameter offers them in
// the value-list pop-up when the part's own value-list script lists nothing, and a pick takes one;
// the list named "Height" is not offered for "height". A part that keeps binary 3D data draws its
// 2D view (the projection of that model) from a temporary part file, which is gone afterwards. A
// macro open in an editor of its own whose 2D script fails when a part calls it: the 2D view of the
// calling part selects the failing line in the macro's 2D script window and the call in its own. A
// part given a properties script, whose 2D and 3D scripts fail: the check of its properties script
// alone reports that one script clean and moves neither of their selections, while a check of the
// 3D script selects its failing line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "library/editor/ed_items.h"
#include "library/lib_part_file.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/controls.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/textedit.h"
#include "program/part_editor_steps.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "library/request_answers.h"
#include "support/test_library.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace lib_editor_runs_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using part_editor_steps::Editor;
using part_editor_steps::EditorRec;
using part_editor_steps::EditorToFront;
using part_editor_steps::PickSubWin;

// The wall pieces of the door (0.9 wide) in a wall of the wall tool's 0.3: left of the opening
// from x -1.35 to -0.45 and from y 0 down to -0.3; the boxes keep clear of the edges.
void NoteWall(const std::string& key) {
  tb::WindowPtr front = GetFrontDocWin(true);
  Finding(key + " front", front != nullptr ? GetWinKind(front) : 0);
  Finding(key + " owner", front != nullptr && GetLinkedWin(front) == Editor() ? 1 : 0);
  Finding(key + " wall ink", e2e::InkIn(Coord{-1.25, -0.25}, Coord{-0.55, -0.05}));
  Finding(key + " right wall ink", e2e::InkIn(Coord{0.55, -0.25}, Coord{1.25, -0.05}));
  // Beyond the wall's far face nothing of the piece.
  Finding(key + " beyond ink", e2e::InkIn(Coord{-1.25, -0.55}, Coord{-0.55, -0.35}));
  Box box{};
  if (front != nullptr && GetWinViewRect(front, &box)) {
    e2e::FindingReal(key + " view bottom", box.yMin);
    e2e::FindingReal(key + " view left", box.xMin);
  }
}

std::string gDoorLibrary;

void DoorViews() {
  Finding("editor kind", EditorRec() != nullptr ? EditorRec()->partKind : 0);
  PickSubWin("Symbol");
  e2e::Pause(30);
  e2e::AfterUpdates([] {
    NoteWall("symbol");
    EditorToFront([] {
      PickSubWin("2D View");
      e2e::Pause(30);
      e2e::AfterUpdates([] {
        NoteWall("view");
        e2e::NoteModals();
        tb::AnswerModal(698, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
}

class LibEditorRunsProgramTest : public e2e::ProgramTest {};

TEST_F(LibEditorRunsProgramTest, ADoorsSymbolAndTwoDViewShowTheWallItSitsIn) {
  gDoorLibrary = placed_door_steps::TestLibraryWithDoorScript("mxdoorwall", "LINE2 0, 1.2, A, 1.2\n");
  ASSERT_FALSE(gDoorLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gDoorLibrary};
  const e2e::RunResult r = Run(
      [] { part_editor_steps::OpenPartFile(gDoorLibrary, "Door (*.mpd)", "Test Door.mpd", DoorViews); }, options);
  std::filesystem::remove_all(gDoorLibrary);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("editor kind"), 1) << r.Describe();
  for (const char* key : {"symbol", "view"}) {
    const std::string k = key;
    EXPECT_EQ(r.Int(k + " front"), k == "symbol" ? 21 : 24) << r.Describe();
    EXPECT_EQ(r.Int(k + " owner"), 1) << r.Describe();
    // Both pieces filled: most of each box is light gray, and nothing beyond the wall's far face.
    EXPECT_GT(r.Int(k + " wall ink"), 200) << k << ": " << r.Describe();
    EXPECT_GT(r.Int(k + " right wall ink"), 200) << k << ": " << r.Describe();
    EXPECT_EQ(r.Int(k + " beyond ink"), 0) << k << ": " << r.Describe();
  }
  // The 2D view reaches 1.2 times the wall's thickness below the door's line and 1.2 times its
  // width to the left, though the door's script draws only a line 1.2 above its origin.
  EXPECT_LE(r.Real("view bottom"), -0.36 + 1e-6) << r.Describe();
  EXPECT_LE(r.Real("view left"), -1.08 + 1e-6) << r.Describe();
}

// The master script's value lists: the table's "finish" row (its own value-list script is empty)
// offers the master list's three woods with the current one, Oak, shown; a pick of Teak makes it the
// value; the "height" row gets no pop-up from the master list named "Height".
constexpr int16_t kTableUserRow = 3;  // A, B, the separator, then the table's own "height"
std::string gMasterLibrary;

int16_t RowTop(int16_t row) {
  tb::Rect cell{};
  tb::LRect(&cell, tb::Cell{row, 0}, EditorRec()->parListH);
  return cell.top;
}

std::string OpenCellText() {
  LibEditRec* r = EditorRec();
  if (r == nullptr || r->editTE == nullptr) return "<no cell>";
  tb::TEHandle te = r->editTE;
  return std::string(*(*te)->hText, static_cast<size_t>((*te)->teLength));
}

std::string PopupEntries() {
  tb::ControlHandle c = nullptr;
  int16_t kind = 0;
  tb::GetDialogItem(Editor(), EdItemToDItemOf(3, kEdValueListPopup), &kind, reinterpret_cast<tb::Handle*>(&c), nullptr);
  tb::MenuHandle m = c != nullptr ? tb::GetControlPopupMenuHandle(c) : nullptr;
  std::string s;
  for (int16_t i = 1; m != nullptr && i <= tb::CountMItems(m); ++i) {
    char text[256];
    tb::getmenuitemtext(m, i, text);
    s += std::string(text) + ",";
  }
  Finding("popup value", c != nullptr ? tb::GetControlValue(c) : -1);
  return s;
}

void MasterValueList() {
  Finding("master lists", CountValueLists(true));
  tb::Point at{};
  part_editor_steps::CellPoint(kTableUserRow + 1, kEdValueCol, &at);
  e2e::ClickAt(at);
  e2e::AfterUpdates([] {
    Finding("popup on row", part_editor_steps::EdItemRect(kEdValueListPopup).top == RowTop(kTableUserRow + 1) ? 1 : 0);
    Finding("popup entries", PopupEntries());
    part_editor_steps::PickFromEdPopup(kEdValueListPopup, "Teak");
    e2e::AfterUpdates([] {
      Finding("picked value", OpenCellText());
      tb::Point a{};
      part_editor_steps::CellPoint(kTableUserRow, kEdValueCol, &a);
      e2e::ClickAt(a);
      Then([] {
        Finding("popup on height row", part_editor_steps::EdItemRect(kEdValueListPopup).top);
        tb::AnswerModal(698, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(LibEditorRunsProgramTest, TheMasterScriptsValueListsFillThePopupWhenThePartListsNone) {
  gMasterLibrary = e2e::CopyTestLibrary("mxmasterlist");
  ASSERT_FALSE(gMasterLibrary.empty());
  {
    std::ofstream out(gMasterLibrary + "/MASTER_QZL.qzl", std::ios::binary);
    out << "VALUES \"Height\" 0.5, 0.75\nVALUES \"finish\" \"Pine\", \"Teak\", \"Oak\"\n";
  }
  e2e::RunOptions options;
  options.libraryFolders = {gMasterLibrary};
  const e2e::RunResult r = Run(
      [] { part_editor_steps::OpenPartFile(gMasterLibrary, "Object (*.mpo)", "Test Table.mpo", MasterValueList); },
      options);
  std::filesystem::remove_all(gMasterLibrary);
  ASSERT_TRUE(r.exited) << r.Describe();
  // The library load ran the master script, whose two lists the master table keeps.
  EXPECT_EQ(r.Int("master lists"), 2) << r.Describe();
  EXPECT_EQ(r.Int("popup on row"), 1) << r.Describe();
  EXPECT_EQ(r.Get("popup entries"), "Pine,Teak,Oak,") << r.Describe();
  EXPECT_EQ(r.Int("popup value"), 3) << "the current wood, Oak: " << r.Describe();
  EXPECT_EQ(r.Get("picked value"), "Teak") << r.Describe();
  EXPECT_GE(r.Int("popup on height row"), 2000) << "hidden: " << r.Describe();
}

// "Test Pedestal" keeps its model as binary 3D data, and its 2D script projects that model: the 2D
// view, which can reach the data only in a part file, runs from a temporary one and shows the
// projection; the file is gone once the view is drawn.
std::set<std::string> gTempBefore;

void BinaryTwoDView() {
  gTempBefore = part_editor_steps::TempFiles();
  PickSubWin("2D View");
  e2e::Pause(30);
  e2e::AfterDialogs([] {
    e2e::NoteModals();
    tb::WindowPtr view = FindWinOfOwner(24, Editor());
    Finding("view windows", view != nullptr ? 1 : 0);
    if (view != nullptr) {
      const tb::Rect port = view->portRect;
      const tb::Rect area{static_cast<int16_t>(port.top + 70), port.left, static_cast<int16_t>(port.bottom - 16),
                          static_cast<int16_t>(port.right - 16)};
      Finding("view ink", e2e::PixelsUnlikeBackground(view, area));
    }
    std::string added;
    for (const std::string& f : part_editor_steps::TempFiles()) {
      if (gTempBefore.count(f) == 0) added += f + ";";
    }
    Finding("temp files added", added);
    e2e::QuitByMenu();
  });
}

TEST_F(LibEditorRunsProgramTest, TheTwoDViewOfAPartWithBinaryDataRunsFromATemporaryFile) {
  e2e::RunOptions options;
  options.libraryFolders = {TestBinaryLibraryPath()};
  const e2e::RunResult r = Run(
      [] { part_editor_steps::OpenPartFile(TestBinaryLibraryPath(), "Object (*.mpo)", "Test Pedestal.mpo", BinaryTwoDView); },
      options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("view windows"), 1) << r.Describe();
  // The projected box's outline: far more than the origin mark alone.
  EXPECT_GT(r.Int("view ink"), 300) << r.Describe();
  EXPECT_EQ(r.Get("temp files added"), "") << r.Describe();
}

// The macro library's two parts in a folder of their own (without the master script, whose call of
// the macro would fail at the library's load), the bracket's 2D script a clean line followed by a
// line that does not parse (the file's bytes keep their length: the rest is blank lines).
constexpr char kBracketScript[] = "LINE2 A / 4, B / 2, A * 3 / 4, B / 2\n";
constexpr char kBracketBadLine[] = "LINE2 A, )";
std::string gMacroLibrary;

std::string MacroLibraryWithFailingBracket() {
  std::string folder = "/tmp/mxmacroerrXXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return "";
  for (const TestLibPart& part : TestMacroParts()) {
    std::filesystem::copy_file(TestMacroLibraryPath() + "/" + part.fileName, folder + "/" + part.fileName);
  }
  const std::string file = folder + "/Test Bracket.mpm";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string old = kBracketScript;
  std::string text = std::string("LINE2 0, 0, 1, 0\n") + kBracketBadLine + "\n";
  const size_t at = bytes.find(old);
  if (at == std::string::npos || text.size() > old.size()) {
    std::filesystem::remove_all(folder);
    return "";
  }
  text.append(old.size() - text.size(), '\n');
  bytes.replace(at, old.size(), text);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return folder;
}

// The editor window of a part file (nil without one).
tb::WindowPtr EditorOf(const char* fileName) {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) != kEditorWinKind) continue;
    char file[32] = {}, title[32] = {};
    GetWinFileName(w, file, title);
    // The window's file name, with or without the extension.
    const std::string name = file, wanted = fileName;
    if (name == wanted || name == wanted.substr(0, wanted.rfind('.'))) return w;
  }
  return nullptr;
}

// The selection of an editor's 2D script window ("start-end"), and where a text starts in it.
void NoteScriptSelection(const std::string& key, tb::WindowPtr editor, const char* line) {
  tb::WindowPtr script = editor != nullptr ? FindWinOfOwner(45, editor) : nullptr;
  Finding(key + " script open", script != nullptr ? 1 : 0);
  tb::TEHandle te = script != nullptr ? GetTextWinTE(script) : nullptr;
  if (te == nullptr) return;
  Finding(key + " selection start", (*te)->selStart);
  Finding(key + " selection end", (*te)->selEnd);
  tb::Handle text = GetTextHandle(script);
  if (text == nullptr) return;
  const std::string s(*text, static_cast<size_t>(tb::GetHandleSize(text)));
  const size_t at = s.find(line);
  Finding(key + " line start", at == std::string::npos ? -1 : static_cast<int64_t>(at));
  const size_t end = at == std::string::npos ? std::string::npos : s.find_first_of("\r\n", at);
  Finding(key + " line end", end == std::string::npos ? static_cast<int64_t>(s.size()) : static_cast<int64_t>(end));
}

// The bracket opened first, its 2D script window brought up; then the shelf, its 2D script window
// and its 2D view, whose run fails inside the bracket.
void MacroErrorInItsOwnEditor() {
  Finding("bracket editor", EditorOf("Test Bracket.mpm") != nullptr ? 1 : 0);
  PickSubWin("2D Script");
  e2e::AfterUpdates([] {
    NoteScriptSelection("bracket before", EditorOf("Test Bracket.mpm"), kBracketBadLine);
    part_editor_steps::OpenPartFile(gMacroLibrary, "Object (*.mpo)", "Test Shelf.mpo", [] {
      Finding("shelf editor in front", Editor() == EditorOf("Test Shelf.mpo") ? 1 : 0);
      PickSubWin("2D Script");
      e2e::AfterUpdates([] {
        NoteScriptSelection("shelf before", EditorOf("Test Shelf.mpo"), "CALL");
        EditorToFront([] {
          PickSubWin("2D View");
          e2e::AfterDialogs([] {
            e2e::NoteModals();
            NoteScriptSelection("bracket", EditorOf("Test Bracket.mpm"), kBracketBadLine);
            NoteScriptSelection("shelf", EditorOf("Test Shelf.mpo"), "CALL");
            tb::AnswerModal(698, {tb::ClickItem(3)});
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

TEST_F(LibEditorRunsProgramTest, AnErrorInsideAMacroOpenInItsOwnEditorSelectsItThereAndTheCall) {
  gMacroLibrary = MacroLibraryWithFailingBracket();
  ASSERT_FALSE(gMacroLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gMacroLibrary};
  const e2e::RunResult r = Run(
      [] {
        part_editor_steps::OpenPartFile(gMacroLibrary, "Macro (*.mpm)", "Test Bracket.mpm", MacroErrorInItsOwnEditor);
      },
      options);
  std::filesystem::remove_all(gMacroLibrary);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("bracket editor"), 1) << r.Describe();
  ASSERT_EQ(r.Int("shelf editor in front"), 1) << r.Describe();
  ASSERT_EQ(r.Int("bracket script open"), 1) << r.Describe();
  ASSERT_EQ(r.Int("shelf script open"), 1) << r.Describe();
  // Before the run neither window selects its line (the failing line is the bracket's second).
  ASSERT_GT(r.Int("bracket line start"), 0) << r.Describe();
  EXPECT_NE(r.Int("bracket before selection end") - r.Int("bracket before selection start"),
            r.Int("bracket line end") - r.Int("bracket line start")) << r.Describe();
  EXPECT_EQ(r.Int("shelf before selection end"), r.Int("shelf before selection start")) << r.Describe();
  // After it the macro's editor selects the failing line, the calling part's editor the call.
  EXPECT_EQ(r.Int("bracket selection start"), r.Int("bracket line start")) << r.Describe();
  EXPECT_GE(r.Int("bracket selection end"), r.Int("bracket line end")) << r.Describe();
  EXPECT_LE(r.Int("bracket selection end"), r.Int("bracket line end") + 1) << r.Describe();
  EXPECT_EQ(r.Int("shelf line start"), 0) << r.Describe();
  EXPECT_EQ(r.Int("shelf selection start"), r.Int("shelf line start")) << r.Describe();
  EXPECT_GE(r.Int("shelf selection end"), r.Int("shelf line end")) << r.Describe();
}

// ---- The check of a part's properties script alone ----

constexpr int16_t kTextEditMenu = 230;
constexpr int16_t kCheckScriptItem = 24;

// The scripts of the part given a line that does not parse: the pop-up entry, the
// window kind and the line.
struct FailingScript {
  const char* entry;
  int16_t kind;
  const char* line;
};
const FailingScript kFailingScripts[] = {
    {"2D Script", 45, "LINE2 0, 0, )"},
    {"3D Script", 46, "BLOCK 1, 1, )"},
};

std::string gPropsLibrary;  // the copy of the test library whose table has a properties script

// The selection of one of the editor's script windows and its text's length ("start-end/length").
std::string ScriptState(int16_t kind) {
  tb::WindowPtr script = Editor() != nullptr ? FindWinOfOwner(kind, Editor()) : nullptr;
  tb::TEHandle te = script != nullptr ? GetTextWinTE(script) : nullptr;
  if (te == nullptr) return "none";
  return std::to_string((*te)->selStart) + "-" + std::to_string((*te)->selEnd) + "/" + std::to_string((*te)->teLength);
}

// The line typed at the end of each failing script's window, one after another; then next.
void TypeFailingLines(size_t i, std::function<void()> next) {
  if (i == std::size(kFailingScripts)) return next();
  EditorToFront([i, next] {
    PickSubWin(kFailingScripts[i].entry);
    Then([i, next] {
      const FailingScript& f = kFailingScripts[i];
      tb::WindowPtr script = FindWinOfOwner(f.kind, Editor());
      Finding(std::string(f.entry) + " open", script != nullptr ? 1 : 0);
      if (script == nullptr) return e2e::QuitByMenu();
      const tb::Rect port = script->portRect;
      e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
      e2e::TypeText(std::string("\r") + f.line);
      Then([i, next] {
        Finding(std::string(kFailingScripts[i].entry) + " typed", ScriptState(kFailingScripts[i].kind));
        TypeFailingLines(i + 1, next);
      });
    });
  });
}

// Text > Check Script in the script window of the pop-up entry; next once its dialogs are answered.
void CheckFromScriptWin(const std::string& entry, const std::string& key, std::function<void()> next) {
  EditorToFront([entry, key, next] {
    PickSubWin(entry);
    Then([key, next] {
      e2e::NoteModals();
      Finding(key + " begins", 1);
      tb::AnswerModal(848, {tb::ClickItem(1)});
      tb::AnswerModal(850, {tb::ClickItem(1)});
      if (!e2e::ScriptMenuChoice(kTextEditMenu, kCheckScriptItem)) Finding("no check item", "");
      e2e::AfterDialogs([key, next] {
        e2e::NoteModals();
        Finding(key + " ends", 1);
        next();
      });
    });
  });
}

void CheckThePropertiesScript() {
  Finding("editor kind", EditorRec() != nullptr ? EditorRec()->partKind : 0);
  if (EditorRec() == nullptr) return e2e::QuitByMenu();
  TypeFailingLines(0, [] {
    CheckFromScriptWin("Properties Script", "props check", [] {
      for (const FailingScript& f : kFailingScripts) Finding(std::string(f.entry) + " after", ScriptState(f.kind));
      // The 3D script checked on its own does run, and fails on the typed line.
      CheckFromScriptWin("3D Script", "3d check", [] {
        Finding("3d selection", ScriptState(46));
        tb::WindowPtr script = FindWinOfOwner(46, Editor());
        tb::Handle text = script != nullptr ? GetTextHandle(script) : nullptr;
        if (text != nullptr) {
          const std::string s(*text, static_cast<size_t>(tb::GetHandleSize(text)));
          Finding("3d line start", static_cast<int64_t>(s.find(kFailingScripts[1].line)));
        }
        tb::AnswerModal(698, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
}

// The table given a properties script, then opened in the editor.
void OpenTableWithPropertiesScript() {
  Finding("section added", AddTestPartSection(gPropsLibrary, "Test Table.mpo", kSectPRSC, "DESCRIPTOR \"Table\"\n") ? 1 : 0);
  part_editor_steps::OpenPartFile(gPropsLibrary, "Object (*.mpo)", "Test Table.mpo", CheckThePropertiesScript);
}

// The modal notes between a begin and an end finding ("N 848").
std::vector<std::string> NotesBetween(const e2e::RunResult& r, const std::string& key) {
  std::vector<std::string> notes;
  bool in = false;
  for (const auto& [k, value] : r.findings) {
    if (k == key + " begins") in = true;
    if (k == key + " ends") in = false;
    if (in && k == "modal") notes.push_back(value.substr(0, value.find(' ', 2)));
  }
  return notes;
}

TEST_F(LibEditorRunsProgramTest, CheckingThePropertiesScriptAloneRunsNoOtherScript) {
  gPropsLibrary = e2e::CopyTestLibrary("mxpropscheck");
  ASSERT_FALSE(gPropsLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gPropsLibrary};
  const e2e::RunResult r = Run(OpenTableWithPropertiesScript, options);
  std::filesystem::remove_all(gPropsLibrary);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("section added"), 1) << r.Describe();
  ASSERT_EQ(r.Int("editor kind"), 3) << r.Describe();
  for (const FailingScript& f : kFailingScripts) {
    ASSERT_EQ(r.Int(std::string(f.entry) + " open"), 1) << f.entry << "\n" << r.Describe();
    // Typing left a caret at the end of the text; the properties check leaves it there.
    const std::string typed = r.Get(std::string(f.entry) + " typed");
    const size_t dash = typed.find('-'), slash = typed.find('/');
    ASSERT_NE(slash, std::string::npos) << r.Describe();
    EXPECT_EQ(typed.substr(0, dash), typed.substr(dash + 1, slash - dash - 1)) << f.entry << "\n" << r.Describe();
    EXPECT_EQ(r.Get(std::string(f.entry) + " after"), typed) << f.entry << "\n" << r.Describe();
  }
  const std::vector<std::string> notes = NotesBetween(r, "props check");
  ASSERT_EQ(notes.size(), 1u) << r.Describe();
  EXPECT_TRUE(notes[0] == "N 848" || notes[0] == "N 850") << "the note of one script checked: " << r.Describe();
  // The 3D script's own check fails on its typed line, selects it and notes nothing clean.
  EXPECT_TRUE(NotesBetween(r, "3d check").empty()) << r.Describe();
  ASSERT_GT(r.Int("3d line start"), 0) << r.Describe();
  const std::string sel = r.Get("3d selection");
  EXPECT_EQ(sel.substr(0, sel.find('-')), std::to_string(r.Int("3d line start"))) << r.Describe();
  EXPECT_NE(sel.substr(0, sel.find('-')), sel.substr(sel.find('-') + 1, sel.find('/') - sel.find('-') - 1))
      << "a line is selected, not a caret: " << r.Describe();
}

}  // namespace

}  // namespace lib_editor_runs_program_test
