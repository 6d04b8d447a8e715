/*
 * Keeps three things in step for a part's parameters: the row table of the current editor record,
 * the packed records in `pars`, and the cells of the on-screen list. A change starts at the
 * records: one is inserted, resized or removed, the offsets of the rows behind it shift by the
 * same amount, and the cell text is then rebuilt from row and record. Adding a parameter first
 * makes a nameless record and names it afterwards, because renaming needs a record to work on. The
 * functions act on the editor that CurEdRec gives, so the right one must be current before a call.
 */
#include "library/editor/edit_par_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/number_texts.h"
#include "base/string_compare.h"
#include "database/par_records.h"
#include "library/editor/ed_row_controls.h"
#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "windows/window_records.h"

namespace {

// The result points into a relocatable block and goes stale once the record moves, which is why
// functions below fetch it again after steps that may allocate memory.
LibEditRec* ParListRec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

// The upper bound is the row table, not lastRow, so an unused slot behind the list counts as well;
// DeleteParRow therefore tests lastRow on its own.
bool IsUserParRow(const LibEditRec* r, int16_t row) { return row > r->sepRow && row < kEdRowCount; }

int32_t EdParsSize(const LibEditRec* r) { return r->pars != nullptr ? tb::GetHandleSize(r->pars) : 0; }

// The whole record at a row, nil for a row without one.
const char* RowParRecord(const LibEditRec* r, int16_t row, int32_t* lengthOut) {
  if (row < 0 || row >= kEdRowCount || r->pars == nullptr) return nullptr;
  const int32_t off = r->rows[row].parOffset;
  // Separator and empty rows carry negative markers instead of offsets, so this one test covers
  // both. The pointer returned below leads into `pars` and holds only until that handle is
  // resized.
  if (off < 0) return nullptr;
  const int32_t len = ParRecordLength(*r->pars, EdParsSize(r), off);
  if (len <= 0) return nullptr;
  if (lengthOut != nullptr) *lengthOut = len;
  return *r->pars + off;
}

// Both strings count their closing zero, and the text counts only for kParString. The sum is
// rounded up to a multiple of 8: 17 gives 24, 24 stays 24, 25 gives 32.
int32_t EdRecordLengthFor(const char* name, int16_t type, const char* text) {
  int32_t n = kParNameOffset + static_cast<int32_t>(std::strlen(name)) + 1;
  if (type == kParString) n += static_cast<int32_t>(std::strlen(text != nullptr ? text : "")) + 1;
  return (n + 7) / 8 * 8;
}

// Stores left and right edge in pairs, in the order name, type, description, value. Without an
// editor window all eight stay 0, so a cell built then still has its full set of fields.
void ParColumnEdges(int16_t edges[8]) {
  std::fill(edges, edges + 8, static_cast<int16_t>(0));
  tb::WindowPtr w = CurEdWin();
  if (w == nullptr) return;
  const int16_t items[4] = {kEdNameItem, kEdTypeItem, kEdDescrItem, kEdValueItem};
  for (int i = 0; i < 4; ++i) {
    tb::Rect r{};
    tb::GetDialogItem(w, items[i], nullptr, nullptr, &r);
    edges[i * 2] = r.left;
    edges[i * 2 + 1] = r.right;
  }
}

}  // namespace

