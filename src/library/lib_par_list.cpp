/*
 * Shows a library part's parameters as a scrolling list in a settings dialog and lets the user
 * edit them in place. BuildParList reads the part's records into the dialog state, can lay the
 * element's values over them, and writes the cells. ParListClick stores the edit of the row being
 * left, then picks an edit item by record type, which PlaceParEditField lays over the value
 * column; DrawParList keeps it there as the list scrolls. CopyParsToElem hands the records back
 * without the sizes A and B. NewParList must run before BuildParList, and the item numbers and
 * pop-up tables are file-wide, so they serve one dialog at a time.
 */
#include "library/lib_par_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/string_compare.h"
#include "base/memory_blocks.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "library/lib_part_data.h"
#include "library/par_lists.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/dialogs/settings_dlg_common.h"

namespace {

// Values no further apart than this count as equal: 1.00005 typed over 1.0 is no change, 1.001 is
// one.
constexpr double kSame = 0.0001;
constexpr unsigned char kEllipsis = 0x85;
constexpr int16_t kParListDef = 4;

// Set by NewParList and read by every later placing or hiding of edit items; opening another list
// replaces them.
ParListItems gItems{};

// Copies the bytes because a record may start at an address not aligned for an int32_t. The first
// four bytes of a record are its length, which is how callers here step past B.
int32_t ReadI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A nil handle and one whose block is gone both count as empty, so callers need no check of their
// own.
int32_t Size(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }

// The edit item of a record type.
int16_t EditItemOfType(int16_t type) {
  // The four plain fields follow each other from base: with base 20, type 2 is edited in item 21,
  // types 3, 4 and 6 in 22, text in 23. Type 13 gets 0, no item, because a click switches it
  // directly.
  switch (type) {
    case 2: return static_cast<int16_t>(gItems.base + 1);
    case 3:
    case 4:
    case 6: return static_cast<int16_t>(gItems.base + 2);
    case 8: return gItems.lineType;
    case 9: return gItems.material;
    case 11: return gItems.pen;
    case 12: return static_cast<int16_t>(gItems.base + 3);
    case 13: return 0;
    default: return gItems.base;  // integers, fills and the bad types
  }
}

// The attribute pop-ups of the list: entry n of a pop-up's menu stands for attribute index
// entries[n - 1] (the menus list the attributes as FillAttrMenu sorts and filters them, so an
// entry number is no index).
struct AttrPopup {
  int16_t item = 0;
  AttrKind kind = 0;
  std::vector<int16_t> entries;
};
// Filled by InitAttrPopups. An item of 0 means the dialog has no such pop-up, and the row is then
// edited as a number.
AttrPopup gMaterialPopup, gLineTypePopup;

bool IsPopupItem(tb::DialogPtr dialog, int16_t item) {
  if (dialog == nullptr || item <= 0 || item > tb::CountDITL(dialog)) return false;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(dialog, item, &type, &h, &box);
  // The mask drops the disabled bit (128), so a disabled pop-up is still recognised as a resource
  // control.
  return (type & 0x7F) == tb::ctrlItem + tb::resCtrl;
}

// The pop-up that edits rows of a record type (8 line type, 9 material); nil when the row's edit
// item is no such pop-up.
AttrPopup* PopupOfType(int16_t type, int16_t editItem) {
  // The item must match as well as the type: callers fall back to the plain number when this gives
  // nil, and a number must never be read as a menu entry.
  AttrPopup* p = type == 8 ? &gLineTypePopup : type == 9 ? &gMaterialPopup : nullptr;
  return p != nullptr && p->item != 0 && p->item == editItem ? p : nullptr;
}

// Fills the pop-up's menu with the attributes of its kind and starts it on its first entry.
void FillAttrPopup(tb::DialogPtr dialog, int16_t item, AttrKind kind, AttrPopup* popup) {
  // The item is cleared first and set only at the end, so each early return leaves the table
  // unused and PopupOfType answers nil for it.
  popup->item = 0;
  popup->kind = kind;
  popup->entries.clear();
  if (!IsPopupItem(dialog, item)) return;
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(dialog, item, &control);
  if (menu == nullptr) return;
  while (tb::CountMItems(menu) > 0) tb::DeleteMenuItem(menu, 1);
  int16_t count = 0;
  tb::Handle inds = nullptr;
  // The index list is copied only when the handle really holds count entries of two bytes;
  // otherwise the table stays empty and every lookup in it gives 0.
  if (FillAttrMenu(kind, menu, 1, "", &count, &inds) == 0 && inds != nullptr && count > 0 &&
      GetHdlSize(inds) >= count * static_cast<int32_t>(sizeof(int16_t))) {
    popup->entries.assign(static_cast<size_t>(count), 0);
    std::memcpy(popup->entries.data(), *inds, popup->entries.size() * sizeof(int16_t));
  }
  if (inds != nullptr) DisposeHdl(inds);
  // The maximum is kept at 1 or more, so that the value 1 set below is in range even for an empty
  // menu.
  if (control != nullptr) tb::SetControlMaximum(control, static_cast<int16_t>(std::max<size_t>(popup->entries.size(), 1)));
  popup->item = item;
  SetDItemValue(item, false, 1);
}

// The entry of an attribute index (0 when the menu lacks it) and the index of an entry (0 for none).
int16_t EntryOfAttr(const AttrPopup& popup, double index) {
  // With entries {5, 3, 9}, attribute index 9 is entry 3, and index 4 gives 0 because the menu
  // lacks it.
  const long wanted = std::lround(index);
  for (size_t i = 0; i < popup.entries.size(); ++i) {
    if (popup.entries[i] == wanted) return static_cast<int16_t>(i + 1);
  }
  return 0;
}
int16_t AttrOfEntry(const AttrPopup& popup, double entry) {
  const long e = std::lround(entry);
  // Entries count from 1: with entries {5, 3, 9}, entry 1 gives 5, while entries 0 and 4 give 0,
  // which StoreParEdit takes as "keep the old value".
  return e >= 1 && e <= static_cast<long>(popup.entries.size()) ? popup.entries[static_cast<size_t>(e - 1)] : 0;
}

tb::Rect ListRect(const LibSetDlgState* s) {
  return s->parList != nullptr ? (**s->parList).rView : tb::Rect{};
}

// Gives 0 without a list, which PlaceParEditField takes as "no row in sight".
int16_t RowHeight(const LibSetDlgState* s) { return s->parList != nullptr ? (**s->parList).cellSize.v : 0; }

}  // namespace

