#include "library/lib_par_list.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/string_compare.h"
#include "base/memory_blocks.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "library/lib_part_data.h"
#include "library/par_lists.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/dialogs/settings_dlg_common.h"

namespace {

constexpr double kSame = 0.0001;
constexpr unsigned char kEllipsis = 0x85;
constexpr int16_t kParListDef = 4;

ParListItems gItems{};

int32_t ReadI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

int32_t Size(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }

// The length of a terminated text within room bytes; -1 when no terminator is there.
int32_t TermLen(const char* p, int32_t room) {
  if (room <= 0) return -1;
  const void* z = std::memchr(p, 0, static_cast<size_t>(room));
  return z == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(z) - p);
}

// The edit item of a record type.
int16_t EditItemOfType(int16_t type) {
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

tb::Rect ListRect(const LibSetDlgState* s) {
  return s->parList != nullptr ? (**s->parList).rView : tb::Rect{};
}

int16_t RowHeight(const LibSetDlgState* s) { return s->parList != nullptr ? (**s->parList).cellSize.v : 0; }

}  // namespace

bool IsParRecordValid(const char* records, int32_t size, int32_t at) {
  if (records == nullptr || at < 0 || size - at < kParRecordHeader + 1) return false;
  const int32_t len = ReadI32(records + at);
  if (len < kParRecordHeader + 1 || len > size - at) return false;
  const char* rec = records + at;
  const int32_t nameLen = TermLen(rec + kParRecordHeader, len - kParRecordHeader);
  if (nameLen < 0) return false;
  if (ParRecordType(rec) == kParTypeText) {
    const int32_t after = kParRecordHeader + nameLen + 1;
    if (TermLen(rec + after, len - after) < 0) return false;
  }
  return true;
}

int16_t ParRecordType(const char* rec) {
  int16_t t;
  std::memcpy(&t, rec + 4, sizeof t);
  return t;
}
double ParRecordValue(const char* rec) {
  double v;
  std::memcpy(&v, rec + 8, sizeof v);
  return v;
}
const char* ParRecordName(const char* rec) { return rec + kParRecordHeader; }
const char* ParRecordString(const char* rec) {
  return rec + kParRecordHeader + std::strlen(rec + kParRecordHeader) + 1;
}

int32_t FindParRecordIn(const char* records, int32_t size, int32_t position) {
  if (position < 0) return -1;
  int32_t at = 0;
  for (int32_t p = 0;; ++p) {
    if (!IsParRecordValid(records, size, at)) return -1;
    if (p == position) return at;
    at += ReadI32(records + at);
  }
}

int32_t FindParRecord(tb::Handle pars, int32_t position) {
  return Size(pars) > 0 ? FindParRecordIn(*pars, Size(pars), position) : -1;
}

int32_t CountValidParRecords(const char* records, int32_t size) {
  int32_t n = 0, at = 0;
  while (IsParRecordValid(records, size, at)) {
    at += ReadI32(records + at);
    ++n;
  }
  return n;
}

void FlagParPosition(ParChangeFlags* flags, int32_t position) {
  if (flags == nullptr || position < 0 || position >= kParFlagPositions) return;
  flags->edited[position] = 1;
  flags->any = 1;
}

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

bool InParBoolBand(const tb::Rect& list, int16_t h) {
  const int32_t width = int32_t{list.right} - list.left;
  const int32_t from = list.left + static_cast<int32_t>(0.64 * (width - 28));
  return h >= from && h < list.right - 28;
}

int16_t FormatParValueIn(tb::Handle pars, int32_t position, char* text, size_t room, int16_t* type) {
  if (room > 0) text[0] = 0;
  const int32_t at = FindParRecord(pars, position);
  if (at < 0) return -1;
  const char* rec = *pars + at;
  const int16_t t = ParRecordType(rec);
  const double v = ParRecordValue(rec);
  if (type != nullptr) *type = t;
  char buf[256] = "";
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
      const int16_t err = GetAttrName(static_cast<AttrKind>(kind), static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, v))), name);
      if (err == 0) FitAttrName(name, buf, sizeof buf);
      else if (err == 1907) GetCStr(buf, 643);
      else if (t == 9) GetCStr(buf, 642);
      break;
    }
    case 12: std::snprintf(buf, sizeof buf, "%s", ParRecordString(rec)); break;
    case 13: std::snprintf(buf, sizeof buf, "%d", rounded != 0 ? 1 : 0); break;
    default: std::snprintf(buf, sizeof buf, "bad Type!"); break;
  }
  std::snprintf(text, room, "%s", buf);
  return t;
}

