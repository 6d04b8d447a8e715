/*
 * Keeps the tree of groups in the current database and carries out grouping, ungrouping, copying
 * and compaction. Elements name their own and top group by id, and a Group record names its top
 * and parent the same way. Most operations therefore build a sorted id-to-record map, mark records
 * in a flag handle with one byte per record, then spread the marks along parent chains and out to
 * members. The group and ungroup commands replace a Group record by a changed copy inside an undo
 * step, so the old record stays for an undo. Pointers into the tables must be fetched again after
 * anything that allocates.
 */
#include "database/groups.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/shell_services.h"
#include "database/edit_rights.h"
#include "database/table_reads.h"

namespace {

// The code that opens an undo step must also close it, so each early exit after BegUndoStep ends
// the step with the same constant.
constexpr int16_t kGroupCmd = 1042;
constexpr int16_t kUngroupCmd = 1043;
constexpr int16_t kDropInfoCmd = 1047;
constexpr int16_t kGroupEditType = 10;  // groups are checked like walls

// While set, only groups with an info block still bind their members; CountsNow, IsGroupSuspended
// and IsCopyCandidate apply that rule.
bool gSuspended = false;
// A cached answer to AnyGroupHasInfo, so that single look-ups can skip a walk over the table.
// Building a map refreshes it as a side effect, as do UpdGroupRights and ToggleGroupSuspend.
bool gSomeInfo = false;
// Lets PropagateGroupSel compute the rights once; ResetGroupState clears it so that the next
// checked selection computes them again.
bool gRightsComputed = false;
bool gOption = false;
// While null, info blocks are left as they are and TransformInfoBlock still reports success.
GroupInfoTransformProc gTransformProc = nullptr;
// Old id -> new id of the last DupSelGroups, keyed by the ids copied.
std::unordered_map<int32_t, int32_t> gCopyMap;

// The groupable types, in the order the group operations walk them.
constexpr ElemTypeCode kGroupableTypes[] = {
    kWallType, kSymbType, kLightType, kCeilType, kOldRoofType, kNewRoofType, kHatchType, kHotType, kElDimType,
    kWordType, kLineType, kArcType, kCircType, kSplineType, kPictObjType, kVirtSyType, kColuType, kWall2Type,
};

// The address points into a movable table, so it must not be held across NewGroupInd. Code that
// needs the contents longer takes a copy of the Group by value.
Group* GroupRec(int32_t ind) { return reinterpret_cast<Group*>(GetGroupRec(ind)); }

// The group-id map is a handle of (id, record index) pairs of int32, sorted by id, one pair per id in
// use: its size follows the Group table, never the largest id, which comes from a file and may be
// anything up to 2^31 - 1.
constexpr int32_t kMapPairSize = 8;

// A null map counts as empty, which makes FindMapPair start with hi at -1 and return at once. A
// handle of 24 bytes holds 3 pairs.
int32_t MapPairs(tb::Handle map) { return map != nullptr ? GetHdlSize(map) / kMapPairSize : 0; }

// Word 0 is the id and word 1 the value: word 1 of pair 2 starts at byte 2 * 8 + 4 = 20. The
// offset is computed in 64 bits, and the handle is dereferenced on each call because the block may
// move.
int32_t MapWord(tb::Handle map, int32_t pair, int word) {
  int32_t v = 0;
  std::memcpy(&v, *map + int64_t{pair} * kMapPairSize + 4 * word, 4);
  return v;
}

// Word 1 may be changed freely on a finished map, but a new word 0 would break the id order that
// the binary search needs.
void SetMapWord(tb::Handle map, int32_t pair, int word, int32_t v) {
  std::memcpy(*map + int64_t{pair} * kMapPairSize + 4 * word, &v, 4);
}

// The pair of id, -1 when the map has none.
int32_t FindMapPair(tb::Handle map, int32_t id) {
  // Binary search over the closed range lo..hi. With ids 2, 5, 9 and key 9, mid is 1 (id 5), so lo
  // becomes 2 and the next probe hits pair 2. With key 4 the range runs empty and the result is
  // -1.
  int32_t lo = 0, hi = MapPairs(map) - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t at = MapWord(map, mid, 0);
    if (at == id) return mid;
    if (at < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

// Returns the stored value unchecked, negative ones included. A result of 0 means either that the
// id is absent or that its value is 0.
int32_t ReadMap(tb::Handle map, int32_t id) {
  const int32_t pair = FindMapPair(map, id);
  return pair >= 0 ? MapWord(map, pair, 1) : 0;
}

// A map of the (id, value) pairs, sorted by id; the first pair of an id counts. -108 without memory.
int16_t NewSortedMap(std::vector<std::pair<int32_t, int32_t>>* pairs, tb::Handle* map) {
  // The sort must be stable so that pairs of equal id stay in record order and the lowest record
  // wins below: (7,3), (2,1), (7,5) ends as (2,1), (7,3).
  std::stable_sort(pairs->begin(), pairs->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Duplicates are dropped by comparing neighbours, which is enough only because equal ids are
  // adjacent after the sort.
  pairs->erase(std::unique(pairs->begin(), pairs->end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
               pairs->end());
  *map = nullptr;
  const int16_t err = NewHandleClearErr(map, static_cast<int32_t>(pairs->size()) * kMapPairSize);
  // A null handle without an error code is a failure too, so callers that test only the result
  // never go on with a missing map.
  if (err != 0 || *map == nullptr) {
    KillHandle(map);
    return err != 0 ? err : -108;
  }
  for (size_t k = 0; k < pairs->size(); ++k) {
    SetMapWord(*map, static_cast<int32_t>(k), 0, (*pairs)[k].first);
    SetMapWord(*map, static_cast<int32_t>(k), 1, (*pairs)[k].second);
  }
  return 0;
}

// Whether a live group record counts while groups are suspended.
bool CountsNow(const Group* g) { return !gSuspended || g->grInfo > 0; }

bool IsMarked(tb::Handle flags, int32_t ind) { return IsFlagSet(flags, ind); }


// The record of the group that an element's id names, through the map; 0 none.
int32_t MappedRec(tb::Handle map, int32_t id) { return GroupMapEntry(map, id); }

// Replaces Group record r by a copy with another top group and parent: the old record is removed
// (its info block stays with it for an undo), the copy is logged. False when no record could be had.
bool ReplaceGroup(int32_t r, int32_t top, int32_t parent, bool dropInfo) {
  // The copy keeps the group's id, so the links from members and child groups stay valid without
  // being touched. Record r keeps its index and only its state changes, so marks and maps made
  // earlier still describe it.
  int32_t newInd = 0;
  if (dropInfo) {
    // Copied by value before NewGroupInd, which may move the table. With grInfo cleared, the old
    // record remains the only one naming the block.
    Group copy = *GroupRec(r);
    copy.grInfo = 0;
    newInd = NewGroupInd();
    if (newInd == 0) return false;
    copy.head.topGroup = top;
    copy.parent = parent;
    PutGroupRec(newInd, &copy);
  } else {
    // DupGroupRec gives the copy its own duplicate of the info block, so the removed record and
    // its replacement never share one. The unique id is kept because this is still the same group.
    DupGroupRec(r, &newInd, false);
    if (newInd == 0) return false;
    Group copy = *GroupRec(newInd);
    copy.head.topGroup = top;
    copy.parent = parent;
    PutGroupRec(newInd, &copy);
  }
  // Runs only once the copy is in place; on the failures above the old record is still live and
  // unlogged.
  LogElemChange(kGroupChange, newInd);
  RmveGroup(r);
  return true;
}

// VirtSy elements are not grouped in their own right, so the commands clear their flags before
// looking at what is selected.
void ClearVirtSyFlags() {
  tb::Handle h = CurSelFlags().flags[kSfVirtSy];
  if (h != nullptr) ClearHandle(h);
}

// VirtSy is passed over, so a selection of nothing else counts as empty here.
bool AnyGroupableSelected() {
  for (ElemTypeCode type : kGroupableTypes) {
    if (type == kVirtSyType) continue;
    if (AnySelFlag(GetSelFlagsOfType(type, nullptr), CountOf(type))) return true;
  }
  return false;
}

// Calls f (type, index, flags) for every selected element of the groupable types (VirtSy too).
template <typename F>
void ForSelectedMembers(F f) {
  // The count is read once per type, so f must not add or remove elements. It may clear the flag
  // of the element it is given, since that flag has already been read. Element state is not tested
  // here.
  for (ElemTypeCode type : kGroupableTypes) {
    tb::Handle flags = GetSelFlagsOfType(type, nullptr);
    if (flags == nullptr) continue;
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      if (IsFlagSet(flags, i)) f(type, i, flags);
    }
  }
}

// Takes the groups with an info block out of the marks and unselects their members: such groups are
// kept as they are by the group commands.
void DropInfoGroupsFromSel(tb::Handle map, tb::Handle groupFlags) {
  // The first pass only finds out whether there is anything to do, which spares the walk over the
  // elements in the usual case.
  int32_t count = CountOf(kGroupType);
  bool any = false;
  for (int32_t r = 1; r <= count; ++r) {
    if (IsMarked(groupFlags, r) && GroupRec(r)->grInfo > 0) any = true;
  }
  if (!any) return;
  // Members are unselected while the marks still stand, because the test reads them; clearing the
  // marks first would leave these members selected. Either the own or the top group having a block
  // is enough.
  ForSelectedMembers([map, groupFlags](ElemTypeCode type, int32_t i, tb::Handle flags) {
    const ElemHead* h = GetElemRec(type, i);
    int32_t own = MappedRec(map, h->group);
    int32_t top = MappedRec(map, h->topGroup);
    if ((own > 0 && IsMarked(groupFlags, own) && GroupRec(own)->grInfo > 0) ||
        (top > 0 && IsMarked(groupFlags, top) && GroupRec(top)->grInfo > 0)) {
      SetFlag(flags, i, false);
    }
  });
  for (int32_t r = 1; r <= count; ++r) {
    if (IsMarked(groupFlags, r) && GroupRec(r)->grInfo > 0) SetFlag(groupFlags, r, false);
  }
}

// Marks own and top groups of the selected elements of the groupable types in groupFlags.
void MarkGroupsOfSelected(tb::Handle map, tb::Handle groupFlags) {
  // Marks are only added, never cleared. An id that the map does not know gives 0 and is passed
  // over, so slot 0 of the flags stays unused.
  ForSelectedMembers([map, groupFlags](ElemTypeCode type, int32_t i, tb::Handle) {
    const ElemHead* h = GetElemRec(type, i);
    int32_t own = MappedRec(map, h->group);
    int32_t top = MappedRec(map, h->topGroup);
    if (own > 0) SetFlag(groupFlags, own, true);
    if (top > 0) SetFlag(groupFlags, top, true);
  });
}

// Works for the head of a group and of an element alike, since both carry layer, owner and lock. A
// result other than 0 from CheckEditRight is a refusal.
bool GroupCheckFails(const ElemHead& h, int16_t mode, int16_t variant, int16_t where) {
  return CheckEditRight(h.layer, h.ownerId, h.lock, kGroupEditType, mode, variant, where) != 0;
}

}  // namespace

// ---- Flags and queries ----

bool AreGroupsSuspended() { return gSuspended; }
bool SomeGroupHasInfo() { return gSomeInfo; }
void SetSomeGroupHasInfo(bool on) { gSomeInfo = on; }
// Suspension does not switch grouping off completely: as long as some group has an info block,
// that group still acts, so callers must go on to the test per group.
bool GroupsInForce() { return !gSuspended || gSomeInfo; }
bool GroupOption() { return gOption; }

// Forgets what belongs to one database. The suspension, the option and the transform procedure are
// left as set.
void ResetGroupState() {
  gCopyMap.clear();
  gSomeInfo = false;
  gRightsComputed = false;
}

// Deleted records count too, so the result may be larger than any id in use by a live group. It is
// 0 when no record has a positive id.
int32_t GetMaxGroupId() {
  int32_t count = CountOf(kGroupType);
  int32_t maxId = 0;
  for (int32_t i = 1; i <= count; ++i) {
    int32_t id = GroupRec(i)->head.group;
    if (id > maxId) maxId = id;
  }
  return maxId;
}

// The smallest id from 1 up that no Group record uses, deleted records included. The ids come from
// files: they are sorted rather than marked in an array as long as the largest of them.
int32_t FirstFreeGroupId() {
  int32_t count = CountOf(kGroupType);
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    const Group* g = GroupRec(i);
    // A deleted record still blocks its id, since an undo may make it live again and two live
    // groups would then share the id.
    if (g->head.state != 0 && g->head.group >= 1) ids.push_back(g->head.group);
  }
  std::sort(ids.begin(), ids.end());
  int32_t id = 1;
  // Walks the sorted ids while id stands for the smallest candidate. With 1, 2, 2, 4 it goes 1, 2,
  // 3; the second 2 is below the candidate and passes without effect, and 4 ends the walk with 3
  // free.
  for (int32_t used : ids) {
    if (used > id) break;
    if (used == id) {
      // The whole positive range is in use; 0 tells callers that there is no id, and the increment
      // cannot overflow.
      if (id == INT32_MAX) return 0;
      ++id;
    }
  }
  return id;
}

// A linear walk meant for single look-ups; loops over elements use the map instead. The state test
// matters because ReplaceGroup leaves a deleted record with the same id as its live copy.
int32_t FindGroupRecById(int32_t id) {
  if (id <= 0) return 0;
  int32_t count = CountOf(kGroupType);
  for (int32_t i = 1; i <= count; ++i) {
    const Group* g = GroupRec(i);
    if (g->head.state > 0 && g->head.group == id) return i;
  }
  return 0;
}

// Id 0, meaning no group, counts as suspended so that callers need one test only. While suspended,
// an id stays active only if its live record has an info block.
bool IsGroupSuspended(int32_t id) {
  if (id == 0) return true;
  if (!gSuspended) return false;
  if (gSomeInfo) {
    int32_t r = FindGroupRecById(id);
    if (r > 0 && GroupRec(r)->grInfo > 0) return false;
  }
  return true;
}

// Gives the id of the top group, not its record index, and 0 when the element should act on its
// own. Outside suspension the id is returned as stored, without looking for its record.
int32_t GetRecTopGroup(const ElemHead* rec) {
  if (rec == nullptr || !GroupsInForce()) return 0;
  int32_t top = rec->topGroup;
  return IsGroupSuspended(top) ? 0 : top;
}

// The range is tested before the record is fetched, so a stale index reads as ungrouped.
int32_t GetElemTopGroup(ElemTypeCode type, int32_t index) {
  if (type == 0 || !GroupsInForce()) return 0;
  if (index < 1 || index > CountOf(type)) return 0;
  return GetRecTopGroup(GetElemRec(type, index));
}

int32_t GetSelItemTopGroup(const SelItem& item) {
  if (item.kind == 0 || item.kind == kSelKindSpecial) return 0;
  return GetElemTopGroup(KindToTypeCode(item.kind), item.index);
}

// Looks at the element's own group, not the top one, and ignores the suspension, since a group
// with an info block acts either way.
int32_t GetElemInfoGroup(ElemTypeCode type, int32_t index) {
  if (!gSomeInfo || type == 0 || index < 1 || index > CountOf(type)) return 0;
  int32_t id = GetElemRec(type, index)->group;
  int32_t r = FindGroupRecById(id);
  return r > 0 && GroupRec(r)->grInfo > 0 ? id : 0;
}

// Only live records count: a removed group keeps its block for an undo and would otherwise hold
// gSomeInfo on.
bool AnyGroupHasInfo() {
  int32_t count = CountOf(kGroupType);
  for (int32_t i = 1; i <= count; ++i) {
    const Group* g = GroupRec(i);
    if (g->head.state > 0 && g->grInfo > 0) return true;
  }
  return false;
}

bool IsGroupableType(ElemTypeCode type) {
  for (ElemTypeCode t : kGroupableTypes) {
    if (t == type) return true;
  }
  return false;
}

// Returns 0 when there is nothing to check: groups out of force, no id, or no live record with
// that id. The first live record with the id decides.
int16_t CheckGroupEditRight(int32_t id, int16_t mode, bool inPlan, int16_t where) {
  if (!GroupsInForce() || id <= 0) return 0;
  int32_t count = GetElemCount(kGroupType, nullptr, inPlan);
  for (int32_t i = 1; i <= count; ++i) {
    // Count and record must come from the same table. Both calls turn to the floor plan's saved
    // copy only while another window's database is current.
    const Group* g = reinterpret_cast<const Group*>(inPlan ? GetPlanGroupRec(i, false) : GetGroupRec(i));
    if (g->head.state <= 0 || g->head.group != id) continue;
    // Variant 1 is used solely for mode 2 on a group with an info block.
    int16_t variant = mode == 2 && gSomeInfo && g->grInfo > 0 ? 1 : 0;
    return CheckEditRight(g->head.layer, g->head.ownerId, g->head.lock, kGroupEditType, mode, variant, where);
  }
  return 0;
}

// ---- The group-id map ----

int32_t GroupMapEntry(tb::Handle map, int32_t id) {
  // Screens the stored value so that the result can be used as a record index directly: a negative
  // entry, or one beyond the current count, reads as 0.
  if (map == nullptr || id < 1) return 0;
  int32_t r = ReadMap(map, id);
  return r > 0 && r <= CountOf(kGroupType) ? r : 0;
}

int16_t BuildGroupIdMap(tb::Handle* map, int32_t* maxIdOut) {
  *map = nullptr;
  if (maxIdOut != nullptr) *maxIdOut = 0;
  // Recomputed over every live group, in a loop of its own, because CountsNow leaves suspended
  // groups out of the map. The flag is up to date even if making the map fails afterwards.
  gSomeInfo = false;
  const int32_t count = CountOf(kGroupType);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(static_cast<size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    const Group* g = GroupRec(i);
    if (g->head.state <= 0) continue;
    if (g->grInfo > 0) gSomeInfo = true;
  }
  for (int32_t i = 1; i <= count; ++i) {
    const Group* g = GroupRec(i);
    // Suspended groups are left out, so their members look ungrouped to all code that goes through
    // the map.
    if (g->head.state <= 0 || g->head.group < 1 || !CountsNow(g)) continue;
    pairs.emplace_back(g->head.group, i);
  }
  const int16_t err = NewSortedMap(&pairs, map);
  if (err != 0) return err;
  // Taken over all records, deleted and suspended ones included, so it may exceed the largest id
  // in the map.
  if (maxIdOut != nullptr) *maxIdOut = GetMaxGroupId();
  return 0;
}

// With build set, the values are record indexes; without it, every id used by a record is present
// with value 0 for the caller to fill. A result of 0 does not promise a map: without groups *map
// stays null and *maxId is 0.
int16_t NewGroupIdMap(int32_t* maxId, tb::Handle* map, bool build) {
  *map = nullptr;
  *maxId = 0;
  if (build) {
    int16_t err = BuildGroupIdMap(map, maxId);
    if (err != 0) {
      *maxId = 0;
      return err;
    }
    if (*maxId == 0) KillHandle(map);
    return 0;
  }
  const int32_t m = GetMaxGroupId();
  if (m == 0) return 0;
  // Every id a Group record carries, with no record noted yet.
  const int32_t count = CountOf(kGroupType);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(static_cast<size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t id = GroupRec(i)->head.group;
    if (id >= 1) pairs.emplace_back(id, 0);
  }
  const int16_t err = NewSortedMap(&pairs, map);
  if (err != 0) return err;
  *maxId = m;
  return 0;
}

// ---- Marks and selection ----

void MarkParentGroups(tb::Handle map, tb::Handle groupFlags) {
  // Walks up from every marked record. If group 3 has parent 5 and 5 has parent 9, a mark on 3
  // alone also marks 5 and then 9.
  int32_t count = CountOf(kGroupType);
  for (int32_t r = 1; r <= count; ++r) {
    if (!IsMarked(groupFlags, r)) continue;
    // A parent chain longer than the table runs in a circle.
    int32_t p = GroupMapEntry(map, GroupRec(r)->parent);
    for (int32_t steps = 0; steps < count && p > 0; ++steps) {
      // A parent that is already marked ends the walk: its own chain has been followed, or will be
      // when the outer loop comes to it.
      if (IsMarked(groupFlags, p)) break;
      SetFlag(groupFlags, p, true);
      p = GroupMapEntry(map, GroupRec(p)->parent);
    }
  }
}

// Extends the selection to all live members of the marked groups and returns the number of
// selected elements that belong to no group in the map. The grouping command uses that number to
// decide whether a new group makes sense.
int32_t SelectGroupMembers(tb::Handle map, tb::Handle groupFlags, bool withVirtSy) {
  int32_t loose = 0;
  for (ElemTypeCode type : kGroupableTypes) {
    bool isVirtSy = type == kVirtSyType;
    if (isVirtSy && !withVirtSy) continue;
    tb::Handle flags = GetSelFlagsOfType(type, nullptr);
    if (flags == nullptr) continue;
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h->state <= 0) continue;
      int32_t own = GroupMapEntry(map, h->group);
      int32_t top = GroupMapEntry(map, h->topGroup);
      if ((own > 0 && IsMarked(groupFlags, own)) || (top > 0 && IsMarked(groupFlags, top))) SetFlag(flags, i, true);
      // Both ids must be unknown to the map for an element to be loose, so the flag just set for a
      // member never adds to the count. VirtSy elements are not counted.
      if (!isVirtSy && own == 0 && top == 0 && IsFlagSet(flags, i)) ++loose;
    }
  }
  return loose;
}