// Positions count from 0 over the whole record list, A and B included, so they are not list rows.
// A position beyond the flag array is dropped without a word, and any stays as it was.
void FlagParPosition(ParChangeFlags* flags, int32_t position) {
  if (flags == nullptr || position < 0 || position >= kParFlagPositions) return;
  flags->edited[position] = 1;
  flags->any = 1;
}

// Walks the records from position 0 until the name matches exactly, case included. The walk ends
// at the first position without a record or at the end of the flag array, so a later parameter
// gives -1 even if it exists.
int32_t MarkParChanged(tb::Handle pars, const char* name, ParChangeFlags* flags) {
  if (name == nullptr) return -1;
  for (int32_t p = 0; p < kParFlagPositions; ++p) {
    const int32_t at = FindParRecord(pars, p);
    if (at < 0) return -1;
    if (std::strcmp(ParRecordName(*pars + at), name) == 0) {
      FlagParPosition(flags, p);
      return p;
    }
  }
  return -1;
}

// The result is at most 19 characters: a name of 19 is kept whole, one of 25 becomes its first 18
// and the one-byte ellipsis. A smaller room cuts it further.
void FitAttrName(const char* name, char* out, size_t room) {
  if (room == 0) return;
  out[0] = 0;
  if (name == nullptr) return;
  const size_t n = std::strlen(name);
  if (n <= 19) {
    std::snprintf(out, room, "%s", name);
    return;
  }
  std::snprintf(out, room, "%.18s%c", name, static_cast<char>(kEllipsis));
}

// The band is the value column, whose left edge PlaceParEditField works out in the same way;
// change both together. For a list from 0 to 228 it starts at 0.64 * 200 = 128 and ends before
// 200.
bool InParBoolBand(const tb::Rect& list, int16_t h) {
  const int32_t width = int32_t{list.right} - list.left;
  const int32_t from = list.left + static_cast<int32_t>(0.64 * (width - 28));
  return h >= from && h < list.right - 28;
}

