// A placed library part whose 2D script calls a macro part of the library, through the real program:
// "Test Shelf" calls "Test Bracket", which draws a line across the shelf's middle where the shelf's
// stored outline draws nothing. The library also holds a master script, run when the library loads.
// With the macro open in the part editor, a shelf placed then draws what the editor's 2D script says
// (changed and not saved), run from a temporary part file that is gone after the run.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "support/test_library.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"

namespace lib_macro_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::InkIn;
using e2e::Then;

constexpr int16_t kObjectTool = 7;
constexpr int16_t kSaveQuestion = 698;

// The bracket's line runs from (0.5, 0.5) to (1.5, 0.5) of the shelf.
void NoteBracketInk(const std::string& key, Coord p) {
  Finding(key + " line", InkIn(Coord{p.x + 0.7, p.y + 0.47}, Coord{p.x + 1.3, p.y + 0.53}));
  Finding(key + " beside", InkIn(Coord{p.x + 0.7, p.y + 0.2}, Coord{p.x + 1.3, p.y + 0.3}));
}

void PlaceAShelf() {
  const Coord at{3.0, 2.0};
  NoteBracketInk("before", at);
  LoadedLibPartInfo macro{};
  Finding("macro", GetLoadedLibPart(FindLibPartByName("Test Bracket", kLibKindMacro, false), &macro) ? macro.title : "");
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([at] {
    tb::Point pt{};
    if (!e2e::PlanPoint(at, &pt)) return e2e::QuitByMenu();
    e2e::MoveTo(pt);
    e2e::Pause(2);
    if (!ClickPlan(at)) return e2e::QuitByMenu();
    Then([] {
      Finding("objects", e2e::CountLiveElems(kSymbType));
      const int32_t ind = e2e::FirstLiveElem(kSymbType);
      if (ind > 0) {
        Symb s;
        std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
        LoadedLibPartInfo info{};
        Finding("object part", GetLoadedLibPart(s.libInd, &info) ? info.title : "");
        NoteBracketInk("after", s.pos);
      }
      Finding("bracket temp files", [] {
        int n = 0;
        for (const std::string& f : part_editor_steps::TempFiles()) n += f.find("Bracket") != std::string::npos ? 1 : 0;
        return n;
      }());
      e2e::NoteModals();
      // A changed editor asks too before the program quits: it is left unsaved.
      if (part_editor_steps::Editor() != nullptr) tb::AnswerModal(kSaveQuestion, {tb::ClickItem(3)});
      e2e::QuitByMenu();
    });
  });
}

// A window brought forward through its Window menu entry (an editor's lies in a submenu of its own).
void ToFront(tb::WindowPtr window, std::function<void()> next) {
  constexpr int16_t kWindowMenu = 134;
  bool chosen = false;
  for (int32_t i = 0; i < CountWinMenuEntries() && !chosen; ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->window != window || e->item <= 0) continue;
    chosen = e->menuId == kWindowMenu ? e2e::ScriptMenuChoice(kWindowMenu, e->item)
                                      : e2e::ScriptSubmenuChoice(kWindowMenu, e->parentItem, e->menuId, e->item);
  }
  if (!chosen) Finding("no window item", GetWinKind(window));
  e2e::AfterUpdates(std::move(next));
}

// The bracket opened in the part editor (its 2D script given a second line at a quarter of the
// shelf's depth when gEdit is set, and not saved), then a shelf placed in the plan.
bool gEdit = false;

void PlaceAShelfWhileTheMacroIsInTheEditor() {
  part_editor_steps::OpenPartFile(TestMacroLibraryPath(), "Macro (*.mpm)", "Test Bracket.mpm", [] {
    if (part_editor_steps::Editor() == nullptr) {
      Finding("no editor", "");
      return e2e::QuitByMenu();
    }
    part_editor_steps::PickSubWin("2D Script");
    Then([] {
      tb::WindowPtr script = FindWinOfOwner(45, part_editor_steps::Editor());
      if (script == nullptr) {
        Finding("no script window", "");
        return e2e::QuitByMenu();
      }
      if (gEdit) {
        const tb::Rect port = script->portRect;
        e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
        e2e::TypeText("\rLINE2 A / 4, B / 4, A * 3 / 4, B / 4");
      }
      Then([] {
        tb::WindowPtr script2D = FindWinOfOwner(45, part_editor_steps::Editor());
        Finding("script changed", script2D != nullptr && IsWinChanged(script2D) ? 1 : 0);
        ToFront(FindWin(20), PlaceAShelf);
      });
    });
  });
}

class LibMacroProgramTest : public e2e::ProgramTest {};

TEST_F(LibMacroProgramTest, APartDrawsWhatTheMacroItCallsDraws) {
  e2e::RunOptions options;
  options.libraryFolders = {TestMacroLibraryPath()};
  const e2e::RunResult r = Run(PlaceAShelf, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Get("macro"), "Test Bracket");
  ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
  EXPECT_EQ(r.Get("object part"), "Test Shelf");
  EXPECT_GT(r.Int("after line"), r.Int("before line")) << r.Describe();
  EXPECT_EQ(r.Int("after beside"), r.Int("before beside")) << r.Describe();
}

// The macro open in the editor: the shelf draws the editor's text, the changed one with its second
// line, the unchanged one as the file has it; no temporary file of the macro is left after the run.
TEST_F(LibMacroProgramTest, APartCallingAMacroOpenInTheEditorDrawsTheEditorsText) {
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "script changed" : "script as saved");
    gEdit = edit;
    e2e::RunOptions options;
    options.libraryFolders = {TestMacroLibraryPath()};
    const e2e::RunResult r = Run(PlaceAShelfWhileTheMacroIsInTheEditor, options);
    ASSERT_TRUE(r.exited) << r.Describe();
    ASSERT_FALSE(r.Has("no editor")) << r.Describe();
    ASSERT_FALSE(r.Has("no script window")) << r.Describe();
    EXPECT_EQ(r.Int("script changed"), edit ? 1 : 0) << r.Describe();
    ASSERT_EQ(r.Int("objects"), 1) << r.Describe();
    EXPECT_GT(r.Int("after line"), r.Int("before line")) << r.Describe();
    if (edit) EXPECT_GT(r.Int("after beside"), r.Int("before beside")) << r.Describe();
    else EXPECT_EQ(r.Int("after beside"), r.Int("before beside")) << r.Describe();
    EXPECT_EQ(r.Int("bracket temp files"), 0) << r.Describe();
  }
}

}  // namespace

}  // namespace lib_macro_program_test