int32_t MakeParCell(const char* description, const char* value, bool covered, int16_t type, char* out, size_t room) {
  const int n = std::snprintf(out, room, "%s\t%s\t%s\t%s", description != nullptr ? description : "",
                              value != nullptr ? value : "", covered ? "1C" : "2C", type == 13 ? "B" : "N");
  return n < 0 ? 0 : std::min<int32_t>(n, static_cast<int32_t>(room) - 1);
}

bool SetParValue(tb::Handle pars, int32_t position, double value, const char* text) {
  const int32_t at = FindParRecord(pars, position);
  if (at < 0) return false;
  char* rec = *pars + at;
  if (ParRecordType(rec) != kParTypeText) {
    if (std::fabs(ParRecordValue(rec) - value) <= kSame) return false;
    std::memcpy(rec + 8, &value, sizeof value);
    return true;
  }
  const char* old = ParRecordString(rec);
  const std::string now = text != nullptr ? text : "";
  if (now == old) return false;
  // The record grows or shrinks to hold the new string, its length a multiple of 8.
  const int32_t oldLen = ReadI32(rec);
  const int32_t nameEnd = kParRecordHeader + static_cast<int32_t>(std::strlen(ParRecordName(rec))) + 1;
  int32_t newLen = nameEnd + static_cast<int32_t>(now.size()) + 1;
  newLen = (newLen + 7) / 8 * 8;
  const int32_t total = Size(pars);
  std::string bytes(*pars, static_cast<size_t>(total));
  std::string record = bytes.substr(static_cast<size_t>(at), static_cast<size_t>(nameEnd));
  record += now;
  record.resize(static_cast<size_t>(newLen), '\0');
  std::memcpy(record.data(), &newLen, sizeof newLen);
  bytes.replace(static_cast<size_t>(at), static_cast<size_t>(oldLen), record);
  if (SetHandleSizeErr(pars, static_cast<int32_t>(bytes.size())) != 0) return false;
  std::memcpy(*pars, bytes.data(), bytes.size());
  return true;
}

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

tb::Handle MergeElemPars(tb::Handle partRecords, tb::Handle elemPars) {
  const int32_t size = Size(partRecords);
  if (size <= 0) return nullptr;
  std::string out;
  const int32_t elemSize = Size(elemPars);
  for (int32_t p = 0;; ++p) {
    const int32_t at = FindParRecord(partRecords, p);
    if (at < 0) break;
    const char* rec = *partRecords + at;
    std::string take(rec, static_cast<size_t>(ReadI32(rec)));
    if (p >= 2 && elemSize > 0) {
      for (int32_t q = 0;; ++q) {
        const int32_t eAt = FindParRecordIn(*elemPars, elemSize, q);
        if (eAt < 0) break;
        const char* e = *elemPars + eAt;
        if (ParRecordType(e) == ParRecordType(rec) && EqualStrNoCase(ParRecordName(e), ParRecordName(rec))) {
          // The element's value under the part's own name.
          if (ParRecordType(e) == kParTypeText) {
            const int32_t nameEnd = kParRecordHeader + static_cast<int32_t>(std::strlen(ParRecordName(rec))) + 1;
            take.resize(static_cast<size_t>(nameEnd));
            take += ParRecordString(e);
            int32_t len = static_cast<int32_t>(take.size()) + 1;
            len = (len + 7) / 8 * 8;
            take.resize(static_cast<size_t>(len), '\0');
            std::memcpy(take.data(), &len, sizeof len);
          } else {
            const double v = ParRecordValue(e);
            std::memcpy(take.data() + 8, &v, sizeof v);
          }
          break;
        }
      }
    }
    out += take;
  }
  tb::Handle h = NewHdl(static_cast<int32_t>(out.size()));
  if (h != nullptr && !out.empty()) std::memcpy(*h, out.data(), out.size());
  return h;
}