// Meant to be called once per element with the same map variable: the map is built on the first
// call and reused by later ones. CloseGroupMarks then finishes the marks and releases it.
void MarkGroupPair(tb::Handle* map, int32_t topId, int32_t ownId) {
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  if (groupFlags == nullptr || map == nullptr) return;
  if (*map == nullptr && BuildGroupIdMap(map, nullptr) != 0) return;
  int32_t top = GroupMapEntry(*map, topId);
  int32_t own = GroupMapEntry(*map, ownId);
  if (top > 0) SetFlag(groupFlags, top, true);
  if (own > 0) SetFlag(groupFlags, own, true);
}

// Takes over the map and disposes it, so the caller's handle is dead afterwards. Parents are
// marked first so that elements lying directly in a parent group are selected as well.
void CloseGroupMarks(tb::Handle map) {
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  if (map != nullptr && groupFlags != nullptr) {
    MarkParentGroups(map, groupFlags);
    SelectGroupMembers(map, groupFlags, true);
  }
  KillHandle(&map);
}

void MarkGroupsOfFlags(tb::Handle groupFlags) {
  if (groupFlags == nullptr) return;
  tb::Handle map = nullptr;
  if (BuildGroupIdMap(&map, nullptr) != 0) return;
  MarkGroupsOfSelected(map, groupFlags);
  MarkParentGroups(map, groupFlags);
  KillHandle(&map);
}

