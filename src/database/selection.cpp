/*
 * Keeps the list of picked items and, beside it, byte arrays that flag the selected records of
 * each element type. Callers allocate the arrays, fill them from the list with SelListToFlags or
 * SelListToFlagsByKind, widen or narrow them along groups, walls and owners, and can turn them
 * back into entries with SelFlagsToList. List positions and record indexes start at 1, so slot 0
 * of a block is spare. An entry of kind 0 is a gap that the scans pass over. List and arrays sit
 * in file-wide records, so code that needs its own set saves the current one and restores it
 * afterwards.
 */
#include "database/selection.h"

#include <cstring>
#include <initializer_list>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/change_notify.h"
#include "database/elem_index_maps.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "database/split_log.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "geom/elem_ref_points.h"
#include "geom/wall_geometry.h"
#include "database/shell_services.h"
#include "database/edit_rights.h"

namespace {

constexpr int32_t kItemSize = static_cast<int32_t>(sizeof(SelItem));

SelListRec gList{nullptr, 0, 0};
SelFlags gFlags{};
// When nonzero, RenumberSelList empties line, arc and circle entries instead of mapping them to
// new indexes.
uint8_t gDropCurves = 0;

// The type of each flag slot.
constexpr ElemTypeCode kSlotTypes[kSelFlagNum] = {
    kWallType, kWall2Type, kColuType, kWindType, kDoorType, kSymbType, kLightType, kCeilType, kOldRoofType,
    kNewRoofType, kRoomType, kLabelType, kDimType, kDimElemType, kDimElemType, kLevDimType, kRadDimType,
    kAngDimType, kElDimType, kWinDimType, kNoteType, kWordType, kHatchType, kLineType, kArcType, kCircType,
    kSplineType, kHotType, kPictObjType, kCutPlaneType, kCameraType, kVirtSyType, kGroupType,
};

// The order in which NewSelFlags allocates the arrays.
constexpr int kAllocOrder[kSelFlagNum] = {
    kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight, kSfVirtSy, kSfOldRoof, kSfNewRoof, kSfCeil,
    kSfRoom, kSfCutPlane, kSfCamera, kSfLabel, kSfDim, kSfDimElem, kSfDimElem2, kSfLevDim, kSfRadDim, kSfAngDim,
    kSfElDim, kSfWinDim, kSfNote, kSfWord, kSfHatch, kSfLine, kSfArc, kSfCirc, kSfSpline, kSfHot, kSfPictObj,
    kSfGroup,
};

// Valid indexes run from 1 to the table's count. Type 0 is tested first, so CountOf is not asked
// about it.
bool InTable(ElemTypeCode type, int32_t ind) { return type != 0 && ind >= 1 && ind <= CountOf(type); }

template <typename T>
const T* SelRec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<const T*>(GetElemRec(type, ind));
}

int16_t AllocSlot(int slot) {
  tb::Handle h = nullptr;
  // One byte per record plus the spare byte 0 puts record i at offset i: 40 walls need 41 bytes.
  // The sum is formed in 64 bits because the largest count plus 1 would overflow.
  int64_t bytes = int64_t{CountOf(kSlotTypes[slot])} + 1;
  if (bytes > INT32_MAX) return -108;
  int16_t err = NewHandleClearErr(&h, static_cast<int32_t>(bytes));
  // A null handle without an error code is reported as -108, so callers can rely on the result
  // alone.
  if (err != 0 || h == nullptr) return err != 0 ? err : -108;
  // A handle already in the slot is overwritten, not disposed. Save or dispose the old arrays
  // before allocating.
  gFlags.flags[slot] = h;
  return 0;
}

// Stops at the first failure and leaves the slots filled so far as they are, so the caller has to
// dispose them after an error too.
int16_t AllocSlots(std::initializer_list<int> slots) {
  for (int slot : slots) {
    int16_t err = AllocSlot(slot);
    if (err != 0) return err;
  }
  return 0;
}

void DisposeSlots(std::initializer_list<int> slots) {
  for (int slot : slots) KillHandle(&gFlags.flags[slot]);
}

bool ReadItem(int32_t pos, SelItem* item) {
  if (gList.items == nullptr || pos < 1 || pos > gList.count) return false;
  // The block must reach the end of the entry: with 8-byte items, position 3 needs 32 bytes. A
  // count larger than the block gives false instead of a read past its end.
  if (static_cast<int64_t>(pos + 1) * kItemSize > GetHdlSize(gList.items)) return false;
  // The caller gets a copy, which stays valid when the block moves or is resized.
  std::memcpy(item, *gList.items + static_cast<int64_t>(pos) * kItemSize, sizeof *item);
  return true;
}

// Checks no bounds. Callers pass a position that ReadItem has just accepted or one that
// AppendSelEntry has made room for.
void WriteItem(int32_t pos, const SelItem& item) {
  std::memcpy(*gList.items + static_cast<int64_t>(pos) * kItemSize, &item, sizeof item);
}

// The top group that picking an element of the kind brings along: 0 when groups are not in force,
// the element is not live or ungrouped, or its group is suspended.
int32_t PickedGroup(int16_t kind, int32_t index) {
  if (!GroupsInForce()) return 0;
  ElemTypeCode type = KindToTypeCode(kind);
  if (!InTable(type, index)) return 0;
  const ElemHead* h = GetElemRec(type, index);
  if (h->state <= 0 || h->topGroup == 0) return 0;
  if (AreGroupsSuspended() && IsGroupSuspended(h->topGroup)) return 0;
  return h->topGroup;
}

