/*
 * Runs the palette that steps a script and shows chosen variables beside it. Events enter at
 * WatchPaletteEvent, which makes the palette's dialog current, lets the filter or DialogSelect
 * turn the event into an item number and acts on it. The list cells are the store of the rows:
 * PackWatchRow and ReadWatchRow convert between their bytes and a WatchRow. A step first sends the
 * rows to the script, then runs it, and finally reads the values back or ends the run. gStopped
 * decides whether the step buttons work and whether the run button continues or starts a run.
 */
#include "windows/watch_palette.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/port_state.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "script/debugger.h"
#include "scripthost/run_drivers.h"
#include "windows/palette_dispatch.h"
#include "windows/palettes.h"
#include "windows/window_activate.h"

namespace {

constexpr int16_t kNameDlg = 1915;
constexpr int16_t kDebugTexts = 519;   // entry 10: the value of a variable the script does not know
constexpr int16_t kStoryTexts = 504;   // entries 4 and 5: the 2D and 3D script's title endings
constexpr int16_t kWatchListDef = 73;
constexpr int16_t kRowHeight = 14;
// This limit and the next both allow 32,766 bytes at most: adding refuses a sum above this number,
// refreshing a sum that reaches the other.
constexpr int32_t kMaxAddBytes = 32766;   // an added row may bring the list up to this many bytes
constexpr int32_t kMaxRefreshBytes = 32767;  // a refreshed row must keep the list below this

constexpr int16_t kList = 2, kAddName = 3, kAddAll = 4, kRemove = 5, kTextEdit = 6, kNumberEdit = 7;
constexpr int16_t kStop = 8, kStepInto = 9, kStepOver = 10, kStepOut = 11, kRun = 12, kTitle = 13, kWhere = 14;
constexpr int16_t kBreaks = 16;
constexpr int16_t kWatchTips = 6400;  // the buttons 8 to 12, then the breakpoints box

bool gStopped = true;  // no debugging run is going on for the palette

// The bytes the cells take, not their count. A list that is missing or has no cell storage counts
// as 0.
int32_t ListBytes(tb::ListHandle list) {
  if (list == nullptr || *list == nullptr || (**list).cells == nullptr) return 0;
  return tb::GetHandleSize(reinterpret_cast<tb::Handle>((**list).cells));
}

int16_t RowCount(tb::ListHandle list) {
  // Rows are numbered from 0, so the bottom bound is also their count.
  return list == nullptr || *list == nullptr ? 0 : (**list).dataBounds.bottom;
}

void PutRow(tb::ListHandle list, int16_t row, const WatchRow& r) {
  char cell[520];
  const int16_t n = PackWatchRow(r, cell);
  tb::LSetCell(cell, n, tb::Cell{row, 0}, list);
}

// Draws a row as "name = value"; a row that cannot be edited in grey.
void WatchListDef(int16_t msg, tb::Boolean, tb::Rect* r, tb::Cell cell, int16_t, int16_t, tb::ListHandle lh) {
  if (lh == nullptr || *lh == nullptr || r == nullptr) return;
  if (msg == tb::lHiliteMsg) {
    // Inverting twice restores the pixels, so the same call serves for selecting and deselecting.
    tb::InvertRect(r);
    return;
  }
  if (msg != tb::lDrawMsg) return;
  tb::EraseRect(r);
  WatchRow row;
  if (!ReadWatchRow(lh, cell.v, &row)) return;
  // Holds 255 + 3 + 255 characters and the zero, so nothing is cut here; the clip below keeps a
  // long line inside its row.
  char text[600];
  std::snprintf(text, sizeof text, "%s = %s", row.name, row.value);
  tb::ClipSave clip(*r);
  tb::MoveTo(static_cast<int16_t>(r->left + 4), static_cast<int16_t>(r->bottom - 3));
  if ((row.flags & kWatchKinds) == 0) tb::ForeColor(tb::blueColor);
  tb::DrawText(text, 0, static_cast<int16_t>(std::strlen(text)));
  // The colour stays with the port, so without this the next row would be drawn in it too.
  tb::ForeColor(tb::blackColor);
}

// Each of these may be null: without a start the run button of a stopped palette beeps, without a
// step Step calls DebugStep, and without an end EndDebugRun goes straight to EndQZLEditRun.
bool (*gStartRun)() = nullptr;
DebugStepProc gStepProc = nullptr;
void (*gEndProc)() = nullptr;

// The palette's window with its dialog made current; nil when it is not open.
tb::WindowPtr CurrentPalette() {
  tb::WindowPtr w = FindPaletteWin(kWatchPaletteId);
  if (w == nullptr || DlgContextOfWindow(w) == nullptr) return nullptr;
  // The selection outlasts this call, which is why EndDebugRun and WatchPaletteList save the port
  // before and put it back after.
  SelectDlgOfWin(w);
  return w;
}

// Reads the item of whichever dialog is current, so the palette must be selected first.
tb::ListHandle ListOfCurrent() {
  DlgItemRec* rec = DItemRec(kList);
  return rec != nullptr ? rec->listHandle : nullptr;
}

// Makes row the sole selection by setting the state of every row; a row outside the list, such as
// -1, leaves nothing selected. The item's own listSel is updated as well, but only when the list
// belongs to the current dialog.
void SelectRow(tb::ListHandle list, int16_t row) {
  const int16_t rows = RowCount(list);
  for (int16_t r = 0; r < rows; ++r) tb::LSetSelect(r == row ? tb::kTrue : tb::kFalse, tb::Cell{r, 0}, list);
  if (row >= 0 && row < rows) tb::LAutoScroll(list);
  if (DlgItemRec* rec = DItemRec(kList); rec != nullptr && rec->listHandle == list) rec->listSel = row;
}

// The selected row's value in its editor: numbers in item 7, texts in item 6.
void ShowSelectedValue(tb::ListHandle list) {
  WatchRow row;
  const int16_t sel = SelectedWatchRow(list);
  const bool have = sel >= 0 && ReadWatchRow(list, sel, &row);
  const bool number = have && (row.flags & kWatchNumber) != 0;
  // One editor shows for a readable selected row and neither when there is none. The palette's
  // dialog must be current.
  HideDItem(kNumberEdit, !number);
  HideDItem(kTextEdit, !have || number);
  if (!have) return;
  if (number) {
    double v = 0;
    if (std::sscanf(row.value, "%lf", &v) != 1) v = 0;
    SetDItemValue(kNumberEdit, false, v);
  } else {
    SetDItemText(kTextEdit, row.value);
  }
}

// OK: the edited value into the selected row and on to the script.
void SetSelectedValue(tb::ListHandle list) {
  WatchRow row;
  const int16_t sel = SelectedWatchRow(list);
  if (sel < 0 || !ReadWatchRow(list, sel, &row)) return;
  // A row without a variable kind keeps its cell; the text editor gets the unknown-variable text
  // in place of what was typed.
  if ((row.flags & kWatchKinds) == 0) {
    char text[256] = {};
    GetIndStr(text, kDebugTexts, 10);
    HideDItem(kNumberEdit, true);
    HideDItem(kTextEdit, false);
    SetDItemText(kTextEdit, text);
    return;
  }
  if ((row.flags & kWatchNumber) != 0) std::snprintf(row.value, sizeof row.value, "%g", GetDItemValue(kNumberEdit));
  else GetDItemText(kTextEdit, row.value);
  row.value[sizeof row.value - 1] = '\0';
  // Only the cell changes here. The script receives the value when Step calls SendWatchRows ahead
  // of its command.
  PutRow(list, sel, row);
}

void RemoveSelectedRow(tb::ListHandle list) {
  const int16_t sel = SelectedWatchRow(list);
  if (sel < 0) return;
  tb::LDelRow(1, sel, list);
  // The row that moved up into the gap is selected, or the new last one: deleting row 2 of three
  // selects row 1, and deleting the sole row gives -1, which selects nothing.
  SelectRow(list, sel < RowCount(list) ? sel : static_cast<int16_t>(RowCount(list) - 1));
  ShowSelectedValue(list);
}

// Dialog 1915: the name of a variable; false on Cancel or an empty name.
bool AskVariableName(char* name) {
  name[0] = '\0';
  bool ok = false;
  if (OpenDlg(kNameDlg, 0) != nullptr) {
    ShowDlg();
    int16_t hit = 0;
    do {
      tb::ModalDialog(GetDlgFilter(), &hit);
    } while (hit != 1 && hit != 2);
    if (hit == 1) {
      // Read before CloseDlg, while the dialog's items still exist.
      GetDItemText(3, name);
      ok = name[0] != '\0';
    }
  }
  CloseDlg();
  return ok;
}

// Works on the current dialog. Stop and run are not dimmed here, since run must stay clickable to
// start a run.
void DimStepButtons() {
  GrayDItem(kStepInto, gStopped);
  GrayDItem(kStepOver, gStopped);
  GrayDItem(kStepOut, gStopped);
}

void Step(tb::WindowPtr window, tb::ListHandle list, int16_t operation) {
  // Edited values have to reach the script before it moves on; sent later, they would miss the
  // statements of this step.
  SendWatchRows(list);
  bool ended = false;
  char text[256] = {};
  const bool breaks = GetDItemLong(kBreaks) == 1;
  const bool ok = gStepProc != nullptr ? gStepProc(operation, breaks, &ended, text)
                                       : DebugStep(operation, breaks, &ended, text);
  // The step runs script and editor code that may close the palette or make another dialog
  // current, so the window is checked and selected again before its items are used.
  if (DlgContextOfWindow(window) == nullptr) return;
  SelectDlgOfWin(window);
  if (ok && !ended) {
    RefreshWatchRows(list);
    if (text[0] != '\0') SetDItemText(kWhere, text);
  } else {
    // A failed step is handled like a finished script: the run is closed and the step buttons are
    // dimmed.
    EndDebugRun();
  }
}

// Brings the buttons in line with the selection and gStopped after an event, so the single cases
// need not do it themselves.
void AfterEvent(tb::ListHandle list) {
  const bool selected = SelectedWatchRow(list) >= 0;
  GrayDItem(1, !selected);
  GrayDItem(kRemove, !selected);
  DimStepButtons();
}

}  // namespace

