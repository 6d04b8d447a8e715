/*
 * Reads, lists and stores the room categories, runs the dialog that edits them, and carries the
 * outcome over to the placed rooms. The dialog works on one current category: ShowCat loads its
 * record into the items, StoreCurrent writes the items back, and Refill sorts the list rows anew
 * from the records. At opening it saves the attribute block and takes a snapshot of each
 * category's stamp part. After the dialog, ApplyCatChanges compares both with the new state and
 * updates the rooms, so the saved block has to outlive that call.
 */
#include "library/room_cat_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "geom/elem_extents.h"
#include "library/eval_cache.h"
#include "library/lib_par_list.h"
#include "library/lib_preview.h"
#include "library/lib_settings_dlgs.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/part_eval.h"
#include "library/room_stamp_part.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/port_state.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "settings/default_settings.h"
#include "settings/lib_settings_records.h"
#include "windows/open_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kRoomCatDlg = 1302;
constexpr int32_t kRoomCategoryAt = 260;  // the room record's category (int16)
constexpr int16_t kRowHeight = 17;
constexpr int16_t kPartKindList = 420;  // 8: the room stamp's none-text
constexpr int16_t kNoStampItem = 8;

// Items of dialog 1302.
enum : int16_t {
  kCStampPop = 5, kCList = 6, kCPreview = 7, kCParBase = 8, kCParList = 16, kCByCode = 21, kCByName = 22,
  kCSwatch = 27, kCCode = 28, kCName = 29, kCNew = 30, kCDelete = 31, kCNoStamp = 32, kCNextStamp = 33,
  kCPrevStamp = 34, kCCodeMark = 36, kCNameMark = 37,
};

// The sort order, true for code and false for name, which outlasts one run of the dialog.
// FillRoomCatList sorts by it and IsCatOutOfOrder compares by it, so a change calls for a refill;
// until then the rows still stand in the other order.
bool gByCode = true;

// The source need not end with a zero within fromSize, but room must be at least 1 because room -
// 1 is unsigned. Text that is too long is cut to room - 1 characters, and the rest of the target
// is zeroed.
void CopyTerminated(char* to, size_t room, const char* from, size_t fromSize) {
  const size_t n = std::min(room - 1, strnlen(from, fromSize));
  std::memset(to, 0, room);
  std::memcpy(to, from, n);
}

// The key of a category by the order.
void CatKey(int16_t category, bool byCode, char* key, size_t room) {
  // A category that cannot be read gives an empty key, because ReadRoomCat clears the record
  // before it looks for one.
  RoomCatRec rec{};
  ReadRoomCat(category, &rec, nullptr);
  if (byCode) CopyTerminated(key, room, rec.catCode, sizeof rec.catCode);
  else CopyTerminated(key, room, rec.head.name, sizeof rec.head.name);
}

// A member's copy of a shared project whose restrictions are not lifted.
bool MadeInMemberCopy() {
  const CoreHooks& hooks = GetCoreHooks();
  return hooks.shareMode() == kShareModeMember && hooks.memberOverride() == 0;
}

// Holds a coordinate at the int16 limits instead of letting it wrap: left 32760 plus 24 gives
// 32767, not a negative number.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

// Draws one row of the category list: colour swatch, code, name. A highlight message just inverts
// the row, so a second one restores it; messages other than draw and highlight are ignored.
void RoomCatListDef(int16_t msg, tb::Boolean select, tb::Rect* r, tb::Cell, int16_t offset, int16_t len,
                    tb::ListHandle lh) {
  if (lh == nullptr || *lh == nullptr || r == nullptr) return;
  if (msg == tb::lHiliteMsg) {
    tb::InvertRect(r);
    return;
  }
  if (msg != tb::lDrawMsg) return;
  tb::EraseRect(r);
  const tb::ListRec& l = **lh;
  const int32_t size = l.cells != nullptr && *l.cells != nullptr ? tb::GetHandleSize(reinterpret_cast<tb::Handle>(l.cells)) : 0;
  // A row that was added but has no cell data yet, or too little of it, stays blank. The sum is
  // done in int, so a large offset cannot wrap past the check.
  if (offset >= 0 && len >= static_cast<int16_t>(sizeof(RoomCatCell)) && offset + len <= size) {
    RoomCatCell cell;
    std::memcpy(&cell, *l.cells + offset, sizeof cell);
    tb::ClipSave clip(*r);
    const tb::Rect swatch{Clamp16(r->top + 3), Clamp16(r->left + 4), Clamp16(r->bottom - 3), Clamp16(r->left + 18)};
    tb::RGBColor saved{};
    tb::GetForeColor(&saved);
    const tb::RGBColor colour{cell.rgb[0], cell.rgb[1], cell.rgb[2]};
    tb::RGBForeColor(&colour);
    tb::PaintRect(&swatch);
    // The previous colour comes back before the frame and the texts, which would otherwise be
    // drawn in the category's colour.
    tb::RGBForeColor(&saved);
    tb::FrameRect(&swatch);
    char text[64];
    CopyTerminated(text, sizeof text, cell.catCode, sizeof cell.catCode);
    const int16_t base = Clamp16(r->bottom - 4);
    tb::MoveTo(Clamp16(r->left + 24), base);
    tb::DrawText(text, 0, static_cast<int16_t>(std::strlen(text)));
    CopyTerminated(text, sizeof text, cell.name, sizeof cell.name);
    tb::MoveTo(Clamp16(r->left + 90), base);
    tb::DrawText(text, 0, static_cast<int16_t>(std::strlen(text)));
  }
  // The selection is inverted last, over the finished row; anything drawn after it would spoil the
  // effect. A blank row is inverted too.
  if (select != 0) tb::InvertRect(r);
}

}  // namespace