// Turns an element selection into a group selection: grouped elements are unselected and their
// groups marked. With groupFlags given, the marks go to a new handle owned by the caller and the
// current group flags stay as they are.
void SelGroupsOfSel(tb::Handle* groupFlags) {
  tb::Handle target = CurSelFlags().flags[kSfGroup];
  if (groupFlags != nullptr) {
    *groupFlags = nullptr;
    if (NewHandleClearErr(groupFlags, CountOf(kGroupType) + 1) != 0) return;
    target = *groupFlags;
  }
  if (target == nullptr) return;
  tb::Handle map = nullptr;
  if (BuildGroupIdMap(&map, nullptr) != 0) return;
  ForSelectedMembers([map, target](ElemTypeCode type, int32_t i, tb::Handle flags) {
    const ElemHead* h = GetElemRec(type, i);
    int32_t own = GroupMapEntry(map, h->group);
    int32_t top = GroupMapEntry(map, h->topGroup);
    // An element is handed over to its groups only if both ids are known; otherwise it stays
    // selected by itself.
    if (own == 0 || top == 0) return;
    SetFlag(flags, i, false);
    SetFlag(target, own, true);
    SetFlag(target, top, true);
  });
  MarkParentGroups(map, target);
  KillHandle(&map);
}

// Works in stages: mark the top groups of the selected elements, turn the map values into orders
// per group, apply the orders to the elements, then close the marks over whole groups. The changed
// outputs are only ever set to 1, so the caller must clear them first.
void PropagateGroupSel(bool checkRights, uint8_t* constrChanged, uint8_t* hatchChanged, uint8_t* roomChanged,
                       tb::Handle toggle) {
  (void)roomChanged;  // rooms are never group members
  if (!GroupsInForce()) return;
  if (checkRights && !gRightsComputed) UpdGroupRights();
  tb::Handle map = nullptr;
  if (BuildGroupIdMap(&map, nullptr) != 0) return;
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  tb::Handle ownFlags = nullptr;
  if (groupFlags == nullptr) {
    // Without group flags in the selection a temporary set serves, with one extra byte because
    // records count from 1. It is released at the end.
    if (NewHandleClearErr(&ownFlags, CountOf(kGroupType) + 1) != 0) {
      KillHandle(&map);
      return;
    }
    groupFlags = ownFlags;
  }
  // The top groups of the selected elements.
  ForSelectedMembers([map, groupFlags](ElemTypeCode type, int32_t i, tb::Handle) {
    // Only the top group matters here, because selecting one member selects everything under the
    // same top.
    int32_t top = GroupMapEntry(map, GetElemRec(type, i)->topGroup);
    if (top > 0) SetFlag(groupFlags, top, true);
  });
  // Entries: positive select the members, negative unselect them, 0 leave them.
  for (int32_t pair = 0; pair < MapPairs(map); ++pair) {
    const int32_t id = MapWord(map, pair, 0);
    int32_t r = GroupMapEntry(map, id);
    if (r == 0) continue;
    // For record 4 the entry stays 4 when exactly one of marked and toggled holds, becomes -4 when
    // both hold, and becomes 0 when neither does.
    bool marked = IsMarked(groupFlags, r);
    bool toggled = IsFlagSet(toggle, r);
    if (!marked) {
      if (toggled) {
        SetFlag(groupFlags, r, true);
      } else {
        SetMapWord(map, pair, 1, 0);
        continue;
      }
    } else if (toggled) {
      SetMapWord(map, pair, 1, -r);
      continue;
    }
    if (checkRights) {
      const Group* g = GroupRec(r);
      // A group that may not be edited loses its mark and gets a negative order, so members that
      // were already selected are unselected along with it. The check uses the layer and lock that
      // UpdGroupRights stored in the group.
      if (g->head.state > 0 && g->head.group == id && GroupCheckFails(g->head, 1, 0, 0)) {
        SetFlag(groupFlags, r, false);
        SetMapWord(map, pair, 1, -r);
      }
    }
  }
  for (ElemTypeCode type : kGroupableTypes) {
    tb::Handle flags = GetSelFlagsOfType(type, nullptr);
    if (flags == nullptr) continue;
    bool constr = type == kWallType || type == kSymbType || type == kLightType || type == kCeilType ||
                  type == kOldRoofType || type == kNewRoofType || type == kColuType || type == kWall2Type;
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h->state <= 0 || h->topGroup < 1) continue;
      // Read with ReadMap, since GroupMapEntry would turn the negative orders into 0. Elements
      // whose top group is unknown also get 0 and are left alone.
      int32_t e = ReadMap(map, h->topGroup);
      bool was = IsFlagSet(flags, i);
      bool changed = false;
      if (e > 0 && !was) {
        SetFlag(flags, i, true);
        changed = true;
      } else if (e < 0 && was) {
        SetFlag(flags, i, false);
        changed = true;
      }
      if (!changed) continue;
      if (constr && constrChanged != nullptr) *constrChanged = 1;
      // A changed hatch sets only this output, while a changed construction element sets both.
      if ((constr || type == kHatchType) && hatchChanged != nullptr) *hatchChanged = 1;
    }
  }
  // Close the marks: the top group of a marked group is marked and so is every group under a marked
  // top, then the parents of the marked groups.
  KillHandle(&map);
  // The old map now holds orders instead of record indexes, so a fresh one is needed before links
  // can be followed again.
  if (BuildGroupIdMap(&map, nullptr) == 0) {
    int32_t count = CountOf(kGroupType);
    // Repeats until a pass changes nothing, because a mark set late in a pass can matter to a
    // record passed earlier. The bound ends the loop even for links that run in a circle.
    for (int32_t pass = 0; pass <= count; ++pass) {
      bool changed = false;
      for (int32_t r = 1; r <= count; ++r) {
        const Group* g = GroupRec(r);
        if (g->head.state <= 0) continue;
        int32_t top = GroupMapEntry(map, g->head.topGroup);
        if (top == 0) continue;
        if (IsMarked(groupFlags, top) && !IsMarked(groupFlags, r)) {
          SetFlag(groupFlags, r, true);
          changed = true;
        }
        if (IsMarked(groupFlags, r) && !IsMarked(groupFlags, top)) {
          SetFlag(groupFlags, top, true);
          changed = true;
        }
      }
      if (!changed) break;
    }
    MarkParentGroups(map, groupFlags);
  }
  KillHandle(&map);
  KillHandle(&ownFlags);
}

