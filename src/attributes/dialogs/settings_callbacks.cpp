/*
 * Supplies the settings library with pen width texts and material data read from the attribute
 * store. Mat1CallBack is the entry for materials and dispatches on the action in the caller's
 * record. For a full list, BuildMatList gets the name order from GetSortedMatIndexes, then has
 * GetMatEntry fill one entry per index, which it packs into the caller's handle. Failures come
 * back as 0, an empty result or kMatMissing.
 */
#include "attributes/dialogs/settings_callbacks.h"

#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/core_hooks.h"
#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/error_alerts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"

namespace {

constexpr AttrKind kFillKind = 3;
constexpr AttrKind kPenKind = 4;
constexpr AttrKind kMaterialKind = 6;
constexpr int16_t kUnitNames = 528;
constexpr int16_t kMmItem = 3, kPtItem = 4;
constexpr int16_t kNoMaterialStr = 642;
constexpr int16_t kDeletedMaterialStr = 643;
constexpr int16_t kNoMaterialsStr = 898;
constexpr int16_t kTexturedFlag = 0x1000;
constexpr double kPointsPerMm = 2.8346456692913;
// Also the room that PenWidthText and action 4 of Mat1CallBack expect in the caller's buffer.
constexpr size_t kTextRoom = 256;

// The text of a 'STR ' resource into a field of size bytes (always zero-terminated).
void StrInto(char* field, size_t size, int16_t id) {
  char text[kTextRoom] = {};
  GetCStr(text, id);
  // Clearing the whole field and copying at most size - 1 bytes guarantees the final zero: a
  // 32-byte field takes 31 characters.
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size - 1));
}

// Names compared byte by byte as unsigned characters.
int CompareNames(const char* a, const char* b) {
  // With signed characters a byte such as 0xE9 would be negative and sort before the letters;
  // unsigned it comes after 'z' (0x7A).
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  // Names fill at most 32 bytes, so the loop also ends for one without a final zero.
  for (size_t i = 0; i < 32; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    if (x[i] == 0) return 0;
  }
  return 0;
}

// A member's copy of a shared project whose restrictions are not lifted.
bool MemberRestricted() {
  // Both hooks are called without a check, so they must be installed before a material entry is
  // built.
  const CoreHooks& hooks = GetCoreHooks();
  return hooks.shareMode() == kShareModeMember && hooks.memberOverride() == 0;
}

}  // namespace

void NextPreviewSlot(int16_t** slot) {
  // The slot advances even when the caller passes no place for the address.
  int16_t* current = AdvancePreviewSlot();
  if (slot != nullptr) *slot = current;
}

void PenWidthText(char* buffer, int16_t pen) {
  if (buffer == nullptr) return;
  // Emptied first, so a pen without a record leaves an empty string.
  buffer[0] = '\0';
  const char* rec = GetAttrRec(kPenKind, pen);
  if (rec == nullptr) return;
  PenRec p{};
  std::memcpy(&p, rec, sizeof p);
  char mm[kTextRoom] = {}, pt[kTextRoom] = {};
  GetIndStr(mm, kUnitNames, kMmItem);
  GetIndStr(pt, kUnitNames, kPtItem);
  const double w = p.width;
  // A width of 0.25 gives " 0.25" and " 0.71", each followed by its unit name. Anything below
  // 0.0001 is written as a plain 0 in both units.
  if (w >= 0.0001) {
    std::snprintf(buffer, kTextRoom, "%5.2f %s / %5.2f %s", w, mm, w * kPointsPerMm, pt);
  } else {
    std::snprintf(buffer, kTextRoom, "0 %s / 0 %s", mm, pt);
  }
}