// Returns the record's type, or -1 with an empty text when the position has no record. The text is
// built in a local buffer and cut to room at the end.
int16_t FormatParValue(tb::Handle pars, int32_t position, char* text, size_t room, int16_t* type) {
  if (room > 0) text[0] = 0;
  const int32_t at = FindParRecord(pars, position);
  if (at < 0) return -1;
  const char* rec = *pars + at;
  const int16_t t = ParRecordType(rec);
  const double v = ParRecordValue(rec);
  if (type != nullptr) *type = t;
  char buf[256] = "";
  // Clamped before rounding, because lround of a value outside the range of long has no defined
  // result.
  const double clamped = std::fmax(-2147483647.0, std::fmin(2147483647.0, v));
  const long rounded = std::lround(clamped);
  switch (t) {
    case 0:
    case 5:
    case 7:
    case 11: std::snprintf(buf, sizeof buf, "%ld", rounded); break;
    case 2: FormatDlgNumber(buf, 2, v); break;
    case 3:
    case 4:
    case 6: FormatDlgNumber(buf, 0, v); break;
    case 8:
    case 9:
    case 10: {
      // The attribute's name by its index: line types, materials, fills.
      const int16_t kind = t == 8 ? 2 : t == 9 ? 6 : 3;
      char name[256] = "";
      // The index is held to the int16_t range before the cast, since converting a double that
      // does not fit is undefined.
      const int16_t err = GetAttrName(static_cast<AttrKind>(kind), static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, v))), name);
      if (err == 0) FitAttrName(name, buf, sizeof buf);
      else if (err == 1907) GetCStr(buf, 643);
      else if (t == 9) GetCStr(buf, 642);
      break;
    }
    case 12: std::snprintf(buf, sizeof buf, "%s", ParRecordString(rec)); break;
    // Any value that rounds to something other than 0 shows as 1: 0.4 gives 0, 2 gives 1.
    case 13: std::snprintf(buf, sizeof buf, "%d", rounded != 0 ? 1 : 0); break;
    default: std::snprintf(buf, sizeof buf, "bad Type!"); break;
  }
  std::snprintf(text, room, "%s", buf);
  return t;
}

// Joins four fields with tabs: description, value, covered mark and kind of row. "Width" with
// "1.20", not covered and not of type 13, gives "Width\t1.20\t2C\tN", 15 bytes.
int32_t MakeParCell(const char* description, const char* value, bool covered, int16_t type, char* out, size_t room) {
  const int n = std::snprintf(out, room, "%s\t%s\t%s\t%s", description != nullptr ? description : "",
                              value != nullptr ? value : "", covered ? "1C" : "2C", type == 13 ? "B" : "N");
  // snprintf returns the length the whole text would have had, so a cut one is brought back to
  // what was written: 650 with a room of 600 becomes 599.
  return n < 0 ? 0 : std::min<int32_t>(n, static_cast<int32_t>(room) - 1);
}

// The record's type decides which argument counts: text for a text record, value for the others.
// True only when the value differs and was stored, so a failed store reads as no change.
bool ChangeParValue(tb::Handle pars, int32_t position, double value, const char* text) {
  const int32_t at = FindParRecord(pars, position);
  if (at < 0) return false;
  const char* rec = *pars + at;
  if (ParRecordType(rec) != kParTypeText) {
    if (std::fabs(ParRecordValue(rec) - value) <= kSame) return false;
    return SetParValue(pars, nullptr, position, nullptr, value, nullptr, true, nullptr) == 0;
  }
  const char* now = text != nullptr ? text : "";
  if (std::strcmp(now, ParRecordString(rec)) == 0) return false;
  return SetParValue(pars, nullptr, position, nullptr, 0.0, now, true, nullptr) == 0;
}

// Gives a new handle that the caller disposes, holding what follows record B. If A and B take 32
// bytes each and the list 100, the copy starts at 64 and holds 36. A list with nothing to keep
// gives an empty handle; nil means there was no memory.
tb::Handle ParsWithoutSizes(tb::Handle pars) {
  const int32_t bAt = FindParRecord(pars, 1);
  const int32_t size = Size(pars);
  int32_t from = -1;
  if (bAt >= 0) from = bAt + ReadI32(*pars + bAt);
  // Fewer than three records of 24 bytes: the element keeps no parameters.
  const int32_t keep = (size < 3 * kParRecordMin || from < 0 || from >= size) ? 0 : size - from;
  tb::Handle out = NewHdl(keep);
  if (out == nullptr) return nullptr;
  if (keep > 0) std::memcpy(*out, *pars + from, static_cast<size_t>(keep));
  return out;
}