// Fills *out in every case: when there is no usable record it holds empty texts and white, and the
// result is false. A handle given for the parameters is emptied first, so it cannot keep those of
// another category.
bool ReadRoomCat(int16_t category, RoomCatRec* out, tb::Handle pars) {
  std::memset(out, 0, sizeof *out);
  out->rgb[0] = out->rgb[1] = out->rgb[2] = 0xFFFF;
  if (pars != nullptr) tb::SetHandleSize(pars, 0);
  const char* rec = category > 0 ? GetAttrRec(kAttrRoomCat, category) : nullptr;
  if (rec == nullptr) return false;
  int32_t length = 0;
  std::memcpy(&length, rec, sizeof length);
  // The block's own bound of the record: the next record's offset or the block's end.
  tb::Handle block = GetAttrBlockHdl(kAttrRoomCat);
  const int32_t blockSize = block != nullptr && *block != nullptr ? tb::GetHandleSize(block) : 0;
  const int32_t at = static_cast<int32_t>(rec - *block);
  // The stated length must cover the fixed part and end inside the block. With the record at
  // offset 1000 of a 1400-byte block, a length above 400 is refused. Subtracting at from the block
  // size avoids the overflow that adding a damaged length could cause.
  if (length < kRoomCatFixedSize || at < 0 || length > blockSize - at) return false;
  std::memcpy(out, rec, sizeof *out);
  // Callers use these three fields as C strings, so their last bytes are forced to zero whatever
  // the record holds.
  out->catCode[sizeof out->catCode - 1] = 0;
  out->stampName[sizeof out->stampName - 1] = 0;
  out->head.name[sizeof out->head.name - 1] = 0;
  if (pars != nullptr && length > kRoomCatFixedSize) {
    // MemError belongs to the SetHandleSize just before it. When the handle cannot grow, the fixed
    // fields are still delivered and the result is true, with no parameters copied.
    if (tb::SetHandleSize(pars, length - kRoomCatFixedSize), tb::MemError() == 0) {
      std::memcpy(*pars, rec + kRoomCatFixedSize, static_cast<size_t>(length - kRoomCatFixedSize));
    }
  }
  return true;
}

// An error counts as no categories, which makes the dialog create a first one.
int16_t CountRoomCats() {
  int16_t count = 0;
  return GetAttrCount(kAttrRoomCat, &count) == 0 ? count : 0;
}

// Gives a new handle, owned by the caller, with the live categories' numbers as int16 in sorted
// order, or nil when memory is short. Numbers without a record are skipped. With codes "B" for 2,
// "a" for 3 and "b" for 5, the result is 3, 2, 5: case is ignored, and the stable sort leaves
// equal keys in number order.
tb::Handle SortedRoomCats(bool byCode) {
  int16_t max = 0;
  GetAttrMaxInd(kAttrRoomCat, &max);
  std::vector<int16_t> live;
  // The keys are looked up by category number, which starts at 1, so there is one entry more than
  // the highest number and entry 0 goes unused.
  std::vector<std::string> keys(static_cast<size_t>(std::max<int16_t>(max, 0)) + 1);
  for (int16_t i = 1; i <= max; ++i) {
    if (GetAttrRec(kAttrRoomCat, i) == nullptr) continue;
    char key[64];
    CatKey(i, byCode, key, sizeof key);
    keys[static_cast<size_t>(i)] = key;
    live.push_back(i);
  }
  std::stable_sort(live.begin(), live.end(), [&](int16_t a, int16_t b) {
    return CompareStrNoCase(keys[static_cast<size_t>(a)].c_str(), keys[static_cast<size_t>(b)].c_str()) < 0;
  });
  tb::Handle h = NewHdl(static_cast<int32_t>(live.size() * sizeof(int16_t)));
  if (h != nullptr && !live.empty()) std::memcpy(*h, live.data(), live.size() * sizeof(int16_t));
  return h;
}

// Adds a category and returns its number, or 0 on failure. A readable template supplies code,
// stamp name and colour but not the stamp parameters; the caller stores those afterwards with
// StoreRoomCat.
int16_t NewRoomCat(int16_t templ, const char* name) {
  char use[64] = "";
  if (name != nullptr && name[0] != 0) {
    std::snprintf(use, sizeof use, "%s", name);
  } else {
    for (int n = 1; n < 32767; ++n) {
      std::snprintf(use, sizeof use, "Untitled-%d", n);
      int16_t found = 0;
      const int16_t err = FindAttrByName(kAttrRoomCat, use, &found);
      // 1905 is the answer for a name nobody has, which ends the search. 0 means the name is taken
      // and the next number is tried: with "Untitled-1" in use, "Untitled-2" is taken. Other
      // errors give up.
      if (err == 1905) break;
      if (err != 0) return 0;
    }
  }
  // Cut to the 31 characters the record keeps before anything is stored, so that the search by
  // name at the end looks for exactly the text that was written.
  use[31] = 0;
  RoomCatRec rec{};
  RoomCatRec from{};
  const bool withTemplate = ReadRoomCat(templ, &from, nullptr);
  if (withTemplate) {
    std::memcpy(rec.catCode, from.catCode, sizeof rec.catCode);
    std::memcpy(rec.stampName, from.stampName, sizeof rec.stampName);
    std::memcpy(rec.rgb, from.rgb, sizeof rec.rgb);
  } else {
    rec.rgb[0] = rec.rgb[1] = rec.rgb[2] = 0xFFFF;
  }
  rec.head.length = kRoomCatFixedSize;
  std::memcpy(rec.head.name, use, std::strlen(use));
  rec.head.version = 2;
  // Made in a member's copy of a shared project: the category is the member's own.
  if (MadeInMemberCopy()) rec.head.flags |= kAttrClientFlag;
  tb::Ptr p = NewBlockClear(kRoomCatFixedSize);
  if (p == nullptr) {
    Beep(1);
    return 0;
  }
  std::memcpy(p, &rec, sizeof rec);
  const int16_t err = AddAttr(kAttrRoomCat, p);
  DisposeBlock(p);
  if (err != 0) return 0;
  int16_t index = 0;
  // AddAttr reports just an error code, so the new number is found through the name.
  return FindAttrByName(kAttrRoomCat, use, &index) == 0 ? index : 0;
}