int16_t GetMatEntry(int16_t index, int16_t emptyFill, MatEntry* entry) {
  if (entry == nullptr) return kMatMissing;
  // Cleared before any check, so a missing material leaves index 0 and an empty name.
  std::memset(entry, 0, sizeof *entry);
  // Index 0 stands for no material and succeeds with just a name.
  if (index == 0) {
    StrInto(entry->name, sizeof entry->name, kNoMaterialStr);
    return 0;
  }
  char name[32] = {};
  const char* rec = CheckAttrInd(kMaterialKind, index) == 0 ? GetAttrRec(kMaterialKind, index) : nullptr;
  if (rec == nullptr || GetAttrName(kMaterialKind, index, name) != 0) return kMatMissing;
  MaterialRec m{};
  std::memcpy(&m, rec, sizeof m);
  entry->index = index;
  std::memcpy(entry->name, name, sizeof entry->name);
  entry->name[sizeof entry->name - 1] = '\0';
  std::memcpy(entry->surfaceRGB, m.surfaceRGB, sizeof entry->surfaceRGB);
  // For the empty fill, fill and fillPen stay 0.
  if (m.ifill != emptyFill) {
    entry->fill = m.ifill;
    entry->fillPen = m.fillCol;
  }
  if ((m.texStatus & kTexturedFlag) != 0) {
    // The copy starts at texName and is as long as entry->texture; the assertion ensures that at
    // least 64 bytes of the record follow that offset.
    static_assert(sizeof(MaterialRec) - offsetof(MaterialRec, texName) >= 64);
    std::memcpy(entry->texture, reinterpret_cast<const char*>(&m) + offsetof(MaterialRec, texName), sizeof entry->texture);
  }
  // Outside a restricted member copy the bit stays 0, whatever the material's flag says.
  if (MemberRestricted()) entry->clientBit = (m.head.flags & kAttrClientFlag) != 0 ? 1 : 0;
  // When the fill does not exist, its head and pattern stay zero and the entry still succeeds.
  if (const char* fill = GetAttrRec(kFillKind, m.ifill)) {
    FillRec f{};
    std::memcpy(&f, fill, sizeof f);
    // The fill's record after its length field: a fill record is at least 80 bytes long.
    std::memcpy(entry->fillHead, fill + sizeof(int32_t), sizeof entry->fillHead);
    std::memcpy(entry->bitPattern, f.bitPattern, sizeof entry->bitPattern);
  }
  return 0;
}

void GetSortedMatIndexes(tb::Handle* indexes, int16_t* count) {
  if (indexes == nullptr || count == nullptr) return;
  *indexes = nullptr;
  *count = 0;
  int16_t max = 0;
  if (GetAttrMaxInd(kMaterialKind, &max) != 0 || max < 0) max = 0;
  // Sized by the highest index, not by the number of live materials, so each insertion below has
  // room. The extra entry keeps the size above zero when there are no materials.
  tb::Handle h = tb::NewHandleClear(static_cast<tb::Size>((max + 1) * static_cast<int32_t>(sizeof(int16_t))));
  if (h == nullptr) return;
  auto* list = reinterpret_cast<int16_t*>(*h);
  char name[32] = {}, other[32] = {};
  int16_t n = 0;
  for (int16_t i = 1; i <= max; ++i) {
    // Indexes may have gaps; those without a live material are skipped.
    if (CheckAttrInd(kMaterialKind, i) != 0 || GetAttrName(kMaterialKind, i, name) != 0) continue;
    // The place by binary search: after every name that is not greater, so equal names keep their
    // index order.
    int16_t lo = 0, hi = n;
    // With Brick, Stone in the list, a second Brick compares with Stone (hi = 1), then with the
    // first Brick (equal, lo = 1), and goes in at place 1, behind its namesake.
    while (lo < hi) {
      const int16_t mid = static_cast<int16_t>((lo + hi) / 2);
      GetAttrName(kMaterialKind, list[mid], other);
      if (CompareNames(other, name) <= 0) lo = static_cast<int16_t>(mid + 1);
      else hi = mid;
    }
    // Opens a gap at lo by moving the tail up one place; at the end of the list it moves nothing.
    std::memmove(list + lo + 1, list + lo, static_cast<size_t>(n - lo) * sizeof(int16_t));
    list[lo] = i;
    ++n;
  }
  *indexes = h;
  *count = n;
}