tb::Handle ReadPartParRecords(int32_t partIndex, tb::Handle* descriptions, int32_t descOffset[64]) {
  if (descriptions != nullptr) *descriptions = nullptr;
  if (descOffset != nullptr) std::memset(descOffset, 0, 64 * sizeof(int32_t));
  if (partIndex <= 0 || LoadLibPartData(partIndex) != 0) return nullptr;
  tb::Handle pard = LibPartParameters(partIndex);
  const int32_t size = Size(pard);
  if (size < kParListHeaderSize || CheckParList(*pard, size) != 0) return nullptr;
  ParListHeader header{};
  std::memcpy(&header, *pard, sizeof header);
  tb::Handle recs = NewHdl(header.recordLength);
  if (recs == nullptr) return nullptr;
  std::memcpy(*recs, *pard + kParListHeaderSize, static_cast<size_t>(header.recordLength));
  if (descriptions != nullptr && descOffset != nullptr && header.descLength > 0) {
    // CheckParList keeps the block inside the data.
    tb::Handle d = NewHdl(header.descLength + 1);
    if (d != nullptr) {
      std::memcpy(*d, *pard + header.descOffset, static_cast<size_t>(header.descLength));
      (*d)[header.descLength] = 0;
      int32_t at = 0;
      for (int32_t i = 0; i < 64 && at < header.descLength; ++i) {
        descOffset[i] = at + 1;
        at += static_cast<int32_t>(std::strlen(*d + at)) + 1;
      }
      *descriptions = d;
    }
  }
  return recs;
}

// ---- The list in a dialog ----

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
  state->rowRect = tb::Rect{static_cast<int16_t>(list.top), frame.left, static_cast<int16_t>(list.top + rowHeight),
                            static_cast<int16_t>(list.right - 5)};
  for (int16_t i = items.base; i <= items.base + 3; ++i) HideDItem(i, true);
  for (int16_t i : {items.pen, items.material, items.lineType}) HideDItem(i, true);
}

void BuildParList(LibSetDlgState* state, int32_t partIndex, bool keepValues, int16_t kind, tb::Handle elemPars) {
  KillHdl(&state->pars);
  KillHdl(&state->previewPars);
  KillHdl(&state->descriptions);
  tb::Handle recs = ReadPartParRecords(partIndex, &state->descriptions, state->descOffset);
  if (recs != nullptr && keepValues && Size(elemPars) > 0) {
    tb::Handle merged = MergeElemPars(recs, elemPars);
    if (merged != nullptr) {
      DisposeHdl(recs);
      recs = merged;
    }
  }
  if (recs == nullptr && keepValues && Size(elemPars) > 0) {
    // A part whose list cannot be read (a room's built-in stamp): the element's own parameters
    // behind empty sizes.
    char sizes[64];
    const int32_t a = MakeParRecord(sizes, 32, "A", kParTypeLength, 0.0, nullptr);
    const int32_t b = MakeParRecord(sizes + a, 32, "B", kParTypeLength, 0.0, nullptr);
    recs = NewHdl(a + b + Size(elemPars));
    if (recs != nullptr) {
      std::memcpy(*recs, sizes, static_cast<size_t>(a + b));
      std::memcpy(*recs + a + b, *elemPars, static_cast<size_t>(Size(elemPars)));
    }
  }
  state->pars = recs;
  state->parCount = static_cast<int16_t>(recs != nullptr ? std::min<int32_t>(CountValidParRecords(*recs, Size(recs)), 32000) : 0);
  // Lamps keep their first seven parameters on the dialog's own items, rooms their first nineteen.
  state->firstPar = static_cast<int16_t>(kind == 4 ? 7 : kind == 6 ? 19 : 2);
  state->selRow = -1;
  state->editItem = 0;
  if (state->parList == nullptr) return;
  tb::LDoDraw(tb::kFalse, state->parList);
  tb::LDelRow(0, 0, state->parList);
  const int16_t rows = static_cast<int16_t>(std::max(0, state->parCount - state->firstPar));
  if (rows > 0) tb::LAddRow(rows, 0, state->parList);
  for (int32_t p = state->firstPar; p < state->parCount; ++p) SetParListCell(state, p, false);
  tb::LDoDraw(tb::kTrue, state->parList);
  InvalDItem(gItems.list);
}

