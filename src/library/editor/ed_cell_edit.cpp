/*
 * Edits the parameter table of a library part in place: a click picks a row, opens a text field
 * over one of its cells, and keystrokes are written through to the part's parameter records.
 * ClickParList drives the mouse path through SelectParRow and BeginParEdit; ParEditKey drives the
 * keyboard path and ends in CommitParEdit. They share the current edit record: the selected row,
 * the open field with its column and frame, and the packed parameter block that rows point into by
 * offset. A row must be selected before a field can open, and selecting a row without a record
 * creates one first.
 */
#include "library/editor/ed_cell_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "database/par_records.h"
#include "library/editor/ed_dialog.h"
#include "library/editor/ed_items.h"
#include "library/editor/ed_row_controls.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"
#include "windows/window_records.h"

namespace ed_cell_edit {
namespace {

// Limits for value texts and for names and descriptions. CommitParEdit reads one character more
// than the larger limit, so that a text that is too long can be told from one that just fits.
constexpr int32_t kCellTextMax = 255;
constexpr int32_t kCellNameMax = 31;

// Gives a plain pointer into a handle's block, which may move when memory is allocated. Callers
// therefore fetch it again after calls that can create, resize or redraw something.
LibEditRec* Rec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

// User rows lie below the separator: with sepRow 10 and lastRow 12 they are rows 11 and 12. Rows
// above it are the fixed ones.
bool IsUserRow(const LibEditRec* r, int16_t row) { return row > r->sepRow && row <= r->lastRow && row < kEdRowCount; }

int32_t ParsSize(const LibEditRec* r) { return r->pars != nullptr ? tb::GetHandleSize(r->pars) : 0; }

// Null when the row is out of range, has no record yet (negative offset) or its offset gives no
// valid record length. The result points into the parameter block, so it must not be kept across a
// change of that block.
const char* RowRecord(const LibEditRec* r, int16_t row) {
  if (row < 0 || row >= kEdRowCount || r->pars == nullptr) return nullptr;
  const int32_t off = r->rows[row].parOffset;
  if (off < 0) return nullptr;
  return ParRecordLength(*r->pars, ParsSize(r), off) > 0 ? *r->pars + off : nullptr;
}

// TextEdit text has no terminating zero, so the length is bounded by teLength, the caller's limit
// and the real size of the text handle.
std::string TEText(tb::TEHandle te, int32_t max) {
  if (te == nullptr || (*te)->hText == nullptr) return {};
  const int32_t n = std::clamp<int32_t>((*te)->teLength, 0, std::min(max, tb::GetHandleSize((*te)->hText)));
  return std::string(*(*te)->hText, static_cast<size_t>(n));
}

// Replaces the whole text and puts the caret at its end. The view is erased first because a
// shorter text would leave old characters on screen.
void SetTEText(tb::TEHandle te, const std::string& s) {
  tb::TESetText(s.data(), static_cast<int32_t>(s.size()), te);
  tb::TESetSelect(static_cast<int32_t>(s.size()), static_cast<int32_t>(s.size()), te);
  tb::Rect view = (*te)->viewRect;
  tb::EraseRect(&view);
  tb::TEUpdate(&view, te);
}

// The text a column of a row shows in its cell.
std::string ColumnText(int16_t row, int16_t column) {
  LibEditRec* r = Rec();
  if (r == nullptr || row < 0 || row >= kEdRowCount) return {};
  // The length is bounded in case the description fills its field without a terminating zero.
  if (column == kEdDescrCol) return std::string(r->rows[row].descr, strnlen(r->rows[row].descr, kCellNameMax));
  if (column == kEdNameCol) {
    const char* rec = RowRecord(r, row);
    return rec != nullptr ? std::string(ParRecordName(rec)) : std::string();
  }
  char text[300] = "";
  GetParValueText(row, text, sizeof text, nullptr);
  return text;
}

// The column of the selected row under a window point (fixed rows: only the value).
int16_t ColumnAt(tb::Point point) {
  LibEditRec* r = Rec();
  if (r == nullptr || r->selRow < 0) return 0;
  const bool user = IsUserRow(r, r->selRow);
  for (int16_t column : {kEdNameCol, kEdDescrCol, kEdValueCol}) {
    // Fixed rows skip the name and description cells, so a click there gives 0, which callers read
    // as no column.
    if (!user && column != kEdValueCol) continue;
    const tb::Rect cell = ParCellRect(r->selRow, column);
    if (tb::PtInRect(point, &cell)) return column;
  }
  return 0;
}

// Takes an optional sign followed by digits alone: "-12" passes, while "", "+" and "1.5" are
// refused.
bool ParsesAsInteger(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// The typed value text of a parameter type read as a number; false when refused.
bool ParseValue(int16_t type, std::string text, double* value) {
  *value = 0;
  // An emptied cell counts as 0, so clearing the text while typing is accepted by the numeric
  // types.
  if (text.empty()) text.assign(1, '0');
  switch (type) {
    // These types hold whole numbers; a fraction is refused rather than rounded.
    case 0: case 5: case 7: case 8: case 9: case 10: case 11:
      if (!ParsesAsInteger(text)) return false;
      *value = std::strtod(text.c_str(), nullptr);
      return true;
    case 13:
      if (text != "0" && text != "1") return false;
      *value = text == "1" ? 1.0 : 0.0;
      return true;
    case 2:
      // The same unit test in ParEditKey lets quotes, spaces and slashes through, so the typing
      // filter and this parser must agree.
      if (GetWorkingUnits().lengthUnit >= 5) return StrToLength(text.c_str(), value);
      return StrToNum(text.c_str(), value, false, false);
    default: return StrToNum(text.c_str(), value, true, false);
  }
}

// The range of the lamp's slider (0 to 100 without one).
void SliderRange(int16_t* lo, int16_t* hi) {
  *lo = 0;
  *hi = 100;
  const int16_t item = EdItemToDItem(kEdLampSlider);
  tb::WindowPtr w = CurEdWin();
  if (item == 0 || w == nullptr) return;
  tb::Handle h = nullptr;
  int16_t type = 0;
  tb::Rect box{};
  tb::GetDialogItem(w, item, &type, &h, &box);
  if (h == nullptr) return;
  *lo = tb::GetControlMinimum(reinterpret_cast<tb::ControlHandle>(h));
  *hi = tb::GetControlMaximum(reinterpret_cast<tb::ControlHandle>(h));
}

// A lamp's one-letter fixed value brought into its range; true when it had to move.
bool ClampLampValue(char letter, double* value) {
  const double was = *value;
  switch (letter) {
    // Rounds to a switch value: 0.6 gives 1, 0.4 gives 0, and anything above 1 gives 1.
    case 'C': *value = std::round(*value) >= 1 ? 1.0 : 0.0; break;
    case 'D': case 'E': case 'F': *value = std::clamp(*value, 0.0, 1.0); break;
    // A whole number within the slider's range: with 0 to 100, 130 becomes 100 and 41.6 becomes
    // 42. Rounding alone also counts as a move, so the caller rewrites the field.
    case 'G': {
      int16_t lo = 0, hi = 100;
      SliderRange(&lo, &hi);
      *value = std::clamp(std::round(*value), static_cast<double>(lo), static_cast<double>(hi));
      break;
    }
    default: return false;
  }
  return *value != was;
}

// Used after a value change: marks the 3D view stale and the editor window changed, and asks the
// sub window, if there is one, to rebuild. Name and description edits mark just the window.
void MarkPartChanged() {
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  r->view3DStale = 1;
  tb::WindowPtr editor = CurEdWin();
  if (editor == nullptr) return;
  SetWinChanged(editor, true);
  tb::WindowPtr script3D = GetEdSubWin(editor, 46);
  if (script3D != nullptr) SetWinRebuild(script3D, 1);
}

}  // namespace
}  // namespace ed_cell_edit


// Takes top and bottom from the list row and left and right from the column's dialog item, clipped
// to the list's view. A row scrolled out of sight or a column without a rectangle gives an empty
// rectangle, which BeginParEdit treats as nothing to edit.
tb::Rect ParCellRect(int16_t row, int16_t column) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->parListH == nullptr) return {};
  tb::ListHandle list = r->parListH;
  if (row < (*list)->visible.top || row >= (*list)->visible.bottom || row >= (*list)->dataBounds.bottom) return {};
  tb::Rect cell{};
  tb::LRect(&cell, tb::Cell{row, 0}, list);
  tb::Rect col{};
  GetEdItemRect(column, &col);
  if (tb::EmptyRect(&col)) return {};
  cell.left = std::max(col.left, (*list)->rView.left);
  cell.right = std::min(col.right, (*list)->rView.right);
  return cell;
}