// Hole flag of a picked vertex or edge: the part lies beyond the end of the polygon's first contour.
uint8_t HoleFlag(int16_t kind, int32_t index, int16_t part) {
  // Any kind other than 12, 16 and 18 is read as a Hatch, so this may be called only for the four
  // kinds that carry a hole flag.
  ElemTypeCode type = kind == 12 ? kCeilType : kind == 16 ? kNewRoofType : kind == 18 ? kRoomType : kHatchType;
  if (!InTable(type, index)) return 0;
  int32_t poly = 0;
  switch (type) {
    case kCeilType: poly = SelRec<Ceil>(type, index)->poly.poly; break;
    case kNewRoofType: poly = SelRec<NewRoof>(type, index)->poly.poly; break;
    case kRoomType: poly = SelRec<Room>(type, index)->poly.poly; break;
    default: poly = SelRec<Hatch>(type, index)->poly.poly; break;
  }
  if (GetPolyContourCount(poly) < 1) return 0;
  const int32_t* ends = GetPolyEnds(poly);
  if (ends == nullptr) return 0;
  int32_t firstEnd = 0;
  // Entry 0 of the ends is passed over; entry 1 is the last vertex of the first contour. If it is
  // 5, part 5 gives 0 and part 6 gives 1.
  std::memcpy(&firstEnd, ends + 1, sizeof firstEnd);
  return part > firstEnd ? 1 : 0;
}

// Kinds are sorted into families, and one member in the set admits the whole family: with only
// kind 1 in the set, kinds 2 and 3 pass as well. Kinds 6 and 37 go by 37 alone, and 19 and 46 by
// 46 alone. A kind outside these groups has to be in the set itself.
bool IsSiblingKindInSet(const TypeSet& set, int16_t kind) {
  static constexpr int16_t kFamilies[][3] = {
      {1, 2, 3},   {4, 5, 0},    {7, 8, 0},    {9, 44, 0},   {11, 12, 0}, {15, 16, 17},
      {18, 33, 47}, {21, 55, 56}, {22, 23, 0}, {25, 26, 0}, {27, 28, 0}, {29, 30, 0},
  };
  switch (kind) {
    case 6:
    case 37: return InTypeSet(&set, 37);
    case 19:
    case 46: return InTypeSet(&set, 46);
    default: break;
  }
  for (const auto& family : kFamilies) {
    bool member = false;
    // Zeros only pad the shorter families and must not match a kind.
    for (int16_t k : family) member = member || (k != 0 && k == kind);
    if (!member) continue;
    for (int16_t k : family) {
      if (k != 0 && InTypeSet(&set, k)) return true;
    }
    return false;
  }
  return InTypeSet(&set, kind);
}

// The array that an entry's flag goes to: kind '0' the second DimElem array (only while the DimElem
// array exists), else the type's own.
tb::Handle ItemFlags(int16_t kind, ElemTypeCode type) {
  if (kind == kSelKindDimElem2) return gFlags.flags[kSfDimElem] != nullptr ? gFlags.flags[kSfDimElem2] : nullptr;
  return GetSelFlagsOfType(type, nullptr);
}

// Callers start with a null map, pass the same one for each entry, and call CloseGroupMarks once
// after the scan if it was set. The index must already be known to lie in the table, since the
// record is read without a check.
void MarkItemGroups(tb::Handle* map, ElemTypeCode type, int32_t index, bool addGroups) {
  if (!addGroups || !GroupsInForce() || gFlags.flags[kSfGroup] == nullptr) return;
  const ElemHead* h = GetElemRec(type, index);
  MarkGroupPair(map, h->topGroup, h->group);
}

// Translates an index through its map value t. A positive t is the new index and 0 keeps the old
// one. A negative t names split record -t while the split log exists; its changeCode must equal
// the tool. For a multi record t itself is returned, still negative, for the second pass of
// RenumberSelList. Otherwise the kept piece is returned: t = -4 with keepFirst set and first = 12
// gives 12. A kept piece of 0 falls back to the old index.
int32_t MapSelIndex(int32_t index, int16_t tool, int32_t t) {
  if (t > 0) return t;
  if (t < 0 && SplitLogHdl() != nullptr) {
    SplitLogRec rec;
    // INT32_MIN has no positive counterpart, so it is ruled out before -t is formed.
    if (t == INT32_MIN || !ReadSplitLogRec(-t, &rec)) return index;
    if (rec.changeCode != tool) {
      Beep(1);
      return index;
    }
    if (rec.isMulti != 0) return t;
    int32_t r = rec.keepFirst != 0 ? rec.first : rec.second;
    return r > 0 ? r : index;
  }
  return index;
}

// Appends one entry per kept piece of split record k; beeps when the record is not a multi record.
void AppendSplitPieces(int32_t k, int16_t kind) {
  SplitLogRec rec;
  if (!ReadSplitLogRec(k, &rec)) return;
  if (rec.isMulti == 0) {
    Beep(1);
    return;
  }
  // A failed append has already beeped, so the loop just ends; pieces added before it stay in the
  // list.
  for (int32_t piece : SplitLogKeptPieces(k)) {
    if (AppendSelEntry(kind, piece, 1) != 0) break;
  }
}

}  // namespace

// ---- The list ----

SelListRec& CurSelList() { return gList; }
int32_t SelListCount() { return gList.count; }

// Points into the block itself, so the pointer holds only until the block moves or is resized, for
// example by an append. Use GetSelItem when other calls come in between.
SelItem* GetSelItemPtr(int32_t pos) {
  if (gList.items == nullptr || pos < 1 || pos > gList.count) return nullptr;
  if (static_cast<int64_t>(pos + 1) * kItemSize > GetHdlSize(gList.items)) return nullptr;
  return reinterpret_cast<SelItem*>(*gList.items + static_cast<int64_t>(pos) * kItemSize);
}

bool GetSelItem(int32_t pos, SelItem* item) { return item != nullptr && ReadItem(pos, item); }

// Count and capacity go to 0 with the handle, so a later append starts again with a new block from
// ClearSelList.
void DisposeSelListHdl() {
  NoteSelListChange();
  KillHandle(&gList.items);
  gList.count = 0;
  gList.capacity = 0;
}

