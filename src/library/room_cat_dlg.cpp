#include "library/room_cat_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/port_state.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "settings/default_settings.h"

namespace {

constexpr int16_t kRoomCatDlg = 1302;
constexpr int32_t kRoomCategoryAt = 260;  // the room record's category (int16)
constexpr int16_t kRowHeight = 17;

// Items of dialog 1302.
enum : int16_t {
  kCList = 6, kCByCode = 21, kCByName = 22, kCSwatch = 27, kCCode = 28, kCName = 29, kCNew = 30, kCDelete = 31,
  kCCodeMark = 36, kCNameMark = 37,
};

bool gByCode = true;

void CopyTerminated(char* to, size_t room, const char* from, size_t fromSize) {
  const size_t n = std::min(room - 1, strnlen(from, fromSize));
  std::memset(to, 0, room);
  std::memcpy(to, from, n);
}

// The key of a category by the order.
void CatKey(int16_t category, bool byCode, char* key, size_t room) {
  RoomCatRec rec{};
  ReadRoomCat(category, &rec, nullptr);
  if (byCode) CopyTerminated(key, room, rec.catCode, sizeof rec.catCode);
  else CopyTerminated(key, room, rec.head.name, sizeof rec.head.name);
}

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)); }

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
  if (select != 0) tb::InvertRect(r);
}

}  // namespace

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
  if (length < kRoomCatFixedSize || at < 0 || length > blockSize - at) return false;
  std::memcpy(out, rec, sizeof *out);
  out->catCode[sizeof out->catCode - 1] = 0;
  out->stampName[sizeof out->stampName - 1] = 0;
  out->head.name[sizeof out->head.name - 1] = 0;
  if (pars != nullptr && length > kRoomCatFixedSize) {
    if (tb::SetHandleSize(pars, length - kRoomCatFixedSize), tb::MemError() == 0) {
      std::memcpy(*pars, rec + kRoomCatFixedSize, static_cast<size_t>(length - kRoomCatFixedSize));
    }
  }
  return true;
}

int16_t CountRoomCats() {
  int16_t count = 0;
  return GetAttrCount(kAttrRoomCat, &count) == 0 ? count : 0;
}