// ---- Records ----

int32_t NewGroup(int32_t id, int32_t topId, int32_t parentId, tb::Handle info, bool logIt) {
  // The info handle is consumed on every path, so the caller must not use or dispose it
  // afterwards.
  int32_t ind = NewGroupInd();
  if (ind == 0) {
    KillHandle(&info);
    return 0;
  }
  // Built in a local and stored in one go, because making the info block below may allocate and
  // move the Group table.
  Group rec{};
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.head.story = UndoCurStory();
  rec.head.unId = GetNewUnId();
  rec.head.group = id;
  // Id 7 without a top becomes its own top with parent 0. Id 7 under top 3 without a parent gets
  // parent 3, so a nested group always names some parent.
  rec.head.topGroup = topId > 0 ? topId : id;
  rec.parent = id == rec.head.topGroup ? 0 : (parentId > 0 ? parentId : rec.head.topGroup);
  if (info != nullptr) {
    // The group is made even if its info block cannot be stored: the reserved index is given back
    // and grInfo stays 0.
    int32_t block = NewGrInMemoInd();
    if (block != 0 && PutGrInMemo(block, &info)) {
      rec.grInfo = block;
      gSomeInfo = true;
    } else if (block != 0) {
      FreeMemoInd(block);
    }
    KillHandle(&info);
  }
  PutGroupRec(ind, &rec);
  if (logIt) LogElemChange(kGroupChange, ind);
  return ind;
}

void DupGroupRec(int32_t index, int32_t* newIndex, bool newUnId) {
  if (newIndex != nullptr) *newIndex = 0;
  if (index < 1 || index > CountOf(kGroupType)) return;
  // The contents are taken before NewGroupInd can move the table.
  Group copy = *GroupRec(index);
  int32_t ind = NewGroupInd();
  if (ind == 0) return;
  // Each record must have its own block, because disposing or transforming one group's block would
  // otherwise change the other's.
  if (copy.grInfo > 0) DupGrInMemo(&copy.grInfo);
  // A new unique id is for a real copy; replacements pass false and keep the identity of the
  // group.
  if (newUnId) {
    copy.head.unId = GetNewUnId();
    copy.head.index = 0;
  }
  PutGroupRec(ind, &copy);
  tb::Handle marks = GetElemMarkHdl(kGroupType);
  // Notes the new index in the old-to-new map when one exists and is long enough: an entry for
  // index 5 needs (5 + 1) * 4 = 24 bytes.
  if (marks != nullptr && (int64_t{index} + 1) * 4 <= GetHdlSize(marks)) std::memcpy(*marks + 4 * int64_t{index}, &ind, 4);
  if (newIndex != nullptr) *newIndex = ind;
}