// Scans from the end, so the result is the highest matching position, or 0 if there is none. With
// unique set, a second match also gives 0: matches at positions 2 and 5 give 5 without unique and
// 0 with it.
int32_t FindSelEntry(bool editableOnly, bool unique, bool skipSpecial) {
  int32_t found = 0;
  SelItem item;
  for (int32_t pos = gList.count; pos >= 1; --pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    if (skipSpecial && (item.kind == kSelKindCamera || item.kind == kSelKindCutPlane)) continue;
    // The right checks return 0 when editing is allowed, so any other result drops the entry.
    if (editableOnly && CheckSelEditRight(item, 1, false) != 0) continue;
    if (!unique) return pos;
    if (found != 0) return 0;
    found = pos;
  }
  return found;
}

int32_t GetLastSelInd() { return FindSelEntry(false, false, false); }
int32_t GetLastEditSelInd() { return FindSelEntry(true, false, false); }
int32_t GetLastEditPlanSelInd() { return FindSelEntry(true, false, true); }
int32_t GetSingleSelInd() { return FindSelEntry(false, true, false); }
int32_t GetSingleEditSelInd() { return FindSelEntry(true, true, false); }

// To walk the list, start at 1 and pass the last result plus 1 each time; 0 ends the walk.
int32_t NextSelInd(int32_t from, bool editableOnly) {
  SelItem item;
  for (int32_t pos = from < 1 ? 1 : from; pos <= gList.count; ++pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    if (editableOnly && CheckSelEditRight(item, 1, false) != 0) continue;
    return pos;
  }
  return 0;
}

int32_t CountSelEntries(int32_t* editableCount) {
  if (gList.items == nullptr) return 0;
  int32_t n = 0;
  int32_t editable = 0;
  SelItem item;
  for (int32_t pos = 1; pos <= gList.count; ++pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    ++n;
    if (CheckSelEditRight(item, 1, false) == 0) ++editable;
  }
  if (editableCount != nullptr) *editableCount = editable;
  return n;
}

// Compares element type and index, not kind or part, so two picks of one element by different
// parts count as the same.
bool FindSelEntryOf(const SelItem& item, int32_t* pos) {
  ElemTypeCode type = KindToTypeCode(item.kind);
  if (type == 0) return false;
  SelItem e;
  for (int32_t p = 1; p <= gList.count; ++p) {
    if (!ReadItem(p, &e) || e.kind == 0) continue;
    if (KindToTypeCode(e.kind) == type && e.index == item.index) {
      if (pos != nullptr) *pos = p;
      return true;
    }
  }
  return false;
}

// The first entry of another kind gives false, with allOpenings still 0. An allocated list without
// entries gives true and allOpenings 1, since nothing contradicts either, so an empty selection
// has to be told apart separately.
bool IsSelOnlyVirtSy(uint8_t* allOpenings) {
  if (allOpenings != nullptr) *allOpenings = 0;
  if (gList.items == nullptr) return false;
  bool openings = true;
  SelItem item;
  for (int32_t pos = 1; pos <= gList.count; ++pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    if (item.kind != kSelKindVirtSy) return false;
    if (InTable(kVirtSyType, item.index)) {
      int16_t code = SelRec<VirtSy>(kVirtSyType, item.index)->vsTypeCode;
      if (code != kWindType && code != kDoorType) openings = false;
    }
  }
  if (allOpenings != nullptr) *allOpenings = openings ? 1 : 0;
  return true;
}

// Answers all the questions in one backward pass; each out pointer may be null. The result is the
// highest position whose kind has an element type, or 0.
int32_t GetSelSummary(uint8_t* anyValid, uint8_t* anyEditable, uint8_t* singleValid, uint8_t* anyGrouped,
                      uint8_t* editableGrouped, uint8_t* keptGroup) {
  for (uint8_t* out : {anyValid, anyEditable, singleValid, anyGrouped, editableGrouped, keptGroup}) {
    if (out != nullptr) *out = 0;
  }
  bool inForce = GroupsInForce();
  int32_t last = 0;
  int32_t valid = 0;
  bool keptSettled = false;
  SelItem item;
  for (int32_t pos = gList.count; pos >= 1; --pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    ElemTypeCode type = KindToTypeCode(item.kind);
    if (type == 0) continue;
    if (last == 0) last = pos;
    ++valid;
    bool editable = CheckElemEditRight(type, item.index, 1, 0) == 0;
    if (anyEditable != nullptr && editable) *anyEditable = 1;
    int32_t top = inForce ? GetElemTopGroup(type, item.index) : 0;
    if (top != 0 && anyGrouped != nullptr) *anyGrouped = 1;
    if (top != 0 && editable) {
      if (editableGrouped != nullptr) *editableGrouped = 1;
      // Only the first editable grouped entry met, the one nearest the end, decides keptGroup.
      // Later ones cannot change it.
      if (!keptSettled) {
        keptSettled = true;
        if (keptGroup != nullptr && GetElemInfoGroup(type, item.index) != 0) *keptGroup = 1;
      }
    }
  }
  if (anyValid != nullptr && valid > 0) *anyValid = 1;
  if (singleValid != nullptr && valid == 1) *singleValid = 1;
  return last;
}

// The second parameter is ignored. The index is delivered even for an empty or special entry,
// where the tool result is 0.
int16_t GetSelElem(const SelItem& entry, int16_t, int32_t* index) {
  if (index != nullptr) *index = entry.index;
  if (entry.kind == 0 || entry.kind == kSelKindSpecial) return 0;
  return KindToTool(&entry, nullptr);
}

// Leaves a block of kSelGrowEntries entries ready, so the first appends need no growth. The count
// is zeroed before memory is touched, so the list is empty even after a failure. Capacity 0 then
// makes the next append ask for memory again.
int16_t ClearSelList() {
  constexpr int32_t kBytes = kSelGrowEntries * kItemSize;
  NoteSelListChange();
  gList.count = 0;
  int16_t err = 0;
  if (gList.items == nullptr) {
    err = NewHandleClearErr(&gList.items, kBytes);
  } else {
    err = SetHandleSizeClear(gList.items, kBytes);
  }
  // The size is read back so that capacity is not set larger than the block really is.
  if (err == 0 && (gList.items == nullptr || GetHdlSize(gList.items) < kBytes)) err = -108;
  if (err != 0) {
    gList.capacity = 0;
    return err;
  }
  gList.capacity = kSelGrowEntries;
  return 0;
}