// A category's own name counts as free for it: if 3 is called "Office", that name is free for 3
// and taken for 5. An empty name is not free, and neither is one whose search fails with another
// error.
bool IsCatNameFree(int16_t category, const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  int16_t found = 0;
  const int16_t err = FindAttrByName(kAttrRoomCat, name, &found);
  return err == 1905 || (err == 0 && found == category);
}

// Rewrites the whole record of an existing category. A null stampName or null pars keeps what the
// record has, while a null code empties the code. Name and code are cut to 31 and 15 characters,
// but a stamp name that is too long is refused, since a shortened one would name a different part.
bool StoreRoomCat(int16_t category, const char* name, const char* code, const uint16_t rgb[3],
                  const char* stampName, tb::Handle pars) {
  if (category <= 0 || name == nullptr || name[0] == 0) return false;
  if (stampName != nullptr && std::strlen(stampName) > sizeof(RoomCatRec::stampName) - 1) return false;
  const char* old = GetAttrRec(kAttrRoomCat, category);
  RoomCatRec fixed{};
  tb::Handle oldPars = tb::NewHandle(0);
  if (oldPars == nullptr) return false;
  if (old == nullptr || !ReadRoomCat(category, &fixed, oldPars)) {
    KillHdl(&oldPars);
    return false;
  }
  int32_t oldLength = 0;
  std::memcpy(&oldLength, old, sizeof oldLength);
  // This may be the handle read from the old record, so oldPars can be released only after its
  // bytes are copied into the new one.
  const tb::Handle use = pars != nullptr ? pars : oldPars;
  const int32_t parsSize = use != nullptr && *use != nullptr ? GetHdlSize(use) : 0;
  std::vector<char> rec(static_cast<size_t>(kRoomCatFixedSize + parsSize));
  RoomCatRec now{};
  // Starting from the old record keeps the header fields that are not set here. ModifyAttr gets no
  // category number, so the header has to tell it which record is meant.
  std::memcpy(&now, old, sizeof now);
  now.head.length = kRoomCatFixedSize + parsSize;
  // Zeroed first because the copy brings no terminator: "Hall" written over "Hallway" would
  // otherwise still read "Hallway".
  std::memset(now.head.name, 0, sizeof now.head.name);
  std::memcpy(now.head.name, name, std::min<size_t>(31, std::strlen(name)));
  std::memset(now.catCode, 0, sizeof now.catCode);
  if (code != nullptr) std::memcpy(now.catCode, code, std::min<size_t>(15, std::strlen(code)));
  if (stampName != nullptr) {
    std::memset(now.stampName, 0, sizeof now.stampName);
    std::memcpy(now.stampName, stampName, std::strlen(stampName));
  }
  std::memcpy(now.rgb, rgb, sizeof now.rgb);
  std::memcpy(rec.data(), &now, sizeof now);
  if (parsSize > 0) std::memcpy(rec.data() + kRoomCatFixedSize, *use, static_cast<size_t>(parsSize));
  KillHdl(&oldPars);
  // Nothing changed: the record keeps its modification time.
  if (static_cast<int32_t>(rec.size()) == oldLength && std::memcmp(rec.data(), old, rec.size()) == 0) return true;
  tb::Ptr p = NewBlock(static_cast<int32_t>(rec.size()));
  if (p == nullptr) {
    Beep(1);
    return false;
  }
  std::memcpy(p, rec.data(), rec.size());
  const int16_t err = ModifyAttr(kAttrRoomCat, p);
  DisposeBlock(p);
  return err == 0;
}

// Null outputs and item numbers of 0 are skipped, so a caller asks just for what it shows. A
// category that cannot be read shows empty texts and white, with stamp part 0.
void ShowRoomCat(int16_t category, int32_t* stampPart, uint16_t rgb[3], tb::Handle pars, int16_t swatchItem,
                 int16_t codeItem, int16_t nameItem, int16_t stampItem) {
  RoomCatRec rec{};
  const bool read = ReadRoomCat(category, &rec, pars);
  if (stampPart != nullptr) *stampPart = read ? GetRoomCategoryStamp(category) : 0;
  if (rgb != nullptr) std::memcpy(rgb, rec.rgb, sizeof rec.rgb);
  if (swatchItem > 0) InvalDItem(swatchItem);
  if (codeItem > 0) SetDItemText(codeItem, rec.catCode);
  if (nameItem > 0) SetDItemText(nameItem, rec.head.name);
  if (stampItem > 0) {
    char none[256] = "";
    if (rec.stampName[0] == 0) GetIndStr(none, kPartKindList, kNoStampItem);
    SetDItemText(stampItem, rec.stampName[0] != 0 ? rec.stampName : none);
  }
}

// Returns the edit right and leaves the dimming to the caller. A higher number allows less: in the
// dialog 1 locks the name and deletion, 2 also the code, the colour and the stamp. A category
// without a record gives 0.
int16_t DimCatItems(int16_t category) {
  const char* rec = category > 0 ? GetAttrRec(kAttrRoomCat, category) : nullptr;
  return rec != nullptr ? GetAttrEditRight(rec) : 0;
}

// Both arrays are indexed by category number minus 1 and reach up to the highest number, gaps
// included; a part of -1 marks a number without a category. With 1 and 3 live and 2 deleted, the
// count is 3 and the second entry is -1. The caller owns the handles, which stay nil with a count
// of 0 when memory is short.
void BuildCatStampParts(int16_t* count, tb::Handle* stampParts, tb::Handle* missing) {
  *count = 0;
  *stampParts = nullptr;
  if (missing != nullptr) *missing = nullptr;
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrRoomCat, &max) != 0 || max < 0) max = 0;
  tb::Handle parts = NewHdl(static_cast<int32_t>(max) * static_cast<int32_t>(sizeof(int32_t)));
  tb::Handle flags = missing != nullptr ? NewHdl(static_cast<int32_t>(max) * static_cast<int32_t>(sizeof(int16_t))) : nullptr;
  if (parts == nullptr || (missing != nullptr && flags == nullptr)) {
    KillHdl(&parts);
    KillHdl(&flags);
    return;
  }
  for (int16_t i = 1; i <= max; ++i) {
    int32_t part = -1;
    int16_t isMissing = 0;
    if (GetAttrRec(kAttrRoomCat, i) != nullptr) {
      part = GetRoomCategoryStamp(i);
      LoadedLibPartInfo info{};
      if (part > 0 && GetLoadedLibPart(part, &info) && (info.flags & kLibPartMissing) != 0) isMissing = 1;
    }
    std::memcpy(*parts + (i - 1) * sizeof(int32_t), &part, sizeof part);
    if (flags != nullptr) std::memcpy(*flags + (i - 1) * sizeof(int16_t), &isMissing, sizeof isMissing);
  }
  *count = max;
  *stampParts = parts;
  if (missing != nullptr) *missing = flags;
}

