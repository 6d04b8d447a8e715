// The library part editor's controls through the real program: the test library's table opened in
// the editor through File > Open Library Part... and the Open dialog; a click on the value cell of
// its own length parameter opens the cell, a letter typed there is refused, "1.5" typed and a click
// on row A commit it (the list shows the new length, the window is marked changed); the new
// parameter button adds a row with the next free letter; the subwindow pop-up brings the 2D script
// window forward and runs the 2D script into the 2D view window, whose pixels show the table's
// rectangle; the check button reports the clean scripts with a note alert; a script error selects
// the failing line in the 2D script window. The pop-up's 3D view runs the table's 3D script into
// the editor's own 3D window, whose pixels show the box; an error in the 3D script selects its line.
// The selected row's controls change its type and value, rows drag into a new order, the value-list
// pop-up offers the value-list script's values and follows a value typed in the cell; the symbol
// window shows the symbol on its shown layers and button 105 projects the 3D view into it; a check
// whose runs wrote messages says so.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/number_parsing.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "database/par_records.h"
#include "library/editor/ed_items.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "program/part_editor_steps.h"
#include "program/program_rig.h"
#include "support/digest.h"
#include "support/test_library.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace lib_editor_controls_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using part_editor_steps::CellPoint;
using part_editor_steps::Editor;
using part_editor_steps::EditorRec;
using part_editor_steps::EditorToFront;
using part_editor_steps::PickSubWin;

constexpr int16_t kFileMenu = 129;
constexpr int16_t kTableUserRow = 3;  // A, B, the separator, then the table's own "height"

// The item of a logical id in the object layout (the parts these tests open are objects).
int16_t ObjectItem(int16_t id) { return EdItemToDItemOf(3, id); }
tb::Rect ItemRect(int16_t id) { return part_editor_steps::EdItemRect(id); }
void ClickItem(int16_t id) { part_editor_steps::ClickEdItem(id); }
void PickFromPopup(int16_t id, const std::string& entry) { part_editor_steps::PickFromEdPopup(id, entry); }

// The value field of a row's list cell (fields: flags, type, name, description, value).
std::string CellField(int16_t row, int field) {
  LibEditRec* r = EditorRec();
  if (r == nullptr || r->parListH == nullptr) return "<no list>";
  char cell[600] = {};
  int16_t len = sizeof cell - 1;
  tb::LGetCell(cell, &len, tb::Cell{row, 0}, r->parListH);
  std::string text(cell, static_cast<size_t>(std::max<int16_t>(len, 0)));
  size_t at = 0;
  for (int f = 0; f < field && at != std::string::npos; ++f) {
    at = text.find('\t', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\t', at) - at);
}

std::string OpenCellText() {
  LibEditRec* r = EditorRec();
  if (r == nullptr || r->editTE == nullptr) return "<no cell>";
  tb::TEHandle te = r->editTE;
  return std::string(*(*te)->hText, static_cast<size_t>((*te)->teLength));
}

// The part file's size and digest.
std::string PartFileBytes() {
  std::ifstream in(TestLibraryPath() + "/Test Table.mpo", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Digest d;
  d.Add(bytes.data(), bytes.size());
  return std::to_string(bytes.size()) + ":" + std::to_string(d.h);
}

// File > Open Library Part... of an object file of a library folder, through the Open dialog.
void OpenPart(const std::string& library, const std::string& file, std::function<void()> next) {
  part_editor_steps::OpenPartFile(library, "Object (*.mpo)", file, std::move(next));
}

void OpenTable(std::function<void()> next) {
  Finding("part bytes before", PartFileBytes());
  OpenPart(TestLibraryPath(), "Test Table.mpo", next);
}

int CountOwned() {
  int n = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) == kEditorWinKind || GetLinkedWin(w) == Editor()) ++n;
  }
  return n;
}

// File > Close of the changed editor: the save question, Cancel keeps everything; again with
// "Don't Save": the editor and its subwindows go and the part file is as it was.
void CloseTwice() {
  Finding("windows before close", CountOwned());
  tb::AnswerModal(698, {tb::ClickItem(2)});
  if (!e2e::ScriptMenuChoice(kFileMenu, 4)) Finding("no close item", "");
  e2e::AfterDialogs([] {
    e2e::NoteModals();
    Finding("windows after cancel", CountOwned());
    Finding("editor after cancel", Editor() != nullptr ? 1 : 0);
    tb::AnswerModal(698, {tb::ClickItem(3)});
    if (!e2e::ScriptMenuChoice(kFileMenu, 4)) Finding("no close item", "");
    e2e::AfterDialogs([] {
      e2e::NoteModals();
      Finding("editor after close", Editor() != nullptr ? 1 : 0);
      int left = 0;
      for (int32_t i = 0; i < CountWinList(); ++i) {
        const int16_t k = GetWinKind(GetWinListWindow(i));
        if (k == 24 || (k >= 45 && k <= 51)) ++left;
      }
      Finding("subwindows after close", left);
      Finding("part bytes after", PartFileBytes());
      e2e::QuitByMenu();
    });
  });
}

