// The script debugger of the library part editor through the real program: the test table opened
// in the editor, a second drawing line typed at the end of its 2D script, then with the 2D script
// window in front Edit > Watch Variables opens the watch palette; its Run button starts a debug run
// (nothing drawn yet), Step over runs the first drawing statement: the 2D view shows the table's
// rectangle and the script window selects the statement reached (the typed line); Stop ends the run
// and leaves no file in the temporary folder. From the interface script's window Run only beeps.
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

}  // namespace

}  // namespace lib_script_debug_program_test
