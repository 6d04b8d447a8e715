#include "M/store/model_slots.h"

#include "M/store/model_arrays.h"
#include "base/reserve_block.h"

namespace {

struct Slot {
  BigArray* arrays[kMaxSlotArrays];
  int32_t n;
};

Slot gSlots[kModelSlots] = {};
int16_t gCurrent = 0;
int16_t gRemembered = 0;

bool HasRange(const BigArray* a) { return a->accFirst >= 1 && a->accLast >= a->accFirst; }

}  // namespace

void ResetModelSlots() {
  for (Slot& s : gSlots) s = Slot{};
  gCurrent = gRemembered = 0;
}

void SetModelSlotArrays(int16_t slot, BigArray* const* arrays, int32_t n) {
  if (slot < 0 || slot >= kModelSlots) return;
  Slot& s = gSlots[slot];
  s = Slot{};
  if (arrays == nullptr) return;
  for (int32_t i = 0; i < n && i < kMaxSlotArrays; i++) s.arrays[s.n++] = arrays[i];
}

void SetCurrentModelSlot(int16_t slot) {
  if (slot >= 0 && slot < kModelSlots) gCurrent = slot;
}

int16_t GetCurrentModelSlot() { return gCurrent; }
int16_t GetModelSlotCount() { return kModelSlots; }

int16_t SelectModelSlot(int16_t slot) {
  if (slot == kModelSlots) {
    gRemembered = gCurrent;
    return 0;
  }
  if (slot == -1) {
    gCurrent = gRemembered;
    return -1;
  }
  if (slot < 0 || slot > kModelSlots || slot == gRemembered || gSlots[slot].n == 0) return 0;
  gCurrent = slot;
  return 1;
}

int32_t PurgeModelArrays(int32_t needed, int32_t* freed, bool all, bool full) {
  Slot& s = gSlots[gCurrent];
  for (int32_t i = 0; i < s.n && *freed < needed; i++) {
    if (all || !HasRange(s.arrays[i])) *freed += PurgeBigArr(s.arrays[i], full);
  }
  return *freed;
}

void DropModelArrays(int32_t needed, int32_t* freed) {
  Slot& s = gSlots[gCurrent];
  for (int32_t i = 0; i < s.n; i++) {
    if (needed >= 0 && *freed >= needed) return;
    if (!HasRange(s.arrays[i])) *freed += DropBigArr(s.arrays[i]);
  }
}

void TrimModelRanges(int32_t* freed) {
  Slot& s = gSlots[gCurrent];
  for (int32_t i = 0; i < s.n && *freed == 0; i++) {
    BigArray* a = s.arrays[i];
    if (!HasRange(a) || a->accLast - a->accFirst + 1 <= a->pageElems) continue;
    int32_t last = a->accLast;
    a->accLast = a->accFirst + a->pageElems - 1;
    *freed += PurgeBigArr(a, false);
    a->accLast = last;
  }
}

void InstallModelBigArrServices() {
  static const BigArrServices services = {GetModelFolderRef, GetModelSlotCount, SelectModelSlot,
                                          PurgeModelArrays,  DropModelArrays,   TrimModelRanges,
                                          IsSysDlgOpen,      FreeReserveBlock};
  SetBigArrServices(&services);
}
