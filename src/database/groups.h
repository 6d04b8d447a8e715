// Groups of elements.
//
// Membership is kept in every element's header: `group` is the id of the innermost group, `topGroup`
// the id of the outermost one (both 0 for an ungrouped element, equal when it lies directly in a top
// group). Each group has a Group record whose header `group` is its own id, `topGroup` its top group's
// id and whose parent field names the group directly containing it (0 for a top group). Ids are never
// reused while a Group record with that id exists, deleted ones included, since an undo may bring the
// record back.
//
// Groups can be suspended as a whole; groups that carry an info block stay in force while the others
// are suspended. The group-id map (id -> index of the live Group record that counts) is built per
// operation.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "database/sel_item.h"
#include "database/undo_log.h"
#include "platform/toolbox/types.h"

// Module flags.
bool AreGroupsSuspended();
bool SomeGroupHasInfo();
// Set when a database with group info blocks is read in.
void SetSomeGroupHasInfo(bool on);
// Groups count when they are not suspended, or while suspended when some group has an info block.
bool GroupsInForce();
bool GroupOption();
// A new database: suspension kept, the info and rights flags cleared, the copy map dropped.
void ResetGroupState();

// Queries.
int32_t GetMaxGroupId();
// The smallest id from 1 up that no Group record uses, deleted ones included; 0 when every id up to
// 2^31 - 1 is taken (no new group can be made).
int32_t FirstFreeGroupId();
int32_t GetElemTopGroup(ElemTypeCode type, int32_t index);
int32_t GetRecTopGroup(const ElemHead* rec);
int32_t GetSelItemTopGroup(const SelItem& item);
int32_t GetElemInfoGroup(ElemTypeCode type, int32_t index);
bool IsGroupSuspended(int32_t id);
bool AnyGroupHasInfo();
bool IsGroupableType(ElemTypeCode type);
int16_t CheckGroupEditRight(int32_t id, int16_t mode, bool inPlan, int16_t where);
// Index of the first live Group record with the id, 0 none.
int32_t FindGroupRecById(int32_t id);

// The group-id map: id -> the index of the first live Group record with that id that counts, held
// as (id, index) pairs sorted by id, one per id in use (ids read from a file may be as large as
// 2^31 - 1, so nothing is sized by them). *maxId receives the largest id of the Group records.
// Building also refreshes the some-group-has-info flag.
int16_t BuildGroupIdMap(tb::Handle* map, int32_t* maxId);
// With build, BuildGroupIdMap (no map when there is no group); without, a map of every id a Group
// record carries, each with no record yet. On failure both are 0.
int16_t NewGroupIdMap(int32_t* maxId, tb::Handle* map, bool build);
// The record index of an id in a map, 0 when the id is outside it or has no record.
int32_t GroupMapEntry(tb::Handle map, int32_t id);

// Selection.
void PropagateGroupSel(bool checkRights, uint8_t* constrChanged, uint8_t* hatchChanged, uint8_t* roomChanged,
                       tb::Handle toggle);
void SelGroupsOfSel(tb::Handle* groupFlags);
void MarkGroupsOfFlags(tb::Handle groupFlags);
// Marks the top and own group of an element in the current Group flags; builds *map on first use.
void MarkGroupPair(tb::Handle* map, int32_t topId, int32_t ownId);
// Marks the parents of the marked groups, selects the members of every marked group and disposes
// the map.
void CloseGroupMarks(tb::Handle map);
void MarkParentGroups(tb::Handle map, tb::Handle groupFlags);
// Selects every element of a marked group (VirtSy only when asked); returns how many selected
// elements of the groupable types (VirtSy aside) belong to no group.
int32_t SelectGroupMembers(tb::Handle map, tb::Handle groupFlags, bool withVirtSy);

// Commands.
void GroupSelection();
void UngroupSelection();
void UngroupTop();
void DropGroupInfos();
void ToggleGroupSuspend(bool toggle);
void ToggleGroupOption(bool toggle);

// Records.
int32_t NewGroup(int32_t id, int32_t topId, int32_t parentId, tb::Handle info, bool logIt);
void DupGroupRec(int32_t index, int32_t* newIndex, bool newUnId);
void RmveGroup(int32_t index);
void NegateGroup(int32_t index);
void FreeGroupRec(int32_t index);

// Shared-project ownership of groups.
void SetGroupsOwner(int16_t member);
void ClearGroupsOwner(int16_t member);
void SetAllGroupsOwner(int16_t member);

void UpdGroupRights();

// Copies (editing): the editing code's transformation of a group-info block, applied to the blocks
// of copied and transformed groups; without one the blocks are copied unchanged.
using GroupInfoTransformProc = void (*)(tb::Handle info, int16_t mode, int32_t a, int32_t b);
void SetGroupInfoTransformProc(GroupInfoTransformProc proc);
// Duplicates the selected groups among Group records 1..count under first-free ids (new unique ids,
// copies logged) and keeps the map old id -> new id, which RemapCopyGroupIds reads until the next
// DupSelGroups or TransformGroupInfos.
void DupSelGroups(int32_t count, int16_t mode, int32_t a, int32_t b);
// A copied element's two ids through that map; both 0 when the map is missing or either id has no
// translation.
void RemapCopyGroupIds(ElemHead* rec);
// Transforms the info blocks of the selected groups: in place, or while logging as replaced copies.
void TransformGroupInfos(int16_t mode, int32_t a, int32_t b);

// Compaction: frees the groups no element refers to and mends the parents and tops of the others;
// then renumbers the ids densely from 1.
void PruneGroups();
void RenumberGroupIds();
// After tables were put together from several sources (a shared project's receive): the Group
// records no element needs any more go and the parents and tops of the others are mended, as the
// compaction does; the ids stay as they are, since the project's members share them.
void CheckGroupTree();

// Replays one entry of a group bracket of the undo log: a 411 entry sets the bracket's group id, a
// member entry gives the element the bracket's group (negative value) or the entry's own word.
void ReplayGroupEntry(const UndoEntry& entry, int32_t* bracketGroup);