void SetParListCell(LibSetDlgState* state, int32_t position, bool covered) {
  if (state->parList == nullptr || position < state->firstPar || position >= state->parCount) return;
  char value[256];
  int16_t type = 0;
  if (FormatParValueIn(state->pars, position, value, sizeof value, &type) < 0) return;
  const char* desc = "";
  if (state->descriptions != nullptr && position < 64 && state->descOffset[position] > 0 &&
      state->descOffset[position] <= Size(state->descriptions)) {
    desc = *state->descriptions + state->descOffset[position] - 1;
  }
  char cell[600];
  const int32_t n = MakeParCell(desc, value, covered, type, cell, sizeof cell);
  tb::LSetCell(cell, static_cast<int16_t>(n), tb::Cell{static_cast<int16_t>(position - state->firstPar), 0},
               state->parList);
}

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
    changed = SetParValue(state->pars, position, 0.0, text);
  } else if (type == 8 || type == 9 || type == 11) {
    changed = SetParValue(state->pars, position, GetDItemValue(state->editItem), nullptr);
  } else {
    changed = SetParValue(state->pars, position, GetDItemValue(state->editItem), nullptr);
  }
  if (changed) FlagParPosition(flags, position);
  if (force || (changed && type >= 8 && type <= 13)) SetParListCell(state, position, false);
  return changed;
}

void PlaceParEditField(LibSetDlgState* state) {
  if (state->parList == nullptr) return;
  for (int16_t i = gItems.base; i <= gItems.base + 3; ++i) HideDItem(i, true);
  for (int16_t i : {gItems.pen, gItems.material, gItems.lineType}) HideDItem(i, true);
  if (state->selRow < 0 || state->editItem == 0) return;
  const tb::ListRec& l = **state->parList;
  const int16_t first = l.visible.top;
  const int16_t h = RowHeight(state);
  if (state->selRow < first || h <= 0) return;
  tb::Rect place = state->rowRect;
  tb::OffsetRect(&place, 0, static_cast<int16_t>((state->selRow - first) * h));
  if (place.bottom > l.rView.bottom) return;
  const tb::Rect now = DItemRectOf(GetCurrDlgWin(), state->editItem);
  const int16_t valueLeft = static_cast<int16_t>(l.rView.left + static_cast<int32_t>(0.64 * (l.rView.right - l.rView.left - 28)));
  MoveDItem(state->editItem, static_cast<int16_t>(valueLeft - now.left), static_cast<int16_t>(place.top - now.top));
  SetParListCell(state, state->selRow + state->firstPar, true);
  HideDItem(state->editItem, false);
  // The user types the new value at once: the field takes the keys with its text selected whole.
  tb::SelectDialogItemText(GetCurrDlgWin(), state->editItem, 0, 32767);
}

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
  state->editItem = 0;
  if (previous >= 0 && previous != state->selRow) SetParListCell(state, previous + state->firstPar, false);
  if (state->selRow < 0) return;
  const int32_t position = state->selRow + state->firstPar;
  const int32_t at = FindParRecord(state->pars, position);
  if (at < 0) return;
  const char* rec = *state->pars + at;
  const int16_t type = ParRecordType(rec);
  if (type == 13) {
    if (InParBoolBand(ListRect(state), where.h)) {
      SetParValue(state->pars, position, std::lround(ParRecordValue(rec)) != 0 ? 0.0 : 1.0, nullptr);
      SetParListCell(state, position, false);
      FlagParPosition(flags, position);
      if (changed != nullptr) *changed = true;
    }
    return;
  }
  state->editItem = EditItemOfType(type);
  if (type == kParTypeText) SetDItemText(state->editItem, ParRecordString(rec));
  else SetDItemValue(state->editItem, false, ParRecordValue(rec));
  PlaceParEditField(state);
}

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