// ---- The debugger's services ----

bool GetWatchValue(const char* name, double* number, char* text, int16_t* kind, int16_t* type) {
  // The outputs are cleared before the first check, so old values cannot pass for an answer when
  // no run is active.
  if (number != nullptr) *number = 0;
  if (text != nullptr) text[0] = '\0';
  if (kind != nullptr) *kind = 0;
  if (type != nullptr) *type = 0;
  if (name == nullptr || !DebugRunActive()) return false;
  int16_t t = 0;
  if (!DebugGetVariable(name, number, text, nullptr, &t)) return false;
  if (kind != nullptr) *kind = DebugVariableKind(name);
  if (type != nullptr) *type = t;
  return true;
}

bool SetWatchValue(const char* name, const char* text, double number) {
  if (name == nullptr || !DebugRunActive()) return false;
  return DebugSetVariable(name, text, number, nullptr);
}

bool DebugVarNames(tb::Handle* out, int32_t* count) {
  if (out == nullptr) return false;
  *out = nullptr;
  int32_t n = 0;
  if (!DebugRunActive() || DebugListVariables(out, &n) != 0 || *out == nullptr || n <= 0) {
    // A list call that fails or reports no names may still have made a handle; it is released
    // here. On success the handle belongs to the caller, as in AddOfferedWatchRows.
    if (*out != nullptr) DisposeHdl(*out);
    *out = nullptr;
    if (count != nullptr) *count = 0;
    return false;
  }
  if (count != nullptr) *count = n;
  return true;
}