// With wholeStrip set, a hit counts just left of the name column, the area used for dragging rows.
// The separator, rows past the last one and points outside the view give -1.
int16_t FindParRowAt(bool wholeStrip, tb::Point point) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->parListH == nullptr) return -1;
  tb::ListHandle list = r->parListH;
  const tb::Rect view = (*list)->rView;
  if (!tb::PtInRect(point, &view)) return -1;
  // Keeps the division below from meeting a zero height. With visible.top 3, view.top 100 and
  // height 16, a point at v 140 gives 3 + 40 / 16 = row 5.
  const int16_t height = std::max<int16_t>(1, (*list)->cellSize.v);
  const int16_t row = static_cast<int16_t>((*list)->visible.top + (point.v - view.top) / height);
  if (row > r->lastRow || row == r->sepRow || row >= kEdRowCount) return -1;
  if (wholeStrip) {
    tb::Rect name{};
    GetEdItemRect(kEdNameCol, &name);
    if (point.h >= name.left) return -1;
  }
  return row;
}

// On a refusal selRow stays as it was; ClickParList compares it afterwards to learn whether the
// selection took place.
void SelectParRow(int16_t row, bool keepControls) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->parListH == nullptr) return;
  if (row < 0 || row == r->sepRow || row > r->lastRow) {
    HideRowControls();
    return;
  }
  tb::ListHandle list = r->parListH;
  if (row < (*list)->visible.top || row >= (*list)->visible.bottom) {
    tb::SysBeep(1);
    return;
  }
  // A blank row gets a record of type 2 with value 0 before it is selected, so the row controls
  // have something to work on.
  if (r->rows[row].parOffset < 0 && !NewParRecord(row, 2, 0.0)) {
    tb::SysBeep(1);
    return;
  }
  r = Rec();
  r->selRow = row;
  PlaceRowControls(row, keepControls);
}

