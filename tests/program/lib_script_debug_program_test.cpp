// The script debugger of the library part editor through the real program: the test table opened
// in the editor, a second drawing line typed at the end of its 2D script, then with the 2D script
// window in front Edit > Watch Variables opens the watch palette; its Run button starts a debug run
// (nothing drawn yet), Step over runs the first drawing statement: the 2D view shows the table's
// rectangle and the script window selects the statement reached (the typed line); Stop ends the run
// and leaves no file in the temporary folder. From the interface script's window Run only beeps.
// The 3D script steps the same way into the editor's 3D view, each block drawn once its statement
// has run; a part with binary 3D data is debugged from a temporary part file gone after Stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "library/editor/ed_debug.h"
#include "library/editor/ed_items.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "windows/palettes.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/watch_palette.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace lib_script_debug_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using part_editor_steps::Editor;
using part_editor_steps::PickSubWin;
using part_editor_steps::TempFiles;

constexpr int16_t kTextEditMenu = 230;
constexpr int16_t kWatchItem = 25;
constexpr int16_t kStopItem = 8, kStepOverItem = 10, kRunItem = 12;
constexpr char kTypedLine[] = "LINE2 0, 0, A, B";

void OpenTable(std::function<void()> next) {
  part_editor_steps::OpenPartFile(TestLibraryPath(), "Object (*.mpo)", "Test Table.mpo", std::move(next));
}

std::set<std::string> gTempBefore;

void ClickPalette(int16_t item) {
  tb::WindowPtr palette = FindPaletteWin(kWatchPaletteId);
  if (palette == nullptr) return Finding("no palette", item);
  tb::Rect r{};
  tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(palette), item, nullptr, nullptr, &r);
  e2e::ClickAt(e2e::GlobalOf(palette, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2),
                                                static_cast<int16_t>((r.left + r.right) / 2)}));
}

int64_t ViewInk() {
  tb::WindowPtr view = FindWinOfOwner(24, Editor());
  return view != nullptr ? e2e::PixelsUnlikeBackground(view, view->portRect) : -1;
}

void Stopped() {
  Finding("active after stop", GetDbgState() != nullptr ? 1 : 0);
  Finding("temp files left", static_cast<int64_t>(TempFiles().size() - gTempBefore.size()));
  e2e::NoteModals();
  tb::AnswerModal(698, {tb::ClickItem(3)});
  e2e::QuitByMenu();
}

// What a step left: whether the run goes on, the view's ink, the selection in the script window.
void NoteStep(const std::string& key) {
  Finding(key + " active", GetDbgState() != nullptr ? 1 : 0);
  Finding(key + " view ink", ViewInk());
  tb::WindowPtr script = FindWinOfOwner(45, Editor());
  tb::TEHandle te = script != nullptr ? GetTextWinTE(script) : nullptr;
  Finding(key + " selection", te != nullptr ? (*te)->selStart : -1);
}

void SecondStep() {
  NoteStep("second");
  tb::WindowPtr script = FindWinOfOwner(45, Editor());
  tb::Handle text = script != nullptr ? GetTextHandle(script) : nullptr;
  if (text != nullptr) {
    const std::string s(*text, static_cast<size_t>(tb::GetHandleSize(text)));
    Finding("typed line start", static_cast<int64_t>(s.find(kTypedLine)));
  }
  ClickPalette(kStopItem);
  e2e::AfterUpdates(Stopped);
}

void FirstStep() {
  NoteStep("first");
  ClickPalette(kStepOverItem);
  e2e::AfterUpdates(SecondStep);
}

void Started() {
  NoteStep("run");
  ClickPalette(kStepOverItem);
  e2e::AfterUpdates(FirstStep);
}

void TypeAndWatch() {
  gTempBefore = TempFiles();
  PickSubWin("2D Script");
  Then([] {
    tb::WindowPtr script = FindWinOfOwner(45, Editor());
    if (script == nullptr) return e2e::QuitByMenu();
    const tb::Rect port = script->portRect;
    e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
    e2e::TypeText(std::string("\r") + kTypedLine);
    Then([] {
      Finding("front kind", GetWinKind(GetFrontDocWin(true)));
      if (!e2e::ScriptMenuChoice(kTextEditMenu, kWatchItem)) Finding("no watch item", "");
      e2e::AfterUpdates([] {
        Finding("palette", FindPaletteWin(kWatchPaletteId) != nullptr ? 1 : 0);
        ClickPalette(kRunItem);
        e2e::AfterUpdates(Started);
      });
    });
  });
}