bool DebugStep(int16_t operation, bool breaks, bool* stopped, char* text) {
  if (text != nullptr) text[0] = '\0';
  // The end is assumed until a step has gone through, so a missing run or an operation outside 1
  // to 4 also reports the script as over.
  if (stopped != nullptr) *stopped = true;
  if (!DebugRunActive()) return false;
  SetBreakpointsEnabled(breaks);
  uint8_t ended = 0;
  int16_t err = -1;
  switch (operation) {
    case 1: err = DebugStepOut(nullptr, 0, &ended); break;
    case 2: err = DebugStepOver(nullptr, 0, &ended); break;
    case 3: err = DebugStepInto(nullptr, 0, &ended); break;
    case 4: err = DebugContinue(nullptr, 0, &ended); break;
    default: return false;
  }
  if (stopped != nullptr) *stopped = err != 0 || ended != 0;
  // The status text is given only while the script is paused; after an error or the end, text
  // stays empty.
  if (text != nullptr && err == 0 && ended == 0) {
    char status[256] = {};
    GetIndStr(status, kDebugTexts, 3);
    std::snprintf(text, 256, "%s", status);
  }
  return err == 0;
}

void EndDebugRun() {
  // The part editor's own end first (its output context and parameters); then a run begun for an
  // editor window by any caller gives back what its beginning prepared.
  if (gEndProc != nullptr) gEndProc();
  EndQZLEditRun();
  // Set before DimStepButtons reads it, and also when the palette is closed.
  gStopped = true;
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  if (CurrentPalette() != nullptr) {
    char text[256] = {};
    GetIndStr(text, kDebugTexts, 1);
    SetDItemText(kWhere, text);
    DimStepButtons();
  }
  if (old != nullptr) tb::SetPort(old);
}

