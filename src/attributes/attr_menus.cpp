/*
 * Chooses attributes of one kind by a selection mode, orders them, and puts the result into a
 * handle of indexes, a list or a menu. CollectAttrInds does the choosing: it walks the indexes
 * from 1 to the highest, tests each live, named attribute with Selected, and passes the handle to
 * one of the sort functions, which share a stable insertion sort. FillAttrList and FillAttrMenu
 * call it and then make one row or item per index in the same order, so a position in the list or
 * menu leads back to an attribute through the handle.
 */
#include "attributes/attr_menus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "base/layer_checks.h"
#include "base/text_measure.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

// The element types that modes 6 to 8 look up in a layer's flags; a layer counts as free for a
// type when GetLayerElemMode returns 0.
constexpr int16_t kWallType = 10;
constexpr int16_t kLineType = 31;

// Makes a length-prefixed string, cut at 255 characters. The output needs one byte more than the
// text: 256 bytes for any text, 32 for a 31-character name.
void ToPStr(const char* text, unsigned char* out) {
  const size_t n = std::strlen(text) > 255 ? 255 : std::strlen(text);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

// -1, 0 or 1: two texts in the toolbox's international order.
int Compare(const char* a, const char* b) {
  unsigned char pa[256], pb[256];
  ToPStr(a, pa);
  ToPStr(b, pb);
  return tb::IUCompPString(pa, pb, nullptr);
}

// Works on a copy, so the callers need no pointer into the handle while they call the toolbox. A
// negative count gives an empty vector.
std::vector<int16_t> ReadInds(tb::Handle handle, int16_t count) {
  std::vector<int16_t> v(static_cast<size_t>(count > 0 ? count : 0));
  if (handle != nullptr && count > 0) std::memcpy(v.data(), *handle, v.size() * sizeof(int16_t));
  return v;
}

void WriteInds(tb::Handle handle, const std::vector<int16_t>& v) {
  if (handle != nullptr && !v.empty()) std::memcpy(*handle, v.data(), v.size() * sizeof(int16_t));
}

// Binary insertion of the entries in their index order: each goes behind the last placed entry
// that does not rank after it, so equal entries keep their order.
template <typename Before>
void InsertionSort(tb::Handle handle, int16_t count, Before before) {
  const std::vector<int16_t> in = ReadInds(handle, count);
  std::vector<int16_t> out;
  out.reserve(in.size());
  for (int16_t ind : in) {
    // Finds the first placed entry that the new one must precede. If 3 and 8 are placed and 9 has
    // the same name as 3, which sorts before that of 8, 9 goes between them. The comparison must
    // be strict: one that returned true for equal entries would reverse them.
    size_t lo = 0, hi = out.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (before(ind, out[mid])) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(lo), ind);
  }
  WriteInds(handle, out);
}

std::string NameOf(AttrKind kind, int16_t ind) {
  char name[32] = {};
  GetAttrName(kind, ind, name);
  return name;
}

bool EqualNoCase(const char* a, const char* b) {
  unsigned char pa[256], pb[256];
  ToPStr(a, pa);
  ToPStr(b, pb);
  // The two switches make the comparison ignore case but keep accents distinct.
  return tb::EqualString(pa, pb, tb::kFalse, tb::kTrue) != 0;
}

// Tells whether one attribute belongs to the selection of a mode. Modes without a case of their
// own accept every record that exists; for them the mode only decides the order.
bool Selected(AttrKind kind, int16_t mode, const char* text, int16_t ind, int16_t current, const char* name) {
  const AttrRecHeader* head = reinterpret_cast<const AttrRecHeader*>(GetAttrRec(kind, ind));
  if (head == nullptr) return false;
  const int16_t flags = static_cast<int16_t>(head->flags);
  switch (mode) {
    case 4: {
      // The part after the dot is empty for a name without a dot, so such names match an empty
      // text.
      char before[32], after[32];
      SplitAttrName(name, before, after);
      return EqualNoCase(after, text != nullptr ? text : "");
    }
    case 5:
      return kind != kAttrLayer || (flags & (kLayerHidden | kLayerLocked)) == 0;
    case 6:
    case 7:
    case 8: {
      // The current layer is kept even when it is not free, so a dialog can still show the present
      // choice.
      if (ind == current) return true;
      if (kind != kAttrLayer) return true;
      const bool wall = GetLayerElemMode(flags, kWallType) == 0;
      const bool line = GetLayerElemMode(flags, kLineType) == 0;
      return mode == 6 ? wall : mode == 7 ? line : wall && line;
    }
    default:
      return true;
  }
}

}  // namespace