// Adds a single entry as given, without bringing in its group, drawing marks or looking for
// duplicates. AddSelEntry is the call that handles groups and marks. Each failure beeps here, so
// callers need not.
int16_t AppendSelEntry(int16_t kind, int32_t index, int16_t part) {
  NoteSelListChange();
  if (gList.items == nullptr) {
    int16_t err = ClearSelList();
    if (err != 0) {
      Beep(1);
      return err;
    }
  }
  int32_t pos = gList.count + 1;
  // Capacity also counts the spare position 0: with a capacity of 100 the last position that fits
  // is 99, and position 100 makes the block grow first.
  if (pos >= gList.capacity) {
    int64_t capacity = int64_t{gList.capacity} + kSelGrowEntries;
    if (capacity * kItemSize > INT32_MAX) {
      Beep(1);
      return -108;
    }
    int16_t err = GrowHandleClear(&gList.items, static_cast<int32_t>(capacity * kItemSize));
    if (err != 0) {
      Beep(1);
      return err < 0 ? err : -108;
    }
    gList.capacity = static_cast<int32_t>(capacity);
    if (GetCursorKind() == kBusyCursorKind) SpinBusyCursor();
  }
  // The count is raised only once the block has room, so a failed growth leaves the list as it
  // was.
  gList.count = pos;
  SelItem item{static_cast<uint8_t>(kind), 0, part, index};
  if (kind == 12 || kind == 16 || kind == 18 || kind == 23) item.inHole = HoleFlag(kind, index, part);
  WriteItem(pos, item);
  return 0;
}

int16_t AppendSelElem(ElemTypeCode typeCode, int32_t index, int16_t part) {
  return AppendSelEntry(TypeCodeToKind(typeCode), index, part);
}

// Picks an element together with its top group and has the marks shown. An ungrouped element
// becomes one entry with its picked part. For a grouped one, the live members (state above 0) from
// the eligible tables are appended first, then the element itself with part 1 whatever part was
// picked. Returns 0 or the first error; kinds 24 and 57 are refused with -1.
int16_t AddSelEntry(int16_t kind, int32_t index, int16_t part) {
  NoteSelListChange();
  if (kind == 24 || kind == 57) return -1;
  int32_t group = PickedGroup(kind, index);
  if (group == 0) {
    int16_t err = AppendSelEntry(kind, index, part);
    if (err == 0) GetCoreHooks().showItemMarks(gList.count);
    return err;
  }
  ElemTypeCode picked = KindToTypeCode(kind);
  int32_t oldCount = gList.count;
  int16_t first = 0;
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType && first == 0; ++type) {
    // The range tests depend on the numeric order of the type codes: a code inserted between the
    // ends of a range would be passed over too.
    if (type == kWindType || type == kDoorType || (type >= kLabelType && type <= kCamSetType) ||
        type == kWinDimType || type == kArrowType || (type >= kGableType && type <= kRadDimType) ||
        type == kGroupType || type == kNodeType) {
      continue;
    }
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      // The picked element is left out here so that it is not entered twice. Being appended after
      // the loop, it ends up last, where GetLastSelInd finds it.
      if (type == picked && i == index) continue;
      const ElemHead* h = GetElemRec(type, i);
      if (h->state <= 0 || h->topGroup != group) continue;
      first = AppendSelElem(type, i, 1);
      if (first != 0) break;
    }
  }
  int16_t err = AppendSelEntry(kind, index, 1);
  if (first == 0) first = err;
  // One call covers the whole new range: with 4 entries before and 3 added, positions 5 to 7.
  if (first == 0) GetCoreHooks().showItemRangeMarks(oldCount + 1, gList.count);
  return first;
}

// Marks the entries to drop in a byte map indexed by list position and hands them over in one
// call, so the list is not altered during the scan. For an ungrouped entry, or when the map cannot
// be allocated, only the entry at pos is unmarked.
void DeselectEntryGroup(int32_t pos) {
  NoteSelListChange();
  SelItem item;
  if (!ReadItem(pos, &item) || item.kind == 0) return;
  int32_t group = PickedGroup(item.kind, item.index);
  tb::Handle marks = group != 0 ? NewHdlClear(gList.count + 1) : nullptr;
  if (marks == nullptr) {
    GetCoreHooks().unmarkItem(pos);
    return;
  }
  SelItem e;
  for (int32_t p = 1; p <= gList.count; ++p) {
    if (!ReadItem(p, &e) || e.kind == 0) continue;
    if (p == pos || PickedGroup(e.kind, e.index) == group) (*marks)[p] = 1;
  }
  GetCoreHooks().hideItemsMarks(marks);
  KillHandle(&marks);
}

void DeselectCameras(bool inRangeOnly) {
  NoteSelListChange();
  if (GetLastSelInd() == 0) return;
  auto wanted = [inRangeOnly](const SelItem& e) {
    if (e.kind != kSelKindCamera && e.kind != kSelKindCamSet) return false;
    return !inRangeOnly || IsCamInRange(e.index);
  };
  tb::Handle marks = NewHdlClear(gList.count + 1);
  SelItem e;
  // Without memory for the map, matching entries are unmarked one at a time. The count and each
  // entry are read afresh at every step, because the list may change under the loop.
  if (marks == nullptr) {
    for (int32_t p = 1; p <= gList.count; ++p) {
      if (ReadItem(p, &e) && e.kind != 0 && wanted(e)) GetCoreHooks().unmarkItem(p);
    }
    return;
  }
  for (int32_t p = 1; p <= gList.count; ++p) {
    if (ReadItem(p, &e) && e.kind != 0 && wanted(e)) (*marks)[p] = 1;
  }
  GetCoreHooks().hideItemsMarks(marks);
  KillHandle(&marks);
}

void SetSelDropCurvesOption(uint8_t on) { gDropCurves = on; }