void SetStartDebugRunProc(bool (*proc)()) { gStartRun = proc; }

void SetDebugRunProcs(DebugStepProc step, void (*end)()) {
  gStepProc = step;
  gEndProc = end;
}

// ---- The rows ----

bool ReadWatchRow(tb::ListHandle list, int16_t row, WatchRow* out) {
  if (list == nullptr || out == nullptr || row < 0 || row >= RowCount(list)) return false;
  char cell[520] = {};
  // One byte less than the zeroed buffer, so the last byte stays zero even for a cell that fills
  // the rest.
  int16_t len = static_cast<int16_t>(sizeof cell - 1);
  tb::LGetCell(cell, &len, tb::Cell{row, 0}, list);
  if (len < 2) return false;
  // The search starts behind the flags byte and stays within the cell's length; without a zero
  // there the name has no end and the cell is not taken as a row.
  const char* end = static_cast<const char*>(std::memchr(cell + 1, '\0', static_cast<size_t>(len - 1)));
  if (end == nullptr) return false;
  *out = WatchRow{};
  out->flags = static_cast<uint8_t>(cell[0]);
  std::snprintf(out->name, sizeof out->name, "%.*s", static_cast<int>(sizeof out->name - 1), cell + 1);
  // The value has no zero of its own, so its length comes from the cell: flags, "A", zero, "5" are
  // 4 bytes with the zero at 2, so the value starts at 3 and is 1 byte long.
  const int32_t valueAt = static_cast<int32_t>(end - cell) + 1;
  const int32_t valueLen = len - valueAt;
  std::snprintf(out->value, sizeof out->value, "%.*s", static_cast<int>(valueLen), cell + valueAt);
  return true;
}

// The longest row takes 1 + 255 + 1 + 255 = 512 bytes, so cell needs at least that much room. The
// value is stored without a terminator, and the returned length is what marks its end.
int16_t PackWatchRow(const WatchRow& row, char* cell) {
  const size_t name = strnlen(row.name, sizeof row.name - 1);
  const size_t value = strnlen(row.value, sizeof row.value - 1);
  cell[0] = static_cast<char>(row.flags);
  std::memcpy(cell + 1, row.name, name);
  cell[1 + name] = '\0';
  std::memcpy(cell + 2 + name, row.value, value);
  return static_cast<int16_t>(2 + name + value);
}