void GetParValueText(int16_t row, char* text, size_t room, int16_t* type) {
  if (room > 0) text[0] = '\0';
  // Type -1 stays in place for the separator and for a row out of range; the later exits overwrite
  // it.
  if (type != nullptr) *type = -1;
  LibEditRec* r = ParListRec();
  if (r == nullptr || row < 0 || row >= kEdRowCount || room == 0) return;
  if (r->rows[row].parOffset == kParRowSeparator) return;
  char buf[300] = "";
  const char* rec = RowParRecord(r, row, nullptr);
  if (rec == nullptr) {
    LengthToStr(false, buf, 0.0);
    std::snprintf(text, room, "%s", buf);
    if (type != nullptr) *type = 2;
    return;
  }
  const int16_t t = ParRecordType(rec);
  const double v = ParRecordValue(rec);
  // Converting a double outside the int32_t range is undefined, so the value is clamped first:
  // 3000000000 is shown as 2147483647. The fraction is dropped, so 2.9 shows as 2.
  const int32_t whole = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
  switch (t) {
    case 0: case 5: case 7: case 8: case 9: case 10: case 11: std::snprintf(buf, sizeof buf, "%d", whole); break;
    case 2: LengthToStr(false, buf, v); break;
    case 6: std::snprintf(buf, sizeof buf, "%.4f", v); break;
    case kParString: std::snprintf(buf, sizeof buf, "%s", ParRecordString(rec)); break;
    case 13: std::snprintf(buf, sizeof buf, "%s", v != 0 ? "1" : "0"); break;
    default: LengthToStr(true, buf, v); break;
  }
  std::snprintf(text, room, "%s", buf);
  if (type != nullptr) *type = t;
}

// Joins the fields with tabs, each one closed by a tab. The first field is two digits, user row
// and drag mark: an unmarked user row C of type 2 starts with "10", then "2", then "C". The
// separator has the single field "-1" instead.
int32_t MakeParCellText(int16_t row, char* out, size_t room) {
  if (room == 0) return 0;
  out[0] = '\0';
  LibEditRec* r = ParListRec();
  if (r == nullptr || row < 0 || row >= kEdRowCount) return 0;
  if (r->rows[row].parOffset == kParRowSeparator) return std::snprintf(out, room, "-1\t");
  char value[300] = "";
  int16_t type = 2;
  GetParValueText(row, value, sizeof value, &type);
  r = ParListRec();
  const char* rec = RowParRecord(r, row, nullptr);
  char name[256] = "";
  if (rec != nullptr) std::snprintf(name, sizeof name, "%s", ParRecordName(rec));
  const bool doorOrWindow = r->partKind == 1 || r->partKind == 2;
  // Rows named exactly "A" or "B" get a display type of their own in place of the stored one: 21
  // and 22, or 23 and 24 when partKind is 1 or 2. Only the cell text is affected; the record keeps
  // its type.
  if (std::strcmp(name, "A") == 0) type = doorOrWindow ? 23 : 21;
  else if (std::strcmp(name, "B") == 0) type = doorOrWindow ? 24 : 22;
  char descr[33] = "";
  std::snprintf(descr, sizeof descr, "%.31s", r->rows[row].descr);
  int16_t e[8];
  ParColumnEdges(e);
  const int n = std::snprintf(out, room, "%c%c\t%d\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t",
                              IsUserParRow(r, row) ? '1' : '0', r->rows[row].dragMark == 1 ? '1' : '0', type, name, descr,
                              value, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]);
  // snprintf returns the length the full text would have had, so a cut text must be limited to the
  // room - 1 characters really stored, and an error (negative) becomes 0.
  return std::clamp<int32_t>(n, 0, static_cast<int32_t>(room) - 1);
}

// The list must already have the row, which is why AddParRow calls LAddRow before this.
void SetParCellText(int16_t row) {
  LibEditRec* r = ParListRec();
  if (r == nullptr || r->parListH == nullptr || row < 0 || row > r->lastRow) return;
  char cell[1024];
  const int32_t n = MakeParCellText(row, cell, sizeof cell);
  r = ParListRec();
  tb::LSetCell(cell, static_cast<int16_t>(n), tb::Cell{row, 0}, r->parListH);
}

void DrawParRow(int16_t row) {
  LibEditRec* r = ParListRec();
  if (r == nullptr || r->parListH == nullptr || row < 0 || row > r->lastRow) return;
  tb::LDraw(tb::Cell{row, 0}, r->parListH);
}