void CheckAndQuit() {
  e2e::NoteModals();
  Finding("check begins", 1);
  tb::AnswerModal(847, {tb::ClickItem(1)});
  ClickItem(kEdCheckButton);
  e2e::AfterDialogs([] {
    e2e::NoteModals();
    Finding("check ends", 1);
    // A script error: a line of the 2D script that does not parse; the run selects it.
    tb::WindowPtr script = FindWinOfOwner(45, Editor());
    if (script == nullptr) return e2e::QuitByMenu();
    Finding("error begins", 1);
    // The 2D script window in front, a click below its text puts the caret at the end, a line that
    // does not parse typed there.
    PickSubWin("2D Script");
    Then([] {
      tb::WindowPtr script = FindWinOfOwner(45, Editor());
      const tb::Rect port = script->portRect;
      e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
      e2e::TypeText("\rLINE2 0, 0, 1, )");
      EditorToFront([] {
        PickSubWin("2D View");
        e2e::AfterDialogs([] {
          tb::WindowPtr script = FindWinOfOwner(45, Editor());
          tb::TEHandle te = script != nullptr ? GetTextWinTE(script) : nullptr;
          Finding("error selection", te != nullptr ? std::to_string((*te)->selStart) + "-" + std::to_string((*te)->selEnd) : "none");
          tb::Handle text = script != nullptr ? GetTextHandle(script) : nullptr;
          if (text != nullptr) {
            const std::string s(*text, static_cast<size_t>(tb::GetHandleSize(text)));
            Finding("error line start", static_cast<int64_t>(s.find("LINE2 0, 0, 1, )")));
          }
          e2e::NoteModals();
          EditorToFront(CloseTwice);
        });
      });
    });
  });
}

// The ink in the 2D view's few pixels about a model point (the view's own drawing is current);
// -1 when the view is not the current window.
int64_t ViewInkAt(tb::WindowPtr view, double x, double y) {
  if (view == nullptr || reinterpret_cast<tb::WindowPtr>(CurWin()) != view) return -1;
  const tb::Point p = CoordToPt(Coord{x, y});
  const tb::Rect around{static_cast<int16_t>(p.v - 2), static_cast<int16_t>(p.h - 2), static_cast<int16_t>(p.v + 3),
                        static_cast<int16_t>(p.h + 3)};
  return e2e::PixelsUnlikeBackground(view, around);
}

void RunTwoDView() {
  PickSubWin("2D Script");
  Then([] {
    tb::WindowPtr script = FindWinOfOwner(45, Editor());
    Finding("script front", GetFrontDocWin(true) == script && script != nullptr ? 1 : 0);
    if (script == nullptr) return e2e::QuitByMenu();
    // A line from the origin to (A, B) typed at the script's end.
    const tb::Rect port = script->portRect;
    e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
    e2e::TypeText("\rLINE2 0, 0, A, B");
    // Back to the editor and item 3 of the pop-up: the 2D view.
    EditorToFront([] {
      PickSubWin("2D View");
      e2e::AfterUpdates([] {
        tb::WindowPtr view = FindWinOfOwner(24, Editor());
        Finding("view windows", view != nullptr ? 1 : 0);
        if (view != nullptr) Finding("view ink", e2e::PixelsUnlikeBackground(view, view->portRect));
        LibEditRec* r = EditorRec();
        const double a = r != nullptr ? GetLetterPar(r->pars, tb::GetHandleSize(r->pars), 'A', 2) : 0;
        const double b = r != nullptr ? GetLetterPar(r->pars, tb::GetHandleSize(r->pars), 'B', 2) : 0;
        // Ink a quarter and three quarters along the diagonal, none at those places of the other one.
        Finding("diagonal ink", ViewInkAt(view, a / 4, b / 4) > 0 && ViewInkAt(view, 3 * a / 4, 3 * b / 4) > 0 ? 1 : 0);
        Finding("other diagonal ink", ViewInkAt(view, 3 * a / 4, b / 4) + ViewInkAt(view, a / 4, 3 * b / 4));
        EditorToFront(CheckAndQuit);
      });
    });
  });
}

void EditCells() {
  LibEditRec* r = EditorRec();
  if (r == nullptr) {
    Finding("no editor", "");
    return e2e::QuitByMenu();
  }
  Finding("rows before", r->lastRow + 1);
  Finding("height before", CellField(kTableUserRow, 4));
  tb::Point at{};
  if (!CellPoint(kTableUserRow, kEdValueCol, &at)) return e2e::QuitByMenu();
  e2e::ClickAt(at);
  Then([] {
    Finding("opened", OpenCellText());
    e2e::TypeText("x");
    Then([] {
      Finding("after letter", OpenCellText());
      e2e::TypeText("1.5");
      Then([] {
        Finding("typed", OpenCellText());
        tb::Point a{};
        CellPoint(0, kEdValueCol, &a);
        e2e::ClickAt(a);
        Then([] {
          // The typed text read as a length in the program's units and written back in them.
          double typed = 0;
          const bool read = GetWorkingUnits().lengthUnit >= 5 ? StrToLength("1.5", &typed) : StrToNum("1.5", &typed, false, false);
          char length[64] = "";
          LengthToStr(false, length, typed);
          Finding("typed reads", read ? 1 : 0);
          Finding("expected", length);
          Finding("height after", CellField(kTableUserRow, 4));
          Finding("changed", IsWinChanged(Editor()) ? 1 : 0);
          LibEditRec* r = EditorRec();
          Finding("open row", r != nullptr ? r->selRow : -9);
          tb::Rect cell{};
          tb::LRect(&cell, tb::Cell{kTableUserRow, 0}, r->parListH);
          Finding("row ink", e2e::PixelsUnlikeBackground(Editor(), cell));
          // Leave the cell of A, then the new parameter button.
          ClickItem(kEdNewButton);
          Then([] {
            LibEditRec* r = EditorRec();
            Finding("rows after", r != nullptr ? r->lastRow + 1 : -1);
            Finding("new name", r != nullptr ? CellField(r->lastRow, 2) : "");
            RunTwoDView();
          });
        });
      });
    });
  });
}