// The copy and edit commands know this as RemapSelList: EndUndoStep runs it, so a command that
// records its copies in the index maps and ends its step there leaves the selection on the copies.
void RenumberSelList() {
  NoteSelListChange();
  // Two passes follow. The first maps each index and leaves elements split into several pieces as
  // negative indexes; the second empties those entries and appends the pieces. The count is fixed
  // here so that appended pieces are not visited again.
  int32_t count = gList.count;
  SelItem item;
  for (int32_t pos = 1; pos <= count; ++pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    if (item.kind == kSelKindSpecial || item.kind == kSelKindCamSet) continue;
    ElemTypeCode type = KindToTypeCode(item.kind);
    if (type == 0) continue;
    tb::Handle map = GetElemMarkHdl(type);
    if (map == nullptr) continue;
    int32_t t = 0;
    // The map holds 4 bytes per index, so index 5 lies at byte 20 and needs a map of 24 bytes. An
    // index outside the map leaves t at 0, which stands for no new index.
    if (item.index >= 0 && (int64_t{item.index} + 1) * 4 <= GetHdlSize(map)) {
      std::memcpy(&t, *map + 4 * int64_t{item.index}, 4);
    }
    int16_t tool = TypeCodeToTool(type, nullptr, nullptr);
    switch (type) {
      // Entries of these types are emptied whatever their map value is.
      case kDimElemType:
      case kCamSetType:
      case kWinDimType:
      case kArrowType:
      case kGableType:
      case kGroupType:
      case kNodeType: item.kind = 0; break;
      case kLineType:
        if (gDropCurves != 0) {
          item.kind = 0;
        } else {
          item.index = MapSelIndex(item.index, tool, t);
        }
        break;
      case kArcType:
      case kCircType:
        if (gDropCurves != 0) {
          // Only without a split log does a negative value mean a change of type. With one, the
          // same sign names a split record and goes to MapSelIndex.
          item.kind = 0;
        } else if (t < 0 && t != INT32_MIN && SplitLogHdl() == nullptr) {
          // The element changed type: an arc closed into a circle, or a circle opened into an arc.
          item.kind = type == kArcType ? 29 : 27;
          item.part = type == kArcType ? 0 : 1;
          // The negated value is the index in the other type's table: an arc with t = -7 becomes
          // kind 29, part 0, index 7.
          item.index = -t;
        } else {
          item.index = MapSelIndex(item.index, tool, t);
        }
        break;
      case kWallType:
      case kCeilType:
      case kNewRoofType:
      case kHatchType:
      case kSplineType:
      case kRoomType:
      case kWall2Type: item.index = MapSelIndex(item.index, tool, t); break;
      default:
        // These types are not looked up in the split log, so a value of 0 or below leaves the
        // index alone.
        if (t > 0) item.index = t;
        break;
    }
    WriteItem(pos, item);
  }
  // Entries whose element was split: replaced by one entry per piece.
  for (int32_t pos = 1; pos <= count; ++pos) {
    if (!ReadItem(pos, &item) || item.kind == 0 || item.index >= 0) continue;
    // Index -3 stands for split record 3. INT32_MIN cannot be negated and becomes record number 0.
    int32_t k = item.index == INT32_MIN ? 0 : -item.index;
    int16_t kind = item.kind;
    // The emptied entry keeps its place, so the positions of the others do not shift while pieces
    // are added at the end.
    item.kind = 0;
    WriteItem(pos, item);
    if (SplitLogHdl() != nullptr) AppendSplitPieces(k, kind);
  }
}

// ---- Selected flags ----

SelFlags& CurSelFlags() { return gFlags; }

// kDimElemType stands in the slot table twice; leaving out kSfDimElem2 settles the lookup on
// kSfDimElem. The second array can be reached only by its slot. A type without an array gives -1.
int SelFlagSlotOfType(ElemTypeCode typeCode) {
  for (int slot = 0; slot < kSelFlagNum; ++slot) {
    if (slot != kSfDimElem2 && kSlotTypes[slot] == typeCode) return slot;
  }
  return -1;
}

ElemTypeCode SelFlagSlotType(int slot) { return slot >= 0 && slot < kSelFlagNum ? kSlotTypes[slot] : 0; }

// After an error the arrays allocated so far remain in their slots, so DisposeSelFlags is due in
// that case as well, as in ExpandSelToGroups.
int16_t NewSelFlags() {
  for (int slot : kAllocOrder) {
    int16_t err = AllocSlot(slot);
    if (err != 0) return err;
  }
  return 0;
}

void DisposeSelFlags() {
  for (tb::Handle& h : gFlags.flags) KillHandle(&h);
}

int16_t New2DSelFlags(bool withCurves) {
  int16_t err = AllocSlots({kSfHot, kSfLine, kSfHatch, kSfGroup});
  if (err != 0) return err;
  if (withCurves) return AllocSlots({kSfArc, kSfCirc, kSfWord, kSfSpline, kSfPictObj});
  // Null slots make lookups by type find no array, which leaves the curve types out. The handles
  // that were there are forgotten, not disposed.
  for (int slot : {kSfArc, kSfCirc, kSfWord, kSfSpline, kSfPictObj}) gFlags.flags[slot] = nullptr;
  return 0;
}

// Pass the same withCurves as at allocation, since only the slots listed for it are freed.
void Dispose2DSelFlags(bool withCurves) {
  DisposeSlots({kSfHot, kSfLine, kSfHatch, kSfGroup});
  if (withCurves) DisposeSlots({kSfArc, kSfCirc, kSfWord, kSfSpline, kSfPictObj});
}

int16_t NewLineSelFlags() { return AllocSlots({kSfLine, kSfHatch, kSfVirtSy, kSfGroup}); }
void DisposeLineSelFlags() { DisposeSlots({kSfLine, kSfHatch, kSfVirtSy, kSfGroup}); }

// roomsOnly must have the same value in the matching DisposeModelSelFlags call, because each of
// the two variants fills and frees its own list of slots.
int16_t NewModelSelFlags(bool roomsOnly) {
  if (roomsOnly) return AllocSlots({kSfRoom});
  return AllocSlots({kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight, kSfCeil, kSfOldRoof,
                     kSfNewRoof, kSfHatch, kSfGroup});
}