bool& RoomCatsByCode() { return gByCode; }

// Makes the rows anew from the records, selects the given category and reports its row, -1 when it
// is not listed. Entry i of the index list belongs to row i, so the two must be replaced together.
// The previous index list is released here, and the new one passes to the caller, or is released
// too when no place for it was given.
void FillRoomCatList(tb::ListHandle list, tb::Handle* indexList, int16_t category, int16_t* row) {
  if (indexList != nullptr && *indexList != nullptr) KillHdl(indexList);
  if (list == nullptr) return;
  // Drawing is off while the rows are built and comes on again at the end, so the list does not
  // redraw for each cell.
  tb::LDoDraw(tb::kFalse, list);
  // A count of 0 makes LDelRow remove all rows.
  tb::LDelRow(0, 0, list);
  tb::Handle sorted = SortedRoomCats(gByCode);
  const int32_t n = sorted != nullptr ? GetHdlSize(sorted) / static_cast<int32_t>(sizeof(int16_t)) : 0;
  // Row numbers are int16, so the list stops at 32000 rows; the loop below has the same limit.
  if (n > 0) tb::LAddRow(static_cast<int16_t>(std::min<int32_t>(n, 32000)), 0, list);
  int16_t found = -1;
  for (int32_t i = 0; i < n && i < 32000; ++i) {
    int16_t cat = 0;
    std::memcpy(&cat, *sorted + i * sizeof(int16_t), sizeof cat);
    RoomCatRec rec{};
    ReadRoomCat(cat, &rec, nullptr);
    RoomCatCell cell{};
    std::memcpy(cell.name, rec.head.name, sizeof cell.name);
    std::memcpy(cell.catCode, rec.catCode, sizeof cell.catCode);
    std::memcpy(cell.rgb, rec.rgb, sizeof cell.rgb);
    cell.madeHere = MadeInMemberCopy() && (rec.head.flags & kAttrClientFlag) != 0 ? 1 : 0;
    tb::LSetCell(&cell, sizeof cell, tb::Cell{static_cast<int16_t>(i), 0}, list);
    if (cat == category) found = static_cast<int16_t>(i);
  }
  if (row != nullptr) {
    *row = found;
    if (found >= 0) {
      tb::LSetSelect(tb::kTrue, tb::Cell{found, 0}, list);
      tb::LAutoScroll(list);
    }
  }
  tb::LDoDraw(tb::kTrue, list);
  if (indexList != nullptr) *indexList = sorted;
  else KillHdl(&sorted);
}

// Rows outside the index list, and a nil list, give 0, which is not a category number. Callers can
// therefore ask for the row before the first or after the last without a check of their own.
int16_t RoomCatOfRow(tb::Handle indexList, int32_t row) {
  const int32_t n = indexList != nullptr && *indexList != nullptr ? GetHdlSize(indexList) / static_cast<int32_t>(sizeof(int16_t)) : 0;
  if (row < 0 || row >= n) return 0;
  int16_t cat = 0;
  std::memcpy(&cat, *indexList + row * sizeof(int16_t), sizeof cat);
  return cat;
}

// The rest of the list is already sorted, so comparing the typed key with the stored keys of the
// two neighbours is enough. For the middle row of "A", "C", "E", typing "D" keeps the place, while
// "F" does not since "E" below sorts before it. A key equal to a neighbour's is in order.
bool IsCatOutOfOrder(const char* key, tb::Handle indexList, int32_t row) {
  if (key == nullptr || RoomCatOfRow(indexList, row) == 0) return false;
  char other[256];
  if (const int16_t above = RoomCatOfRow(indexList, row - 1); above != 0) {
    CatKey(above, gByCode, other, sizeof other);
    if (CompareStrNoCase(other, key) > 0) return true;
  }
  if (const int16_t below = RoomCatOfRow(indexList, row + 1); below != 0) {
    CatKey(below, gByCode, other, sizeof other);
    if (CompareStrNoCase(other, key) < 0) return true;
  }
  return false;
}

void RegisterRoomCatListDef() { tb::RegisterListDef(kRoomCatListDef, RoomCatListDef); }

// ---- The dialog ----