class LibEditorControlsProgramTest : public e2e::ProgramTest {};

TEST_F(LibEditorControlsProgramTest, CellsTakeTypedValuesButtonsAddRowsAndThePopupRunsTheTwoDView) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(EditCells); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("rows before"), 5) << r.Describe();
  // The click opens the value cell with its text; a letter changes nothing; the typed text replaces
  // the selected value and a click on another row commits it.
  EXPECT_EQ(r.Get("opened"), r.Get("height before")) << r.Describe();
  EXPECT_EQ(r.Get("after letter"), r.Get("height before")) << r.Describe();
  EXPECT_EQ(r.Get("typed"), "1.5") << r.Describe();
  EXPECT_EQ(r.Get("height after"), r.Get("expected")) << r.Describe();
  EXPECT_EQ(r.Int("changed"), 1) << r.Describe();
  EXPECT_EQ(r.Int("open row"), 0) << r.Describe();
  EXPECT_GT(r.Int("row ink"), 20) << r.Describe();
  // Button 140: one row more, named with the next free letter.
  EXPECT_EQ(r.Int("rows after"), 6) << r.Describe();
  EXPECT_EQ(r.Get("new name"), "C") << r.Describe();
  // The pop-up: the 2D script window in front; the 2D view shows the table's rectangle.
  EXPECT_EQ(r.Int("script front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("view windows"), 1) << r.Describe();
  EXPECT_GT(r.Int("view ink"), 50) << r.Describe();
  // The line typed at the script's end is drawn along the rectangle's diagonal.
  EXPECT_EQ(r.Int("diagonal ink"), 1) << r.Describe();
  EXPECT_EQ(r.Int("other diagonal ink"), 0) << r.Describe();
  // The check button: note alert 847 for clean scripts.
  bool sawClean = false;
  bool in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "check begins") in = true;
    if (key == "check ends") in = false;
    if (in && key == "modal" && value.rfind("N 847", 0) == 0) sawClean = true;
  }
  EXPECT_TRUE(sawClean) << r.Describe();
  // The error: the failing line selected in the 2D script window.
  ASSERT_TRUE(r.Has("error line start")) << r.Describe();
  EXPECT_EQ(r.Get("error selection").substr(0, r.Get("error selection").find('-')),
            std::to_string(r.Int("error line start"))) << r.Describe();
  // File > Close: the save question (698); Cancel keeps the editor and its windows, "Don't Save"
  // closes them and leaves the part file as it was.
  int questions = 0;
  for (const std::string& m : r.All("modal")) questions += m.rfind("D 698", 0) == 0 ? 1 : 0;
  EXPECT_EQ(questions, 2) << r.Describe();
  EXPECT_EQ(r.Int("windows after cancel"), r.Int("windows before close")) << r.Describe();
  EXPECT_EQ(r.Int("editor after cancel"), 1) << r.Describe();
  EXPECT_EQ(r.Int("editor after close"), 0) << r.Describe();
  EXPECT_EQ(r.Int("subwindows after close"), 0) << r.Describe();
  EXPECT_NE(r.Get("part bytes before").rfind("0:", 0), 0u) << r.Describe();
  EXPECT_EQ(r.Get("part bytes after"), r.Get("part bytes before")) << r.Describe();
}