// Gives a new handle and leaves both inputs to the caller. Nil when the part has no records or
// memory runs out, and BuildParList then goes on with the part's own records.
tb::Handle MergeElemParList(tb::Handle partRecords, tb::Handle elemPars) {
  const int32_t size = Size(partRecords);
  if (size <= 0) return nullptr;
  // A and B stay the part's; its own parameters take the element's values (MergeParLists).
  const int32_t bAt = FindParRecord(partRecords, 1);
  // The byte where the part's own parameters begin, just behind B. A list without a B is taken
  // whole as sizes, so nothing in it is merged.
  const int32_t own = bAt < 0 ? size : bAt + ReadI32(*partRecords + bAt);
  const int32_t elemSize = Size(elemPars);
  tb::Handle merged = nullptr;
  MergeParLists(*partRecords + own, CountPars(*partRecords + own, nullptr, size - own), size - own,
                elemSize > 0 ? *elemPars : nullptr, CountPars(elemPars != nullptr ? *elemPars : nullptr, nullptr, elemSize),
                elemSize, &merged);
  if (merged == nullptr) return nullptr;
  const int32_t mergedSize = GetHdlSize(merged);
  tb::Handle h = NewHdl(own + mergedSize);
  if (h != nullptr) {
    std::memcpy(*h, *partRecords, static_cast<size_t>(own));
    if (mergedSize > 0) std::memcpy(*h + own, *merged, static_cast<size_t>(mergedSize));
  }
  DisposeHdl(merged);
  return h;
}

// An empty list is turned into nil, so callers have one case to test, and the descriptions are
// freed with it, as they mean nothing without records. Otherwise the caller owns both handles.
tb::Handle ReadPartParRecords(int32_t partIndex, tb::Handle* descriptions, int32_t descOffset[64]) {
  if (descriptions != nullptr) *descriptions = nullptr;
  tb::Handle recs = nullptr;
  GetLibPartParList(partIndex, nullptr, true, &recs, descOffset, descriptions, false);
  if (recs != nullptr && GetHdlSize(recs) == 0) KillHdl(&recs);
  if (recs == nullptr && descriptions != nullptr) KillHdl(descriptions);
  return recs;
}

// ---- The list in a dialog ----

void InitAttrPopups(LibSetDlgState* state, int16_t materialItem) {
  if (state == nullptr) return;
  state->materialPopupItem = materialItem;
  state->lineTypePopupItem = static_cast<int16_t>(materialItem + 1);
  // The pop-ups start on their first entry; an item that is no control (a dialog that types these
  // rows as numbers) is left alone.
  tb::DialogPtr dialog = state->dialog;
  // Without a dialog in the state the current port is taken as the dialog, so the caller must have
  // made the dialog's port current by then.
  if (dialog == nullptr) {
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    dialog = reinterpret_cast<tb::DialogPtr>(port);
  }
  FillAttrPopup(dialog, state->materialPopupItem, kAttrMaterial, &gMaterialPopup);
  FillAttrPopup(dialog, state->lineTypePopupItem, kAttrLineType, &gLineTypePopup);
}

// Creates the list with no selection and hides all edit items until a row is clicked. The row
// height follows the font of the base item: size 12, also used when no size is known, gives 19.
void NewParList(LibSetDlgState* state, const ParListItems& items) {
  gItems = items;
  int16_t font = 0, size = 0;
  GetDItemFont(items.base, &font, &size);
  const int16_t rowHeight = static_cast<int16_t>((size > 0 ? size : 12) + 7);
  NewDItemList(items.list, 0, kParListDef, rowHeight, true, false, false, &state->parList);
  state->selRow = -1;
  state->editItem = 0;
  const tb::Rect list = ListRect(state);
  tb::Rect frame = DItemRectOf(GetCurrDlgWin(), items.base);
  state->listRect = list;
  state->frameRect = frame;
  // The place of the topmost visible row; PlaceParEditField moves a copy of it down by whole rows.
  state->rowRect = tb::Rect{static_cast<int16_t>(list.top), frame.left, static_cast<int16_t>(list.top + rowHeight),
                            static_cast<int16_t>(list.right - 5)};
  for (int16_t i = items.base; i <= items.base + 3; ++i) HideDItem(i, true);
  for (int16_t i : {items.pen, items.material, items.lineType}) HideDItem(i, true);
  SetDItemDrawProc(items.list, DrawParList);
}