void FillWatchRow(WatchRow* row) {
  double number = 0;
  char text[256] = {};
  int16_t kind = 0, type = 0;
  if (!GetWatchValue(row->name, &number, text, &kind, &type)) {
    GetIndStr(row->value, kDebugTexts, 10);
    row->flags = kWatchText;
    return;
  }
  if (type == 12) {
    row->flags = kWatchText;
    std::snprintf(row->value, sizeof row->value, "%s", text);
  } else {
    row->flags = kWatchNumber;
    std::snprintf(row->value, sizeof row->value, "%g", number);
  }
  // A kind other than 1 to 3 adds no flag, which leaves the row shown but not editable.
  if (kind == 1) row->flags |= kWatchLetter;
  else if (kind == 2) row->flags |= kWatchParam;
  else if (kind == 3) row->flags |= kWatchUser;
}

int16_t AddWatchRow(tb::ListHandle list, const char* name) {
  if (list == nullptr || name == nullptr || name[0] == '\0') return -1;
  const int16_t rows = RowCount(list);
  for (int16_t r = 0; r < rows; ++r) {
    WatchRow old;
    if (ReadWatchRow(list, r, &old) && strcasecmp(old.name, name) == 0) {
      SelectRow(list, r);
      return r;
    }
  }
  WatchRow row;
  std::snprintf(row.name, sizeof row.name, "%s", name);
  FillWatchRow(&row);
  char cell[520];
  const int16_t n = PackWatchRow(row, cell);
  // With 32,700 bytes in use a row of 66 still fits and one of 67 does not. Checking before
  // LAddRow means a refused row leaves no empty cell behind.
  if (ListBytes(list) + n > kMaxAddBytes) {
    Beep(1);
    return -1;
  }
  const int16_t sel = SelectedWatchRow(list);
  const int16_t at = tb::LAddRow(1, sel >= 0 ? sel : rows, list);
  if (at < 0) {
    Beep(1);
    return -1;
  }
  tb::LSetCell(cell, n, tb::Cell{at, 0}, list);
  SelectRow(list, at);
  return at;
}

int32_t AddOfferedWatchRows(tb::ListHandle list) {
  tb::Handle names = nullptr;
  int32_t count = 0;
  if (!DebugVarNames(&names, &count)) {
    Beep(1);
    return 0;
  }
  const int32_t size = GetHdlSize(names);
  int32_t at = 0;
  for (int32_t k = 0; k < count && at < size; ++k) {
    // The pointer is taken anew each round and the name copied out before AddWatchRow, because
    // adding a row allocates memory and can move the block behind the handle.
    const char* start = *names + at;
    const void* end = std::memchr(start, '\0', static_cast<size_t>(size - at));
    if (end == nullptr) break;  // the last name is not terminated
    char name[256];
    std::snprintf(name, sizeof name, "%s", start);
    // Steps over the name and its zero: "A" followed by "width" takes at from 0 to 2 and then to
    // 8.
    at += static_cast<int32_t>(static_cast<const char*>(end) - start) + 1;
    // Stopping at the first refusal gives one beep for a full list instead of one for each
    // remaining name. The count returned is still that of the names offered.
    if (AddWatchRow(list, name) < 0) break;
  }
  DisposeHdl(names);
  return count;
}