// True means a field is open to receive typing. A click in the column already being edited keeps
// the field and its text and just moves the selection; another column gets a new field.
bool BeginParEdit(tb::Point point, bool shift, bool selectAll) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  tb::WindowPtr w = CurEdWin();
  if (r == nullptr || w == nullptr || r->selRow < 0) return false;
  const int16_t column = ColumnAt(point);
  // The point is in no editable cell: an open field is left alone and the answer tells whether
  // there is one.
  if (column == 0) return r->editTE != nullptr;
  if (column != r->editColumn || r->editTE == nullptr) {
    if (r->editTE != nullptr) {
      tb::TEDispose(r->editTE);
      // Cleared before the row is redrawn, so that nothing reached from the drawing finds the
      // disposed field.
      r->editTE = nullptr;
      DrawParRow(r->selRow);
      r = Rec();
    }
    // The text is copied out before the new field is made, so it does not depend on pointers that
    // the allocation could invalidate.
    const std::string text = ColumnText(r->selRow, column);
    r = Rec();
    tb::Rect box = ParCellRect(r->selRow, column);
    if (tb::EmptyRect(&box)) return false;
    tb::SetPort(w);
    tb::TextFont(1);
    tb::TextSize(9);
    tb::TextFace(0);
    tb::Rect inner = box;
    // Leaves room between the frame and the text, so drawing the text does not overwrite the
    // border.
    tb::InsetRect(&inner, 2, 1);
    tb::TEHandle te = tb::TENew(&inner, &inner);
    if (te == nullptr) return false;
    r = Rec();
    r->editTE = te;
    r->editColumn = column;
    r->editFrame = box;
    tb::TESetText(text.data(), static_cast<int32_t>(text.size()), te);
    tb::EraseRect(&box);
    tb::FrameRect(&box);
    tb::TEUpdate(&inner, te);
    tb::TEActivate(te);
  }
  r = Rec();
  // The end is cut to the text length by TextEdit, so this selects everything.
  if (selectAll) tb::TESetSelect(0, 32767, r->editTE);
  else tb::TEClick(point, shift ? tb::kTrue : tb::kFalse, r->editTE);
  return true;
}

void DrawParEditFrame() {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->editTE == nullptr || tb::EmptyRect(&r->editFrame)) return;
  tb::Rect box = r->editFrame;
  tb::EraseRect(&box);
  tb::FrameRect(&box);
  tb::Rect view = (*r->editTE)->viewRect;
  tb::TEUpdate(&view, r->editTE);
}