class LibScriptDebugProgramTest : public e2e::ProgramTest {};

TEST_F(LibScriptDebugProgramTest, ThePaletteStepsTheTwoDScriptIntoTheViewAndSelectsTheStatementReached) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(TypeAndWatch); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("front kind"), 45) << r.Describe();
  ASSERT_EQ(r.Int("palette"), 1) << r.Describe();
  // Run starts the debug run: nothing drawn. The first step stops at the first statement, the
  // second runs it: the rectangle in the view, the next statement (the typed line) selected.
  ASSERT_EQ(r.Int("run active"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first active"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first selection"), 0) << r.Describe();
  EXPECT_EQ(r.Int("second active"), 1) << r.Describe();
  EXPECT_GT(r.Int("second view ink"), r.Int("first view ink") + 50) << r.Describe();
  ASSERT_GT(r.Int("typed line start"), 0) << r.Describe();
  EXPECT_EQ(r.Int("second selection"), r.Int("typed line start")) << r.Describe();
  // Stop ends the run and leaves no file behind.
  EXPECT_EQ(r.Int("active after stop"), 0) << r.Describe();
  EXPECT_EQ(r.Int("temp files left"), 0) << r.Describe();
}

// ---- The 3D script ----

constexpr char kTyped3DLine[] = "ADDZ height\rBLOCK A / 2, B / 2, 0.3";

int64_t View3DInk() {
  tb::WindowPtr view = FindWinOfOwner(28, Editor());
  return view != nullptr ? e2e::PixelsUnlikeBackground(view, view->portRect) : -1;
}

void Stopped3D() {
  Finding("3D active after stop", GetDbgState() != nullptr ? 1 : 0);
  Finding("3D ink after stop", View3DInk());
  Finding("3D temp files left", static_cast<int64_t>(TempFiles().size() - gTempBefore.size()));
  e2e::NoteModals();
  tb::AnswerModal(698, {tb::ClickItem(3)});
  e2e::QuitByMenu();
}

void NoteStep3D(const std::string& key) {
  const DbgState* d = GetDbgState();
  Finding(key + " active", d != nullptr ? 1 : 0);
  Finding(key + " mode", d != nullptr ? d->mode : 0);
  Finding(key + " temp file", d != nullptr && d->tempFile.name[0] != 0 ? 1 : 0);
  Finding(key + " view ink", View3DInk());
  tb::WindowPtr script = FindWinOfOwner(46, Editor());
  tb::TEHandle te = script != nullptr ? GetTextWinTE(script) : nullptr;
  Finding(key + " selection", te != nullptr ? (*te)->selStart : -1);
}

// Steps over the script's statements one by one (noting each), then Stop.
void Step3D(int n) {
  NoteStep3D("step " + std::to_string(n));
  if (n == 4 || GetDbgState() == nullptr) {
    ClickPalette(kStopItem);
    return e2e::AfterUpdates(Stopped3D);
  }
  ClickPalette(kStepOverItem);
  e2e::AfterUpdates([n] { Step3D(n + 1); });
}

void Type3DAndWatch() {
  gTempBefore = TempFiles();
  PickSubWin("3D Script");
  Then([] {
    tb::WindowPtr script = FindWinOfOwner(46, Editor());
    if (script == nullptr) return e2e::QuitByMenu();
    const tb::Rect port = script->portRect;
    e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
    e2e::TypeText(std::string("\r") + kTyped3DLine);
    Then([] {
      Finding("3D front kind", GetWinKind(GetFrontDocWin(true)));
      tb::Handle text = GetTextHandle(FindWinOfOwner(46, Editor()));
      if (text != nullptr) {
        const std::string s(*text, static_cast<size_t>(tb::GetHandleSize(text)));
        Finding("3D second block start", static_cast<int64_t>(s.find("BLOCK A / 2")));
      }
      if (!e2e::ScriptMenuChoice(kTextEditMenu, kWatchItem)) Finding("no watch item", "");
      e2e::AfterUpdates([] {
        ClickPalette(kRunItem);
        e2e::AfterUpdates([] { Step3D(0); });
      });
    });
  });
}

