#include "M/store/model_slots.h"

#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/reserve_block.h"

namespace {

bool HasRange(const BigArray* a) { return a->accFirst >= 1 && a->accLast >= a->accFirst; }

// The big arrays of the current model: primary, then the working copy.
std::vector<BigArray*> CurrentArrays() {
  std::vector<BigArray*> out;
  m3d::Model3D* m = m3d::CurModel();
  if (m == nullptr) return out;
  for (BigArray& a : m->prim) out.push_back(&a);
  for (BigArray* a : m->sec) {
    if (a != nullptr) out.push_back(a);
  }
  return out;
}

}  // namespace

int16_t GetModelSlotCount() { return m3d::GetModelCount(); }
int16_t SelectModelSlot(int16_t slot) { return m3d::VisitModel(slot); }

int32_t PurgeModelArrays(int32_t needed, int32_t* freed, bool all, bool full) {
  for (BigArray* a : CurrentArrays()) {
    if (*freed >= needed) break;
    if (all || !HasRange(a)) *freed += PurgeBigArr(a, full);
  }
  return *freed;
}

void DropModelArrays(int32_t needed, int32_t* freed) {
  for (BigArray* a : CurrentArrays()) {
    if (needed >= 0 && *freed >= needed) return;
    if (!HasRange(a)) *freed += DropBigArr(a);
  }
}

void TrimModelRanges(int32_t* freed) {
  for (BigArray* a : CurrentArrays()) {
    if (*freed != 0) return;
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