// Switches between live (positive) and deleted (negative), so a second call restores the record.
// The info block's owner follows the sign, which marks it deleted together with its group.
void NegateGroup(int32_t index) {
  if (index < 1 || index > CountOf(kGroupType)) return;
  Group* g = GroupRec(index);
  // -128 has no positive counterpart in an int8, so it becomes 127.
  g->head.state = g->head.state == INT8_MIN ? INT8_MAX : static_cast<int8_t>(-g->head.state);
  if (g->grInfo > 0 && MemoIndexHdl() != nullptr) SetMemoOwner(g->grInfo, g->head.state > 0 ? g->grInfo : -g->grInfo);
}

// Acts on live records only, since negating a deleted one would bring it back. The negative index
// in the log stands for a removal.
void RmveGroup(int32_t index) {
  if (index < 1 || index > CountOf(kGroupType) || GroupRec(index)->head.state <= 0) return;
  NegateGroup(index);
  LogElemChange(kGroupChange, -index);
}

// Gives the slot up for good, unlike RmveGroup: state 0 is free rather than deleted, nothing is
// logged, and the info block goes too. The block is disposed last, when the record no longer names
// it.
void FreeGroupRec(int32_t index) {
  if (index < 1 || index > CountOf(kGroupType)) return;
  Group* g = GroupRec(index);
  int32_t info = g->grInfo;
  g->head.state = 0;
  g->head.group = 0;
  g->head.topGroup = 0;
  g->parent = 0;
  g->grInfo = 0;
  UpdElemCheckSum(g, false);
  if (info > 0) DisposeGrInMemo(info);
}

// ---- Commands ----

void GroupSelection() {
  if (gSuspended || GetLastEditSelInd() == 0 || GetSingleEditSelInd() != 0) {
    Beep(1);
    return;
  }
  BegUndoStep(kGroupCmd);
  SelListToFlags(true, true, false, false);
  ClearVirtSyFlags();
  if (!AnyGroupableSelected()) {
    EndUndoStep(kGroupCmd);
    Beep(1);
    return;
  }
  tb::Handle map = nullptr;
  if (BuildGroupIdMap(&map, nullptr) != 0) {
    SetMemFullFlag();
    EndUndoStep(kGroupCmd);
    return;
  }
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  // Taken before any record is added, so the loops below cover only the groups that had a flag at
  // the start and not copies appended later.
  int32_t groupCount = groupFlags != nullptr ? GetHdlSize(groupFlags) - 1 : 0;
  if (groupFlags != nullptr) {
    MarkGroupsOfSelected(map, groupFlags);
    MarkParentGroups(map, groupFlags);
    if (gSomeInfo) DropInfoGroupsFromSel(map, groupFlags);
  }
  int32_t loose = SelectGroupMembers(map, groupFlags, false);
  // Groups nested in a marked group take part too, whether or not their members were listed.
  if (groupFlags != nullptr) {
    // Selecting the members of a top group can bring in elements of sibling groups, and this
    // second round marks those groups.
    MarkGroupsOfSelected(map, groupFlags);
    MarkParentGroups(map, groupFlags);
  }
  // The new group and the replaced records would make the map outdated, and the rest needs only
  // the marks.
  KillHandle(&map);

  bool anyMarked = false;
  bool tops = false;
  int32_t firstTop = 0;
  // Finds out whether the marked groups belong to one top or to several.
  for (int32_t r = 1; r <= groupCount; ++r) {
    if (!IsMarked(groupFlags, r)) continue;
    int32_t top = GroupRec(r)->head.topGroup;
    if (!anyMarked) firstTop = top;
    else if (top != firstTop) tops = true;
    anyMarked = true;
  }
  // A new group needs at least two parts: two loose elements, a group and a loose element, or
  // groups under different tops. One whole group by itself is left as it is.
  if (loose > 1 || (anyMarked && (loose != 0 || tops))) {
    int32_t g = FirstFreeGroupId();
    if (g > 0 && NewGroup(g, 0, 0, nullptr, true) != 0) {
      bool ok = true;
      for (int32_t r = 1; r <= groupCount && ok; ++r) {
        if (!IsMarked(groupFlags, r) || GroupRec(r)->head.state <= 0) continue;
        // Former top groups move under the new one and nested groups keep their parent. With g =
        // 9, group 4 (parent 0) gets parent 9, its child 5 keeps parent 4, and both get top 9.
        int32_t parent = GroupRec(r)->parent;
        ok = ReplaceGroup(r, g, parent == 0 ? g : parent, false);
      }
      if (ok) {
        // The element entries lie between two bracket entries naming the new group, which
        // ReplayGroupEntry reads to learn the group concerned.
        LogElemChangeEx(kGroupBracketCode, 0, g);
        for (ElemTypeCode type : kGroupableTypes) {
          if (type == kVirtSyType) continue;
          tb::Handle flags = GetSelFlagsOfType(type, nullptr);
          if (flags == nullptr) continue;
          int16_t tool = TypeCodeToTool(type, nullptr, nullptr);
          int32_t n = CountOf(type);
          for (int32_t i = 1; i <= n; ++i) {
            if (!IsFlagSet(flags, i)) continue;
            ElemHead* h = GetElemRec(type, i);
            if (h->state <= 0) continue;
            // The old top group must be logged before it is overwritten. The record is fetched
            // again afterwards, as logging may move the tables.
            LogElemChangeEx(tool, i, h->topGroup);
            h = GetElemRec(type, i);
            // A loose element becomes a direct member of the new group; one that was grouped keeps
            // its own group and changes only its top.
            if (h->group == 0) h->group = g;
            h->topGroup = g;
            UpdElemCheckSum(h, false);
          }
        }
        LogElemChangeEx(kGroupBracketCode, 0, g);
      }
    }
  }
  EndUndoStep(kGroupCmd);
}