void DisposeModelSelFlags(bool roomsOnly) {
  if (roomsOnly) {
    DisposeSlots({kSfRoom});
    return;
  }
  DisposeSlots({kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight, kSfCeil, kSfOldRoof, kSfNewRoof,
                kSfHatch, kSfGroup});
}

// Matches the full model set except for kSfHatch, whose slot keeps whatever it held.
int16_t NewConstrSelFlags() {
  return AllocSlots({kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight, kSfCeil, kSfOldRoof,
                     kSfNewRoof, kSfGroup});
}

int16_t NewListMarks(int16_t which) {
  // Unlike the other allocating calls, this one first frees what its slots hold, so a repeated run
  // does not leak the earlier marks. Arrays set aside with SaveSelFlags must therefore be cleared
  // from the slots before this call.
  DisposeListMarks(which);
  const int16_t err = which == 1 ? AllocSlots({kSfRoom})
                                 : AllocSlots({kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight,
                                               kSfCeil, kSfOldRoof, kSfNewRoof, kSfHatch, kSfGroup});
  // A run that cannot have all its marks has none: no table half allocated stays behind.
  if (err != 0) DisposeListMarks(which);
  return err;
}

void DisposeListMarks(int16_t which) {
  if (which == 1) {
    DisposeSlots({kSfRoom});
    return;
  }
  DisposeSlots({kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight, kSfCeil, kSfOldRoof, kSfNewRoof,
                kSfHatch, kSfGroup});
}

void DisposeConstrSelFlags() {
  DisposeSlots({kSfWall, kSfWall2, kSfColu, kSfWind, kSfDoor, kSfSymb, kSfLight, kSfCeil, kSfOldRoof, kSfNewRoof,
                kSfGroup});
}

// A null set means the current arrays. Null comes back for a type without a slot and for a slot
// that is not allocated; IsFlagSet and SetFlag both accept it.
tb::Handle GetSelFlagsOfType(ElemTypeCode typeCode, const SelFlags* set) {
  int slot = SelFlagSlotOfType(typeCode);
  if (slot < 0) return nullptr;
  return set != nullptr ? set->flags[slot] : gFlags.flags[slot];
}

// Copies the handles, not the arrays, so afterwards both records share the same blocks. Clear or
// refill the current slots before disposing them, or the saved set loses its arrays too.
// DupSelFlags duplicates the blocks instead.
void SaveSelFlags(SelFlags* set) {
  if (set != nullptr) *set = gFlags;
}

// Overwrites the current handles without disposing them; arrays made since the save have to be
// freed first.
void RestoreSelFlags(const SelFlags& set) { gFlags = set; }

void DupSelFlags(SelFlags* set) {
  if (set == nullptr) return;
  for (int slot = 0; slot < kSelFlagNum; ++slot) {
    set->flags[slot] = nullptr;
    DupHandle(gFlags.flags[slot], &set->flags[slot]);
  }
}

// Finds the elements that lost their flag between the state in set and the current one, marks
// their groups, and leaves the current state in force. For three records flagged 1,1,0 before and
// 1,0,1 now, set becomes 1,0,1 and the current arrays 0,1,0, the removed ones.
void SplitRemovedSelFlags(tb::Handle groupFlags, SelFlags* set) {
  if (set == nullptr) return;
  for (int slot = 0; slot < kSelFlagNum; ++slot) {
    tb::Handle cur = gFlags.flags[slot];
    tb::Handle before = set->flags[slot];
    if (cur == nullptr || before == nullptr) continue;
    int32_t n = CountOf(kSlotTypes[slot]);
    for (int32_t i = 1; i <= n; ++i) {
      // Both flags are read before either is written, because each array's new value comes from
      // the other.
      bool was = IsFlagSet(before, i);
      bool now = IsFlagSet(cur, i);
      SetFlag(before, i, now);
      SetFlag(cur, i, was && !now);
    }
  }
  // Has to run while the current arrays still hold the removed elements; the next line disposes
  // them.
  MarkGroupsOfFlags(groupFlags);
  DisposeSelFlags();
  // The handles in set are now the current ones too, so they must not be disposed a second time
  // through set.
  RestoreSelFlags(*set);
}

// Applies the current flags to set and leaves the current ones unchanged. Modes 0 and 1 add, 2
// toggles, 3 removes; elements not flagged now keep their state in set. With set 1,0,1 and current
// flags 1,1,0, adding gives 1,1,1, toggling 0,1,1 and removing 0,0,1. A slot missing on either
// side is passed over.
void MergeSelFlags(SelFlags* set, int16_t mode) {
  if (set == nullptr || mode < 0 || mode > 3) return;
  for (int slot = 0; slot < kSelFlagNum; ++slot) {
    tb::Handle cur = gFlags.flags[slot];
    tb::Handle other = set->flags[slot];
    if (cur == nullptr || other == nullptr) continue;
    int32_t n = CountOf(kSlotTypes[slot]);
    for (int32_t i = 1; i <= n; ++i) {
      if (!IsFlagSet(cur, i)) continue;
      if (mode <= 1) SetFlag(other, i, true);
      else if (mode == 2) SetFlag(other, i, !IsFlagSet(other, i));
      else SetFlag(other, i, false);
    }
  }
}

// Call it after records were added while the arrays are in use. oldCounts holds the counts from
// before, indexed by each type's countWord. Without it the new records would lie past the end of
// the array, where SetFlag ignores them.
void GrowSelFlags(const int32_t* oldCounts) {
  if (oldCounts == nullptr) return;
  for (int slot = 0; slot < kSelFlagNum; ++slot) {
    tb::Handle h = gFlags.flags[slot];
    if (h == nullptr) continue;
    ElemTypeCode type = kSlotTypes[slot];
    int32_t now = CountOf(type);
    int32_t before = oldCounts[GetElemTableInfo(type)->countWord];
    if (now <= before) continue;
    GrowMarkHdl(&gFlags.flags[slot], now);
  }
}

