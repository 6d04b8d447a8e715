#include "shared/cohortix_info.h"

#include <cstring>

#include "attributes/attr_store.h"
#include "database/stories.h"
#include "shared/reservations.h"

namespace {

CohortixInfo gInfo;



// Clears the bits of every live record of the kind in place, its checksum kept right; the
// modification time stays (a cleared mark is no change of the attribute).
void ClearAttrBits(AttrKind kind, uint16_t bits) {
  int16_t max = 0;
  if (GetAttrMaxInd(kind, &max) != 0) return;
  for (int16_t i = 1; i <= max; ++i) {
    char* rec = GetAttrRec(kind, i);
    if (rec == nullptr) continue;
    uint16_t flags;
    std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
    if ((flags & bits) == 0) continue;
    flags = static_cast<uint16_t>(flags & ~bits);
    std::memcpy(rec + offsetof(AttrRecHeader, flags), &flags, sizeof flags);
    const uint16_t sum = CalcAttrChecksum(rec);
    std::memcpy(rec + offsetof(AttrRecHeader, checkSum), &sum, sizeof sum);
  }
}

}  // namespace

CohortixInfo& Cohortix() { return gInfo; }

void ResetCohortixInfo(int16_t forget) {
  for (AttrKind kind = 1; kind <= kAttrKindCount; ++kind) {
    ClearAttrBits(kind, kind == kAttrLayer ? kAttrClientFlag | kLayerOutsideReserve : kAttrClientFlag);
  }
  const StoryInfo& stories = PlanStoryInfo();
  StoryEntry entry{};
  for (int32_t story = stories.first; story <= stories.last; ++story) {
    const auto s = static_cast<int16_t>(story);
    if (GetStoryEntry(stories, s, &entry) && entry.locked != 0) {
      entry.locked = 0;
      PutStoryEntry(stories, s, entry);
    }
  }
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
