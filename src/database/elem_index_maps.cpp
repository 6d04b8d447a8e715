/*
 * Keeps one zeroed array of int32 slots per element type, hung on that type's mark handle, and
 * lengthens such arrays when tables grow. NewElemIndexMaps builds the set, and
 * DisposeElemIndexMaps must release it even after a partial failure. Between the phases of a
 * command, the two Grow calls over all types stretch what exists; both end in GrowSlots, with 4
 * bytes a slot for maps and 1 for marks.
 */
#include "database/elem_index_maps.h"

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/selection.h"

bool NewElemIndexMaps() {
  DisposeElemIndexMaps();
  bool ok = true;
  for (ElemTypeCode code = kFirstElemType; code <= kLastElemType; ++code) {
    int64_t bytes = (int64_t{GetElemCount(code, nullptr, false)} + 1) * 4;
    tb::Handle h = nullptr;
    // For 100 records this asks for 101 * 4 = 404 bytes. The 64-bit product lets a huge count be
    // refused instead of wrapping.
    if (bytes > INT32_MAX || NewHandleClearErr(&h, static_cast<int32_t>(bytes)) != 0 || h == nullptr) {
      ok = false;
      continue;
    }
    SetElemMarkHdl(code, h);
  }
  return ok;
}

void DisposeElemIndexMaps() {
  for (ElemTypeCode code = kFirstElemType; code <= kLastElemType; ++code) {
    tb::Handle h = GetElemMarkHdl(code);
    KillHandle(&h);
    SetElemMarkHdl(code, nullptr);
  }
}

namespace {

bool GrowSlots(tb::Handle* h, int32_t count, int32_t slotBytes) {
  if (h == nullptr || *h == nullptr || count < 0) return true;
  const int64_t bytes = (int64_t{count} + 1) * slotBytes;
  if (bytes <= GetHdlSize(*h)) return true;
  return bytes <= INT32_MAX && GrowHandleClear(h, static_cast<int32_t>(bytes)) == 0;
}

}  // namespace

bool GrowIndexMap(tb::Handle* map, int32_t count) { return GrowSlots(map, count, 4); }

bool GrowMarkHdl(tb::Handle* marks, int32_t count) { return GrowSlots(marks, count, 1); }

bool GrowElemIndexMaps() {
  for (ElemTypeCode code = kFirstElemType; code <= kLastElemType; ++code) {
    tb::Handle h = GetElemMarkHdl(code);
    if (h == nullptr) continue;
    const bool ok = GrowIndexMap(&h, GetElemCount(code, nullptr, false));
    // Stored back before ok is tested, since h was passed by address and may have changed.
    SetElemMarkHdl(code, h);
    if (!ok) {
      SetMemFullFlag();
      return false;
    }
  }
  return true;
}

bool GrowElemMarks() {
  SelFlags& set = CurSelFlags();
  for (int slot = 0; slot < kSelFlagNum; ++slot) {
    if (set.flags[slot] == nullptr) continue;
    if (!GrowMarkHdl(&set.flags[slot], GetElemCount(SelFlagSlotType(slot), nullptr, false))) {
      SetMemFullFlag();
      return false;
    }
  }
  return true;
}