namespace {

// The state of one run of the dialog. Event cases that pick another stamp part just set chosen;
// SwitchStampPart, at the top of the next turn of the loop, compares it with remembered and does
// the actual change. row and current must name the same category, since the neighbours and the
// selection are found through row.
struct CatDlg {
  LibSetDlgState state;
  ParChangeFlags flags;
  tb::ListHandle list = nullptr;
  tb::Handle indexList = nullptr;
  tb::Handle pars = nullptr;  // the current category's stamp parameters
  int16_t row = -1;
  int16_t current = 0;
  uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  int32_t chosen = 0;        // the stamp part chosen for the current category
  int32_t remembered = -1;   // the part the list and the preview were made for (-1: none yet)
  bool reswitch = false;     // the list is to be made again for the current category
  bool outOfOrder = false;   // a typed key moves the category's row at the next event
  bool libChanged = false;   // a part file was loaded while the dialog ran
  bool parsTouched = false;  // the stamp's parameters were edited or another part was picked
  int16_t editRight = 0;
};

// The draw procedures receive just the dialog and the item, so they reach the state through this
// pointer. While it is null they draw nothing.
CatDlg* gCat = nullptr;

// The colour swatch of the selected category.
void DrawSwatch(tb::DialogPtr dialog, int16_t item) {
  if (gCat == nullptr) return;
  tb::Rect r = DItemRectOf(dialog, item);
  tb::RGBColor saved{};
  tb::GetForeColor(&saved);
  const tb::RGBColor colour{gCat->rgb[0], gCat->rgb[1], gCat->rgb[2]};
  tb::RGBForeColor(&colour);
  tb::PaintRect(&r);
  tb::RGBForeColor(&saved);
  tb::FrameRect(&r);
}

// The stamp preview: the chosen part's 2D symbol with the category's parameters.
void DrawStampPreview(tb::DialogPtr dialog, int16_t item) {
  if (gCat == nullptr) return;
  LibPreviewArgs a;
  a.part = gCat->chosen;
  a.kind = kLibKindRoomStamp;
  a.rect = DItemRectOf(dialog, item);
  DrawLibPreview(&gCat->state, a);
}

int16_t CatOfRow(const CatDlg& d, int16_t row) { return RoomCatOfRow(d.indexList, row); }

// The category becomes the dialog's current one: its texts, colour, stamp part and parameters, and
// the list is made again for it.
void ShowCat(CatDlg* d, int16_t category) {
  d->current = category;
  // No stamp item is passed, because SwitchStampPart shows the part's name once it has settled
  // which part is used.
  ShowRoomCat(category, &d->chosen, d->rgb, d->pars, kCSwatch, kCCode, kCName, 0);
  d->parsTouched = false;
  // The stamp scripts read the category being edited.
  SetCurRoomCategory(category);
  d->state.genCounter = category;
  // Needed even when the new category has the same stamp part as the last one: the part numbers
  // would compare equal and the old category's parameter values would stay in the list.
  d->reswitch = true;
}

// The stamp name the dialog gives the current category: the chosen part's title, empty for none.
std::string ChosenStampName(const CatDlg& d) {
  LoadedLibPartInfo info{};
  if (d.chosen > 0 && GetLoadedLibPart(d.chosen, &info)) return info.title;
  return std::string();
}

// The current category's fields into its record; false (with a beep) when they cannot be stored.
// Its parameters are written only when the user changed them or picked another part, so that a
// category looked at and left keeps its record as it was.
bool StoreCurrent(CatDlg* d) {
  const bool withPars = d->parsTouched && d->state.pars != nullptr;
  if (withPars) CopyParsToElem(&d->state, d->pars);
  char name[256] = "", code[256] = "";
  GetDItemText(kCName, name);
  GetDItemText(kCCode, code);
  const std::string stamp = ChosenStampName(*d);
  // The stamp name is passed even when it is empty, so choosing no stamp clears it in the record;
  // a null pointer would keep the old one.
  if (StoreRoomCat(d->current, name, code, d->rgb, stamp.c_str(), withPars ? d->pars : nullptr)) return true;
  Beep(1);
  return false;
}

// Replaces the index list and sets row together with the rows, so a row number taken before this
// call may belong to another category after it.
void Refill(CatDlg* d, int16_t category) {
  FillRoomCatList(d->list, &d->indexList, category, &d->row);
  InvalDItem(kCList);
}

// The parameter list and the preview made for the chosen part; a part that cannot be used gives way
// to the one before.
void SwitchStampPart(CatDlg* d) {
  // Runs at every turn of the event loop and does its work just when another part was chosen or
  // ShowCat asked for a rebuild.
  if (d->chosen == d->remembered && !d->reswitch) return;
  // A category's own part is shown even when it is missing; a part the user picks must be usable.
  const bool initial = d->remembered == -1 || d->reswitch;
  if (!CheckLibPartUsable(d->chosen, initial)) d->chosen = d->remembered;  // it beeped
  FreeLibPreviewCache(&d->state);
  // The category's own values stay (the default room-stamp values stand in when it keeps none); a
  // part the user picks keeps those it shares with them.
  if (!d->reswitch) d->parsTouched = true;
  tb::Handle shown = GetHdlSize(d->pars) > 0 ? d->pars : NewDefRoomStampParams();
  BuildParList(&d->state, d->chosen, true, kLibKindRoomStamp, shown);
  // Only the default values made here are released; otherwise shown is the dialog's own handle,
  // which is still needed.
  if (shown != d->pars) KillHdl(&shown);
  ShowLibPartName(kLibKindRoomStamp, d->chosen, kCStampPop);
  d->remembered = d->chosen;
  d->reswitch = false;
  InvalDItem(kCPreview);
}

// Dims what the category's edit right in a shared project does not allow.
void DimItems(CatDlg* d) {
  // Read again each turn because the current category can change with any event. A right of 1 dims
  // the name alone, 2 dims the stamp, colour and code items as well.
  d->editRight = DimCatItems(d->current);
  GrayDItem(kCName, d->editRight >= 1);
  for (int16_t item : {kCStampPop, kCNoStamp, kCNextStamp, kCPrevStamp, kCSwatch, kCCode}) GrayDItem(item, d->editRight >= 2);
}

}  // namespace