// Replaces the records in the state and rebuilds the rows. The element's values count only with
// keepValues and a list that is not empty; otherwise the part's defaults show. Without a list the
// records are still loaded, but no rows are made.
void BuildParList(LibSetDlgState* state, int32_t partIndex, bool keepValues, int16_t kind, tb::Handle elemPars) {
  KillHdl(&state->pars);
  KillHdl(&state->previewPars);
  KillHdl(&state->descriptions);
  tb::Handle recs = ReadPartParRecords(partIndex, &state->descriptions, state->descOffset);
  if (recs != nullptr && keepValues && Size(elemPars) > 0) {
    tb::Handle merged = MergeElemParList(recs, elemPars);
    if (merged != nullptr) {
      DisposeHdl(recs);
      recs = merged;
    }
  }
  if (recs == nullptr && keepValues && Size(elemPars) > 0) {
    // A part whose list cannot be read (a room's built-in stamp): the element's own parameters
    // behind empty sizes.
    char sizes[64];
    // The sizes are needed as fillers: the rows start behind them, and ParsWithoutSizes cuts the
    // list after the second record. Each has room for 32 of the 64 bytes.
    const int32_t a = MakeParRecord(sizes, 32, "A", kParTypeLength, 0.0, nullptr);
    const int32_t b = MakeParRecord(sizes + a, 32, "B", kParTypeLength, 0.0, nullptr);
    recs = NewHdl(a + b + Size(elemPars));
    if (recs != nullptr) {
      std::memcpy(*recs, sizes, static_cast<size_t>(a + b));
      std::memcpy(*recs + a + b, *elemPars, static_cast<size_t>(Size(elemPars)));
    }
  }
  state->pars = recs;
  // Capped so that the count fits an int16_t, as list rows do.
  state->parCount = static_cast<int16_t>(recs != nullptr ? std::min<int32_t>(CountPars(*recs, nullptr, Size(recs)), 32000) : 0);
  // Lamps keep their first seven parameters on the dialog's own items, rooms their first nineteen.
  state->firstPar = static_cast<int16_t>(kind == 4 ? 7 : kind == 6 ? 19 : 2);
  state->selRow = -1;
  state->editItem = 0;
  if (state->parList == nullptr) return;
  // Drawing is off while the rows are replaced, so the list is painted once, through InvalDItem,
  // and not cell by cell.
  tb::LDoDraw(tb::kFalse, state->parList);
  // A count of 0 makes the List Manager delete all rows.
  tb::LDelRow(0, 0, state->parList);
  // A lamp with 10 parameters gets 3 rows, for positions 7 to 9; with only 5 it gets none.
  const int16_t rows = static_cast<int16_t>(std::max(0, state->parCount - state->firstPar));
  if (rows > 0) tb::LAddRow(rows, 0, state->parList);
  for (int32_t p = state->firstPar; p < state->parCount; ++p) SetParListCell(state, p, false);
  tb::LDoDraw(tb::kTrue, state->parList);
  InvalDItem(gItems.list);
}

// Takes a position in the record list, not a row; the row is the position less firstPar. Covered
// marks the cell that lies under the edit item.
void SetParListCell(LibSetDlgState* state, int32_t position, bool covered) {
  if (state->parList == nullptr || position < state->firstPar || position >= state->parCount) return;
  char value[256];
  int16_t type = 0;
  if (FormatParValue(state->pars, position, value, sizeof value, &type) < 0) return;
  const char* desc = "";
  // Description offsets count from 1, and 0 means none. The table holds 64, so later parameters,
  // and offsets beyond the block, show an empty description.
  if (state->descriptions != nullptr && position < 64 && state->descOffset[position] > 0 &&
      state->descOffset[position] <= Size(state->descriptions)) {
    desc = *state->descriptions + state->descOffset[position] - 1;
  }
  char cell[600];
  const int32_t n = MakeParCell(desc, value, covered, type, cell, sizeof cell);
  tb::LSetCell(cell, static_cast<int16_t>(n), tb::Cell{static_cast<int16_t>(position - state->firstPar), 0},
               state->parList);
}