void RedrawParValues(bool redrawAll) {
  LibEditRec* r = ParListRec();
  if (r == nullptr) return;
  // SetCurrEditor compares this snapshot with the working units to decide on a rebuild, so taking
  // it here keeps the same change of units from triggering another one.
  std::memcpy(r->unitSnapshot, &GetWorkingUnits(), sizeof r->unitSnapshot);
  if (!redrawAll) return;
  for (int16_t row = 0; row <= r->lastRow && row < kEdRowCount; ++row) SetParCellText(row);
}

void ClearParRow(int16_t row) {
  LibEditRec* r = ParListRec();
  if (r == nullptr || row < 0 || row >= kEdRowCount) return;
  r->rows[row].parOffset = kParRowEmpty;
  r->rows[row].descr[0] = '\0';
}

void ShiftParOffsets(int32_t after, int32_t delta) {
  LibEditRec* r = ParListRec();
  if (r == nullptr) return;
  for (ParRow& row : r->rows) {
    // The comparison is strict, so a record starting exactly at `after` stays. With after 47 and
    // delta 24, an offset of 48 becomes 72 while 24 is unchanged.
    if (row.parOffset > after) row.parOffset += delta;
  }
}

int16_t FindParRow(int32_t offset) {
  LibEditRec* r = ParListRec();
  if (r == nullptr) return -1;
  for (int16_t i = 0; i < kEdRowCount; ++i) {
    if (r->rows[i].parOffset == offset) return i;
  }
  return -1;
}

bool IsParNameFree(const char* name, int16_t exceptRow) {
  LibEditRec* r = ParListRec();
  if (r == nullptr || name == nullptr || name[0] == '\0') return false;
  for (int16_t i = 0; i <= r->lastRow && i < kEdRowCount; ++i) {
    if (i == exceptRow || i == r->sepRow) continue;
    const char* rec = RowParRecord(r, i, nullptr);
    if (rec != nullptr && EqualStrNoCase(ParRecordName(rec), name)) return false;
  }
  return true;
}

// Candidates start at the letter with index sepRow: with sepRow 10 the first is "K", index 25 is
// "Z", 26 is "Z1" and 64 is "Z39". Each is tested against the listed rows with no row exempt.
void MakeParName(char* out) {
  out[0] = '\0';
  LibEditRec* r = ParListRec();
  if (r == nullptr) return;
  for (int32_t i = std::max<int32_t>(r->sepRow, 0); i <= 64; ++i) {
    char name[32];
    if (i <= 25) std::snprintf(name, sizeof name, "%c", static_cast<char>(65 + i));
    else std::snprintf(name, sizeof name, "Z%d", static_cast<int>(i - 25));
    if (IsParNameFree(name, -1)) {
      std::snprintf(out, 32, "%s", name);
      return;
    }
  }
}

bool NewParRecord(int16_t row, int16_t type, double value) {
  LibEditRec* r = ParListRec();
  if (r == nullptr || row < 0 || row >= kEdRowCount) return false;
  if (r->rows[row].parOffset >= 0) return true;
  if (!IsUserParRow(r, row) || r->rows[row].parOffset == kParRowSeparator || r->pars == nullptr) return false;
  const int32_t size = EdParsSize(r);
  // The record goes in front of the next later row that has one, or at the end if none has, which
  // keeps `pars` in row order.
  int32_t at = size;
  for (int16_t i = static_cast<int16_t>(row + 1); i < kEdRowCount; ++i) {
    if (r->rows[i].parOffset >= 0) {
      at = r->rows[i].parOffset;
      break;
    }
  }
  if (at > size) {
    tb::SysBeep(1);
    return false;
  }
  tb::SetHandleSize(r->pars, size + kParRecMin);
  r = ParListRec();
  // If the handle did not grow, the old size is set again and nothing has been moved yet, so rows
  // and records still agree.
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(r->pars) != size + kParRecMin) {
    tb::SetHandleSize(r->pars, size);
    return false;
  }
  char* p = *r->pars;
  std::memmove(p + at + kParRecMin, p + at, static_cast<size_t>(size - at));
  // The record that stood at `at` has to move too, hence at - 1. The new row gets its offset only
  // after the shift, or it would be shifted along. With size 72 and at 48, bytes 48 to 71 move to
  // 72 and the new record fills the gap.
  ShiftParOffsets(at - 1, kParRecMin);
  r->rows[row].parOffset = at;
  // The zeroed buffer supplies the empty name and the padding; length, type and value go to bytes
  // 0, 4 and 8.
  char rec[kParRecMin] = {};
  const int32_t len = kParRecMin;
  std::memcpy(rec, &len, 4);
  std::memcpy(rec + 4, &type, 2);
  std::memcpy(rec + 8, &value, 8);
  std::memcpy(p + at, rec, kParRecMin);
  return true;
}