// Runs the dialog to its end and returns true for OK. Edits go into the attribute records while it
// is open, not at the end: moving to another row, changing the order or picking a colour stores
// the current category. Cancel therefore has to restore the whole saved block.
bool RoomCategoriesDlg() {
  auto* d = new (std::nothrow) CatDlg();
  if (d == nullptr) return false;
  InitLibSetDlgState(&d->state);
  tb::DialogPtr dlg = OpenDlg(kRoomCatDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    DoneLibSetDlgState(&d->state);
    delete d;
    Beep(1);
    return false;
  }
  gCat = d;
  d->state.roomMode = 1;
  d->pars = NewHdl(0);
  // The list created next refers to this definition by its number, so it is registered first.
  RegisterRoomCatListDef();
  NewDItemList(kCList, 0, kRoomCatListDef, kRowHeight, true, true, false, &d->list);
  HideDItem(gByCode ? kCNameMark : kCCodeMark, true);
  SetDItemDrawProc(kCSwatch, DrawSwatch);
  SetDItemDrawProc(kCPreview, DrawStampPreview);
  NewParList(&d->state, ParListItems{kCParList, kCParBase, kCParBase, kCParBase, kCParBase});
  // What the rooms are compared with when the dialog ends.
  int16_t openCount = 0;
  tb::Handle openParts = nullptr, openMissing = nullptr;
  BuildCatStampParts(&openCount, &openParts, &openMissing);
  // Comes before the first change to the categories, including the one created just below when
  // there are none, so that Cancel takes that one back too.
  SaveAttrBlock(kAttrRoomCat);
  const int32_t partsBefore = CountLoadedLibParts();
  int16_t start = 0;
  if (CountRoomCats() == 0) start = NewRoomCat(0, nullptr);
  else start = ToolDefaults().roomCategory;
  // The room tool's category may have been deleted; then the first one in the current order is
  // shown.
  if (GetAttrRec(kAttrRoomCat, start) == nullptr) {
    tb::Handle sorted = SortedRoomCats(gByCode);
    if (sorted != nullptr && GetHdlSize(sorted) >= 2) std::memcpy(&start, *sorted, sizeof start);
    KillHdl(&sorted);
  }
  Refill(d, start);
  ShowCat(d, start);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    SwitchStampPart(d);
    DimItems(d);
    // One category has to remain, and any restriction of the edit right rules out deletion.
    GrayDItem(kCDelete, CountRoomCats() < 2 || d->editRight > 0);
    char name[256] = "";
    GetDItemText(kCName, name);
    // OK stays dimmed while the name is empty or belongs to another category, and in a copy that
    // may just be viewed.
    GrayDItem(1, !IsCatNameFree(d->current, name) || AttrViewOnlyCopy());
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (d->outOfOrder) {
      // The row moves to its place with the selection kept on the category.
      d->outOfOrder = false;
      if (StoreCurrent(d)) Refill(d, d->current);
    }
    if (hit == 1 || hit == 2) break;
    switch (hit) {
      case kCList: {
        tb::Cell c{0, 0};
        // A click on the row already shown must not reload it, as that would throw away what has
        // been typed but not stored.
        if (!tb::LGetSelect(tb::kTrue, &c, d->list) || c.v == d->row) break;
        // The items still hold the category being left, so they are stored before ShowCat
        // overwrites them. If that fails, the refill puts the selection back on the old row.
        if (!StoreCurrent(d)) {
          Refill(d, d->current);
          break;
        }
        d->row = c.v;
        ShowCat(d, CatOfRow(*d, c.v));
        break;
      }
      case kCByCode:
      case kCByName: {
        const bool byCode = hit == kCByCode;
        if (byCode == gByCode) break;
        // Stored before the refill, since the new order is made from the records and would miss a
        // code or name just typed.
        StoreCurrent(d);
        gByCode = byCode;
        HideDItem(kCCodeMark, !byCode);
        HideDItem(kCNameMark, byCode);
        Refill(d, d->current);
        break;
      }
      case kCCode:
      case kCName:
        // A key that sorts elsewhere moves the row after the next event (not under the user's keys).
        if ((hit == kCCode) == gByCode) {
          char key[256] = "";
          GetDItemText(hit, key);
          if (IsCatOutOfOrder(key, d->indexList, d->row)) d->outOfOrder = true;
        }
        break;
      case kCSwatch: {
        if (d->editRight >= 2) break;
        bool ok = false;
        tb::RGBColor colour{d->rgb[0], d->rgb[1], d->rgb[2]};
        if (PickColor(&ok, &colour) && ok) {
          d->rgb[0] = colour.red, d->rgb[1] = colour.green, d->rgb[2] = colour.blue;
          InvalDItem(kCSwatch);
          // The list rows take their colour from the records, so the new colour is stored at once
          // and the list made again.
          StoreCurrent(d);
          Refill(d, d->current);
        }
        break;
      }
      case kCStampPop: {
        int32_t part = d->chosen;
        if (DoLibPartPopup(kCStampPop, kLibKindRoomStamp, &part) && part != d->chosen) d->chosen = part;
        else ShowLibPartName(kLibKindRoomStamp, d->chosen, kCStampPop);
        break;
      }
      case kCNoStamp:
      case kCNextStamp:
      case kCPrevStamp: {
        // With no part in use, remembered is -1 or 0, and both make the search start from 0.
        const int32_t base = std::max<int32_t>(d->remembered, 0);
        const int32_t part = hit == kCNoStamp     ? 0
                             : hit == kCNextStamp ? NextLibPartOfKind(kLibKindRoomStamp, base)
                                                  : PrevLibPartOfKind(kLibKindRoomStamp, base);
        // A 0 from the next or previous search means there is no further part, while for the
        // no-stamp button it is the valid choice. Choosing what is already in use beeps as well.
        if (part == d->remembered || (part == 0 && hit != kCNoStamp)) Beep(1);
        else d->chosen = part;
        break;
      }
      case kCParList: {
        if (d->editRight >= 2) break;  // the parameters may only be looked at
        tb::Point where{};
        // GetMouse answers in the coordinates of the current port, so the dialog must be the port
        // for the click to match the list.
        tb::SetPort(dlg);
        tb::GetMouse(&where);
        bool changed = false;
        ParListClick(&d->state, &d->flags, where, &changed);
        if (changed) {
          d->parsTouched = true;
          InvalDItem(kCPreview);
        }
        break;
      }
      case kCParBase:
      case kCParBase + 1:
      case kCParBase + 2:
      case kCParBase + 3:
        if (StoreParEdit(&d->state, &d->flags, false)) {
          d->parsTouched = true;
          InvalDItem(kCPreview);
        }
        break;
      case kCNew: {
        // Stored first because NewRoomCat copies from the record, not from the items, and because
        // the items will show the new category afterwards.
        if (!StoreCurrent(d)) break;
        char newName[32] = "";
        GetDItemText(kCName, name);
        std::snprintf(newName, sizeof newName, "%.31s", name);
        if (!DoChoiceDlg(4, kAttrRoomCat, newName)) break;
        int16_t found = 0;
        if (FindAttrByName(kAttrRoomCat, newName, &found) == 0) {
          Beep(1);
          break;
        }
        const int16_t made = NewRoomCat(d->current, newName);
        if (made == 0) {
          Beep(1);
          break;
        }
        // The new category takes the values shown: code, colour, stamp part and parameters.
        char code[256] = "";
        GetDItemText(kCCode, code);
        const std::string stamp = ChosenStampName(*d);
        // The StoreCurrent above has already brought edited parameter values into d->pars, so the
        // new category gets them along with the rest.
        if (!StoreRoomCat(made, newName, code, d->rgb, stamp.c_str(), d->pars)) Beep(1);
        Refill(d, made);
        ShowCat(d, made);
        break;
      }
      case kCDelete: {
        if (CountRoomCats() < 2 || d->editRight > 0) {
          Beep(1);
          break;
        }
        // Picked before the deletion, because the refill renumbers the rows. The category above
        // becomes current, or the one in row 1 when the first row is deleted; the check for at
        // least two categories makes sure there is one.
        const int16_t above = d->row > 0 ? CatOfRow(*d, static_cast<int16_t>(d->row - 1)) : CatOfRow(*d, 1);
        DeleteAttr(kAttrRoomCat, d->current);
        Refill(d, above);
        ShowCat(d, above);
        break;
      }
      default: break;
    }
  }
  const bool ok = hit == 1;
  if (ok) {
    StoreCurrent(d);
    // The room tool's category must still exist, and its stamp follows the category's.
    int16_t& toolCat = ToolDefaults().roomCategory;
    // The tool falls back to category 1 if that is live, else to 0, meaning none.
    if (GetAttrRec(kAttrRoomCat, toolCat) == nullptr) toolCat = GetAttrRec(kAttrRoomCat, 1) != nullptr ? 1 : 0;
    UpdateRoomStampPars(false);
    SetDocChanged(FindWin(kFloorPlanKind), true);
  } else {
    RestoreAttrBlock();
  }
  d->libChanged = CountLoadedLibParts() != partsBefore;
  // Cleared before the state is released, so that a redraw during closing does not reach into it.
  gCat = nullptr;
  SetCurRoomCategory(0);
  KillHdl(&d->pars);
  DoneLibSetDlgState(&d->state);
  FreeLibPartMenu();
  CloseDlg();
  KillHdl(&d->indexList);
  // Runs after the records are final, stored or restored, and before the saved block is dropped,
  // because it compares the present codes, names and colours with the saved ones.
  const bool redraw = ApplyCatChanges(openCount, openParts, openMissing, ok, d->libChanged);
  if (ok) DropSavedAttrBlock();
  KillHdl(&openParts);
  KillHdl(&openMissing);
  delete d;
  if (redraw) {
    MarkWinsRebuild(true, false, true);
    const int16_t kind = CurWinKind();
    if (kind == kFloorPlanKind || kind == 22) RedrawWindow(6, CurWin());
  }
  return ok;
}