tb::Handle SortedRoomCats(bool byCode) {
  int16_t max = 0;
  GetAttrMaxInd(kAttrRoomCat, &max);
  std::vector<int16_t> live;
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

int16_t NewRoomCat(int16_t templ, const char* name) {
  char use[64] = "";
  if (name != nullptr && name[0] != 0) {
    std::snprintf(use, sizeof use, "%s", name);
  } else {
    for (int n = 1; n < 32767; ++n) {
      std::snprintf(use, sizeof use, "Untitled-%d", n);
      int16_t found = 0;
      const int16_t err = FindAttrByName(kAttrRoomCat, use, &found);
      if (err == 1905) break;
      if (err != 0) return 0;
    }
  }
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
  return FindAttrByName(kAttrRoomCat, use, &index) == 0 ? index : 0;
}

bool IsCatNameFree(int16_t category, const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  int16_t found = 0;
  const int16_t err = FindAttrByName(kAttrRoomCat, name, &found);
  return err == 1905 || (err == 0 && found == category);
}

bool StoreRoomCat(int16_t category, const char* name, const char* code, const uint16_t rgb[3]) {
  if (category <= 0 || name == nullptr || name[0] == 0) return false;
  const char* old = GetAttrRec(kAttrRoomCat, category);
  RoomCatRec fixed{};
  if (old == nullptr || !ReadRoomCat(category, &fixed, nullptr)) return false;
  int32_t length = 0;
  std::memcpy(&length, old, sizeof length);
  std::vector<char> rec(old, old + length);
  RoomCatRec now{};
  std::memcpy(&now, rec.data(), sizeof now);
  std::memset(now.head.name, 0, sizeof now.head.name);
  std::memcpy(now.head.name, name, std::min<size_t>(31, std::strlen(name)));
  std::memset(now.catCode, 0, sizeof now.catCode);
  if (code != nullptr) std::memcpy(now.catCode, code, std::min<size_t>(15, std::strlen(code)));
  std::memcpy(now.rgb, rgb, sizeof now.rgb);
  std::memcpy(rec.data(), &now, sizeof now);
  // Nothing changed: the record keeps its modification time.
  if (std::memcmp(rec.data(), old, static_cast<size_t>(length)) == 0) return true;
  tb::Ptr p = NewBlock(length);
  if (p == nullptr) {
    Beep(1);
    return false;
  }
  std::memcpy(p, rec.data(), rec.size());
  const int16_t err = ModifyAttr(kAttrRoomCat, p);
  DisposeBlock(p);
  return err == 0;
}

bool& RoomCatsByCode() { return gByCode; }

void FillRoomCatList(tb::ListHandle list, tb::Handle* indexList, int16_t category, int16_t* row) {
  if (indexList != nullptr && *indexList != nullptr) KillHdl(indexList);
  if (list == nullptr) return;
  tb::LDoDraw(tb::kFalse, list);
  tb::LDelRow(0, 0, list);
  tb::Handle sorted = SortedRoomCats(gByCode);
  const int32_t n = sorted != nullptr ? GetHdlSize(sorted) / static_cast<int32_t>(sizeof(int16_t)) : 0;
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

int16_t RoomCatOfRow(tb::Handle indexList, int32_t row) {
  const int32_t n = indexList != nullptr && *indexList != nullptr ? GetHdlSize(indexList) / static_cast<int32_t>(sizeof(int16_t)) : 0;
  if (row < 0 || row >= n) return 0;
  int16_t cat = 0;
  std::memcpy(&cat, *indexList + row * sizeof(int16_t), sizeof cat);
  return cat;
}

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

struct CatDlg {
  tb::ListHandle list = nullptr;
  tb::Handle indexList = nullptr;
  int16_t row = -1;
  int16_t current = 0;
  uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  bool outOfOrder = false;  // a typed key moves the category's row at the next event
};

uint16_t gSwatch[3] = {0xFFFF, 0xFFFF, 0xFFFF};

// The colour swatch of the selected category.
void DrawSwatch(tb::DialogPtr dialog, int16_t item) {
  tb::Rect r = DItemRectOf(dialog, item);
  tb::RGBColor saved{};
  tb::GetForeColor(&saved);
  const tb::RGBColor colour{gSwatch[0], gSwatch[1], gSwatch[2]};
  tb::RGBForeColor(&colour);
  tb::PaintRect(&r);
  tb::RGBForeColor(&saved);
  tb::FrameRect(&r);
}

int16_t CatOfRow(const CatDlg& d, int16_t row) { return RoomCatOfRow(d.indexList, row); }

void ShowCat(CatDlg* d, int16_t category) {
  RoomCatRec rec{};
  ReadRoomCat(category, &rec, nullptr);
  d->current = category;
  std::memcpy(d->rgb, rec.rgb, sizeof d->rgb);
  std::memcpy(gSwatch, rec.rgb, sizeof gSwatch);
  SetDItemText(kCCode, rec.catCode);
  SetDItemText(kCName, rec.head.name);
  InvalDItem(kCSwatch);
}

// The current category's fields into its record; false (with a beep) when they cannot be stored.
bool StoreCurrent(CatDlg* d) {
  char name[256] = "", code[256] = "";
  GetDItemText(kCName, name);
  GetDItemText(kCCode, code);
  if (StoreRoomCat(d->current, name, code, d->rgb)) return true;
  Beep(1);
  return false;
}

void Refill(CatDlg* d, int16_t category) {
  FillRoomCatList(d->list, &d->indexList, category, &d->row);
  InvalDItem(kCList);
}

}  // namespace

bool RoomCategoriesDlg() {
  tb::DialogPtr dlg = OpenDlg(kRoomCatDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  RegisterRoomCatListDef();
  CatDlg d;
  NewDItemList(kCList, 0, kRoomCatListDef, kRowHeight, true, true, false, &d.list);
  HideDItem(gByCode ? kCNameMark : kCCodeMark, true);
  SetDItemDrawProc(kCSwatch, DrawSwatch);
  SaveAttrBlock(kAttrRoomCat);
  int16_t start = 0;
  if (CountRoomCats() == 0) start = NewRoomCat(0, nullptr);
  else start = ToolDefaults().roomCategory;
  if (GetAttrRec(kAttrRoomCat, start) == nullptr) {
    tb::Handle sorted = SortedRoomCats(gByCode);
    if (sorted != nullptr && GetHdlSize(sorted) >= 2) std::memcpy(&start, *sorted, sizeof start);
    KillHdl(&sorted);
  }
  Refill(&d, start);
  ShowCat(&d, start);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    GrayDItem(kCDelete, CountRoomCats() < 2);
    char name[256] = "";
    GetDItemText(kCName, name);
    GrayDItem(1, !IsCatNameFree(d.current, name));
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (d.outOfOrder) {
      // The row moves to its place with the selection kept on the category.
      d.outOfOrder = false;
      if (StoreCurrent(&d)) Refill(&d, d.current);
    }
    if (hit == 1 || hit == 2) break;
    switch (hit) {
      case kCList: {
        tb::Cell c{0, 0};
        if (!tb::LGetSelect(tb::kTrue, &c, d.list) || c.v == d.row) break;
        if (!StoreCurrent(&d)) {
          Refill(&d, d.current);
          break;
        }
        d.row = c.v;
        ShowCat(&d, CatOfRow(d, c.v));
        break;
      }
      case kCByCode:
      case kCByName: {
        const bool byCode = hit == kCByCode;
        if (byCode == gByCode) break;
        StoreCurrent(&d);
        gByCode = byCode;
        HideDItem(kCCodeMark, !byCode);
        HideDItem(kCNameMark, byCode);
        Refill(&d, d.current);
        break;
      }
      case kCCode:
      case kCName:
        // A key that sorts elsewhere moves the row after the next event (not under the user's keys).
        if ((hit == kCCode) == gByCode) {
          char key[256] = "";
          GetDItemText(hit, key);
          if (IsCatOutOfOrder(key, d.indexList, d.row)) d.outOfOrder = true;
        }
        break;
      case kCSwatch: {
        bool ok = false;
        tb::RGBColor colour{d.rgb[0], d.rgb[1], d.rgb[2]};
        if (PickColor(&ok, &colour) && ok) {
          d.rgb[0] = colour.red, d.rgb[1] = colour.green, d.rgb[2] = colour.blue;
          std::memcpy(gSwatch, d.rgb, sizeof gSwatch);
          InvalDItem(kCSwatch);
          StoreCurrent(&d);
          Refill(&d, d.current);
        }
        break;
      }
      case kCNew: {
        if (!StoreCurrent(&d)) break;
        char newName[32] = "";
        GetDItemText(kCName, name);
        std::snprintf(newName, sizeof newName, "%s", name);
        if (!DoChoiceDlg(4, kAttrRoomCat, newName)) break;
        int16_t found = 0;
        if (FindAttrByName(kAttrRoomCat, newName, &found) == 0) {
          Beep(1);
          break;
        }
        const int16_t made = NewRoomCat(d.current, newName);
        if (made == 0) {
          Beep(1);
          break;
        }
        Refill(&d, made);
        ShowCat(&d, made);
        break;
      }
      case kCDelete: {
        if (CountRoomCats() < 2) {
          Beep(1);
          break;
        }
        const int16_t above = d.row > 0 ? CatOfRow(d, static_cast<int16_t>(d.row - 1)) : CatOfRow(d, 1);
        DeleteAttr(kAttrRoomCat, d.current);
        Refill(&d, above);
        ShowCat(&d, above);
        break;
      }
      default: break;
    }
  }
  const bool ok = hit == 1;
  if (ok) {
    StoreCurrent(&d);
    // The room tool's category must still exist.
    int16_t& toolCat = ToolDefaults().roomCategory;
    if (GetAttrRec(kAttrRoomCat, toolCat) == nullptr) toolCat = GetAttrRec(kAttrRoomCat, 1) != nullptr ? 1 : 0;
  } else {
    RestoreAttrBlock();
  }
  CloseDlg();
  KillHdl(&d.indexList);
  if (ok) {
    ApplyCatChanges();
    DropSavedAttrBlock();
  }
  return ok;
}

bool ApplyCatChanges() {
  int16_t fallback = 0;
  int16_t max = 0;
  GetAttrMaxInd(kAttrRoomCat, &max);
  for (int16_t i = 1; i <= max && fallback == 0; ++i) {
    if (GetAttrRec(kAttrRoomCat, i) != nullptr) fallback = i;
  }
  bool changed = false;
  const int32_t rooms = GetElemCount(kRoomType, nullptr, false);
  for (int32_t i = 1; i <= rooms; ++i) {
    ElemHead* head = GetElemRec(kRoomType, i);
    if (head == nullptr || head->state <= 0) continue;
    auto* bytes = reinterpret_cast<char*>(head);
    int16_t cat = 0;
    std::memcpy(&cat, bytes + kRoomCategoryAt, sizeof cat);
    if (cat <= 0 || GetAttrRec(kAttrRoomCat, cat) != nullptr) continue;
    std::memcpy(bytes + kRoomCategoryAt, &fallback, sizeof fallback);
    UpdElemCheckSum(head, false);
    changed = true;
  }
  return changed;
}