// The 3D script window in front: Run opens the editor's 3D view with nothing built, each Step over
// runs one statement, the view shows the table's block once its statement has run and more once the
// typed block has; the statement reached is selected; Stop ends the run and leaves no file behind.
TEST_F(LibScriptDebugProgramTest, ThePaletteStepsTheThreeDScriptIntoTheThreeDView) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(Type3DAndWatch); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("3D front kind"), 46) << r.Describe();
  ASSERT_EQ(r.Int("step 0 active"), 1) << "Run started no 3D debug run\n" << r.Describe();
  EXPECT_EQ(r.Int("step 0 mode"), 3) << r.Describe();
  EXPECT_EQ(r.Int("step 0 temp file"), 0) << "a part without binary data runs from its text\n" << r.Describe();
  // Step 1 stops at the first statement (nothing built yet); step 2 runs the table's block.
  EXPECT_EQ(r.Int("step 1 active"), 1) << r.Describe();
  EXPECT_EQ(r.Int("step 1 selection"), 0) << r.Describe();
  EXPECT_GT(r.Int("step 2 view ink"), r.Int("step 1 view ink") + 50) << r.Describe();
  // Step 4 has run the typed block on top: more of the model drawn.
  EXPECT_GT(r.Int("step 4 view ink"), r.Int("step 2 view ink")) << r.Describe();
  ASSERT_GT(r.Int("3D second block start"), 0) << r.Describe();
  EXPECT_EQ(r.Int("step 3 selection"), r.Int("3D second block start")) << r.Describe();
  EXPECT_EQ(r.Int("3D active after stop"), 0) << r.Describe();
  EXPECT_GE(r.Int("3D ink after stop"), r.Int("step 4 view ink")) << r.Describe();
  EXPECT_EQ(r.Int("3D temp files left"), 0) << r.Describe();
}

// "Test Pedestal" keeps its model as binary 3D data: its 3D script is debugged from a temporary
// part file, which is there while the run lasts and gone after Stop.
void BinaryStopped() {
  Finding("binary active after stop", GetDbgState() != nullptr ? 1 : 0);
  Finding("binary temp files left", static_cast<int64_t>(TempFiles().size() - gTempBefore.size()));
  e2e::NoteModals();
  tb::AnswerModal(698, {tb::ClickItem(3)});
  e2e::QuitByMenu();
}

void WatchBinary() {
  gTempBefore = TempFiles();
  PickSubWin("3D Script");
  Then([] {
    Finding("binary front kind", GetWinKind(GetFrontDocWin(true)));
    if (!e2e::ScriptMenuChoice(kTextEditMenu, kWatchItem)) Finding("no watch item", "");
    e2e::AfterUpdates([] {
      ClickPalette(kRunItem);
      e2e::AfterUpdates([] {
        const DbgState* d = GetDbgState();
        Finding("binary active", d != nullptr ? 1 : 0);
        Finding("binary temp file", d != nullptr && d->tempFile.name[0] != 0 ? 1 : 0);
        Finding("binary temp files during", static_cast<int64_t>(TempFiles().size() - gTempBefore.size()));
        ClickPalette(kStopItem);
        e2e::AfterUpdates(BinaryStopped);
      });
    });
  });
}

TEST_F(LibScriptDebugProgramTest, APartWithBinaryDataIsDebuggedFromATemporaryFileGoneAfterStop) {
  e2e::RunOptions options;
  options.libraryFolders = {TestBinaryLibraryPath()};
  const e2e::RunResult r = Run(
      [] { part_editor_steps::OpenPartFile(TestBinaryLibraryPath(), "Object (*.mpo)", "Test Pedestal.mpo", WatchBinary); },
      options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("binary front kind"), 46) << r.Describe();
  ASSERT_EQ(r.Int("binary active"), 1) << r.Describe();
  EXPECT_EQ(r.Int("binary temp file"), 1) << r.Describe();
  EXPECT_EQ(r.Int("binary temp files during"), 1) << r.Describe();
  EXPECT_EQ(r.Int("binary active after stop"), 0) << r.Describe();
  EXPECT_EQ(r.Int("binary temp files left"), 0) << r.Describe();
}