namespace {

// Gives -1, the mark for no category, for a nil handle and for numbers outside it. A 12-byte
// handle covers categories 1 to 3: 3 * 4 is 12 and passes, 4 * 4 is 16 and gives -1.
int32_t PartAt(tb::Handle parts, int16_t category) {
  int32_t part = -1;
  if (parts != nullptr && category >= 1 && category * static_cast<int32_t>(sizeof part) <= GetHdlSize(parts)) {
    std::memcpy(&part, *parts + (category - 1) * sizeof part, sizeof part);
  }
  return part;
}

// As PartAt, but a number outside the handle gives 0, not missing.
int16_t FlagAt(tb::Handle flags, int16_t category) {
  int16_t flag = 0;
  if (flags != nullptr && category >= 1 && category * static_cast<int32_t>(sizeof flag) <= GetHdlSize(flags)) {
    std::memcpy(&flag, *flags + (category - 1) * sizeof flag, sizeof flag);
  }
  return flag;
}

int16_t RoomCategory(const Room& r) {
  int16_t cat = 0;
  std::memcpy(&cat, reinterpret_cast<const char*>(&r) + kRoomCategoryAt, sizeof cat);
  return cat;
}

// Whether a changed room shows: live, on the current story, on a layer that is not hidden.
bool RoomShows(const Room& r) {
  return r.head.state > 0 && r.head.story == GetCurStory() && (GetLayerFlags(r.head.layer) & 1) == 0;
}

// A copy of the room record; false when there is none.
bool ReadRoomAt(int32_t ind, Room* r) {
  const ElemHead* head = GetElemRec(kRoomType, ind);
  if (head == nullptr) return false;
  std::memcpy(r, head, sizeof *r);
  return true;
}

// The room's stamp is made anew at its next drawing.
void DropStampCache(int32_t ind) { FreeElemBinData(kLibKindRoomStamp, ind, 0); }

// Marks of what happened to an old category.
constexpr uint8_t kMarkColour = 1, kMarkNames = 2, kMarkFound = 4, kMarkStamp = 8, kMarkDeleted = 16;

}  // namespace

