/*
 * Saves and restores the hidden and locked bits of all layers, clears either bit for all of them,
 * and keeps the current layer combination together with its menu. Flag changes here go through
 * SetLayerRecFlags, which renews the record's checksum along with the flag word. The current
 * combination, the menu, its checked item and the list of combination indices are shared module
 * state. SetCurLayerComb leaves the menu as it was, so RebuildLayerComboMenu has to follow for the
 * check mark to move.
 */
#include "base/layer_states.h"

#include <algorithm>
#include <cstring>

#include "attributes/attr_menus.h"
#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/change_notify.h"
#include "database/selection.h"
#include "database/window_services.h"

namespace {

constexpr int16_t kStdDisplayMode = 1;  // the plan window's standard display
constexpr int kFlagsOffset = offsetof(AttrRecHeader, flags);
constexpr int kCheckSumOffset = offsetof(AttrRecHeader, checkSum);
constexpr int kComboCountOffset = offsetof(LayerStates, count);
constexpr int16_t kSymbolWinKind = 21;

int16_t gCurComb = 0;
tb::MenuHandle gComboMenu = nullptr;
int16_t gComboItem = 0;
tb::Handle gComboIds = nullptr;  // int16 combination index per item from item 4

int16_t RecFlags(const char* rec) {
  int16_t flags;
  std::memcpy(&flags, rec + kFlagsOffset, 2);
  return flags;
}

}  // namespace

void SetLayerRecFlags(char* rec, int16_t flags) {
  // The flag word is stored first so that the sum is taken over the record as it will stay.
  std::memcpy(rec + kFlagsOffset, &flags, 2);
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + kCheckSumOffset, &sum, 2);
}

int16_t SaveLayerStates(LayerStates** out) {
  if (out == nullptr) return -1111;
  *out = nullptr;
  int16_t count = 0;
  int16_t max = 0;
  int16_t err = GetAttrCount(kAttrLayer, &count);
  if (err != 0) return err;
  err = GetAttrMaxInd(kAttrLayer, &max);
  if (err != 0) return err;
  // Three live layers give 56 + 8 x 3 = 80 bytes. The clamp keeps a negative count from making the
  // block smaller than its header.
  const int32_t length = kLayerComboEntries + 8 * static_cast<int32_t>(std::max<int16_t>(count, 0));
  tb::Ptr block = nullptr;
  err = NewPtrClearErr(&block, length);
  if (block == nullptr) return err != 0 ? err : tb::memFullErr;
  LayerStates* states = reinterpret_cast<LayerStates*>(block);
  states->head.length = length;
  int16_t n = 0;
  // Indices without a record are skipped, so the loop runs to the highest index, while n < count
  // stops it from writing past the entries allocated. The 32-bit i can pass a max of 32767 without
  // wrapping.
  for (int32_t i = 1; i <= max && n < count; ++i) {
    const char* rec = GetAttrRec(kAttrLayer, i);
    if (rec == nullptr) continue;
    const LayerComboEntry e{static_cast<int16_t>(i), RecFlags(rec), 0};
    std::memcpy(block + kLayerComboEntries + 8 * n, &e, sizeof e);
    ++n;
  }
  states->count = n;
  *out = states;
  return 0;
}

void RestoreLayerStates(const LayerStates* states) {
  if (states == nullptr) return;
  // The count is cut to what the block's length can hold: length 80 has room for (80 - 56) / 8 = 3
  // entries, so a count of 5 reads 3.
  const int32_t room = std::max<int32_t>(0, (states->head.length - kLayerComboEntries) / 8);
  const int32_t n = std::min<int32_t>(std::max<int16_t>(states->count, 0), room);
  const char* base = reinterpret_cast<const char*>(states);
  for (int32_t i = 0; i < n; ++i) {
    LayerComboEntry e;
    std::memcpy(&e, base + kLayerComboEntries + 8 * i, sizeof e);
    if (CheckAttrInd(kAttrLayer, e.layer) != 0) continue;
    char* rec = GetAttrRec(kAttrLayer, e.layer);
    if (rec == nullptr) continue;
    constexpr int16_t kStateBits = kLayerHidden | kLayerLocked;
    // With a record at 6 (locked and restricted) and an entry at 1 (hidden), 6 & ~3 leaves 4 and
    // the result is 5: restriction kept, lock gone, hidden set.
    SetLayerRecFlags(rec, static_cast<int16_t>((RecFlags(rec) & ~kStateBits) | (e.flags & kStateBits)));
  }
}

int16_t CurLayerComb() { return gCurComb; }
void SetCurLayerComb(int16_t comb) { gCurComb = comb; }