// Dissolves the topmost level only: the groups directly below the old top become tops, and
// elements lying directly in it become ungrouped.
void UngroupTop() {
  if (gSuspended || GetLastSelInd() == 0) {
    Beep(1);
    return;
  }
  BegUndoStep(kUngroupCmd);
  SelListToFlags(true, true, false, false);
  ClearVirtSyFlags();
  tb::Handle map = nullptr;
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  // Fixed before the replacements, so copies appended later are neither visited nor looked up in
  // anc.
  int32_t groupCount = groupFlags != nullptr ? GetHdlSize(groupFlags) - 1 : 0;
  tb::Handle anc = nullptr;
  if (groupFlags == nullptr || BuildGroupIdMap(&map, nullptr) != 0 ||
      NewHandleClearErr(&anc, (groupCount + 1) * 4) != 0) {
    KillHandle(&map);
    SetMemFullFlag();
    EndUndoStep(kUngroupCmd);
    return;
  }
  MarkGroupsOfSelected(map, groupFlags);
  MarkParentGroups(map, groupFlags);
  if (gSomeInfo) DropInfoGroupsFromSel(map, groupFlags);
  SelectGroupMembers(map, groupFlags, false);
  MarkGroupsOfSelected(map, groupFlags);
  MarkParentGroups(map, groupFlags);

  // For each marked group, the ancestor directly below its top group (0 when it lies directly in the
  // top group, or is the top).
  auto ancOf = [anc](int32_t r) {
    int32_t v;
    std::memcpy(&v, *anc + 4 * int64_t{r}, 4);
    return v;
  };
  for (int32_t r = 1; r <= groupCount; ++r) {
    if (!IsMarked(groupFlags, r)) continue;
    const Group* g = GroupRec(r);
    int32_t top = g->head.topGroup;
    int32_t own = g->head.group;
    int32_t found = 0;
    int32_t p = g->parent;
    // Climbs until just below the top. With top 9, group 5 in 9 and group 3 in 5, the walk from 3
    // notes 5 and stops at 9, giving 5; from 5 it stops at once and gives 0. The step limit covers
    // parent links in a circle.
    for (int32_t steps = 0; steps < groupCount; ++steps) {
      int32_t pr = GroupMapEntry(map, p);
      if (pr == 0 || p == top || p == own) break;
      found = p;
      p = GroupRec(pr)->parent;
    }
    std::memcpy(*anc + 4 * int64_t{r}, &found, 4);
  }
  // The element ids are worked out from the records as they were before the replacements.
  struct Member {
    int32_t oldTop;
    int32_t d;
  };
  bool ok = true;
  // Group records: the top groups go, the others move up one level.
  for (int32_t r = 1; r <= groupCount && ok; ++r) {
    if (!IsMarked(groupFlags, r)) continue;
    // A copy by value, since ReplaceGroup may move the table while its fields are still needed.
    Group g = *GroupRec(r);
    if (g.head.state <= 0) continue;
    if (g.head.group == g.head.topGroup) {
      RmveGroup(r);
      continue;
    }
    int32_t a = ancOf(r);
    // In that example group 3 gets top 5 and keeps parent 5, while group 5 becomes its own top
    // with parent 0.
    if (a != 0) {
      ok = ReplaceGroup(r, a, g.parent == g.head.topGroup ? 0 : g.parent, false);
    } else {
      ok = ReplaceGroup(r, g.head.group, 0, false);
    }
  }
  if (ok) {
    int32_t bracket = 0;
    bool open = false;
    for (ElemTypeCode type : kGroupableTypes) {
      if (type == kVirtSyType) continue;
      tb::Handle flags = GetSelFlagsOfType(type, nullptr);
      if (flags == nullptr) continue;
      int16_t tool = TypeCodeToTool(type, nullptr, nullptr);
      int32_t n = CountOf(type);
      for (int32_t i = 1; i <= n; ++i) {
        if (!IsFlagSet(flags, i)) continue;
        const ElemHead* h = GetElemRec(type, i);
        if (h->state <= 0 || h->group == 0) continue;
        // The map and marks date from before the replacements, but the old records keep their
        // indexes, so they still tell which elements lay under a dissolved top.
        int32_t topRec = GroupMapEntry(map, h->topGroup);
        if (topRec == 0 || !IsMarked(groupFlags, topRec)) continue;
        Member m{h->topGroup, 0};
        // Works out the new top d: an element of group 3 or of group 5 gets 5, and one lying
        // directly in top 9 keeps d = 0 and ends ungrouped.
        if (h->group != m.oldTop) {
          int32_t ownRec = GroupMapEntry(map, h->group);
          int32_t a = ownRec > 0 && ownRec <= groupCount ? ancOf(ownRec) : 0;
          m.d = a != 0 ? a : h->group;
        }
        // Several tops may be dissolved in one step, so each run of elements with the same old top
        // gets its own pair of bracket entries.
        if (!open || bracket != m.oldTop) {
          if (open) LogElemChangeEx(kGroupBracketCode, 0, bracket);
          LogElemChangeEx(kGroupBracketCode, 0, m.oldTop);
          bracket = m.oldTop;
          open = true;
        }
        // The negative index marks an ungrouping entry. It takes the old top from the bracket
        // around it, while the entry itself carries the new one.
        LogElemChangeEx(tool, -i, m.d);
        ElemHead* w = GetElemRec(type, i);
        // The own group changes only if it was the dissolved top; an element deeper down stays in
        // its group.
        if (w->group == m.oldTop) w->group = m.d;
        w->topGroup = m.d;
        UpdElemCheckSum(w, false);
      }
    }
    if (open) LogElemChangeEx(kGroupBracketCode, 0, bracket);
  }
  KillHandle(&anc);
  KillHandle(&map);
  EndUndoStep(kUngroupCmd);
}

// Removes the info blocks of the selected groups by replacing each record with a copy of the same
// top and parent but no block. Membership does not change.
void DropGroupInfos() {
  BegUndoStep(kDropInfoCmd);
  SelListToFlags(true, true, false, false);
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  int32_t groupCount = groupFlags != nullptr ? GetHdlSize(groupFlags) - 1 : 0;
  MarkGroupsOfFlags(groupFlags);
  for (int32_t r = 1; r <= groupCount; ++r) {
    if (!IsMarked(groupFlags, r)) continue;
    Group g = *GroupRec(r);
    if (g.head.state <= 0 || g.grInfo <= 0) continue;
    // The old record keeps its block, marked deleted, for an undo; dropping the step frees it.
    if (!ReplaceGroup(r, g.head.topGroup, g.parent, true)) break;
  }
  // Other groups may still have blocks, so the flag is worked out afresh.
  gSomeInfo = AnyGroupHasInfo();
  EndUndoStep(kDropInfoCmd);
}

void UngroupSelection() {
  // If the selection summary reports kept groups, only their info blocks are dropped and no group
  // is dissolved; another call is needed for that.
  uint8_t kept = 0;
  GetSelSummary(nullptr, nullptr, nullptr, nullptr, nullptr, &kept);
  if (kept != 0) {
    DropGroupInfos();
  } else {
    UngroupTop();
  }
}

// With toggle false the state stays and only gSomeInfo and the selection marks are refreshed.
void ToggleGroupSuspend(bool toggle) {
  if (toggle) gSuspended = !gSuspended;
  gSomeInfo = AnyGroupHasInfo();
  // The marks change shape with the groups: off in the old shapes, on in the new.
  if (GetLastSelInd() != 0) {
    GetCoreHooks().hideSelMarks(false);
    GetCoreHooks().updSelMarks(true);
  }
}

void ToggleGroupOption(bool toggle) {
  if (toggle) gOption = !gOption;
}

// ---- Ownership and rights ----

void SetGroupsOwner(int16_t member) {
  // A group goes to the member only if all live elements under its top belong to that member, so
  // one foreign element holds back every group of the same top. Groups whose top has no live
  // elements are taken as well.
  int32_t count = CountOf(kGroupType);
  for (int32_t r = 1; r <= count; ++r) {
    Group* g = GroupRec(r);
    if (g->head.state <= 0) continue;
    int32_t top = g->head.topGroup;
    bool all = true;
    for (ElemTypeCode type : kGroupableTypes) {
      int32_t n = CountOf(type);
      for (int32_t i = 1; i <= n && all; ++i) {
        const ElemHead* h = GetElemRec(type, i);
        if (h->state > 0 && h->topGroup == top && h->ownerId != member) all = false;
      }
      if (!all) break;
    }
    // The record and its checksum are touched only when the owner really changes.
    if (all && g->head.ownerId != member) {
      g->head.ownerId = member;
      UpdElemCheckSum(g, false);
    }
  }
}

void ClearGroupsOwner(int16_t member) {
  int32_t count = CountOf(kGroupType);
  for (int32_t r = 1; r <= count; ++r) {
    Group* g = GroupRec(r);
    if (g->head.state == 0 || g->head.ownerId == 0) continue;
    // A member of 0 or below clears every owner. Deleted records are included, so an undo does not
    // bring an old owner back.
    if (member <= 0 || g->head.ownerId == member) {
      g->head.ownerId = 0;
      UpdElemCheckSum(g, false);
    }
  }
}

void SetAllGroupsOwner(int16_t member) {
  int32_t count = CountOf(kGroupType);
  for (int32_t r = 1; r <= count; ++r) {
    Group* g = GroupRec(r);
    // Only free slots are passed over; deleted records get the owner too.
    if (g->head.state == 0) continue;
    g->head.ownerId = member;
    UpdElemCheckSum(g, false);
  }
}