// Reads the edit item into the record of the selected row, so it must run before selRow or
// editItem changes. Returns true when the value really changed, and flags its position then.
bool StoreParEdit(LibSetDlgState* state, ParChangeFlags* flags, bool force) {
  if (state->selRow < 0 || state->editItem == 0) return false;
  const int32_t position = state->selRow + state->firstPar;
  const int32_t at = FindParRecord(state->pars, position);
  if (at < 0) return false;
  const int16_t type = ParRecordType(*state->pars + at);
  bool changed = false;
  if (type == kParTypeText) {
    char text[256] = "";
    GetDItemText(state->editItem, text);
    changed = ChangeParValue(state->pars, position, 0.0, text);
  } else if (const AttrPopup* popup = PopupOfType(type, state->editItem)) {
    // The pop-up's entry stands for an attribute index; an entry that stands for none keeps the value.
    const int16_t index = AttrOfEntry(*popup, GetDItemValue(state->editItem));
    if (index != 0) changed = ChangeParValue(state->pars, position, index, nullptr);
  } else {
    changed = ChangeParValue(state->pars, position, GetDItemValue(state->editItem), nullptr);
  }
  if (changed) FlagParPosition(flags, position);
  // Changed types 8 to 13 rewrite their cell at once. Other types wait for force, which
  // ParListClick passes when it leaves the row, because this call also takes the covered mark off.
  if (force || (changed && type >= 8 && type <= 13)) SetParListCell(state, position, false);
  return changed;
}

// Puts the edit item over the selected row, or hides it when the row is not wholly in sight.
// Selection and edit item stay set while it is hidden, so scrolling back brings it up again.
void PlaceParEditField(LibSetDlgState* state, bool always) {
  if (state->parList == nullptr) return;
  const tb::ListRec& l = **state->parList;
  const int16_t first = l.visible.top;
  const int16_t h = RowHeight(state);
  const bool shown = state->selRow >= 0 && state->editItem != 0 && state->selRow >= first && h > 0;
  tb::Rect place = state->rowRect;
  // With rows 19 high, row 5 and first visible row 2, the place moves down 3 * 19 = 57.
  if (shown) tb::OffsetRect(&place, 0, static_cast<int16_t>((state->selRow - first) * h));
  const bool whole = shown && place.bottom <= l.rView.bottom;
  const int16_t valueLeft = static_cast<int16_t>(l.rView.left + static_cast<int32_t>(0.64 * (l.rView.right - l.rView.left - 28)));
  const bool popup = IsPopupItem(GetCurrDlgWin(), state->editItem);
  if (!always && whole) {
    // Already over its row (a hidden item lies far outside the dialog): nothing to redo. A pop-up
    // sits centred on its row.
    const tb::Rect now = DItemRectOf(GetCurrDlgWin(), state->editItem);
    const int16_t top = popup ? static_cast<int16_t>(place.top + (h - (now.bottom - now.top)) / 2) : place.top;
    // Without this return each redraw would hide and show the field and select its text again, so
    // that the next key would replace what the user had typed.
    if (now.left == valueLeft && now.top == top) return;
  }
  // All edit items are hidden, not just the current one, since the row selected before may have
  // used another.
  for (int16_t i = gItems.base; i <= gItems.base + 3; ++i) HideDItem(i, true);
  for (int16_t i : {gItems.pen, gItems.material, gItems.lineType}) HideDItem(i, true);
  if (!whole) return;
  if (popup) {
    // A pop-up is shown first (a hidden control lies far outside) and then centred on the row.
    HideDItem(state->editItem, false);
    const tb::Rect now = DItemRectOf(GetCurrDlgWin(), state->editItem);
    const int16_t top = static_cast<int16_t>(place.top + (h - (now.bottom - now.top)) / 2);
    MoveDItem(state->editItem, static_cast<int16_t>(valueLeft - now.left), static_cast<int16_t>(top - now.top));
    SetParListCell(state, state->selRow + state->firstPar, true);
    return;
  }
  const tb::Rect now = DItemRectOf(GetCurrDlgWin(), state->editItem);
  MoveDItem(state->editItem, static_cast<int16_t>(valueLeft - now.left), static_cast<int16_t>(place.top - now.top));
  SetParListCell(state, state->selRow + state->firstPar, true);
  HideDItem(state->editItem, false);
  // The user types the new value at once: the field takes the keys with its text selected whole.
  tb::SelectDialogItemText(GetCurrDlgWin(), state->editItem, 0, 32767);
}