bool RemoveParRecord(int16_t row) {
  LibEditRec* r = ParListRec();
  if (r == nullptr || !IsUserParRow(r, row)) return false;
  int32_t len = 0;
  if (RowParRecord(r, row, &len) == nullptr) return false;
  // The offset has to be read before ClearParRow overwrites it with the empty marker.
  const int32_t off = r->rows[row].parOffset;
  const int32_t size = EdParsSize(r);
  ClearParRow(row);
  ShiftParOffsets(off, -len);
  char* p = *r->pars;
  // The tail closes the gap before the handle shrinks, since shrinking first would cut off the
  // last records. Removing 24 bytes at 48 from 96 moves bytes 72 to 95 down to 48.
  std::memmove(p + off, p + off + len, static_cast<size_t>(size - off - len));
  tb::SetHandleSize(r->pars, size - len);
  return true;
}

// Takes type, value and text out of the old record, makes the space fit, then writes the record
// anew under the name cut to 31 characters. A row without a record gives false.
bool RenamePar(int16_t row, const char* name) {
  LibEditRec* r = ParListRec();
  int32_t oldLen = 0;
  if (r == nullptr || name == nullptr || RowParRecord(r, row, &oldLen) == nullptr) return false;
  const int32_t off = r->rows[row].parOffset;
  char cut[32];
  std::snprintf(cut, sizeof cut, "%.31s", name);
  int16_t type = 0;
  double value = 0;
  char text[kParTextMax + 1] = "";
  if (!ReadParRecord(*r->pars, EdParsSize(r), off, &type, &value, nullptr, text)) return false;
  const int32_t newLen = EdRecordLengthFor(cut, type, text);
  const int32_t size = EdParsSize(r);
  const int32_t delta = newLen - oldLen;
  // Growing must come before the tail is moved up and shrinking after it is moved down, so the
  // tail lies inside the handle at all times. A record going from 24 to 32 bytes gives delta 8.
  if (delta > 0) {
    tb::SetHandleSize(r->pars, size + delta);
    r = ParListRec();
    if (tb::MemError() != tb::noErr || tb::GetHandleSize(r->pars) != size + delta) {
      tb::SetHandleSize(r->pars, size);
      return false;
    }
  }
  char* p = *r->pars;
  if (delta != 0) {
    std::memmove(p + off + newLen, p + off + oldLen, static_cast<size_t>(size - off - oldLen));
  }
  if (delta < 0) tb::SetHandleSize(r->pars, size + delta);
  p = *r->pars;
  // Zeroing the whole record supplies the closing zeros of name and text, which are copied without
  // them, and clears the padding.
  std::memset(p + off, 0, static_cast<size_t>(newLen));
  std::memcpy(p + off, &newLen, 4);
  std::memcpy(p + off + 4, &type, 2);
  std::memcpy(p + off + 8, &value, 8);
  const size_t nameLen = std::strlen(cut);
  std::memcpy(p + off + kParNameOffset, cut, nameLen);
  if (type == kParString) std::memcpy(p + off + kParNameOffset + nameLen + 1, text, std::strlen(text));
  if (delta != 0) ShiftParOffsets(off, delta);
  return true;
}