// Tried as a new user: the cursor over the name column is the text cursor, over a user row's strip
// left of the name the drag cursor, elsewhere the arrow; a drag of the grow box makes the window
// smaller, and the list keeps whole rows with its scroll bar ending above the window's bottom.
void CursorAndGrow() {
  LibEditRec* r = EditorRec();
  if (r == nullptr) return e2e::QuitByMenu();
  tb::Point name{};
  CellPoint(kTableUserRow, kEdNameCol, &name);
  e2e::MoveTo(name);
  e2e::Pause(20);
  Then([] {
    Finding("cursor name", GetCursorKind());
    LibEditRec* r = EditorRec();
    tb::Rect cell{};
    tb::LRect(&cell, tb::Cell{kTableUserRow, 0}, r->parListH);
    const tb::Rect nameCol = ItemRect(kEdNameCol);
    e2e::MoveTo(e2e::GlobalOf(Editor(), tb::Point{static_cast<int16_t>((cell.top + cell.bottom) / 2),
                                                  static_cast<int16_t>((cell.left + nameCol.left) / 2)}));
    e2e::Pause(20);
    Then([] {
      Finding("cursor strip", GetCursorKind());
      e2e::MoveTo(e2e::GlobalOf(Editor(), tb::Point{70, 300}));
      e2e::Pause(20);
      Then([] {
        Finding("cursor bare", GetCursorKind());
        tb::WindowPtr editor = Editor();
        tb::Rect g{};
        GetWinGlobalRect(editor, &g);
        const tb::Point grow{static_cast<int16_t>(g.bottom - 6), static_cast<int16_t>(g.right - 6)};
        tb::WindowPtr hit = nullptr;
        if (tb::FindWindow(grow, &hit) != tb::inGrow || hit != editor) {
          Finding("no grow box", "");
          return e2e::QuitByMenu();
        }
        Finding("height before", editor->portRect.bottom - editor->portRect.top);
        tb::ScriptDrag(grow, tb::Point{static_cast<int16_t>(grow.v - 105), static_cast<int16_t>(grow.h - 50)}, 8);
        e2e::AfterUpdates([] {
          tb::WindowPtr editor = Editor();
          LibEditRec* r = EditorRec();
          tb::ListHandle list = r->parListH;
          Finding("height after", editor->portRect.bottom - editor->portRect.top);
          Finding("width after", editor->portRect.right - editor->portRect.left);
          Finding("list height", (*list)->rView.bottom - (*list)->rView.top);
          Finding("list top", (*list)->rView.top);
          Finding("bar bottom", (*list)->vScroll != nullptr ? (*(*list)->vScroll)->contrlRect.bottom : -1);
          Finding("window bottom", editor->portRect.bottom);
          Finding("rows ink", e2e::PixelsUnlikeBackground(editor, (*list)->rView));
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(LibEditorControlsProgramTest, TheCursorFollowsTheColumnsAndTheGrowBoxKeepsWholeRows) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(CursorAndGrow); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("cursor name"), 3) << r.Describe();
  EXPECT_EQ(r.Int("cursor strip"), 32) << r.Describe();
  EXPECT_EQ(r.Int("cursor bare"), 1) << r.Describe();
  ASSERT_TRUE(r.Has("height after")) << r.Describe();
  EXPECT_LT(r.Int("height after"), r.Int("height before")) << r.Describe();
  EXPECT_EQ(r.Int("list height") % kEdCellHeight, 0) << r.Describe();
  EXPECT_EQ(r.Int("height after"), r.Int("list top") + r.Int("list height") + 3) << r.Describe();
  EXPECT_EQ(r.Int("bar bottom"), r.Int("window bottom") - 14) << r.Describe();
  EXPECT_GT(r.Int("rows ink"), 100) << r.Describe();
}

// The top of a row in the list, in window coordinates.
int16_t RowTop(int16_t row) {
  tb::Rect cell{};
  tb::LRect(&cell, tb::Cell{row, 0}, EditorRec()->parListH);
  return cell.top;
}

// What the rows show now: the names from user row 3 on, and whether the records lie in row order
// (each row's offset beyond the one before, its record carrying the row's name).
void NoteRowOrder(const std::string& key) {
  LibEditRec* r = EditorRec();
  std::string names;
  bool ordered = true;
  int32_t last = -1;
  for (int16_t row = 0; row <= r->lastRow; ++row) {
    const int32_t off = r->rows[row].parOffset;
    if (off < 0) continue;
    ordered = ordered && off > last;
    last = off;
    const std::string name = *r->pars + off + 16;
    ordered = ordered && name == CellField(row, 2);
    if (row >= kTableUserRow) names += name + ",";
  }
  Finding(key, names);
  Finding(key + " ordered", ordered ? 1 : 0);
}

// A press on a user row's strip left of the name column, dragged to another row and released.
void DragRow(int16_t from, int16_t to) {
  const tb::Rect list = ItemRect(kEdListArea);
  const tb::Rect name = ItemRect(kEdNameCol);
  const int16_t h = static_cast<int16_t>((list.left + name.left) / 2);
  const tb::Point a = e2e::GlobalOf(Editor(), tb::Point{static_cast<int16_t>(RowTop(from) + kEdCellHeight / 2), h});
  const tb::Point b = e2e::GlobalOf(Editor(), tb::Point{static_cast<int16_t>(RowTop(to) + kEdCellHeight / 2), h});
  tb::ScriptDrag(a, b, 8);
}

void DragRows() {
  // Two more rows (C and D), then "height" dragged from its row down two rows, then dragged up
  // across the separator.
  NoteRowOrder("rows at first");
  ClickItem(kEdNewButton);
  Then([] {
    ClickItem(kEdNewButton);
    Then([] {
      NoteRowOrder("rows added");
      DragRow(kTableUserRow, kTableUserRow + 2);
      e2e::AfterUpdates([] {
        NoteRowOrder("rows dropped");
        Finding("dragged changed", IsWinChanged(Editor()) ? 1 : 0);
        Finding("drag marks", EditorRec()->rows[kTableUserRow + 2].dragMark);
        DragRow(kTableUserRow + 2, 0);
        e2e::AfterUpdates([] {
          NoteRowOrder("rows above separator");
          tb::AnswerModal(698, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// The row's own controls: a click on the value cell of "height" shows the type pop-up on its row;
// the pop-up's Boolean makes it a boolean of value 0 with its check box on the row, a click on the
// box makes it 1; Pen shows the pen pop-up, whose entry 3 becomes the value.
void RowControls() {
  tb::Point at{};
  if (!CellPoint(kTableUserRow, kEdValueCol, &at)) return e2e::QuitByMenu();
  e2e::ClickAt(at);
  Then([] {
    const tb::Rect type = ItemRect(kEdTypePopup);
    Finding("type popup on row", type.top == RowTop(kTableUserRow) ? 1 : 0);
    Finding("type popup ink", e2e::PixelsUnlikeBackground(Editor(), type));
    tb::ControlHandle c = nullptr;
    int16_t kind = 0;
    tb::GetDialogItem(Editor(), ObjectItem(kEdTypePopup), &kind, reinterpret_cast<tb::Handle*>(&c), nullptr);
    Finding("type popup value", c != nullptr ? tb::GetControlValue(c) : -1);
    PickFromPopup(kEdTypePopup, "Boolean");
    e2e::AfterUpdates([] {
      Finding("bool type", CellField(kTableUserRow, 1));
      Finding("bool value", CellField(kTableUserRow, 4));
      Finding("bool name", CellField(kTableUserRow, 2));
      const tb::Rect box = ItemRect(152);
      Finding("box on row", box.top == RowTop(kTableUserRow) ? 1 : 0);
      Finding("box ink", e2e::PixelsUnlikeBackground(Editor(), box));
      ClickItem(152);
      e2e::AfterUpdates([] {
        Finding("box value", CellField(kTableUserRow, 4));
        Finding("box changed", IsWinChanged(Editor()) ? 1 : 0);
        PickFromPopup(kEdTypePopup, "Pen");
        e2e::AfterUpdates([] {
          Finding("pen type", CellField(kTableUserRow, 1));
          Finding("box after pen", ItemRect(152).top);
          Finding("pen popup on row", ItemRect(151).top == RowTop(kTableUserRow) ? 1 : 0);
          PickFromPopup(151, "3");
          e2e::AfterUpdates([] {
            Finding("pen value", CellField(kTableUserRow, 4));
            // A click on a fixed row: no type pop-up there.
            tb::Point a{};
            CellPoint(0, kEdValueCol, &a);
            e2e::ClickAt(a);
            Then([] {
              Finding("type popup on fixed row", ItemRect(kEdTypePopup).top);
              Finding("pen popup on fixed row", ItemRect(151).top);
              DragRows();
            });
          });
        });
      });
    });
  });
}

TEST_F(LibEditorControlsProgramTest, RowControlsChangeTypeAndValueAndRowsDragIntoANewOrder) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(RowControls); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("type popup on row"), 1) << r.Describe();
  EXPECT_GT(r.Int("type popup ink"), 20) << r.Describe();
  EXPECT_EQ(r.Int("type popup value"), 1) << "a length: " << r.Describe();
  // Boolean: the value starts again at 0, the name stays, the check box sits on the row.
  EXPECT_EQ(r.Get("bool type"), "13") << r.Describe();
  EXPECT_EQ(r.Get("bool value"), "0") << r.Describe();
  EXPECT_EQ(r.Get("bool name"), "height") << r.Describe();
  EXPECT_EQ(r.Int("box on row"), 1) << r.Describe();
  EXPECT_GT(r.Int("box ink"), 5) << r.Describe();
  EXPECT_EQ(r.Get("box value"), "1") << r.Describe();
  EXPECT_EQ(r.Int("box changed"), 1) << r.Describe();
  // Pen: the check box goes, the pen pop-up comes, its entry is the value.
  EXPECT_EQ(r.Get("pen type"), "11") << r.Describe();
  EXPECT_GE(r.Int("box after pen"), 2000) << r.Describe();
  EXPECT_EQ(r.Int("pen popup on row"), 1) << r.Describe();
  EXPECT_EQ(r.Get("pen value"), "3") << r.Describe();
  EXPECT_GE(r.Int("type popup on fixed row"), 2000) << r.Describe();
  EXPECT_GE(r.Int("pen popup on fixed row"), 2000) << r.Describe();
  // The drag: "height" two rows down, the records follow the rows; dragged up past the separator
  // it stops at the first user row.
  EXPECT_EQ(r.Get("rows at first"), "height,finish,") << r.Describe();
  EXPECT_EQ(r.Get("rows added"), "height,finish,C,D,") << r.Describe();
  EXPECT_EQ(r.Get("rows dropped"), "finish,C,height,D,") << r.Describe();
  EXPECT_EQ(r.Int("rows dropped ordered"), 1) << r.Describe();
  EXPECT_EQ(r.Int("dragged changed"), 1) << r.Describe();
  EXPECT_EQ(r.Int("drag marks"), 0) << r.Describe();
  EXPECT_EQ(r.Get("rows above separator"), "height,finish,C,D,") << r.Describe();
  EXPECT_EQ(r.Int("rows above separator ordered"), 1) << r.Describe();
}

// The symbol window: the pop-up's "Symbol" brings it forward with the part's symbol (the table's
// bottom and right edges on layer 1); the symbol-layer pop-up's layer 1 hides it there, "Show All
// Layers" shows it again.
// The ink of the symbol window's drawing area below the floating palettes' band and inside the
// scroll bars.
int64_t SymbolAreaInk(tb::WindowPtr symbol) {
  const tb::Rect port = symbol->portRect;
  const tb::Rect area{static_cast<int16_t>(port.top + 70), port.left, static_cast<int16_t>(port.bottom - 16),
                      static_cast<int16_t>(port.right - 16)};
  return e2e::PixelsUnlikeBackground(symbol, area);
}

void SymbolInk(const std::string& key, std::function<void()> next) {
  PickSubWin("Symbol");
  e2e::Pause(30);
  e2e::AfterUpdates([key, next] {
    tb::WindowPtr symbol = FindWinOfOwner(21, Editor());
    Finding(key + " front", symbol != nullptr && GetFrontDocWin(true) == symbol ? 1 : 0);
    if (symbol != nullptr) Finding(key + " ink", SymbolAreaInk(symbol));
    EditorToFront(next);
  });
}

void SymbolLayers() {
  tb::WindowPtr symbol = FindWinOfOwner(21, Editor());
  Finding("symbol windows", symbol != nullptr ? 1 : 0);
  Finding("symbol owner", symbol != nullptr && GetLinkedWin(symbol) == Editor() ? 1 : 0);
  SymbolInk("shown", [] {
    PickFromPopup(kEdLayerPopup, "Layer 1");
    Then([] {
      Finding("layer bits hidden", EdSymLayers(EditorRec()));
      SymbolInk("hidden", [] {
        PickFromPopup(kEdLayerPopup, "Show All Layers");
        Then([] {
          Finding("layer bits all", EdSymLayers(EditorRec()));
          SymbolInk("all", [] {
            tb::AnswerModal(698, {tb::ClickItem(3)});
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

TEST_F(LibEditorControlsProgramTest, TheSymbolWindowShowsThePartsSymbolOnItsShownLayers) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(SymbolLayers); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("symbol windows"), 1) << r.Describe();
  EXPECT_EQ(r.Int("symbol owner"), 1) << r.Describe();
  EXPECT_EQ(r.Int("shown front"), 1) << r.Describe();
  EXPECT_GT(r.Int("shown ink"), 300) << r.Describe();
  EXPECT_EQ(r.Int("layer bits hidden"), 0xFFFE) << r.Describe();
  EXPECT_EQ(r.Int("hidden front"), 1) << r.Describe();
  EXPECT_LT(r.Int("hidden ink"), 60) << "the origin mark alone: " << r.Describe();
  EXPECT_EQ(r.Int("layer bits all"), 0xFFFF) << r.Describe();
  EXPECT_GT(r.Int("all ink"), 300) << r.Describe();
}

// Button 105: the table's 3D view (its box) projected into the symbol. With every symbol layer
// hidden the projection shows layer 1 and its lines land there; the symbol window comes forward with
// them, and Edit > Undo takes the projected lines away again.
constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1;

void ProjectIntoSymbol() {
  PickSubWin("3D View");
  e2e::AfterDialogs([] {
    e2e::NoteModals();
    EditorToFront([] {
      SymbolInk("symbol alone", [] {
        PickFromPopup(kEdLayerPopup, "Hide All Layers");
        Then([] {
          Finding("bits before", EdSymLayers(EditorRec()));
          ClickItem(kEdProjectButton);
          e2e::Pause(30);
          e2e::AfterUpdates([] {
            tb::WindowPtr symbol = FindWinOfOwner(21, Editor());
            Finding("symbol front", symbol != nullptr && GetFrontDocWin(true) == symbol ? 1 : 0);
            Finding("bits after", EdSymLayers(EditorRec()));
            Finding("editor changed", IsWinChanged(Editor()) ? 1 : 0);
            if (symbol != nullptr) Finding("projected ink", SymbolAreaInk(symbol));
            if (!e2e::ScriptMenuChoice(kEditMenu, kUndoItem)) Finding("no undo item", "");
            e2e::Pause(30);
            e2e::AfterUpdates([] {
              tb::WindowPtr symbol = FindWinOfOwner(21, Editor());
              if (symbol != nullptr) Finding("undone ink", SymbolAreaInk(symbol));
              tb::AnswerModal(698, {tb::ClickItem(3)});
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

TEST_F(LibEditorControlsProgramTest, TheThreeDViewProjectedIntoTheSymbolLandsOnAShownLayer) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(ProjectIntoSymbol); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  EXPECT_EQ(r.Int("bits before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("bits after"), 1) << "layer 1 shown: " << r.Describe();
  EXPECT_EQ(r.Int("symbol front"), 1) << r.Describe();
  EXPECT_EQ(r.Int("editor changed"), 1) << r.Describe();
  // The box's projected edges add ink beyond the symbol's own two lines; the undo takes them away.
  EXPECT_GT(r.Int("projected ink"), r.Int("symbol alone ink") + 150) << r.Describe();
  ASSERT_TRUE(r.Has("undone ink")) << r.Describe();
  EXPECT_LT(r.Int("undone ink"), r.Int("projected ink") - 100) << r.Describe();
}

// The value-list pop-up: the value-list script typed into its window lists three woods for the
// table's text parameter unless its value is "none"; a click on that row's value shows the pop-up
// with the current wood, a pick of another makes it the value, and values typed into the cell fill
// the pop-up again.
void ValueListRow() {
  PickSubWin("Value List Script");
  Then([] {
    tb::WindowPtr script = FindWinOfOwner(51, Editor());
    Finding("value list script open", script != nullptr ? 1 : 0);
    if (script == nullptr) return e2e::QuitByMenu();
    const tb::Rect port = script->portRect;
    e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
    e2e::TypeText("IF finish <> \"none\" THEN VALUES \"finish\" \"Oak\", \"Ash\", \"Elm\"");
    EditorToFront([] {
      tb::Point at{};
      CellPoint(kTableUserRow + 1, kEdValueCol, &at);
      e2e::ClickAt(at);
      e2e::AfterUpdates([] {
        const tb::Rect popup = ItemRect(kEdValueListPopup);
        Finding("list popup on row", popup.top == RowTop(kTableUserRow + 1) ? 1 : 0);
        Finding("list popup ink", e2e::PixelsUnlikeBackground(Editor(), popup));
        tb::ControlHandle c = nullptr;
        int16_t kind = 0;
        tb::GetDialogItem(Editor(), ObjectItem(kEdValueListPopup), &kind, reinterpret_cast<tb::Handle*>(&c), nullptr);
        Finding("list popup value", c != nullptr ? tb::GetControlValue(c) : -1);
        PickFromPopup(kEdValueListPopup, "Ash");
        e2e::AfterUpdates([] {
          // The value cell is open: it shows the pick at once, the list row once the cell closes.
          Finding("picked value", OpenCellText());
          Finding("picked changed", IsWinChanged(Editor()) ? 1 : 0);
          // Typed in the open cell, the value "none" makes the script list nothing for the row: the
          // pop-up goes; typed "Elm", it is back showing that wood.
          for (int i = 0; i < 3; ++i) e2e::PressKey(29);
          for (int i = 0; i < 3; ++i) e2e::PressKey(8);
          e2e::TypeText("none");
          e2e::AfterUpdates([] {
            Finding("typed none cell", OpenCellText());
            Finding("typed none popup top", ItemRect(kEdValueListPopup).top);
            for (int i = 0; i < 4; ++i) e2e::PressKey(8);
            e2e::TypeText("Elm");
            e2e::AfterUpdates([] {
              const tb::Rect popup = ItemRect(kEdValueListPopup);
              Finding("typed elm on row", popup.top == RowTop(kTableUserRow + 1) ? 1 : 0);
              tb::ControlHandle c = nullptr;
              int16_t kind = 0;
              tb::GetDialogItem(Editor(), ObjectItem(kEdValueListPopup), &kind, reinterpret_cast<tb::Handle*>(&c),
                                nullptr);
              Finding("typed elm value", c != nullptr ? tb::GetControlValue(c) : -1);
              Finding("typed elm ink", e2e::PixelsUnlikeBackground(Editor(), popup));
              // A row the list names nothing for shows no value-list pop-up.
              tb::Point a{};
              CellPoint(kTableUserRow, kEdValueCol, &a);
              e2e::ClickAt(a);
              Then([] {
                Finding("list popup on other row", ItemRect(kEdValueListPopup).top);
                Finding("picked row", CellField(kTableUserRow + 1, 4));
                tb::AnswerModal(698, {tb::ClickItem(3)});
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

TEST_F(LibEditorControlsProgramTest, TheValueListPopupOffersTheScriptsValuesForItsRow) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(ValueListRow); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("value list script open"), 1) << r.Describe();
  EXPECT_EQ(r.Int("list popup on row"), 1) << r.Describe();
  EXPECT_GT(r.Int("list popup ink"), 20) << r.Describe();
  EXPECT_EQ(r.Int("list popup value"), 1) << "the current wood, Oak: " << r.Describe();
  EXPECT_EQ(r.Get("picked value"), "Ash") << r.Describe();
  EXPECT_EQ(r.Int("picked changed"), 1) << r.Describe();
  // While the value is typed the pop-up is filled again from the script and follows the value.
  EXPECT_EQ(r.Get("typed none cell"), "none") << r.Describe();
  EXPECT_GE(r.Int("typed none popup top"), 2000) << r.Describe();
  EXPECT_EQ(r.Int("typed elm on row"), 1) << r.Describe();
  EXPECT_EQ(r.Int("typed elm value"), 3) << r.Describe();
  EXPECT_GT(r.Int("typed elm ink"), 20) << r.Describe();
  EXPECT_EQ(r.Get("picked row"), "Elm") << r.Describe();
  EXPECT_GE(r.Int("list popup on other row"), 2000) << r.Describe();
}

// A check whose runs write messages: the 3D script names a material the plan does not have, which a
// check reports as a warning in the report window; the check's note then says so (849).
void CheckWithMessages() {
  PickSubWin("3D Script");
  Then([] {
    tb::WindowPtr script = FindWinOfOwner(46, Editor());
    if (script == nullptr) return e2e::QuitByMenu();
    const tb::Rect port = script->portRect;
    e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
    e2e::TypeText("\rMATERIAL \"Nothing Like It\"");
    EditorToFront([] {
      e2e::NoteModals();
      Finding("check begins", 1);
      tb::AnswerModal(849, {tb::ClickItem(1)});
      tb::AnswerModal(847, {tb::ClickItem(1)});
      ClickItem(kEdCheckButton);
      e2e::AfterDialogs([] {
        e2e::NoteModals();
        Finding("check ends", 1);
        tb::AnswerModal(698, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(LibEditorControlsProgramTest, ACheckWhoseRunsWroteMessagesSaysSo) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(CheckWithMessages); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  std::vector<std::string> notes;
  bool in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "check begins") in = true;
    if (key == "check ends") in = false;
    if (in && key == "modal") notes.push_back(value.substr(0, value.find(' ', 2)));
  }
  ASSERT_EQ(notes.size(), 1u) << r.Describe();
  EXPECT_EQ(notes[0], "N 849") << r.Describe();
}

// The pop-up's "3D View": the editor's own 3D window (kind 28, owned by the editor) with the table's
// box drawn in it.
void RunThreeDView() {
  PickSubWin("3D View");
  e2e::AfterDialogs([] {
    e2e::NoteModals();
    e2e::AfterUpdates([] {
      tb::WindowPtr view = FindWinOfOwner(28, Editor());
      Finding("3d windows", view != nullptr ? 1 : 0);
      if (view != nullptr) {
        Finding("3d ink", e2e::PixelsUnlikeBackground(view, view->portRect));
        Finding("3d owner is editor", GetLinkedWin(view) == Editor() ? 1 : 0);
      }
      e2e::QuitByMenu();
    });
  });
}

TEST_F(LibEditorControlsProgramTest, ThePopupRunsTheThreeDScriptIntoTheEditorsThreeDWindow) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(RunThreeDView); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("3d windows"), 1) << r.Describe();
  EXPECT_EQ(r.Int("3d owner is editor"), 1) << r.Describe();
  EXPECT_GT(r.Int("3d ink"), 500) << r.Describe();
  // A box was built: no note of an empty 3D result.
  for (const std::string& m : r.All("modal")) EXPECT_NE(m.rfind("N 845", 0), 0u) << r.Describe();
}

// A part whose 3D script places its stored binary model: its 3D view runs from a temporary part
// file, which carries the binary data the editor's text alone cannot reach.
TEST_F(LibEditorControlsProgramTest, TheThreeDViewOfAPartWithBinaryDataShowsItsStoredModel) {
  e2e::RunOptions options;
  options.libraryFolders = {TestBinaryLibraryPath()};
  const e2e::RunResult r = Run([] { OpenPart(TestBinaryLibraryPath(), "Test Pedestal.mpo", RunThreeDView); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("3d windows"), 1) << r.Describe();
  EXPECT_GT(r.Int("3d ink"), 500) << r.Describe();
  for (const std::string& m : r.All("modal")) EXPECT_NE(m.rfind("N 845", 0), 0u) << r.Describe();
}

// A line of the 3D script that does not parse, typed into the 3D script window; the 3D view's run
// selects it there and the window shows no body.
void ThreeDError() {
  PickSubWin("3D Script");
  Then([] {
    tb::WindowPtr script = FindWinOfOwner(46, Editor());
    Finding("3d script open", script != nullptr ? 1 : 0);
    if (script == nullptr) return e2e::QuitByMenu();
    const tb::Rect port = script->portRect;
    e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
    e2e::TypeText("\rBLOCK 1, 1, )");
    EditorToFront([] {
      PickSubWin("3D View");
      e2e::AfterDialogs([] {
        e2e::NoteModals();
        tb::WindowPtr script = FindWinOfOwner(46, Editor());
        tb::TEHandle te = script != nullptr ? GetTextWinTE(script) : nullptr;
        Finding("error selection", te != nullptr ? std::to_string((*te)->selStart) + "-" + std::to_string((*te)->selEnd) : "none");
        tb::Handle text = script != nullptr ? GetTextHandle(script) : nullptr;
        if (text != nullptr) {
          const std::string s(*text, static_cast<size_t>(tb::GetHandleSize(text)));
          Finding("error line start", static_cast<int64_t>(s.find("BLOCK 1, 1, )")));
        }
        e2e::AfterUpdates([] {
          tb::WindowPtr view = FindWinOfOwner(28, Editor());
          Finding("3d windows", view != nullptr ? 1 : 0);
          if (view != nullptr) Finding("3d ink", e2e::PixelsUnlikeBackground(view, view->portRect));
          tb::AnswerModal(698, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(LibEditorControlsProgramTest, AnErrorInTheThreeDScriptSelectsItsLine) {
  e2e::RunOptions options;
  options.libraryFolders = {TestLibraryPath()};
  const e2e::RunResult r = Run([] { OpenTable(ThreeDError); }, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_TRUE(r.Has("error line start")) << r.Describe();
  ASSERT_GT(r.Int("error line start"), 0) << r.Describe();
  EXPECT_EQ(r.Get("error selection").substr(0, r.Get("error selection").find('-')),
            std::to_string(r.Int("error line start"))) << r.Describe();
  EXPECT_EQ(r.Int("3d windows"), 1) << r.Describe();
  EXPECT_LT(r.Int("3d ink"), 100) << "the failed run builds no body: " << r.Describe();
  // A script error is shown by its selection, never by the note of an empty result.
  for (const std::string& m : r.All("modal")) EXPECT_NE(m.rfind("N 845", 0), 0u) << r.Describe();
}

}  // namespace

}  // namespace lib_editor_controls_program_test