// Carries the dialog's outcome to the placed rooms and returns whether the plan needs redrawing.
// count, stampParts and missing describe the categories at opening and stay the caller's. After
// Cancel just the rooms whose missing part has turned up are updated. After OK each old category
// first gets one mark for its heaviest change, then one pass over the rooms acts on the marks.
bool ApplyCatChanges(int16_t count, tb::Handle stampParts, tb::Handle missing, bool ok, bool libChanged) {
  // Without a snapshot there is nothing to compare with, so no room is touched and a redraw is
  // asked for whenever something may have changed.
  if (stampParts == nullptr || count <= 0) return ok || libChanged;
  const int32_t rooms = GetElemCount(kRoomType, nullptr, false);
  bool shows = false;
  if (!ok) {
    // Parts that were missing when the dialog opened and were loaded since: their rooms take the
    // parameters of the part that is there now.
    for (int32_t i = 1; i <= rooms; ++i) {
      Room r;
      if (!ReadRoomAt(i, &r)) continue;
      const int16_t cat = RoomCategory(r);
      if (r.head.state <= 0 || cat < 1 || cat > count || FlagAt(missing, cat) == 0) continue;
      const int32_t part = PartAt(stampParts, cat);
      LoadedLibPartInfo info{};
      // The room must still use its category's part, and that part must be present now; otherwise
      // there are no new parameters to take over.
      if (part <= 0 || r.libInd != part || !GetLoadedLibPart(part, &info) || (info.flags & kLibPartMissing) != 0) continue;
      DropStampCache(i);
      SyncElemPars(i, part, kLibKindRoomStamp);
      UpdRoomExtent(i, nullptr);
      if (RoomShows(r)) shows = true;
    }
    return shows;
  }
  int16_t newCount = 0;
  tb::Handle newParts = nullptr, newMissing = nullptr;
  BuildCatStampParts(&newCount, &newParts, &newMissing);
  // The rooms cannot be compared without the new table, so they are left as they are and a redraw
  // is asked for.
  if (newParts == nullptr) return true;
  // The fallback of deleted categories: the first whose stamp part is present, else the first with a
  // stamp part, else the first live category.
  int16_t fallback = 0, withPart = 0, live = 0;
  for (int16_t i = 1; i <= newCount; ++i) {
    const int32_t part = PartAt(newParts, i);
    // A negative part is a number without a category. With 1 having no stamp, 2 a missing one and
    // 3 a present one, the fallback is 3; without 3 it is 2, and with 1 alone it is 1.
    if (part < 0) continue;
    if (live == 0) live = i;
    if (part > 0 && withPart == 0) withPart = i;
    if (part > 0 && FlagAt(newMissing, i) == 0 && fallback == 0) fallback = i;
  }
  if (fallback == 0) fallback = withPart != 0 ? withPart : live;
  std::vector<uint8_t> marks(static_cast<size_t>(count) + 1, 0);
  for (int16_t i = 1; i <= count; ++i) {
    const int32_t before = PartAt(stampParts, i);
    // The number had no category when the dialog opened, so there is nothing to compare and it
    // stays unmarked.
    if (before < 0) continue;
    const int32_t after = i <= newCount ? PartAt(newParts, i) : -1;
    if (after < 0) {
      marks[static_cast<size_t>(i)] = kMarkDeleted;
    } else if (after != before) {
      marks[static_cast<size_t>(i)] = kMarkStamp;
    } else if (FlagAt(missing, i) != 0 && FlagAt(newMissing, i) == 0) {
      marks[static_cast<size_t>(i)] = kMarkFound;
    } else {
      RoomCatRec now{}, saved{};
      ReadRoomCat(i, &now, nullptr);
      tb::Ptr savedRec = nullptr;
      if (GetSavedAttr(kAttrRoomCat, i, &savedRec) == 0 && savedRec != nullptr) {
        int32_t savedLength = 0;
        std::memcpy(&savedLength, savedRec, sizeof savedLength);
        // The saved record is copied only if its length covers the fixed part and fits its block.
        // Otherwise saved stays empty, and a category with a name then counts as renamed, which
        // rebuilds its stamps.
        if (savedLength >= kRoomCatFixedSize && savedLength <= tb::GetPtrSize(savedRec)) {
          std::memcpy(&saved, savedRec, sizeof saved);
          saved.catCode[sizeof saved.catCode - 1] = 0;
          saved.head.name[sizeof saved.head.name - 1] = 0;
        }
      }
      if (savedRec != nullptr) tb::DisposePtr(savedRec);
      // Names are tested before the colour because they ask for more: the stamps are made anew,
      // whereas a changed colour just needs the redraw.
      if (std::strcmp(now.catCode, saved.catCode) != 0 || std::strcmp(now.head.name, saved.head.name) != 0) {
        marks[static_cast<size_t>(i)] = kMarkNames;
      } else if (std::memcmp(now.rgb, saved.rgb, sizeof now.rgb) != 0) {
        marks[static_cast<size_t>(i)] = kMarkColour;
      }
    }
  }
  for (int32_t i = 1; i <= rooms; ++i) {
    Room r;
    if (!ReadRoomAt(i, &r)) continue;
    const int16_t cat = RoomCategory(r);
    if (cat < 1 || cat > count || marks[static_cast<size_t>(cat)] == 0) continue;
    const uint8_t mark = marks[static_cast<size_t>(cat)];
    // Any mark on a visible room asks for a redraw, and for a colour change this is all that
    // happens.
    if (RoomShows(r)) shows = true;
    if (mark == kMarkNames) {
      DropStampCache(i);
    } else if (mark >= kMarkFound) {
      DropStampCache(i);
      // Read again after the cache is dropped, so that PutRoomRec writes back the record as it
      // stands now and not the earlier copy.
      ReadRoomAt(i, &r);
      int16_t newCat = cat;
      if (mark == kMarkDeleted) {
        newCat = fallback;
        std::memcpy(reinterpret_cast<char*>(&r) + kRoomCategoryAt, &newCat, sizeof newCat);
        r.libInd = std::max<int32_t>(PartAt(newParts, fallback), 0);
      }
      // The upper bound matters for a fallback created in this dialog: with 4 old categories,
      // marks ends at entry 4, and a fallback numbered 5 must not be looked up in it.
      if (newCat >= 1 && newCat <= count && marks[static_cast<size_t>(newCat)] == kMarkStamp) {
        r.libInd = std::max<int32_t>(PartAt(newParts, newCat), 0);
      }
      // Written back first, because the next two calls are given the room's number and not this
      // copy, so they have to find the new category and part in the record.
      PutRoomRec(i, &r);
      if (r.libInd > 0) SyncElemPars(i, r.libInd, kLibKindRoomStamp);
      UpdRoomExtent(i, nullptr);
    }
  }
  KillHdl(&newParts);
  KillHdl(&newMissing);
  return shows;
}
