// Bounded access to the handles of a shared project's lists (member list, slot and range tables):
// a record is reached only when the handle holds it whole.
#pragma once

#include <cstdint>

#include "base/memory_blocks.h"
#include "platform/toolbox/types.h"
#include "shared/cohortix_records.h"

// The whole records of recSize bytes the handle holds (0 for nil).
inline int32_t RecCount(tb::Handle h, int32_t recSize) {
  if (h == nullptr || *h == nullptr || recSize <= 0) return 0;
  return GetHdlSize(h) / recSize;
}

// Record i (from 0) of a handle of Rec, or nil when the handle does not hold it.
template <class Rec>
Rec* RecAt(tb::Handle h, int32_t i) {
  if (i < 0 || i >= RecCount(h, sizeof(Rec))) return nullptr;
  return reinterpret_cast<Rec*>(*h + int64_t{i} * sizeof(Rec));
}

// A working member's record (records 1 on) by id, its index in *index (may be nil); nil when none.
inline MemberRec* MemberRecOf(tb::Handle members, int16_t memberId, int32_t* index = nullptr) {
  for (int32_t i = 1, n = RecCount(members, sizeof(MemberRec)); i < n; ++i) {
    MemberRec* m = RecAt<MemberRec>(members, i);
    if (m->memberId == memberId) {
      if (index != nullptr) *index = i;
      return m;
    }
  }
  return nullptr;
}