void AddParRow(int16_t type, const char* name, double value, const char* descr) {
  LibEditRec* r = ParListRec();
  if (r == nullptr) return;
  if (r->lastRow > 63) {
    tb::SysBeep(1);
    return;
  }
  if (r->parListH != nullptr) tb::LSetDrawingMode(tb::kFalse, r->parListH);
  bool addedSep = false;
  // A part without parameters of its own has lastRow at sepRow - 1, so the first one also brings
  // in the separator row, in the table and in the list.
  if (r->lastRow < r->sepRow) {
    r->lastRow = r->sepRow;
    r->rows[r->sepRow].parOffset = kParRowSeparator;
    r->rows[r->sepRow].descr[0] = '\0';
    if (r->parListH != nullptr) tb::LAddRow(1, r->sepRow, r->parListH);
    addedSep = true;
  }
  r->lastRow = static_cast<int16_t>(r->lastRow + 1);
  const int16_t row = r->lastRow;
  // NewParRecord takes a row with an offset of 0 or more as already having a record, so the slot
  // is reset to empty first.
  r->rows[row] = ParRow{kParRowEmpty, 0, {}};
  if (!NewParRecord(row, type, value)) tb::SysBeep(1);
  char made[32] = "";
  if (name != nullptr && name[0] != '\0') std::snprintf(made, sizeof made, "%.31s", name);
  else MakeParName(made);
  RenamePar(row, made);
  r = ParListRec();
  if (descr != nullptr) std::snprintf(r->rows[row].descr, sizeof r->rows[row].descr, "%.31s", descr);
  if (r->parListH != nullptr) {
    tb::LAddRow(1, row, r->parListH);
    tb::LSetDrawingMode(tb::kTrue, r->parListH);
  }
  if (addedSep) SetParCellText(r->sepRow);
  SetParCellText(row);
  r = ParListRec();
  if (r->parListH != nullptr) tb::LAutoScroll(r->parListH);
  if (CurEdWin() != nullptr) SetWinChanged(CurEdWin(), true);
}

void DeleteParRow(int16_t row) {
  LibEditRec* r = ParListRec();
  if (r == nullptr || !IsUserParRow(r, row) || row > r->lastRow) {
    tb::SysBeep(1);
    return;
  }
  // Must run before the rows slide up, because it finds the record through this row's own offset.
  RemoveParRecord(row);
  r = ParListRec();
  for (int16_t i = row; i < kEdRowCount - 1; ++i) r->rows[i] = r->rows[i + 1];
  r->rows[kEdRowCount - 1] = ParRow{kParRowEmpty, 0, {}};
  r->lastRow = static_cast<int16_t>(r->lastRow - 1);
  if (r->parListH != nullptr) tb::LDelRow(1, row, r->parListH);
  // With sepRow 10 and lastRow 11, deleting row 11 leaves lastRow at 10, the separator alone; its
  // list row goes too and lastRow becomes 9.
  if (r->lastRow == r->sepRow) {
    if (r->parListH != nullptr) tb::LDelRow(1, r->sepRow, r->parListH);
    r->lastRow = static_cast<int16_t>(r->lastRow - 1);
  }
  if (CurEdWin() != nullptr) SetWinChanged(CurEdWin(), true);
}

void EndParRowEdit() {
  LibEditRec* r = ParListRec();
  if (r == nullptr || r->selRow < 0) return;
  const int16_t row = r->selRow;
  HideRowControls();
  SetParCellText(row);
  r = ParListRec();
  if (r->editTE != nullptr) tb::TEDispose(r->editTE);
  // Set to nil after disposal, as is the picture below, because DisposeEditor frees the same two
  // fields when they are not nil.
  r->editTE = nullptr;
  if (r->editBackPict != nullptr) tb::KillPicture(r->editBackPict);
  r->editBackPict = nullptr;
  r->editFrame = tb::Rect{};
  DrawParRow(row);
  r = ParListRec();
  r->selRow = -1;
  r->editColumn = 0;
}