void RefreshWatchRows(tb::ListHandle list) {
  const int16_t rows = RowCount(list);
  for (int16_t r = 0; r < rows; ++r) {
    WatchRow row;
    if (!ReadWatchRow(list, r, &row)) continue;
    char old[520], cell[520];
    const int16_t oldLen = PackWatchRow(row, old);
    FillWatchRow(&row);
    const int16_t n = PackWatchRow(row, cell);
    // The old bytes leave as the new ones enter: with 32,760 in the list, replacing 20 by 27 gives
    // 32,767, and the row is left alone.
    if (ListBytes(list) - oldLen + n >= kMaxRefreshBytes) continue;
    tb::LSetCell(cell, n, tb::Cell{r, 0}, list);
  }
  if (tb::WindowPtr w = FindPaletteWin(kWatchPaletteId); w != nullptr && DlgContextOfWindow(w) != nullptr) {
    tb::GrafPtr old = nullptr;
    tb::GetPort(&old);
    SelectDlgOfWin(w);
    // The editor shows a copy of the selected value, so it is refilled too, but only when the
    // refreshed list is the palette's own.
    if (ListOfCurrent() == list) ShowSelectedValue(list);
    if (old != nullptr) tb::SetPort(old);
  }
}

void SendWatchRows(tb::ListHandle list) {
  const int16_t rows = RowCount(list);
  for (int16_t r = 0; r < rows; ++r) {
    WatchRow row;
    // Rows without a variable kind hold the unknown-variable text as their value; skipping them
    // keeps that text from being set in the script.
    if (!ReadWatchRow(list, r, &row) || (row.flags & kWatchKinds) == 0) continue;
    if ((row.flags & kWatchNumber) != 0) {
      double v = 0;
      if (std::sscanf(row.value, "%lf", &v) == 1) SetWatchValue(row.name, nullptr, v);
    } else {
      SetWatchValue(row.name, row.value, 0);
    }
  }
}

int16_t SelectedWatchRow(tb::ListHandle list) {
  if (list == nullptr || RowCount(list) == 0) return -1;
  tb::Cell c{0, 0};
  // With a true first argument LGetSelect searches onward from c and writes the cell it finds back
  // there, so c starts at the top.
  return tb::LGetSelect(tb::kTrue, &c, list) ? c.v : static_cast<int16_t>(-1);
}

// ---- The palette ----

void OpenWatchPalette(const char* name, int16_t kind) {
  if (name == nullptr) name = "";
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::WindowPtr w = FindPaletteWin(kWatchPaletteId);
  const bool fresh = w == nullptr;
  if (fresh) w = NewPaletteWin(kWatchPaletteId, 0);
  if (w == nullptr || DlgContextOfWindow(w) == nullptr) {
    Beep(1);
    return;
  }
  SelectDlgOfWin(w);
  if (fresh) {
    // Registered before NewDItemList, which asks for this drawing routine by its number.
    tb::RegisterListDef(kWatchListDef, WatchListDef);
    tb::ListHandle list = nullptr;
    NewDItemList(kList, 0, kWatchListDef, kRowHeight, true, false, false, &list);
    HideDItem(kTextEdit, true);
    HideDItem(kNumberEdit, true);
    GrayDItem(1, true);
    GrayDItem(kRemove, true);
    // A newly made palette starts stopped, with breakpoints on and nothing selected. One that was
    // already open keeps its rows and run state and just gets new texts.
    gStopped = true;
    DimStepButtons();
    SetDItemValue(kBreaks, false, 1);
  }
  char ending[256] = {};
  if (kind == 2 || kind == 3) GetIndStr(ending, kStoryTexts, static_cast<int16_t>(kind + 2));
  char title[600];
  std::snprintf(title, sizeof title, "%s %s", name, kind < 1 ? "" : ending);
  SetDItemText(kTitle, title);
  SetDItemText(kWhere, name);
  if (fresh) SetWatchPaletteTips();
  tb::ShowWindow(w);
  BringPaletteForward(w, true);
  if (old != nullptr) tb::SetPort(old);
}

void SetWatchPaletteTips() {
  if (!emu::AreToolTipsEnabled()) return;
  tb::WindowPtr w = FindPaletteWin(kWatchPaletteId);
  if (w == nullptr) return;
  emu::RemoveToolTips(w);
  // The stop, step into, step over, step out and run buttons, and the breakpoints box.
  for (int16_t item = kStop; item <= kRun; ++item) {
    if (tb::ControlHandle c = PaletteItemControl(w, item); c != nullptr) {
      emu::AssociateToolTipToCntl(c, kWatchTips + item - kStop, nullptr);
    }
  }
  if (tb::ControlHandle c = PaletteItemControl(w, kBreaks); c != nullptr) {
    emu::AssociateToolTipToCntl(c, kWatchTips + 5, nullptr);
  }
}

