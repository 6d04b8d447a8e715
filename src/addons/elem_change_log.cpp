#include "addons/elem_change_log.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "M/model_facades.h"
#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/date_texts.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/memory.h"
#include "walls/wall_colu_conns.h"
#include "walls/wall_joined_changes.h"
#include "walls/wall_outline.h"

namespace {

// The log grows by this many entries at a time; an element that changed again keeps its entries
// until the next mode query compacts them.
constexpr size_t kLogGrowStep = 100;
constexpr int16_t kFlagEdited = 1;
constexpr int16_t kFlagDepends = 2;
// An incremental build is worth it while fewer than a tenth of the model's elements changed.
constexpr int64_t kIncrementalRatio = 10;

std::vector<ChangeLogEntry> gLog;
bool gStopped = true;
bool gSorted = true;  // by unique id, the latest change first (the binary search needs it)
int64_t (*gClock)() = nullptr;

// Appends one entry; false when memory for it cannot be had.
bool Append(int32_t unId, int16_t type, int16_t flags, int64_t stamp) {
  if (unId == 0) return true;
  try {
    if (gLog.size() == gLog.capacity()) gLog.reserve(gLog.size() + kLogGrowStep);
    gLog.push_back(ChangeLogEntry{unId, type, flags, stamp});
    gSorted = false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int32_t PlanUnId(ElemTypeCode type, int32_t ind) {
  const ElemHead* head = GetPlanElemRec(type, ind, false);
  return head != nullptr ? head->unId : 0;
}

// By unique id, the latest change first.
void SortLog() {
  std::sort(gLog.begin(), gLog.end(), [](const ChangeLogEntry& a, const ChangeLogEntry& b) {
    if (a.unId != b.unId) return a.unId < b.unId;
    return a.stamp > b.stamp;
  });
  gSorted = true;
}

// Keeps, per element, its latest change when it is after low (entries of elements whose latest change
// every kept model already holds are dropped). Then counts the entries at or after the current model's
// stamp.
int64_t CompactAndCount(int64_t low, int64_t current) {
  SortLog();
  size_t out = 0;
  for (size_t i = 0; i < gLog.size(); i++) {
    if (i > 0 && gLog[i].unId == gLog[i - 1].unId) continue;
    if (gLog[i].stamp <= low) continue;
    gLog[out++] = gLog[i];
  }
  gLog.resize(out);
  return std::count_if(gLog.begin(), gLog.end(), [&](const ChangeLogEntry& e) { return e.stamp >= current; });
}

int64_t ModelElemCount() {
  int64_t n = 0;
  for (ElemTypeCode t : {kWallType, kWindType, kDoorType, kSymbType, kLightType, kCeilType, kOldRoofType,
                         kNewRoofType}) {
    n += std::max<int32_t>(GetElemCount(t, nullptr, true), 0);
  }
  return n;
}

bool TooManyChanged(int64_t changed) { return ModelElemCount() < kIncrementalRatio * changed; }

// The wall, its doors and windows and, on a real edit, the columns its outline touches.
bool LogWall(int32_t wallInd, int16_t flags, bool realEdit, int64_t stamp) {
  const Wall* wall = reinterpret_cast<const Wall*>(GetPlanWallRec(wallInd, false));
  if (wall == nullptr) return true;
  const int32_t wallUnId = wall->head.unId;
  const int32_t firstDoor = wall->firstDoor, firstWind = wall->firstWind;
  bool ok = true;
  ForEachChainOpening(kDoorType, firstDoor, [&](int32_t, const Wind& d) {
    ok = ok && Append(d.head.unId, kDoorType, kFlagDepends, stamp);
  });
  ForEachChainOpening(kWindType, firstWind, [&](int32_t, const Wind& w) {
    ok = ok && Append(w.head.unId, kWindType, kFlagDepends, stamp);
  });
  ok = ok && Append(wallUnId, kWallType, flags, stamp);
  if (!ok || !realEdit) return ok;
  Coord corners[5];
  tb::Handle conns = nullptr;
  int32_t connCount = 0;
  CalcWallPoly(wallInd, corners, &conns, &connCount, 1);
  if (conns != nullptr) {
    const int32_t have = tb::GetHandleSize(conns) / static_cast<int32_t>(sizeof(ColuConn));
    const int32_t n = std::min(connCount, have - 1);  // record 0 is unused
    for (int32_t i = 1; i <= n && ok; i++) {
      ColuConn c;
      std::memcpy(&c, *conns + static_cast<size_t>(i) * sizeof(ColuConn), sizeof c);
      ok = Append(PlanUnId(kColuType, c.otherInd), kColuType, flags, stamp);
    }
    tb::DisposeHandle(conns);
  }
  return ok;
}

// The element table of an owner kind of the model's bodies; 0 for a kind that is no plan element.
ElemTypeCode TypeOfOwnerKind(int16_t kind) {
  switch (kind) {
    case 1: return kWallType;
    case 3: return kDoorType;
    case 4: return kWindType;
    case 5: return kSymbType;
    case 6: return kCeilType;
    case 8: return kOldRoofType;
    case 9: return kNewRoofType;
    case 10: return kLightType;
    case 12: return kColuType;
    default: return 0;
  }
}

// The unique ids whose bodies an incremental build drops: the elements changed after stamp and the
// doors and windows of a changed wall (its openings are converted again with it), ascending.
std::vector<int32_t> ChangedKeys(int64_t stamp) {
  std::vector<int32_t> keys;
  for (const ChangeLogEntry& e : gLog) {
    if (e.stamp <= stamp) continue;
    keys.push_back(e.unId);
    if (e.type != kWallType) continue;
    int32_t wallInd = 0;
    const Wall* wall = reinterpret_cast<const Wall*>(FindPlanElemByUnId(kWallType, e.unId, &wallInd));
    if (wall == nullptr) continue;
    const int32_t firstDoor = wall->firstDoor, firstWind = wall->firstWind;
    ForEachChainOpening(kDoorType, firstDoor, [&](int32_t, const Wind& d) { keys.push_back(d.head.unId); });
    ForEachChainOpening(kWindType, firstWind, [&](int32_t, const Wind& w) { keys.push_back(w.head.unId); });
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (!keys.empty() && keys.front() == 0) keys.erase(keys.begin());
  return keys;
}

}  // namespace

void SetChangeLogClock(int64_t (*clock)()) { gClock = clock; }
int64_t ChangeLogNow() { return gClock != nullptr ? gClock() : GetMsClock64(); }

int16_t ResetChangeLog(bool stopped) {
  gLog.clear();
  gSorted = true;
  gStopped = stopped;
  if (stopped) return 0;
  try {
    gLog.reserve(kLogGrowStep);
  } catch (const std::bad_alloc&) {
    gStopped = true;
    return -1111;
  }
  return 0;
}

void StopChangeLog() {
  if (gStopped) return;
  gStopped = true;
  std::vector<ChangeLogEntry>().swap(gLog);
  m3d::ClearModelStamps();
}

bool IsChangeLogRunning() { return !gStopped; }

int16_t LogModelChange(int32_t ind, int16_t type, int32_t data, bool realEdit, int64_t stamp) {
  (void)data;
  if (gStopped) return 0;
  // A section marker's change updates its section window, not the model.
  if (type == kCutPlaneType) return 0;
  // A change after a build, within the millisecond the build was stamped, still comes after it.
  if (stamp == 0) stamp = std::max(ChangeLogNow(), m3d::GetNewestStamp() + 1);
  const int16_t flags = realEdit ? kFlagEdited : kFlagDepends;
  bool ok = true;
  if (type == kWallType) {
    ok = LogWall(ind, flags, realEdit, stamp);
  } else {
    if (type == kWindType || type == kDoorType) {
      const int32_t wall = GetOpeningWallCtx(ind, type == kDoorType ? 1 : 2);
      if (wall > 0) ok = Append(PlanUnId(kWallType, wall), kWallType, kFlagDepends, stamp);
    }
    ok = ok && Append(PlanUnId(static_cast<ElemTypeCode>(type), ind), type, flags, stamp);
  }
  if (ok) return 0;
  StopChangeLog();
  return -1111;
}

int16_t GetChangeLogMode() {
  if (gStopped) return kChangeLogStopped;
  int64_t low = 0, current = 0;
  // A model that has a stamp and holds ten times its base count of bodies may be built on.
  if (!IsModelBig(&low, &current)) return kChangeLogFullBuild;
  const int16_t mode = kChangeLogIncremental;
  int64_t changed = CompactAndCount(low, current);
  if (TooManyChanged(changed)) return kChangeLogFullBuild;
  // The walls that cross an edited wall change with it: they are logged with its stamp.
  std::vector<ChangeLogEntry> edited;
  for (const ChangeLogEntry& e : gLog) {
    if (e.type == kWallType && (e.flags & kFlagEdited) != 0 && e.stamp > low) edited.push_back(e);
  }
  if (edited.empty()) return mode;
  for (const ChangeLogEntry& e : edited) {
    int32_t wallInd = 0;
    if (FindPlanElemByUnId(kWallType, e.unId, &wallInd) == nullptr) continue;
    FindWallCrossings(wallInd, e.stamp);
    if (gStopped) return kChangeLogFullBuild;  // the log could not grow
  }
  changed = CompactAndCount(low, current);
  return TooManyChanged(changed) ? kChangeLogFullBuild : kChangeLogIncremental;
}

bool IsElemChangedSince(int32_t unId, int64_t stamp) {
  if (gStopped) return true;
  if (!gSorted) SortLog();
  auto it = std::lower_bound(gLog.begin(), gLog.end(), unId,
                             [](const ChangeLogEntry& e, int32_t id) { return e.unId < id; });
  return it != gLog.end() && it->unId == unId && it->stamp > stamp;
}

const std::vector<ChangeLogEntry>& GetChangeLogEntries() { return gLog; }

int32_t DropChangedBodies(int32_t keptCount, int64_t stamp, std::vector<int32_t>* ids) {
  if (gStopped) return -1111;
  if (!gSorted) SortLog();
  try {
    const std::vector<int32_t> keys = ChangedKeys(stamp);
    const int32_t dropped = m3d::DeleteKeyedBodies(keys.data(), static_cast<int32_t>(keys.size()), keptCount);
    if (dropped < 0) return -1111;
    if (ids != nullptr) ids->insert(ids->end(), keys.begin(), keys.end());
    return dropped;
  } catch (const std::bad_alloc&) {
    return -1111;
  }
}

bool IsKindElemLive(int16_t kind, int32_t index, int32_t unId) {
  const ElemTypeCode type = TypeOfOwnerKind(kind);
  if (type == 0 || index < 1 || index > GetElemCount(type, nullptr, true)) return false;
  const ElemHead* rec = GetPlanElemRec(type, index, false);
  return rec != nullptr && rec->state > 0 && rec->unId == unId;
}

bool RecheckChangeLog(int32_t keptCount, int64_t stamp) {
  const int32_t count = std::min({keptCount, GetBodyNum(), GetVocaNum()});
  for (int32_t i = 1; i <= count; i++) {
    ModelBody* b = nullptr;
    if ((GetBody(&b, i)->status & kBodyDeleted) != 0) continue;
    int16_t kind = 0;
    int32_t key = 0;
    if (m3d::GetBodyElem(i, &kind, &key) != 0) return false;
    const ElemTypeCode type = TypeOfOwnerKind(kind);
    // Bodies of no element (master scripts) and of changed elements (dropped by the build) pass.
    if (key == 0 || type == 0 || IsElemChangedSince(key, stamp)) continue;
    int16_t attrWord = 0, elemType = 0, story = 0;
    int32_t index = 0, wall = 0;
    bool changed = false;
    if (m3d::GetBodyAttrs(i, &attrWord, &elemType, &story, &index, &wall, &key, &changed) != 0) return false;
    int32_t liveIndex = index;
    if (!IsKindElemLive(kind, index, key)) {
      // From the stored index downwards, where a record moves when the tables are compacted.
      liveIndex = 0;
      for (int32_t j = std::min(index - 1, GetElemCount(type, nullptr, true)); j >= 1 && liveIndex == 0; j--) {
        if (IsKindElemLive(kind, j, key)) liveIndex = j;
      }
      if (liveIndex == 0 && FindPlanElemByUnId(type, key, &liveIndex) == nullptr) return false;
    }
    int32_t liveWall = wall;
    if (type == kDoorType || type == kWindType) {
      liveWall = GetOpeningWallCtx(liveIndex, type == kDoorType ? 1 : 2);
      if (liveWall <= 0) return false;
    }
    if (liveIndex != index || liveWall != wall) m3d::SetBodyAttrValues(i, liveIndex, liveWall);
  }
  return true;
}