// Gives each group the layer and lock of its members, preferring a member that fails the edit
// check, so that checking the group record reflects its least editable member.
void UpdGroupRights() {
  gRightsComputed = true;
  gSomeInfo = AnyGroupHasInfo();
  tb::Handle map = nullptr;
  if (BuildGroupIdMap(&map, nullptr) != 0) return;
  int32_t count = CountOf(kGroupType);
  // 0 open, 1 closed as editable (a failing member may still close it), 2 closed as not editable.
  tb::Handle closed = nullptr;
  if (NewHandleClearErr(&closed, count + 1) != 0) {
    KillHandle(&map);
    return;
  }
  // Counts the groups for which no failing member has been found; once it reaches 0 no further
  // element can change anything and the walks stop.
  int32_t open = 0;
  for (int32_t r = 1; r <= count; ++r) {
    if (GroupRec(r)->head.state > 0) ++open;
  }
  for (ElemTypeCode type : kGroupableTypes) {
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n && open > 0; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h->state <= 0) continue;
      int32_t recs[2] = {GroupMapEntry(map, h->topGroup), GroupMapEntry(map, h->group)};
      if (recs[0] == 0 || recs[1] == 0) continue;
      bool fails = GroupCheckFails(*h, 1, 0, 0);
      for (int k = 0; k < 2; ++k) {
        int32_t r = recs[k];
        // An element lying directly in its top group names one record twice, and handling it again
        // could count the group down twice.
        if (k == 1 && r == recs[0]) break;
        // The layer and lock of a failing member are final; a later editable member must not
        // replace them.
        if ((*closed)[r] == 2) continue;
        Group* g = GroupRec(r);
        if (g->head.layer != h->layer || g->head.lock != h->lock) {
          g->head.layer = h->layer;
          g->head.lock = h->lock;
          UpdElemCheckSum(g, false);
        }
        (*closed)[r] = fails ? 2 : 1;
        if (fails) --open;
      }
    }
  }
  KillHandle(&closed);
  KillHandle(&map);
}

void ReplayGroupEntry(const UndoEntry& entry, int32_t* bracketGroup) {
  int32_t word = 0;
  // The auxiliary field is read as raw int32 bits: a group id whose meaning depends on the kind of
  // entry.
  std::memcpy(&word, &entry.aux, sizeof word);
  // A bracket changes no record. It only stores its group for the element entries that follow, so
  // entries must be replayed together with their brackets.
  if (entry.code == kGroupBracketCode) {
    if (bracketGroup != nullptr) *bracketGroup = word;
    return;
  }
  int16_t type = ToolToTypeCode(entry.code);
  if (type < kFirstElemType || type > kLastElemType) return;
  // INT32_MIN cannot be negated, so it becomes 0 and fails the range test below.
  int32_t ind = entry.value < 0 ? (entry.value == INT32_MIN ? 0 : -entry.value) : entry.value;
  if (ind < 1 || ind > CountOf(type)) return;
  ElemHead* h = GetElemRec(type, ind);
  // Puts an ungrouped element back under the bracket's group: value -12 inside bracket 9 gives
  // element 12 top group 9, and own group 9 if it had none.
  if (entry.value < 0) {
    int32_t g = bracketGroup != nullptr ? *bracketGroup : 0;
    if (h->group == 0) h->group = g;
    h->topGroup = g;
  } else {
    h->group = word;
    h->topGroup = word;
  }
  UpdElemCheckSum(h, false);
}

// ---- Copies ----

namespace {

// False, with *out set to 0, means that the group was not copied; ids below 1 never match.
bool CopyMapEntry(int32_t id, int32_t* out) {
  const auto it = id >= 1 ? gCopyMap.find(id) : gCopyMap.end();
  *out = it != gCopyMap.end() ? it->second : 0;
  return *out > 0;
}

// Runs the editing transformation over a group's info block, writing the result under the same heap
// index. False when the block cannot be read or written again.
bool TransformInfoBlock(int32_t block, int16_t mode, int32_t a, int32_t b) {
  if (gTransformProc == nullptr || block <= 0) return true;
  tb::Handle h = nullptr;
  if (!GetGrInMemo(block, &h) || h == nullptr) return false;
  gTransformProc(h, mode, a, b);
  // The index is released from its present owner before the changed block is written back under
  // the same number.
  SetMemoOwner(block, 0);
  if (PutGrInMemo(block, &h)) return true;
  KillHandle(&h);
  return false;
}

// Under suspension only groups with an info block are copied; members of the others come out
// ungrouped through RemapCopyGroupIds.
bool IsCopyCandidate(tb::Handle groupFlags, int32_t r) {
  if (!IsFlagSet(groupFlags, r)) return false;
  const Group* g = GroupRec(r);
  return g->head.state > 0 && (!gSuspended || g->grInfo > 0);
}

}  // namespace

void SetGroupInfoTransformProc(GroupInfoTransformProc proc) { gTransformProc = proc; }

// Must run before the copied elements go through RemapCopyGroupIds, which reads the map filled
// here. All copies are made first and linked afterwards, because a group's parent may come later
// in the table than the group itself.
void DupSelGroups(int32_t count, int16_t mode, int32_t a, int32_t b) {
  gCopyMap.clear();
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  if (groupFlags == nullptr) return;
  int32_t n = count < CountOf(kGroupType) ? count : CountOf(kGroupType);
  int32_t firstCopy = CountOf(kGroupType) + 1;
  for (int32_t r = 1; r <= n; ++r) {
    if (!IsCopyCandidate(groupFlags, r)) continue;
    int32_t oldId = GroupRec(r)->head.group;
    int32_t mapped = 0;
    if (oldId < 1 || CopyMapEntry(oldId, &mapped)) continue;
    // Worked out anew for each copy; the id is stored in the record below before the next search,
    // so two copies cannot get the same one.
    int32_t newId = FirstFreeGroupId();
    int32_t ind = 0;
    if (newId <= 0) break;
    DupGroupRec(r, &ind, true);
    if (ind == 0) break;
    GroupRec(ind)->head.group = newId;
    gCopyMap[oldId] = newId;
  }
  // The copies' tops and parents name copies where their groups were copied too; a copy whose top was
  // not copied is a top group of its own.
  for (int32_t ind = firstCopy; ind <= CountOf(kGroupType); ++ind) {
    Group copy = *GroupRec(ind);
    int32_t top = 0;
    int32_t parent = 0;
    // If groups 4 (top) and 5 (in 4) become 8 and 9, the copy 9 gets top 8 and parent 8. If only 5
    // was copied, 9 becomes its own top with parent 0.
    if (!CopyMapEntry(copy.head.topGroup, &top)) top = copy.head.group;
    if (top == copy.head.group || !CopyMapEntry(copy.parent, &parent)) parent = top == copy.head.group ? 0 : top;
    copy.head.topGroup = top;
    copy.parent = parent;
    // If the block cannot be transformed, the copy goes on without one rather than with an
    // unchanged one.
    if (!TransformInfoBlock(copy.grInfo, mode, a, b)) copy.grInfo = 0;
    PutGroupRec(ind, &copy);
    LogElemChange(kGroupChange, ind);
  }
}

void RemapCopyGroupIds(ElemHead* rec) {
  if (rec == nullptr) return;
  int32_t own = 0;
  int32_t top = 0;
  // Both ids must have copies. Otherwise both are cleared, so a copied element never ends up half
  // in a group or in the original's group.
  if (!CopyMapEntry(rec->group, &own) || !CopyMapEntry(rec->topGroup, &top)) {
    rec->group = 0;
    rec->topGroup = 0;
    return;
  }
  rec->group = own;
  rec->topGroup = top;
}

void TransformGroupInfos(int16_t mode, int32_t a, int32_t b) {
  // Nothing is copied here, so pairs left from an earlier DupSelGroups must not be applied to
  // elements.
  gCopyMap.clear();
  tb::Handle groupFlags = CurSelFlags().flags[kSfGroup];
  if (groupFlags == nullptr) return;
  int32_t n = GetHdlSize(groupFlags) - 1;
  if (n > CountOf(kGroupType)) n = CountOf(kGroupType);
  for (int32_t r = 1; r <= n; ++r) {
    if (!IsFlagSet(groupFlags, r)) continue;
    Group g = *GroupRec(r);
    if (g.head.state <= 0 || g.grInfo <= 0) continue;
    // Without logging there is nothing to keep for an undo, so the block is changed in place and
    // the record is rewritten only if that fails.
    if (!IsUndoLogging()) {
      if (!TransformInfoBlock(g.grInfo, mode, a, b)) {
        g.grInfo = 0;
        PutGroupRec(r, &g);
      }
      continue;
    }
    // While logging the old record keeps its block for an undo; the copy carries the transformed one.
    int32_t ind = 0;
    DupGroupRec(r, &ind, false);
    if (ind == 0) break;
    Group copy = *GroupRec(ind);
    if (!TransformInfoBlock(copy.grInfo, mode, a, b)) copy.grInfo = 0;
    PutGroupRec(ind, &copy);
    LogElemChange(kGroupChange, ind);
    RmveGroup(r);
  }
}