// ---- A step into a macro ----

// "Test Shelf"'s 2D script calls the macro "Test Bracket": a step into the call stops at the macro's
// first statement, which opens the macro in an editor of its own and selects that statement in the
// macro's 2D script window.
constexpr int16_t kStepIntoItem = 9;
constexpr char kBracketScript[] = "LINE2 A / 4, B / 2, A * 3 / 4, B / 2";

tb::WindowPtr EditorTitled(const std::string& file) {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) != kEditorWinKind) continue;
    char name[32] = "";
    GetWinFileName(w, name, nullptr);
    if (file == name) return w;
  }
  return nullptr;
}

void NoteMacroStep(const std::string& key) {
  Finding(key + " active", GetDbgState() != nullptr ? 1 : 0);
  int editors = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) editors += GetWinKind(GetWinListWindow(i)) == kEditorWinKind ? 1 : 0;
  Finding(key + " editors", editors);
  tb::WindowPtr macro = EditorTitled("Test Bracket.mpm");
  tb::WindowPtr script = macro != nullptr ? FindWinOfOwner(45, macro) : nullptr;
  Finding(key + " macro script", script == nullptr ? "<none>" : "open");
  if (script == nullptr) return;
  Finding(key + " macro script shown", reinterpret_cast<tb::WindowPeek>(script)->visible != 0 ? 1 : 0);
  tb::TEHandle te = GetTextWinTE(script);
  tb::Handle text = GetTextHandle(script);
  if (te == nullptr || text == nullptr) return;
  const std::string all(*text, static_cast<size_t>(tb::GetHandleSize(text)));
  const int16_t from = (*te)->selStart, to = (*te)->selEnd;
  Finding(key + " macro selection", from >= 0 && to >= from && static_cast<size_t>(to) <= all.size()
                                        ? all.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))
                                        : "<outside>");
}

void MacroStopped() {
  Finding("macro active after stop", GetDbgState() != nullptr ? 1 : 0);
  e2e::NoteModals();
  tb::AnswerModal(698, {tb::ClickItem(3)});
  e2e::QuitByMenu();
}

void WatchShelf() {
  PickSubWin("2D Script");
  Then([] {
    Finding("shelf front kind", GetWinKind(GetFrontDocWin(true)));
    if (!e2e::ScriptMenuChoice(kTextEditMenu, kWatchItem)) Finding("no watch item", "");
    e2e::AfterUpdates([] {
      ClickPalette(kRunItem);
      e2e::AfterUpdates([] {
        ClickPalette(kStepOverItem);
        e2e::AfterUpdates([] {
          NoteMacroStep("at call");
          ClickPalette(kStepIntoItem);
          e2e::AfterUpdates([] {
            NoteMacroStep("into macro");
            ClickPalette(kStopItem);
            e2e::AfterUpdates(MacroStopped);
          });
        });
      });
    });
  });
}

TEST_F(LibScriptDebugProgramTest, AStepIntoAMacroOpensItAndSelectsTheStatementReached) {
  e2e::RunOptions options;
  options.libraryFolders = {TestMacroLibraryPath()};
  const e2e::RunResult r = Run(
      [] { part_editor_steps::OpenPartFile(TestMacroLibraryPath(), "Object (*.mpo)", "Test Shelf.mpo", WatchShelf); },
      options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("shelf front kind"), 45) << r.Describe();
  // Stopped at the call: the macro is not open yet.
  ASSERT_EQ(r.Int("at call active"), 1) << r.Describe();
  EXPECT_EQ(r.Int("at call editors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("at call macro script"), "<none>") << r.Describe();
  // Inside the macro: its editor and 2D script window open, the statement reached selected.
  ASSERT_EQ(r.Int("into macro active"), 1) << r.Describe();
  EXPECT_EQ(r.Int("into macro editors"), 2) << r.Describe();
  ASSERT_EQ(r.Get("into macro macro script"), "open") << r.Describe();
  EXPECT_EQ(r.Int("into macro macro script shown"), 1) << r.Describe();
  EXPECT_EQ(r.Get("into macro macro selection"), kBracketScript) << r.Describe();
  EXPECT_EQ(r.Int("macro active after stop"), 0) << r.Describe();
}

}  // namespace

}  // namespace lib_script_debug_program_test