bool AnySelFlag(tb::Handle flags, int32_t count) {
  if (flags == nullptr || count <= 0) return false;
  int32_t size = GetHdlSize(flags);
  // The scan ends at the block's end as well as at count: an array of 11 bytes is read for records
  // 1 to 10 even if count is 20.
  for (int32_t i = 1; i <= count && i < size; ++i) {
    if ((*flags)[i] != 0) return true;
  }
  return false;
}

bool IsFlagSet(tb::Handle flags, int32_t ind) {
  return flags != nullptr && ind >= 0 && ind < GetHdlSize(flags) && (*flags)[ind] != 0;
}

// A null array or an index outside the block is ignored, just as IsFlagSet reads it as not set, so
// callers need no test of their own.
void SetFlag(tb::Handle flags, int32_t ind, bool on) {
  if (flags != nullptr && ind >= 0 && ind < GetHdlSize(flags)) (*flags)[ind] = on ? 1 : 0;
}

bool IsElemSelFlagged(ElemTypeCode typeCode, int32_t ind) {
  return IsFlagSet(GetSelFlagsOfType(typeCode, nullptr), ind);
}

void SetElemSelFlag(ElemTypeCode typeCode, int32_t ind, bool on) {
  SetFlag(GetSelFlagsOfType(typeCode, nullptr), ind, on);
}

// Only sets flags: the arrays must exist beforehand, and flags already set stay. Entries whose
// type has no array are skipped, so the choice of allocated arrays works as a type filter. Returns
// true once at least one flag was passed on.
bool SelListToFlags(bool editableOnly, bool currentStoryOnly, bool ungroupedOnly, bool addGroups) {
  bool any = false;
  tb::Handle map = nullptr;
  bool inForce = GroupsInForce();
  int16_t story = UndoCurStory();
  SelItem item;
  for (int32_t pos = 1; pos <= gList.count; ++pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    if (item.kind == kSelKindCamSet || item.kind == kSelKindSpecial) continue;
    ElemTypeCode type = KindToTypeCode(item.kind);
    if (type == 0) continue;
    if (editableOnly && CheckElemEditRight(type, item.index, 1, 0) != 0) continue;
    tb::Handle flags = ItemFlags(item.kind, type);
    if (flags == nullptr || !InTable(type, item.index)) continue;
    const ElemHead* h = GetElemRec(type, item.index);
    if (currentStoryOnly && h->story != story) continue;
    if (ungroupedOnly && inForce && GetRecTopGroup(h) != 0) continue;
    SetFlag(flags, item.index, true);
    any = true;
    MarkItemGroups(&map, type, item.index, addGroups);
  }
  if (map != nullptr) CloseGroupMarks(map);
  return any;
}

// Works like SelListToFlags but filters by kind instead of story. Naming one kind of a family in
// kindSet is enough, as IsSiblingKindInSet admits its siblings.
bool SelListToFlagsByKind(const TypeSet& kindSet, bool editableOnly, bool ungroupedOnly, bool addGroups) {
  bool any = false;
  tb::Handle map = nullptr;
  bool inForce = GroupsInForce();
  SelItem item;
  for (int32_t pos = 1; pos <= gList.count; ++pos) {
    if (!ReadItem(pos, &item) || item.kind == 0) continue;
    int16_t kind = item.kind;
    if (kind == 24 || kind == 34 || kind == 41 || kind == 42 || kind == kSelKindSpecial || kind == kSelKindCamSet) {
      continue;
    }
    if (!IsSiblingKindInSet(kindSet, kind)) continue;
    ElemTypeCode type = KindToTypeCode(kind);
    if (type == 0) continue;
    if (editableOnly && CheckElemEditRight(type, item.index, 1, 0) != 0) continue;
    bool exists = InTable(type, item.index);
    if (ungroupedOnly && (!exists || (inForce && GetRecTopGroup(GetElemRec(type, item.index)) != 0))) continue;
    tb::Handle flags = ItemFlags(kind, type);
    if (flags == nullptr) continue;
    SetFlag(flags, item.index, true);
    any = true;
    if (exists) MarkItemGroups(&map, type, item.index, addGroups);
  }
  if (map != nullptr) CloseGroupMarks(map);
  return any;
}

// Appends without clearing the list first. Entries come out by type and then by index, with part
// 1, so the picking order and the picked parts are not kept. The first failed append ends it.
void SelFlagsToList() {
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (type == kDimElemType || type == kCamSetType || type == kWinDimType || type == kArrowType ||
        type == kGableType || type == kGroupType || type == kNodeType) {
      continue;
    }
    tb::Handle flags = GetSelFlagsOfType(type, nullptr);
    if (flags == nullptr) continue;
    int32_t n = CountOf(type);
    for (int32_t i = 1; i <= n; ++i) {
      if (IsFlagSet(flags, i) && AppendSelElem(type, i, 1) != 0) return;
    }
  }
}

// Brings in the other members of the selected groups by a round trip from list to flags and back.
// The list is rebuilt only if a group was flagged, so a selection without groups keeps its order
// and picked parts.
void ExpandSelToGroups(bool showMarks) {
  if (GetLastSelInd() == 0) return;
  SelFlags saved;
  SaveSelFlags(&saved);
  // The slots are emptied after the save because NewSelFlags may fail halfway. DisposeSelFlags
  // would otherwise free saved arrays in the slots it had not reached.
  for (tb::Handle& h : gFlags.flags) h = nullptr;
  if (NewSelFlags() == 0 && SelListToFlags(false, false, false, true) &&
      AnySelFlag(gFlags.flags[kSfGroup], CountOf(kGroupType))) {
    if (showMarks) {
      GetCoreHooks().clearSelMarks(true);
    } else {
      ClearSelList();
    }
    SelFlagsToList();
    if (showMarks) GetCoreHooks().updSelMarks(true);
  }
  DisposeSelFlags();
  RestoreSelFlags(saved);
}

// ---- Flags along the links ----

