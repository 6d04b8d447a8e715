#include "shared/id_ranges.h"

#include <algorithm>
#include <cstring>

#include "base/memory_blocks.h"
#include "database/record_store.h"
#include "shared/cohortix_records.h"

namespace {

bool WholeTable(tb::Handle ranges) {
  return ranges != nullptr && *ranges != nullptr &&
         GetHdlSize(ranges) == kSlotCount * static_cast<int32_t>(sizeof(UnIdRangeRec));
}

UnIdRangeRec RangeAt(tb::Handle ranges, int32_t slot) {
  UnIdRangeRec r;
  std::memcpy(&r, *ranges + slot * sizeof r, sizeof r);
  return r;
}

void PutRange(tb::Handle ranges, int32_t slot, const UnIdRangeRec& r) {
  std::memcpy(*ranges + slot * sizeof r, &r, sizeof r);
}

// Two ranges of the size from start fit below the largest id.
bool Fits(uint32_t start, uint32_t size) {
  return start != 0 && size != 0 && size <= 0x7FFFFFFFu / 2 && start <= 0x7FFFFFFFu - 2 * size;
}

}  // namespace

uint32_t NextRangeStart(tb::Handle ranges) {
  if (!WholeTable(ranges)) return 0;
  uint32_t top = static_cast<uint32_t>(std::max<int32_t>(GetUnIdCounter(), 0));
  for (int32_t s = 1; s < kSlotCount; ++s) {
    const UnIdRangeRec r = RangeAt(ranges, s);
    if (r.slot != 0) top = std::max({top, r.nextLast, r.lastId});
  }
  return top + 1;
}

uint32_t SetUpRange(tb::Handle ranges, int16_t slot) {
  if (!WholeTable(ranges) || slot < 1 || slot >= kSlotCount) return 0;
  UnIdRangeRec r = RangeAt(ranges, slot);
  if (r.slot != 0) return r.nextFirst;
  const uint32_t base = NextRangeStart(ranges);
  if (!Fits(base, kIdRangeSize)) return 0;
  r.slot = slot;
  r.lastId = base - 1;
  r.curFirst = base;
  r.curLast = base + kIdRangeSize - 1;
  r.nextFirst = base + kIdRangeSize;
  r.nextLast = base + 2 * kIdRangeSize - 1;
  PutRange(ranges, slot, r);
  return r.nextFirst;
}

uint32_t RenewRange(tb::Handle ranges, int16_t slot, uint32_t size) {
  if (!WholeTable(ranges) || slot < 1 || slot >= kSlotCount) return 0;
  UnIdRangeRec r = RangeAt(ranges, slot);
  if (r.slot == 0) return 0;
  if (r.lastId < r.curLast) return r.nextFirst;
  // Every id known, this slot's own included, lies below the start.
  const uint32_t start = NextRangeStart(ranges);
  if (r.lastId > r.nextLast) {
    // Ids beyond both ranges were handed out: a fresh current range above them (the ids in excess
    // are moved into it before they reach the project).
    if (!Fits(start, size)) return 0;
    r.curFirst = start;
    r.curLast = start + size - 1;
    r.lastId = start - 1;
    r.nextFirst = start + size;
    r.nextLast = start + 2 * size - 1;
  } else {
    if (!Fits(start, size)) return 0;
    r.lastId = std::max(r.lastId, r.nextFirst - 1);
    r.curFirst = r.nextFirst;
    r.curLast = r.nextLast;
    r.nextFirst = start;
    r.nextLast = start + size - 1;
  }
  PutRange(ranges, slot, r);
  return r.nextFirst;
}