// Both outputs are emptied before anything else, so a null name or a missing dot still leaves
// valid strings. Only the first dot divides: "Wall.Ext.1" gives "Wall" and "Ext.1". Either output
// may be null when it is not wanted.
void SplitAttrName(const char* name, char* before, char* after) {
  if (before != nullptr) before[0] = '\0';
  if (after != nullptr) after[0] = '\0';
  if (name == nullptr) return;
  const char* dot = std::strchr(name, '.');
  const size_t n = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
  if (before != nullptr) {
    const size_t b = n > 31 ? 31 : n;
    std::memcpy(before, name, b);
    before[b] = '\0';
  }
  if (after != nullptr && dot != nullptr) std::snprintf(after, 32, "%.31s", dot + 1);
}

void SortIndsByName(AttrKind kind, int16_t count, tb::Handle handle) {
  InsertionSort(handle, count, [&](int16_t a, int16_t b) { return Compare(NameOf(kind, a).c_str(), NameOf(kind, b).c_str()) < 0; });
}

void SortIndsByExtName(AttrKind kind, int16_t count, tb::Handle handle) {
  InsertionSort(handle, count, [&](int16_t a, int16_t b) {
    char aBefore[32], aAfter[32], bBefore[32], bAfter[32];
    SplitAttrName(NameOf(kind, a).c_str(), aBefore, aAfter);
    SplitAttrName(NameOf(kind, b).c_str(), bBefore, bAfter);
    // Names with the same second part fall back to the first part, so "A.x" comes before "B.x".
    const int ext = Compare(aAfter, bAfter);
    if (aAfter[0] != '\0' && bAfter[0] != '\0' && ext < 0) return true;
    return ext == 0 && Compare(aBefore, bBefore) < 0;
  });
}

void SortIndsByCatCode(AttrKind kind, int16_t count, tb::Handle handle) {
  // The code may fill all 16 bytes without a terminator, hence the bounded length. A missing
  // record or another kind gives an empty code, and equal codes keep their order.
  auto code = [&](int16_t ind) {
    const char* rec = GetAttrRec(kind, ind);
    if (rec == nullptr || kind != kAttrRoomCat) return std::string();
    RoomCatRec r{};
    std::memcpy(&r, rec, sizeof r);
    return std::string(r.catCode, strnlen(r.catCode, sizeof r.catCode));
  };
  InsertionSort(handle, count, [&](int16_t a, int16_t b) { return Compare(code(a).c_str(), code(b).c_str()) < 0; });
}

int16_t CollectAttrInds(AttrKind kind, int16_t mode, const char* text, int16_t* count, tb::Handle* handle) {
  // The incoming current index must be saved here, because the next line clears the count for the
  // error returns.
  const int16_t current = count != nullptr ? *count : 0;
  if (count != nullptr) *count = 0;
  if (handle != nullptr) *handle = nullptr;
  if (kind < 1 || kind > kAttrKindCount) return kAttrBadKind;
  if (mode < 1 || mode > 9) return kAttrBadMode;
  if (mode == 9 && kind != kAttrRoomCat) mode = 1;
  int16_t max = 0;
  const int16_t err = GetAttrMaxInd(kind, &max);
  if (err != 0) return err;
  // Sized for the case that every index is picked. The extra entry keeps the handle from being
  // empty and, since the block starts cleared, leaves a 0 behind the last index; no attribute has
  // index 0.
  tb::Handle h = tb::NewHandleClear((static_cast<int32_t>(max) + 1) * static_cast<int32_t>(sizeof(int16_t)));
  if (h == nullptr) return tb::memFullErr;
  std::vector<int16_t> picked;
  // The counter is 32 bits wide because a 16-bit one could not step past a maximum of 32767.
  for (int32_t i = 1; i <= max; ++i) {
    const int16_t ind = static_cast<int16_t>(i);
    if (GetAttrRec(kind, ind) == nullptr) continue;
    char name[32] = {};
    if (GetAttrName(kind, ind, name) != 0) continue;  // no name: not offered
    if (Selected(kind, mode, text, ind, current, name)) picked.push_back(ind);
  }
  WriteInds(h, picked);
  const int16_t n = static_cast<int16_t>(picked.size());
  switch (mode) {
    case 2:
      // The loop above picked in ascending index order, so mode 2 is already sorted.
      break;
    case 3:
    case 4:
      SortIndsByExtName(kind, n, h);
      break;
    case 9:
      SortIndsByCatCode(kind, n, h);
      break;
    default:
      SortIndsByName(kind, n, h);
      break;
  }
  tb::SetHandleSize(h, (static_cast<int32_t>(n) + 1) * static_cast<int32_t>(sizeof(int16_t)));
  if (count != nullptr) *count = n;
  if (handle != nullptr) {
    *handle = h;
  } else {
    tb::DisposeHandle(h);
  }
  return 0;
}