namespace {

// Sets the Door and Wind flags of every opening in the two chains starting at firstDoor and firstWind.
void SelOpeningChains(int32_t firstDoor, int32_t firstWind) {
  for (ElemTypeCode type : {kDoorType, kWindType}) {
    tb::Handle flags = GetSelFlagsOfType(type, nullptr);
    int32_t count = CountOf(type);
    int32_t o = type == kWindType ? firstWind : firstDoor;
    // A chain of distinct records cannot be longer than the table, so the step limit ends the walk
    // if the links run in a circle.
    for (int32_t steps = 0; steps < count && o >= 1 && o <= count; ++steps) {
      SetFlag(flags, o, true);
      // Doors are read through the Wind layout too, since both tables use that record.
      o = SelRec<Wind>(type, o)->nextLink;
    }
  }
}

}  // namespace

void SelWallOpenings(int32_t wallInd) {
  if (!InTable(kWallType, wallInd)) return;
  const Wall* w = SelRec<Wall>(kWallType, wallInd);
  SelOpeningChains(w->firstDoor, w->firstWind);
}

// Looks only at walls 1 to wallCount, so a count taken earlier leaves out walls appended since.
void SelOpeningsOfSelWalls(int32_t wallCount) {
  tb::Handle walls = gFlags.flags[kSfWall];
  for (int32_t i = 1; i <= wallCount; ++i) {
    if (IsFlagSet(walls, i)) SelWallOpenings(i);
  }
}

void SelWall2Openings(int32_t wall2Ind) {
  if (!InTable(kWall2Type, wall2Ind)) return;
  const Wall2* w = SelRec<Wall2>(kWall2Type, wall2Ind);
  SelOpeningChains(w->firstDoor, w->firstWind);
}

void SelOpeningsOfSelWall2s(int32_t wall2Count) {
  tb::Handle walls = gFlags.flags[kSfWall2];
  for (int32_t i = 1; i <= wall2Count; ++i) {
    if (IsFlagSet(walls, i)) SelWall2Openings(i);
  }
}

// Goes by the list, not by the opening flags: kinds 4 and 5 are windows, 7 and 8 doors. An opening
// whose wall index is not in the Wall table sets nothing.
void SelWallsOfSelOpenings() {
  tb::Handle walls = gFlags.flags[kSfWall];
  SelItem item;
  for (int32_t pos = 1; pos <= gList.count; ++pos) {
    if (!ReadItem(pos, &item)) continue;
    int32_t wall = 0;
    if (item.kind == 4 || item.kind == 5) wall = GetWindWall(item.index);
    else if (item.kind == 7 || item.kind == 8) wall = GetDoorWall(item.index);
    else continue;
    if (InTable(kWallType, wall)) SetFlag(walls, wall, true);
  }
}

namespace {

// Whether the opening a WinDim or a Label refers to, or the wall holding it, is selected.
bool OpeningOrWallSelected(ElemTypeCode type, int32_t opening) {
  if (!InTable(type, opening)) return false;
  if (IsElemSelFlagged(type, opening)) return true;
  int32_t wall = type == kWindType ? GetWindWall(opening) : GetDoorWall(opening);
  return wall > 0 && IsElemSelFlagged(kWallType, wall);
}

}  // namespace

// Clears the flag of a note when its owner is flagged as well, so the two are not both selected in
// the arrays. ownerKind tells which table owner points into; a note without an owner keeps its
// flag.
void DropNotesOfSelOwners() {
  tb::Handle notes = gFlags.flags[kSfNote];
  int32_t count = CountOf(kNoteType);
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsFlagSet(notes, i)) continue;
    const Note* note = SelRec<Note>(kNoteType, i);
    int32_t owner = note->owner;
    if (owner <= 0) continue;
    bool drop = false;
    switch (note->ownerKind) {
      case 0:
        if (InTable(kDimElemType, owner)) {
          const DimElem* de = SelRec<DimElem>(kDimElemType, owner);
          // The note goes with the whole Dim, with its DimElem flagged in either of the two
          // arrays, or with the previous DimElem in the chain if that is flagged in the first
          // array.
          drop = IsElemSelFlagged(kDimType, de->dim) || IsFlagSet(gFlags.flags[kSfDimElem], owner) ||
                 IsFlagSet(gFlags.flags[kSfDimElem2], owner) ||
                 (InTable(kDimElemType, de->prevLink) && IsFlagSet(gFlags.flags[kSfDimElem], de->prevLink));
        }
        break;
      case 1: drop = IsElemSelFlagged(kLevDimType, owner); break;
      case 2: drop = IsElemSelFlagged(kElDimType, owner); break;
      case 3: drop = IsElemSelFlagged(kHatchType, owner); break;
      case 5: drop = IsElemSelFlagged(kAngDimType, owner); break;
      case 6: drop = IsElemSelFlagged(kRadDimType, owner); break;
      case 4:
        if (InTable(kWinDimType, owner)) {
          const WinDim* d = SelRec<WinDim>(kWinDimType, owner);
          // A nonzero openingKind means a window and 0 a door; the wall holding the opening counts
          // as well.
          drop = OpeningOrWallSelected(d->openingKind != 0 ? kWindType : kDoorType, d->opening);
        }
        break;
      default: break;
    }
    if (drop) SetFlag(notes, i, false);
  }
}

// Does for labels what DropNotesOfSelOwners does for notes. Here ownerKind is itself an element
// type code and needs no translation; labels with the value 9 keep their flag. A label of a door
// or window is also dropped when only the wall holding the opening is flagged.
void DeselDependentLabels() {
  tb::Handle labels = gFlags.flags[kSfLabel];
  if (labels == nullptr) return;
  int32_t count = CountOf(kLabelType);
  for (int32_t i = 1; i <= count; ++i) {
    if (!IsFlagSet(labels, i)) continue;
    const Label* label = SelRec<Label>(kLabelType, i);
    ElemTypeCode ownerType = label->ownerKind;
    if (ownerType == 9) continue;
    int32_t owner = label->owner;
    bool drop = IsElemSelFlagged(ownerType, owner);
    if (!drop && (ownerType == kWindType || ownerType == kDoorType)) drop = OpeningOrWallSelected(ownerType, owner);
    if (drop) SetFlag(labels, i, false);
  }
}