// ---- Compaction ----

void PruneGroups() {
  // Frees live groups that no live element needs and repairs the links of the rest. Elements are
  // only read. If the marks cannot be allocated, nothing is changed.
  int32_t count = CountOf(kGroupType);
  tb::Handle marks = NewHdlClear(count + 1);
  if (marks == nullptr) return;
  // Every live group record by id, whatever the suspension. Ids come from files and may be as large
  // as an int32 allows: the lookups are keyed by the ids in use, so the work follows the record count.
  std::unordered_map<int32_t, int32_t> recById;
  recById.reserve(static_cast<size_t>(count));
  for (int32_t r = 1; r <= count; ++r) {
    const Group* g = GroupRec(r);
    if (g->head.state > 0 && g->head.group >= 1) recById.emplace(g->head.group, r);
  }
  auto recOf = [&recById](int32_t id) {
    auto it = recById.find(id);
    return it == recById.end() ? 0 : it->second;
  };
  for (ElemTypeCode type : kGroupableTypes) {
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      // Elements vouch for their top group only; an unknown id lands in slot 0, which belongs to
      // no record and is cleared afterwards.
      if (h->state > 0) SetFlag(marks, recOf(h->topGroup), true);
    }
  }
  SetFlag(marks, 0, false);
  // Spreads the marks between a group and its top in both directions until nothing changes, so
  // groups under one top are kept or dropped together.
  for (int32_t pass = 0; pass <= count; ++pass) {
    bool changed = false;
    for (int32_t r = 1; r <= count; ++r) {
      const Group* g = GroupRec(r);
      if (g->head.state <= 0) continue;
      int32_t top = recOf(g->head.topGroup);
      if (top == 0) continue;
      if (IsMarked(marks, top) != IsMarked(marks, r)) {
        SetFlag(marks, top, true);
        SetFlag(marks, r, true);
        changed = true;
      }
    }
    if (!changed) break;
  }
  // The parents of marked groups are kept too (a chain longer than the table runs in a circle).
  for (int32_t r = 1; r <= count; ++r) {
    if (!IsMarked(marks, r)) continue;
    int32_t p = recOf(GroupRec(r)->parent);
    for (int32_t steps = 0; steps < count && p > 0; ++steps) {
      if (IsMarked(marks, p)) break;
      SetFlag(marks, p, true);
      p = recOf(GroupRec(p)->parent);
    }
  }
  std::unordered_set<int32_t> used;
  for (int32_t r = 1; r <= count; ++r) {
    const Group* g = GroupRec(r);
    // From here on the question is whether an id survives, so the marks per record are turned into
    // a set of ids.
    if (g->head.state > 0 && IsMarked(marks, r) && g->head.group >= 1) used.insert(g->head.group);
  }
  auto isUsed = [&used](int32_t id) { return id >= 1 && used.count(id) != 0; };
  for (int32_t r = 1; r <= count; ++r) {
    Group* g = GroupRec(r);
    if (g->head.state <= 0) continue;
    if (!isUsed(g->head.group)) {
      FreeGroupRec(r);
      continue;
    }
    int32_t own = g->head.group;
    int32_t top = g->head.topGroup;
    int32_t parent = g->parent;
    if (top == own) {
      parent = 0;
    } else {
      // The nearest used ancestor along the parent chain (a chain longer than the table runs in a
      // circle).
      int32_t found = 0;
      int32_t p = g->parent;
      for (int32_t steps = 0; steps < count && p != 0 && p != own; ++steps) {
        if (isUsed(p)) {
          found = p;
          break;
        }
        int32_t pr = recOf(p);
        if (pr == 0) break;
        p = GroupRec(pr)->parent;
      }
      // If group 3 names parent 5, which has no live record, under a surviving top 9, then found
      // is 0 and 3 is hung directly under 9.
      if (isUsed(top)) {
        parent = found != 0 ? found : top;
      } else {
        // The top is gone: that ancestor becomes the top, or the group is a top itself.
        top = found != 0 ? found : own;
        parent = found;
      }
    }
    // Unchanged records are not written, and their checksums stay as they were.
    if (top != g->head.topGroup || parent != g->parent) {
      g->head.topGroup = top;
      g->parent = parent;
      UpdElemCheckSum(g, false);
    }
  }
  KillHandle(&marks);
}

void CheckGroupTree() { PruneGroups(); }

// Closes the gaps in the live ids and rewrites groups and elements to match. The new numbers never
// exceed the number of distinct live ids.
void RenumberGroupIds() {
  int32_t count = CountOf(kGroupType);
  // The live ids, whatever their size (they come from files): keyed by the ids in use, not by the
  // largest of them.
  std::unordered_map<int32_t, int32_t> trans;
  trans.reserve(static_cast<size_t>(count));
  int32_t maxId = 0;
  for (int32_t r = 1; r <= count; ++r) {
    const Group* g = GroupRec(r);
    if (g->head.state <= 0 || g->head.group < 1) continue;
    // The value 0 means that no new number has been given yet; give relies on that to number each
    // id once.
    trans.emplace(g->head.group, 0);
    if (g->head.group > maxId) maxId = g->head.group;
  }
  // Ids 1..maxId all in use: nothing to close.
  if (maxId == 0 || static_cast<int64_t>(trans.size()) == maxId) return;
  auto valid = [&trans](int32_t id) { return id >= 1 && trans.count(id) != 0; };
  int32_t next = 0;
  auto give = [&](int32_t id) {
    if (id < 1) return;
    auto it = trans.find(id);
    if (it != trans.end() && it->second == 0) it->second = ++next;
  };
  // Numbers follow the order of first mention, own id before top and parent. If the first record
  // is 12 with top and parent 40, then 12 becomes 1 and 40 becomes 2. Ids without a live group get
  // no number.
  for (int32_t r = 1; r <= count; ++r) {
    const Group* g = GroupRec(r);
    if (g->head.state <= 0) continue;
    give(g->head.group);
    give(g->head.topGroup);
    give(g->parent);
  }
  for (int32_t r = 1; r <= count; ++r) {
    Group* g = GroupRec(r);
    if (g->head.state <= 0) continue;
    if (!valid(g->head.group)) {
      FreeGroupRec(r);
      continue;
    }
    // All three old ids are read and repaired before any is overwritten. A top without a live
    // group falls back to the group itself, and a missing parent to the top.
    int32_t own = g->head.group;
    int32_t top = valid(g->head.topGroup) ? g->head.topGroup : own;
    int32_t parent = top == own ? 0 : (valid(g->parent) ? g->parent : top);
    g->head.group = trans.at(own);
    g->head.topGroup = trans.at(top);
    g->parent = parent == 0 ? 0 : trans.at(parent);
    UpdElemCheckSum(g, false);
  }
  for (ElemTypeCode type : kGroupableTypes) {
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      ElemHead* h = GetElemRec(type, i);
      if (h->state <= 0 || (h->group == 0 && h->topGroup == 0)) continue;
      int32_t own = valid(h->group) ? trans.at(h->group) : 0;
      int32_t top = valid(h->topGroup) ? trans.at(h->topGroup) : 0;
      // Own and top group stand or fall together: if either is gone, the element becomes
      // ungrouped.
      if (own == 0 || top == 0) own = top = 0;
      h->group = own;
      h->topGroup = top;
      UpdElemCheckSum(h, false);
    }
  }
}