int16_t FillAttrList(AttrKind kind, tb::ListHandle list, int16_t mode, const char* text, bool namesOnly, int16_t width,
                     int16_t* count, tb::Handle* handle) {
  if (handle != nullptr) *handle = nullptr;
  if (kind < 1 || kind > kAttrKindCount) return kAttrBadKind;
  if (mode < 1 || mode > 8) return kAttrBadMode;
  // Carries the caller's current index into CollectAttrInds, which modes 6 to 8 need; on return it
  // is the number of rows.
  int16_t n = count != nullptr ? *count : 0;
  tb::Handle inds = nullptr;
  const int16_t err = CollectAttrInds(kind, mode, text, &n, &inds);
  if (count != nullptr) *count = n;
  if (err != 0) return err;
  if (list != nullptr) {
    // The cells are measured in the 12-point system font, plain; the port's own font comes back.
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    const int16_t font = port != nullptr ? port->txFont : 0;
    const int16_t face = port != nullptr ? static_cast<int16_t>(port->txFace) : 0;
    const int16_t size = port != nullptr ? port->txSize : 0;
    tb::TextFont(tb::systemFont);
    tb::TextFace(0);
    tb::TextSize(12);
    const int16_t rows = (*list)->dataBounds.bottom;
    if (rows > 0) tb::LDelRow(rows, 0, list);
    if (n > 0) tb::LAddRow(n, 0, list);
    const std::vector<int16_t> picked = ReadInds(inds, n);
    for (int16_t i = 0; i < n; ++i) {
      const int16_t ind = picked[static_cast<size_t>(i)];
      const tb::Cell cell{i, 0};
      if (namesOnly) {
        char name[256] = {};
        GetAttrName(kind, ind, name);
        TruncStrWidth(name, static_cast<int16_t>(width - 21));
        tb::LSetCell(name, static_cast<int16_t>(std::strlen(name)), cell, list);
      } else {
        const char* rec = GetAttrRec(kind, ind);
        AttrRecHeader head{};
        std::memcpy(&head, rec, sizeof head);
        const int32_t cellSize = kind == kAttrFill ? kFillCellSize : kAttrHeadSize;
        char data[kFillCellSize] = {};
        // A shorter record is padded by the zeroed buffer: an 80-byte fill leaves the last 40
        // bytes of its 120-byte cell 0.
        const int32_t take = head.length < cellSize ? head.length : cellSize;
        std::memcpy(data, GetAttrRec(kind, ind), static_cast<size_t>(take));
        tb::LSetCell(data, static_cast<int16_t>(cellSize), cell, list);
      }
    }
    tb::TextFont(font);
    tb::TextFace(static_cast<tb::Style>(face));
    tb::TextSize(size);
  }
  if (handle != nullptr) {
    *handle = inds;
  } else {
    tb::DisposeHandle(inds);
  }
  return 0;
}

int16_t FillAttrMenu(AttrKind kind, tb::MenuHandle menu, int16_t mode, const char* text, int16_t* count,
                     tb::Handle* handle) {
  if (handle != nullptr) *handle = nullptr;
  if (kind < 1 || kind > kAttrKindCount) {
    if (count != nullptr) *count = 0;
    return kAttrBadKind;
  }
  if (mode < 1 || mode > 5) {
    if (count != nullptr) *count = 0;
    return kAttrBadMode;
  }
  // Modes 1 to 5 do not look at a current index, so the count starts at 0 and the caller's value
  // is not read.
  int16_t n = 0;
  tb::Handle inds = nullptr;
  const int16_t err = CollectAttrInds(kind, mode, text, &n, &inds);
  if (count != nullptr) *count = 0;
  if (err != 0) return err;
  if (menu != nullptr) {
    static const unsigned char kPlaceholder[] = {1, ' '};
    const std::vector<int16_t> picked = ReadInds(inds, n);
    for (int16_t ind : picked) {
      char name[32] = {};
      GetAttrName(kind, ind, name);
      // Large enough for the length byte and the 31 characters a 32-byte name buffer can hold.
      unsigned char item[33];
      ToPStr(name, item);
      tb::AppendMenu(menu, kPlaceholder);
      // The item just appended is the last one, so the item count is its number. Items already in
      // the menu shift the positions: with 2 of them, the first index in the handle belongs to
      // item 3.
      tb::SetMenuItemText(menu, tb::CountMItems(menu), item);
    }
  }
  if (count != nullptr) *count = n;
  if (handle != nullptr) {
    *handle = inds;
  } else {
    tb::DisposeHandle(inds);
  }
  return 0;
}

// Differs from FillAttrMenu only for a null menu, which is an error here (-1111) while
// FillAttrMenu would still collect the indexes.
int16_t AppendAttrNamesToMenu(int16_t kind, tb::MenuHandle menu, int16_t mode, const void* reserved,
                              int16_t* count, tb::Handle* ids) {
  if (menu == nullptr) {
    if (count != nullptr) *count = 0;
    if (ids != nullptr) *ids = nullptr;
    return -1111;
  }
  return FillAttrMenu(kind, menu, mode, static_cast<const char*>(reserved), count, ids);
}