bool IsLayerInCurCombo(int16_t layer) {
  if (gCurComb == 0) return false;
  const char* rec = GetAttrRec(kAttrLayerComb, gCurComb);
  if (rec == nullptr) return false;
  int32_t length;
  int16_t count;
  std::memcpy(&length, rec, 4);
  std::memcpy(&count, rec + kComboCountOffset, 2);
  // The count is checked against the record's own length before any entry is read.
  const int32_t n = std::min<int32_t>(std::max<int16_t>(count, 0),
                                      std::max<int32_t>(0, (length - kLayerComboEntries) / 8));
  for (int32_t i = 0; i < n; ++i) {
    LayerComboEntry e;
    std::memcpy(&e, rec + kLayerComboEntries + 8 * i, sizeof e);
    if (e.layer == layer) return true;
  }
  return false;
}

tb::MenuHandle LayerComboMenu() { return gComboMenu; }
void SetLayerComboMenu(tb::MenuHandle menu) { gComboMenu = menu; }
int16_t LayerComboMenuItem() { return gComboItem; }

// Item 6 gives position 2, bytes 4 and 5 of the list. A 6-byte list holds three entries, so item 7
// gives 0.
int16_t LayerComboOfItem(int16_t item) {
  if (gComboIds == nullptr || item < kFirstComboMenuItem) return 0;
  const int32_t pos = item - kFirstComboMenuItem;
  if (pos >= GetHdlSize(gComboIds) / 2) return 0;
  int16_t comb;
  std::memcpy(&comb, *gComboIds + 2 * pos, 2);
  return comb;
}

void RebuildLayerComboMenu() {
  gComboItem = 0;
  // The old list goes before any early return, so LayerComboOfItem answers 0 rather than an index
  // from the previous menu.
  KillHandle(&gComboIds);
  if (gComboMenu == nullptr) return;
  // Deleting from the end keeps the numbers of the items still to be deleted unchanged.
  for (int16_t n = tb::CountMItems(gComboMenu); n >= kFirstComboMenuItem; --n) tb::DeleteMenuItem(gComboMenu, n);
  int16_t count = 0;
  if (AppendAttrNamesToMenu(kAttrLayerComb, gComboMenu, 1, nullptr, &count, &gComboIds) != 0) return;
  if (gCurComb == 0) return;
  for (int16_t i = 0; i < count; ++i) {
    if (LayerComboOfItem(static_cast<int16_t>(kFirstComboMenuItem + i)) != gCurComb) continue;
    gComboItem = static_cast<int16_t>(kFirstComboMenuItem + i);
    tb::CheckItem(gComboMenu, gComboItem, 1);
    return;
  }
}

namespace {

// Clears a flag bit of every layer; no combination stays current. When a layer changed, the windows
// are rebuilt and the document marked as changed (the rest of ShowAllLayers's work).
void ClearAllLayersBit(int16_t bit) {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayer, &max) != 0) return;
  const int16_t front = FrontWinKind();
  bool changed = false;
  for (int32_t i = 1; i <= max; ++i) {
    char* rec = GetAttrRec(kAttrLayer, i);
    if (rec == nullptr || (RecFlags(rec) & bit) == 0) continue;
    SetLayerRecFlags(rec, static_cast<int16_t>(RecFlags(rec) & ~bit));
    changed = true;
  }
  // The combination is dropped even when no layer had the bit set, hence before the test of
  // changed.
  if (gCurComb != 0) {
    gCurComb = 0;
    RebuildLayerComboMenu();
  }
  if (!changed) return;
  const CoreHooks& hooks = GetCoreHooks();
  hooks.markWinsRebuild(true, false, true);
  hooks.resetPlanViewFlags();
  ExpandSelToGroups(true);
  if ((front == kFloorPlanWinKind || front == kSectionWinKind) && hooks.planDisplayMode() == kStdDisplayMode) {
    hooks.redrawCurWin();
  }
  hooks.markDocChanged();
  hooks.stampDocModDate(front == kFloorPlanWinKind);
  hooks.stopChangeLog();
}

}  // namespace

void ShowAllLayers() {
  if (FrontWinKind() == kSymbolWinKind) {
    int16_t max = 0;
    if (GetAttrMaxInd(kAttrLayer, &max) != 0) return;
    // The layer records and the current combination stay untouched in a symbol window.
    GetCoreHooks().setCurWinLayerMask(0, true, true);
    return;
  }
  ClearAllLayersBit(kLayerHidden);
}

void UnlockAllLayers() { ClearAllLayersBit(kLayerLocked); }

// The menu is only forgotten here, while the index list is released.
void ResetLayerStates() {
  gCurComb = 0;
  gComboMenu = nullptr;
  gComboItem = 0;
  KillHandle(&gComboIds);
}