tb::ListHandle WatchPaletteList() {
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  tb::ListHandle list = CurrentPalette() != nullptr ? ListOfCurrent() : nullptr;
  if (old != nullptr) tb::SetPort(old);
  return list;
}

void WatchPaletteEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  if (window == nullptr || DlgContextOfWindow(window) == nullptr) return;
  SelectDlgOfWin(window);
  // The event is const, while the dialog calls take a pointer to one they may change.
  tb::EventRecord e = event;
  if (!tb::IsDialogEvent(&e)) return;
  int16_t item = 0;
  tb::DialogPtr dialog = nullptr;
  // The filter has the first say, and DialogSelect sees only what it did not handle. Without a
  // hit, item is 0, which matches no case but still reaches AfterEvent.
  if (!DispatchDlgFilter(window, &e, &item)) {
    if (!tb::DialogSelect(&e, &dialog, &item)) item = 0;
  }
  tb::ListHandle list = ListOfCurrent();
  if (list == nullptr) return;
  switch (item) {
    case kList: ShowSelectedValue(list); break;
    case 1: SetSelectedValue(list); break;
    case kAddName: {
      char name[256] = {};
      const bool ok = AskVariableName(name);
      // The name dialog was current in the meantime, so the palette must be selected again before
      // its list and editors are touched.
      if (DlgContextOfWindow(window) == nullptr) return;
      SelectDlgOfWin(window);
      if (ok) AddWatchRow(list, name);
      ShowSelectedValue(list);
      break;
    }
    case kAddAll:
      AddOfferedWatchRows(list);
      ShowSelectedValue(list);
      break;
    case kRemove: RemoveSelectedRow(list); break;
    case kStop: EndDebugRun(); break;
    case kStepInto:
    case kStepOver:
    case kStepOut:
      if (!gStopped) Step(window, list, static_cast<int16_t>(12 - item));  // 3 into, 2 over, 1 out
      break;
    case kRun:
      if (!gStopped) {
        Step(window, list, 4);
      } else if (gStartRun != nullptr && gStartRun()) {
        // The one place where gStopped turns false. AfterEvent then enables the step buttons, and
        // the refresh fills in rows that were added while no run was active.
        gStopped = false;
        if (DlgContextOfWindow(window) == nullptr) return;
        SelectDlgOfWin(window);
        RefreshWatchRows(list);
      } else {
        Beep(1);
      }
      break;
    default: break;
  }
  // Ending a run or stepping can close the palette, so its dialog is checked once more before the
  // buttons are set.
  if (DlgContextOfWindow(window) == nullptr) return;
  SelectDlgOfWin(window);
  AfterEvent(list);
}

void FitWatchPaletteList(tb::WindowPtr window) {
  if (window == nullptr || DlgContextOfWindow(window) == nullptr) return;
  tb::GrafPtr old = nullptr;
  tb::GetPort(&old);
  SelectDlgOfWin(window);
  const tb::Rect r = DItemRectOf(window, kList);
  // SizeDItem is given the change in height, not the height: a list from 50 to 150 in a window
  // ending at 250 should be 201 high, so it grows by 101.
  const int16_t height = static_cast<int16_t>(window->portRect.bottom - r.top + 1);
  SizeDItem(kList, 0, static_cast<int16_t>(height - (r.bottom - r.top)));
  InvalDItem(kList);
  if (old != nullptr) tb::SetPort(old);
}

void InstallWatchPalette() {
  PaletteSeams& s = PaletteSeamTable();
  // The dispatcher reaches the palette through these two entries, so this has to run before it can
  // pass on events or end a run.
  s.watchEvent = WatchPaletteEvent;
  s.endDebugRun = EndDebugRun;
}
