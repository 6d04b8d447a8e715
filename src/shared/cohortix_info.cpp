/*
 * Holds the one shared-project state and clears or restores the marks that sharing leaves on
 * attributes and stories. Clearing and restoring both change a record's flags through one helper
 * that renews its checksum. ClearClientBits can record what it cleared, and RestoreClientAttrBit
 * takes those same lists to undo it.
 */
#include "shared/cohortix_info.h"

#include <cstdio>
#include <cstring>

#include "attributes/attr_store.h"
#include "database/stories.h"
#include "shared/reservations.h"

namespace {

CohortixInfo gInfo;



// Sets or clears the bits of one record in place, its checksum kept right; the modification time
// stays (a mark is no change of the attribute).
void PutAttrBits(char* rec, uint16_t bits, bool on) {
  uint16_t flags;
  std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
  flags = static_cast<uint16_t>(on ? (flags | bits) : (flags & ~bits));
  std::memcpy(rec + offsetof(AttrRecHeader, flags), &flags, sizeof flags);
  // The sum is taken after the new flags are in the record; computed earlier, it would cover the
  // old ones.
  const uint16_t sum = CalcAttrChecksum(rec);
  std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, sizeof sum);
}

// Clears the bits of every live record of the kind; with had, the indexes that had any of them.
void ClearAttrBits(AttrKind kind, uint16_t bits, std::vector<int16_t>* had = nullptr) {
  int16_t max = 0;
  if (GetAttrMaxInd(kind, &max) != 0) return;
  for (int16_t i = 1; i <= max; ++i) {
    char* rec = GetAttrRec(kind, i);
    if (rec == nullptr) continue;
    uint16_t flags;
    std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
    // Records without the bits are left unwritten and stay out of had, so a later restore cannot
    // mark them.
    if ((flags & bits) == 0) continue;
    if (had != nullptr) had->push_back(i);
    PutAttrBits(rec, bits, false);
  }
}

}  // namespace

// A kind indexes the array directly and slot 0 stays unused: kinds 1 to 10 need 11 slots.
static_assert(kAttrKindCount < static_cast<AttrKind>(std::tuple_size_v<ClientBitLists>));

CohortixInfo& Cohortix() { return gInfo; }

void ClearClientBits(ClientBitLists* lists) {
  for (AttrKind kind = 1; kind <= kAttrKindCount; ++kind) {
    std::vector<int16_t>* had = nullptr;
    if (lists != nullptr) {
      (*lists)[kind].clear();
      had = &(*lists)[kind];
    }
    ClearAttrBits(kind, kAttrClientFlag, had);
  }
}

void RestoreClientAttrBit(ClientBitLists* lists) {
  if (lists == nullptr) return;
  for (AttrKind kind = 1; kind <= kAttrKindCount; ++kind) {
    // Only indexes were kept, so the bit goes to whichever record has that index now.
    for (int16_t i : (*lists)[kind]) {
      char* rec = GetAttrRec(kind, i);
      if (rec == nullptr) {
        std::fprintf(stderr, "### RestoreClientAttrBit: pAttr == nil\n");
        continue;
      }
      PutAttrBits(rec, kAttrClientFlag, true);
    }
    (*lists)[kind].clear();
  }
}

void ResetCohortixInfo(int16_t forget) {
  for (AttrKind kind = 1; kind <= kAttrKindCount; ++kind) {
    ClearAttrBits(kind, kind == kAttrLayer ? kAttrClientFlag | kLayerOutsideReserve : kAttrClientFlag);
  }
  const StoryInfo& stories = PlanStoryInfo();
  StoryEntry entry{};
  // The counter is wider than a story number, so it can pass a last story of 32767 without
  // wrapping.
  for (int32_t story = stories.first; story <= stories.last; ++story) {
    const auto s = static_cast<int16_t>(story);
    if (GetStoryEntry(stories, s, &entry) && entry.locked != 0) {
      entry.locked = 0;
      PutStoryEntry(stories, s, entry);
    }
  }
  // The member index, id range, partial-copy flag and list handles are not touched here; no list
  // is disposed of.
  gInfo.curMemberId = 0;
  gInfo.shareMode = kShareNone;
  gInfo.curSlot = 0;
  gInfo.signInSerial = 0;
  gInfo.expectedSends = 0;
  gInfo.projectId = 0;
  gInfo.leader = 0;
  gInfo.fullAccess = 0;
  if (forget == 1) {
    gInfo.projectVolume = 0;
    gInfo.projectFolder = 0;
    std::memset(gInfo.projectName, 0, sizeof gInfo.projectName);
  }
}
