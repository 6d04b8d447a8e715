/*
 * Walks the current model's arrays in a fixed order and hands back memory until a caller's target
 * is met. ReleaseOrder builds the list afresh on each call, so it follows whichever model
 * SelectModelSlot has just made current and whether that model has a working copy. Each routine
 * then filters the list by access range and adds what the purge or drop calls return.
 * InstallModelBigArrServices passes these routines to the big-array layer as a table of function
 * pointers.
 */
#include "M/store/model_slots.h"

#include <algorithm>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/temp_arrays.h"
#include "base/reserve_block.h"

namespace {

// Element numbers start at 1, so the -1, -2 that the store sets after use counts as no range.
bool HasRange(const BigArray* a) { return a->accFirst >= 1 && a->accLast >= a->accFirst; }
bool Made(const BigArray* a) { return a != nullptr && a->elemSize != 0; }

using m3d::Model3D;

// An array and whether the page release visits it only without an access range.
struct Visit {
  BigArray* arr;
  bool onlyIdle;
};

// The model's arrays in the release order: the primary element arrays, then (per kind) the shading,
// hidden-line and view arrays, the working copy's arrays, Body, and last the temporary arrays.
// withRender puts rBody and rVect after Voca; withShading puts hePgo and heTri there.
std::vector<Visit> ReleaseOrder(bool withRender, bool alwaysHidden) {
  std::vector<Visit> out;
  Model3D* m = m3d::CurModel();
  if (m == nullptr) return out;
  for (int k = m3d::kArrPgon; k <= m3d::kArrVoca; k++) out.push_back({&m->prim[k], true});
  if (withRender) {
    out.push_back({&m->rBody, true});
    out.push_back({&m->rVect, true});
  }
  out.push_back({&m->hePgo, true});
  out.push_back({&m->heTri, true});
  for (BigArray* a : {&m->ohPgon, &m->ohPver, &m->chPgon, &m->chPver, &m->hEdge, &m->hVert}) {
    out.push_back({a, !alwaysHidden});
  }
  for (BigArray* a : {&m->uPgon, &m->uEdge, &m->uVert, &m->uBody}) out.push_back({a, true});
  // Without a working copy, cur[] points at the primary arrays, which are already in the list.
  if (m3d::HasSecondary()) {
    for (int k = 1; k < m3d::kPrimaryArrs; k++) out.push_back({m->cur[k], true});
    out.push_back({m->cur[0], true});
  }
  out.push_back({&m->prim[m3d::kArrBody], true});
  const int16_t temps = std::min<int16_t>(m3d::GetTempArrCount(), m3d::kTempArrs);
  for (int16_t n = 1; n <= temps; n++) out.push_back({m3d::GetTempBigArr(n), true});
  return out;
}

}  // namespace

int16_t GetModelSlotCount() { return m3d::GetModelCount(); }
int16_t SelectModelSlot(int16_t slot) { return m3d::VisitModel(slot); }

namespace m3d {

int32_t ReleaseModelPages(int32_t needed, int32_t* total, bool force, bool drop) {
  for (const Visit& v : ReleaseOrder(false, true)) {
    // The total is tested before each array, so the last one released may carry it past needed.
    if (*total >= needed) break;
    if (!Made(v.arr) || (v.onlyIdle && !force && HasRange(v.arr))) continue;
    *total += PurgeBigArr(v.arr, drop);
  }
  return *total;
}

void DropIdleModelArrays(int32_t needed, int32_t* total) {
  for (const Visit& v : ReleaseOrder(true, false)) {
    if (needed >= 0 && *total >= needed) return;
    if (Made(v.arr) && v.arr->accLast < v.arr->accFirst) *total += DropBigArr(v.arr);
  }
}

void TrimModelWindows(int32_t* released) {
  for (const Visit& v : ReleaseOrder(false, false)) {
    BigArray* a = v.arr;
    if (!Made(a) || !HasRange(a) || a->accLast - a->accFirst + 1 <= a->pageElems) continue;
    const int32_t last = a->accLast;
    // The range is cut to one page just for the purge: with pageElems 16, a range of 11 to 50
    // becomes 11 to 26, then gets its old end back.
    a->accLast = a->accFirst + a->pageElems - 1;
    *released = PurgeBigArr(a, false);
    a->accLast = last;
    if (*released != 0) return;
  }
}

}  // namespace m3d

namespace {

int32_t PurgeService(int32_t needed, int32_t* freed, bool all, bool full) {
  return m3d::ReleaseModelPages(needed, freed, all, full);
}

}  // namespace

void InstallModelBigArrServices() {
  // Static storage keeps the table valid after this function returns, since its address is handed
  // over.
  static const BigArrServices services = {GetModelFolderRef, GetModelSlotCount,      SelectModelSlot,
                                          PurgeService,      m3d::DropIdleModelArrays, m3d::TrimModelWindows,
                                          IsSysDlgOpen,      FreeReserveBlock};
  SetBigArrServices(&services);
}