void BuildMatList(MatCtrlRec* rec) {
  if (rec == nullptr) return;
  // Set before anything can fail, so the early returns leave an empty list.
  rec->count = 0;
  const int16_t emptyFill = GetEmptyFillInd();
  tb::Handle sorted = nullptr;
  int16_t n = 0;
  GetSortedMatIndexes(&sorted, &n);
  if (rec->list == nullptr) {
    if (sorted != nullptr) tb::DisposeHandle(sorted);
    return;
  }
  // The extra entry has room for the "none" entry or, when nothing else is listed, for the
  // placeholder.
  tb::SetHandleSize(rec->list, static_cast<tb::Size>((n + 1) * static_cast<int32_t>(sizeof(MatEntry))));
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(rec->list) < static_cast<tb::Size>((n + 1) * sizeof(MatEntry))) {
    if (sorted != nullptr) tb::DisposeHandle(sorted);
    return;
  }
  MatEntry entry{};
  auto put = [&](int16_t index) {
    // A material that cannot be read is skipped without advancing count, so the entries stay
    // contiguous.
    if (GetMatEntry(index, emptyFill, &entry) != 0) return;
    // The handle is dereferenced anew for each entry, because its block may move between calls.
    std::memcpy(*rec->list + rec->count * static_cast<int32_t>(sizeof(MatEntry)), &entry, sizeof entry);
    ++rec->count;
  };
  if (rec->withNone != 0 && tb::GetHandleSize(rec->list) >= static_cast<tb::Size>((rec->count + 1) * sizeof(MatEntry))) {
    put(0);
  }
  for (int16_t i = 0; i < n; ++i) {
    int16_t index = 0;
    std::memcpy(&index, *sorted + i * static_cast<int32_t>(sizeof(int16_t)), sizeof index);
    if (tb::GetHandleSize(rec->list) < static_cast<tb::Size>((rec->count + 1) * sizeof(MatEntry))) break;
    put(index);
  }
  // Reached only without the "none" entry, which would make count 1. Index -1 tells the
  // placeholder apart from real materials and from 0.
  if (rec->count == 0) {
    std::memset(&entry, 0, sizeof entry);
    entry.index = -1;
    StrInto(entry.name, sizeof entry.name, kNoMaterialsStr);
    std::memcpy(*rec->list, &entry, sizeof entry);
    rec->count = 1;
  }
  if (sorted != nullptr) tb::DisposeHandle(sorted);
}

int32_t Mat1CallBack(MatCtrlRec* rec) {
  if (rec == nullptr) {
    tb::SysBeep(1);
    WriteDebugMsg("ERROR --> Mat1CallBack: nil parameter");
    return 0;
  }
  switch (rec->action) {
    case 1: {
      rec->flag = 0;
      // Action 1 reports only the number of materials and leaves the list untouched.
      int16_t count = 0;
      if (GetAttrCount(kMaterialKind, &count) != 0) return 0;
      rec->count = count;
      return 1;
    }
    case 2: BuildMatList(rec); return 1;
    case 3:
      // A null entry makes GetMatEntry return kMatMissing, so the action reports 0.
      return GetMatEntry(rec->material, GetEmptyFillInd(), static_cast<MatEntry*>(rec->entry)) == 0 ? 1 : 0;
    case 4:
      if (rec->entry == nullptr) return 0;
      // Clears and fills the full 256 bytes, so here entry must point to a text buffer of that
      // size, not to a MatEntry.
      StrInto(static_cast<char*>(rec->entry), kTextRoom, kDeletedMaterialStr);
      return 1;
    default:
      tb::SysBeep(1);
      WriteDebugMsg("ERROR --> Mat1CallBack: Invalid action code");
      return 0;
  }
}

void SetItemValueIfNew(int16_t item, int16_t value) {
  if (GetDItemLong(item) != value) SetDItemValue(item, false, value);
}