// Installed by NewParList as the list item's draw procedure. Placing comes before the list's own
// drawing, so the row under the edit item is already marked covered when the list is painted.
void DrawParList(tb::DialogPtr dialog, int16_t item) {
  // The list may have scrolled since the edit item was placed: it follows its row, or hides when
  // the row is out of sight.
  if (LibSetDlgState* state = CurLibSetDlgState(); state != nullptr && state->parList != nullptr) {
    PlaceParEditField(state, false);
  }
  if (tb::UserItemProcPtr draw = GetDlgListDrawProc()) draw(dialog, item);
}

// Order matters: the old row is stored while selRow and editItem still point to it, and only then
// is the new selection read. changed becomes true for a stored edit or a switched type 13 row.
void ParListClick(LibSetDlgState* state, ParChangeFlags* flags, tb::Point where, bool* changed) {
  if (changed != nullptr) *changed = false;
  if (state->parList == nullptr) return;
  if (state->selRow >= 0 && state->editItem != 0) {
    if (StoreParEdit(state, flags, true) && changed != nullptr) *changed = true;
    HideDItem(state->editItem, true);
  }
  const int16_t previous = state->selRow;
  tb::Cell c{0, 0};
  state->selRow = tb::LGetSelect(tb::kTrue, &c, state->parList) ? c.v : -1;
  // Cleared before the type is known, so a type 13 row or a click on no row leaves nothing for
  // StoreParEdit to read.
  state->editItem = 0;
  if (previous >= 0 && previous != state->selRow) SetParListCell(state, previous + state->firstPar, false);
  if (state->selRow < 0) return;
  const int32_t position = state->selRow + state->firstPar;
  const int32_t at = FindParRecord(state->pars, position);
  if (at < 0) return;
  // Fetched only after the old edit is stored, since storing may change the record block.
  const char* rec = *state->pars + at;
  const int16_t type = ParRecordType(rec);
  if (type == 13) {
    if (InParBoolBand(ListRect(state), where.h)) {
      // Switches between 0 and 1 by the rounded value, so a stored 2 becomes 0. A click outside
      // the value column only selects the row.
      ChangeParValue(state->pars, position, std::lround(ParRecordValue(rec)) != 0 ? 0.0 : 1.0, nullptr);
      SetParListCell(state, position, false);
      FlagParPosition(flags, position);
      if (changed != nullptr) *changed = true;
    }
    return;
  }
  state->editItem = EditItemOfType(type);
  if (type == kParTypeText) SetDItemText(state->editItem, ParRecordString(rec));
  else if (const AttrPopup* popup = PopupOfType(type, state->editItem)) SetDItemValue(state->editItem, false, EntryOfAttr(*popup, ParRecordValue(rec)));
  else SetDItemValue(state->editItem, false, ParRecordValue(rec));
  // The value is set before the item is placed, so that the text selected there is the new row's.
  PlaceParEditField(state, true);
}

// Resizes the element's handle in place, so whoever holds it keeps a valid one. When memory runs
// out it is left empty and does not keep its old parameters.
void CopyParsToElem(LibSetDlgState* state, tb::Handle elemPars) {
  if (elemPars == nullptr) return;
  tb::Handle rest = ParsWithoutSizes(state->pars);
  if (rest == nullptr) {
    SetHandleSizeErr(elemPars, 0);
    return;
  }
  const int32_t n = GetHdlSize(rest);
  if (SetHandleSizeErr(elemPars, n) != 0) SetHandleSizeErr(elemPars, 0);
  else if (n > 0) std::memcpy(*elemPars, *rest, static_cast<size_t>(n));
  DisposeHdl(rest);
}