// The order of tests matters: a click in the open field must reach it before EndParRowEdit ends
// the edit, and clicks outside the rows, such as on the scroll bar, go to the list before any row
// is looked up.
void ClickParList(tb::Point point, bool shift) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->parListH == nullptr) return;
  if (r->editTE != nullptr) {
    const tb::Rect view = (*r->editTE)->viewRect;
    if (tb::PtInRect(point, &view)) {
      tb::TEClick(point, shift ? tb::kTrue : tb::kFalse, r->editTE);
      return;
    }
  }
  EndParRowEdit();
  r = Rec();
  tb::ListHandle list = r->parListH;
  const tb::Rect view = (*list)->rView;
  if (!tb::PtInRect(point, &view)) {
    tb::LClick(point, shift ? tb::shiftKey : 0, list);
    return;
  }
  const int16_t strip = FindParRowAt(true, point);
  // Rows below the separator can be dragged; a strip click on a fixed row falls through and
  // selects it.
  if (strip > r->sepRow) {
    DragParRow(strip, point);
    return;
  }
  const int16_t row = FindParRowAt(false, point);
  if (row < 0) return;
  SelectParRow(row, false);
  r = Rec();
  if (r->selRow != row) return;
  // When no field could be opened, the row is redrawn here instead.
  if (!BeginParEdit(point, shift, true)) DrawParRow(row);
  DrawRowControls();
}

// A string's record grows or shrinks with its text, so the row offsets behind it must follow. If
// the record goes from 40 to 46 bytes, they are shifted by 6; without that, later rows would point
// into the middle of records.
bool SetParStrValue(int32_t offset, const char* text) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->pars == nullptr || offset < 0) return false;
  const int32_t before = ParRecordLength(*r->pars, ParsSize(r), offset);
  if (before <= 0) return false;
  int32_t size = ParsSize(r);
  SetParRecord(r->pars, &size, offset, 0.0, text, true);
  r = Rec();
  const int32_t after = ParRecordLength(*r->pars, ParsSize(r), offset);
  if (after > 0 && after != before) ShiftParOffsets(offset, after - before);
  return after > 0;
}

// Writes the open field into the selected row; previousText is what the field returns to when a
// number is refused. False means the value was not stored.
bool CommitParEdit(const char* previousText) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->editTE == nullptr || r->selRow < 0) return false;
  const int16_t row = r->selRow;
  const int16_t column = r->editColumn;
  std::string text = TEText(r->editTE, kCellTextMax + 1);
  std::replace(text.begin(), text.end(), '\t', ' ');
  const size_t max = column == kEdValueCol ? kCellTextMax : kCellNameMax;
  if (text.size() > max) {
    tb::SysBeep(1);
    text.resize(max);
    SetTEText(r->editTE, text);
    r = Rec();
  }
  if (column == kEdNameCol) {
    // Typing a name into a blank row makes a string parameter, whereas a description or value
    // makes one of type 2.
    if (!text.empty() && r->rows[row].parOffset < 0) NewParRecord(row, kParString, 0.0);
    RenamePar(row, text.c_str());
    if (CurEdWin() != nullptr) SetWinChanged(CurEdWin(), true);
    return true;
  }
  if (column == kEdDescrCol) {
    if (!text.empty() && r->rows[row].parOffset < 0) NewParRecord(row, 2, 0.0);
    r = Rec();
    std::snprintf(r->rows[row].descr, sizeof r->rows[row].descr, "%.31s", text.c_str());
    if (CurEdWin() != nullptr) SetWinChanged(CurEdWin(), true);
    return true;
  }
  if (r->rows[row].parOffset < 0 && !NewParRecord(row, 2, 0.0)) {
    tb::SysBeep(1);
    return false;
  }
  r = Rec();
  const char* rec = RowRecord(r, row);
  if (rec == nullptr) return false;
  const int16_t type = ParRecordType(rec);
  // Copied now, because the record pointer may no longer hold once the parameter block is changed
  // below.
  const std::string name = ParRecordName(rec);
  const int32_t offset = r->rows[row].parOffset;
  if (type == kParString) {
    SetParStrValue(offset, text.c_str());
    // Parameters with one-letter names are also kept as fixed values, so both places must be
    // written together.
    if (name.size() == 1) SetFixedParValue(name[0], type, 0.0, text.c_str(), false);
    MarkPartChanged();
    SelectParRow(row, true);
    return true;
  }
  double value = 0;
  // In a whole-number cell holding "12", typing a decimal point gives "12." which is refused, and
  // the field goes back to "12".
  if (!ParseValue(type, text, &value)) {
    SetTEText(r->editTE, previousText != nullptr ? previousText : "");
    tb::SysBeep(1);
    SelectParRow(row, true);
    return false;
  }
  // For this part kind the one-letter values have limits. The corrected number is put back into
  // the field so that what is shown matches what is stored.
  if (r->partKind == 4 && name.size() == 1 && ClampLampValue(name[0], &value)) {
    char shown[64] = "";
    if (type == 6) std::snprintf(shown, sizeof shown, "%.4f", value);
    else std::snprintf(shown, sizeof shown, "%d", static_cast<int>(value));
    SetTEText(r->editTE, shown);
    tb::SysBeep(1);
    r = Rec();
  }
  int32_t size = ParsSize(r);
  SetParRecord(r->pars, &size, offset, value, nullptr, true);
  if (name.size() == 1) SetFixedParValue(name[0], type, value, nullptr, false);
  MarkPartChanged();
  SelectParRow(row, true);
  return true;
}

// Handles one key and commits at once, so the records follow the field while the user types.
void ParEditKey(uint8_t key) {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->editTE == nullptr || r->selRow < 0) return;
  const int16_t row = r->selRow;
  if (r->rows[row].parOffset < 0 && !NewParRecord(row, 2, 0.0)) {
    tb::SysBeep(1);
    return;
  }
  r = Rec();
  const char* rec = RowRecord(r, row);
  const int16_t type = rec != nullptr ? ParRecordType(rec) : 2;
  // Number cells accept digits, signs, the decimal character, backspace, tab and the arrow keys.
  // This filters characters alone; whether the whole text is a number is decided in CommitParEdit.
  if (r->editColumn == kEdValueCol && type != kParString) {
    int16_t dec = '.';
    GetDecimalChar(&dec);
    char allowed[32];
    std::snprintf(allowed, sizeof allowed, "%c%c0123456789+-%c%c%c%c%c", 8, 9, 28, 29, 30, 31, static_cast<char>(dec));
    std::string set = allowed;
    if (GetWorkingUnits().lengthUnit >= 5) set += "\" '/";
    if (key == 0 || set.find(static_cast<char>(key)) == std::string::npos) {
      tb::SysBeep(1);
      return;
    }
  }
  // Return is swallowed, since it would start a second line in the description.
  if (r->editColumn == kEdDescrCol && key == 13) return;
  // Kept from before the key, both to undo a description that grows too wide and to restore a
  // refused number.
  const std::string before = TEText(r->editTE, kCellTextMax + 1);
  tb::TEKey(key, r->editTE);
  r = Rec();
  if (r->editColumn == kEdDescrCol) {
    // The description is one line: a text that no longer fits the field is cut back.
    const std::string now = TEText(r->editTE, kCellTextMax + 1);
    const tb::Rect view = (*r->editTE)->viewRect;
    if (tb::TextWidth(now.data(), 0, static_cast<int16_t>(now.size())) > view.right - view.left) {
      tb::SysBeep(1);
      SetTEText(r->editTE, before);
    }
  }
  CommitParEdit(before.c_str());
}

// Goes from the last row up, so of two rows with the same name the lower one is renamed first and
// the upper one then keeps its name.
void FixDupParNames() {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr) return;
  for (int16_t row = std::min<int16_t>(r->lastRow, kEdRowCount - 1); row >= 0; --row) {
    // Fetched anew on each round because renaming in the previous one may have changed the
    // records.
    r = Rec();
    const char* rec = RowRecord(r, row);
    if (rec == nullptr || row == r->sepRow) continue;
    if (IsParNameFree(ParRecordName(rec), row)) continue;
    char made[32] = "";
    MakeParName(made);
    RenamePar(row, made);
    SetParCellText(row);
  }
}

// Answers false just when the name field is open and its row's name is taken by another. The
// record is read instead of the field, which works because ParEditKey commits while typing; an
// empty name counts as free.
bool OpenNameIsFree() {
  using namespace ed_cell_edit;
  LibEditRec* r = Rec();
  if (r == nullptr || r->editTE == nullptr || r->editColumn != kEdNameCol || r->selRow < 0) return true;
  const char* rec = RowRecord(r, r->selRow);
  if (rec == nullptr || ParRecordName(rec)[0] == '\0') return true;
  return IsParNameFree(ParRecordName(rec), r->selRow);
}
