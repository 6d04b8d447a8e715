/*
 * Maintains the floor plan's list of stories and keeps the elements' story numbers in step with
 * it. Inserting or deleting a story changes the entry list first, since that step can fail, then
 * renumbers the pending operation's variables and the elements, moves the first or last story
 * number, and finally corrects the levels and widens the changed range. The list in use, the saved
 * plan's list and the operation state are shared by the functions here. Other parts of the
 * database reach the current story through the procedures that InstallStoryServices registers.
 */
#include "database/stories.h"

#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "database/settings_values.h"

namespace {

// How a table's record-heap blocks are given up when its elements are freed.
enum class MemoKind : uint8_t { kNone, kAddPar, kPoly, kRoofPoly, kText, kPict, kBezier, kNewRoof, kRoom, kWall2 };

// Ties a story table code to its element type and to the way its heap blocks are given up.
// memoOffset locates the block field for types with a single block. Rooms, new roofs and Wall2
// records own several, so DisposeRecMemos names their fields itself.
struct StoryTable {
  ElemTypeCode type;
  int16_t memoOffset;
  MemoKind memo;
};

// The story number sits in the head that all element records share, so one offset serves every
// table.
constexpr int16_t kStoryFieldOffset = static_cast<int16_t>(offsetof(ElemHead, story));

// Indexed by story table code; code 0 is not used. VirtSy, CutPlane, Camera, CamSet and Group have
// no code: story operations leave them alone.
constexpr StoryTable kStoryTables[kStoryTableCodes + 1] = {
    {0, 0, MemoKind::kNone},
    {kNodeType, 0, MemoKind::kNone},
    {kWallType, 0, MemoKind::kNone},
    {kGableType, 0, MemoKind::kNone},
    {kWindType, offsetof(Wind, addPar), MemoKind::kAddPar},
    {kDoorType, offsetof(Door, addPar), MemoKind::kAddPar},
    {kSymbType, offsetof(Symb, addPar), MemoKind::kAddPar},
    {kLightType, offsetof(Light, addPar), MemoKind::kAddPar},
    {kCeilType, offsetof(Ceil, poly), MemoKind::kPoly},
    {kOldRoofType, offsetof(OldRoof, pointBlock), MemoKind::kRoofPoly},
    {kNewRoofType, offsetof(NewRoof, poly), MemoKind::kNewRoof},
    {kLabelType, 0, MemoKind::kNone},
    {kDimType, 0, MemoKind::kNone},
    {kDimElemType, 0, MemoKind::kNone},
    {kLevDimType, 0, MemoKind::kNone},
    {kNoteType, 0, MemoKind::kNone},
    {kHotType, 0, MemoKind::kNone},
    {kElDimType, 0, MemoKind::kNone},
    {kWinDimType, 0, MemoKind::kNone},
    {kWordType, offsetof(Word, text), MemoKind::kText},
    {kHatchType, offsetof(Hatch, poly), MemoKind::kPoly},
    {kLineType, 0, MemoKind::kNone},
    {kArcType, 0, MemoKind::kNone},
    {kCircType, 0, MemoKind::kNone},
    {kPictObjType, offsetof(PictObj, pict), MemoKind::kPict},
    {kArrowType, 0, MemoKind::kNone},
    {kSplineType, offsetof(Spline, bezier), MemoKind::kBezier},
    {kAngDimType, 0, MemoKind::kNone},
    {kRoomType, 0, MemoKind::kRoom},
    {kColuType, 0, MemoKind::kNone},
    {kRadDimType, 0, MemoKind::kNone},
    {kWall2Type, offsetof(Wall2, baseOutline), MemoKind::kWall2},
};
// The offsets are also handed out as plain 16-bit numbers through StoryMemoOffsets, so a change in
// a record's layout must stop the build here.
static_assert(offsetof(Wind, addPar) == 72 && offsetof(Symb, addPar) == 120 && offsetof(Ceil, poly) == 128 &&
              offsetof(OldRoof, pointBlock) == 196 && offsetof(NewRoof, poly) == 176 && offsetof(Word, text) == 120 &&
              offsetof(Hatch, poly) == 96 && offsetof(PictObj, pict) == 96 && offsetof(Spline, bezier) == 96 &&
              offsetof(Wall2, baseOutline) == 152);

// The types whose elements carry evaluated library-part data, by library-part kind.
struct LibKindTable {
  int16_t kind;
  ElemTypeCode type;
};
constexpr LibKindTable kLibKinds[] = {{1, kDoorType}, {2, kWindType}, {3, kSymbType}, {4, kLightType}, {6, kRoomType}};

// The tables that make a story non-empty.
constexpr ElemTypeCode kContentTypes[] = {
    kWallType,  kWall2Type, kColuType,  kGableType, kSymbType,   kLightType, kCeilType, kOldRoofType,
    kNewRoofType, kLabelType, kRoomType, kDimType,  kLevDimType, kRadDimType, kAngDimType, kElDimType,
    kWordType,  kHatchType, kLineType,  kArcType,   kCircType,   kSplineType, kHotType,  kPictObjType,
};

// The story key that the first story insertion would have to pass: from there on keys name section
// windows.
constexpr int16_t kLastStoryKey = kFirstSectionKey - 1;

// The list of the database in use, which the insert, delete and level functions work on whatever
// the window kind. PlanStoryInfo is the one that chooses between it and the saved plan's list.
StoryInfo gCur{};
StoryInfo gSavedPlan{};
// 31000 and -31000 form an inverted, empty range, so the first ExtendChangedRange sets both ends:
// a call with 2 and 5 leaves 2 to 5.
StoryOpState gOps{kNoStory, kNoStory, 31000, -31000};
tb::Handle gFieldOffsets = nullptr;
tb::Handle gMemoOffsets = nullptr;

// Entries are stored from the lowest story up. With first = -2, story 0 is entry 2.
int32_t EntryIndex(const StoryInfo& info, int16_t story) { return int32_t{story} - info.first; }

// The address of entry k when the handle holds it whole.
char* EntryAddr(const StoryInfo& info, int32_t k) {
  if (info.entries == nullptr || *info.entries == nullptr || k < 0) return nullptr;
  // The size test uses k + 1 so that the whole entry, not just its first byte, lies inside the
  // block.
  if ((int64_t{k} + 1) * kStoryEntrySize > GetHdlSize(info.entries)) return nullptr;
  return *info.entries + int64_t{k} * kStoryEntrySize;
}

// Covers real stories only. The list holds one more entry, at last + 1, which GetStoryEntry
// accepts and this test refuses.
bool StoryInList(const StoryInfo& info, int16_t story) { return story >= info.first && story <= info.last; }

double LevelOf(const StoryInfo& info, int16_t story) {
  StoryEntry e;
  return GetStoryEntry(info, story, &e) ? e.level : 0.0;
}

int16_t Clamp16(int32_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

// The table of a story table code: its handle, record size and count.
struct TableView {
  // A snapshot of one table, taken when ViewOf is called. Take a new one after anything that may
  // resize or replace the table.
  ElemTypeCode type;
  tb::Handle h;
  int32_t recSize;
  int32_t count;
};

TableView ViewOf(ElemTypeCode type) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  if (info == nullptr) return TableView{type, nullptr, 0, 0};
  int32_t count = GetElemCount(type, nullptr, false);
  // A negative count becomes 0, so loops from 1 to count simply do not run.
  return TableView{type, ElemHdls()[info->slot], info->recSize, count < 0 ? 0 : count};
}

// Copies the bytes because the field is found by offset alone, without a typed member to read
// through.
int32_t ReadI32(const ElemHead* rec, size_t offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(rec) + offset, sizeof v);
  return v;
}

void DisposeBlock(void (*dispose)(int32_t), int32_t block) {
  // Only positive numbers name a block to dispose of. Zero and negative values are passed over.
  if (block > 0) dispose(block);
}

// Gives up the record-heap blocks of a record that is being freed.
void DisposeRecMemos(const StoryTable& t, const ElemHead* rec) {
  switch (t.memo) {
    case MemoKind::kNone:
      return;
    case MemoKind::kAddPar:
      DisposeBlock(DisposeAddParMemo, ReadI32(rec, t.memoOffset));
      return;
    case MemoKind::kPoly:
      DisposeBlock(DisposePolyMemo, ReadI32(rec, t.memoOffset));
      return;
    case MemoKind::kRoofPoly:
      DisposeBlock(DisposeRoofPolyMemo, ReadI32(rec, t.memoOffset));
      return;
    case MemoKind::kText:
      DisposeBlock(DisposeTextMemo, ReadI32(rec, t.memoOffset));
      return;
    case MemoKind::kPict:
      DisposeBlock(DisposePictMemo, ReadI32(rec, t.memoOffset));
      return;
    case MemoKind::kBezier:
      DisposeBlock(DisposeBezierMemo, ReadI32(rec, t.memoOffset));
      return;
    case MemoKind::kNewRoof:
      DisposeBlock(DisposePolyMemo, ReadI32(rec, offsetof(NewRoof, poly)));
      DisposeBlock(DisposeRoofSideMemo, ReadI32(rec, offsetof(NewRoof, roofSide)));
      return;
    case MemoKind::kRoom:
      DisposeBlock(DisposeAddParMemo, ReadI32(rec, offsetof(Room, addPar)));
      DisposeBlock(DisposePolyMemo, ReadI32(rec, offsetof(Room, poly)));
      DisposeBlock(DisposeRoomDataMemo, ReadI32(rec, offsetof(Room, roomData)));
      return;
    case MemoKind::kWall2:
      DisposeBlock(DisposePolyMemo, ReadI32(rec, offsetof(Wall2, baseOutline)));
      DisposeBlock(DisposePolyMemo, ReadI32(rec, offsetof(Wall2, workOutline)));
      for (int i = 0; i < 6; ++i) {
        // The six connection fields are consecutive int32 values, 4 bytes apart.
        DisposeBlock(DisposeConnMemo, ReadI32(rec, offsetof(Wall2, conn) + 4 * static_cast<size_t>(i)));
      }
      return;
  }
}

// The record stays in its table with state 0, so the indices of other elements do not move. The
// blocks must go first, while the record still counts as in use. Later passes skip state 0 and so
// do not dispose of them a second time.
void FreeStoryRec(const StoryTable& t, ElemHead* rec) {
  DisposeRecMemos(t, rec);
  rec->state = 0;
}

// Calls f(table, record) for every record in use (state not 0) of every table with a story code.
template <typename F>
void ForStoryRecords(F f) {
  for (int16_t code = 1; code <= kStoryTableCodes; ++code) {
    const StoryTable& t = kStoryTables[code];
    TableView v = ViewOf(t.type);
    // Element indices are 1-based. The count is read once for each table, so f may alter or free
    // records in place but must not change the table's length.
    for (int32_t i = 1; i <= v.count; ++i) {
      ElemHead* rec = GetElemRec(t.type, i);
      if (rec->state != 0) f(t, rec);
    }
  }
}

// Restamps the checksums of every table with a story code, renumbering their index fields.
void RestampStoryTables() {
  // Has to follow any pass that edits story numbers or states in place, as the insert, delete and
  // hold operations do.
  for (int16_t code = 1; code <= kStoryTableCodes; ++code) {
    TableView v = ViewOf(kStoryTables[code].type);
    if (v.h != nullptr && v.count > 0) UpdTableCheckSums(v.h, v.recSize, v.count, true);
  }
}

// Adds delta to every level of the stories from .. to that the list holds.
void AddLevels(int16_t from, int16_t to, double delta) {
  StoryInfo& info = gCur;
  // The range is cut to the list, up to and including the entry at last + 1. That entry has to
  // move with the stories below it, or the top story's height would change.
  int32_t lo = from < info.first ? info.first : from;
  int32_t hi = to > info.last + 1 ? info.last + 1 : to;
  for (int32_t s = lo; s <= hi; ++s) {
    StoryEntry e;
    if (!GetStoryEntry(info, static_cast<int16_t>(s), &e)) continue;
    e.level += delta;
    PutStoryEntry(info, static_cast<int16_t>(s), e);
  }
}

// Dec and Inc stop at the ends of the 16-bit range instead of wrapping to the other end.
int16_t Dec(int16_t v) { return v == INT16_MIN ? v : static_cast<int16_t>(v - 1); }
int16_t Inc(int16_t v) { return v == INT16_MAX ? v : static_cast<int16_t>(v + 1); }

int16_t CurStoryKeyProc() {
  StoryEntry e;
  // A current story without an entry gives key 0. RenumberStoryKeys hands out keys from 1.
  return GetStoryEntry(gCur, gCur.current, &e) ? e.key : 0;
}
int16_t GetCurStoryProc() { return gCur.current; }
void SetCurStoryProc(int16_t story) { gCur.current = story; }
void SetCurCamSetProc(int32_t camSet) {
  // A number that does not fit 16 bits becomes 0 rather than being cut to some other set's number.
  gCur.curCamSet = camSet >= 0 && camSet <= INT16_MAX ? static_cast<int16_t>(camSet) : 0;
}
int32_t CurStorySlabProc() {
  StoryEntry e;
  return GetStoryEntry(gCur, gCur.current, &e) ? e.slab : 0;
}
void ClearCurStorySlabProc() {
  StoryEntry e;
  if (!GetStoryEntry(gCur, gCur.current, &e)) return;
  e.slab = 0;
  // The entry is a copy, so the cleared slab has to be written back. Its name, key and level go
  // back unchanged.
  PutStoryEntry(gCur, gCur.current, e);
}

}  // namespace

StoryInfo& CurStoryInfo() { return gCur; }
StoryInfo& SavedPlanStoryInfo() { return gSavedPlan; }

StoryInfo& PlanStoryInfo() {
  int16_t kind = DbWinKind();
  // When the database in use is the floor plan, or has window kind 0, its own list is the plan's.
  // For other kinds the plan's list is the saved one.
  return kind == kFloorPlanWinKind || kind == 0 ? gCur : gSavedPlan;
}

void SetCurCamSet(int32_t set) { PlanStoryInfo().curCamSet = static_cast<int16_t>(set >= 0 && set <= INT16_MAX ? set : 0); }

bool GetStoryEntry(const StoryInfo& info, int16_t story, StoryEntry* entry) {
  // last + 1 is allowed because the closing entry holds the level at the top of the last story.
  // DeleteStory gets a story's height as the level of s + 1 minus that of s.
  if (entry == nullptr || story < info.first || story > info.last + 1) return false;
  const char* p = EntryAddr(info, EntryIndex(info, story));
  if (p == nullptr) return false;
  std::memcpy(entry, p, sizeof *entry);
  return true;
}

// info is const but the list is not: the entry is written through the handle into the shared
// block. Accepts the same range as GetStoryEntry and returns false without writing when the entry
// is outside the block.
bool PutStoryEntry(const StoryInfo& info, int16_t story, const StoryEntry& entry) {
  if (story < info.first || story > info.last + 1) return false;
  char* p = EntryAddr(info, EntryIndex(info, story));
  if (p == nullptr) return false;
  std::memcpy(p, &entry, sizeof entry);
  return true;
}

bool IsStoryListSound(const StoryInfo& info) {
  if (info.entries == nullptr || *info.entries == nullptr || info.first > info.last) return false;
  // One entry per story plus the closing one: first = -1 and last = 2 make 4 stories and 5
  // entries. The size must match exactly, so a list that is too long is refused as well.
  int64_t want = (int64_t{info.last} - info.first + 2) * kStoryEntrySize;
  return GetHdlSize(info.entries) == want;
}

bool RenumberStoryKeys(StoryInfo* info, std::vector<int16_t>* oldKeys) {
  if (info == nullptr || !IsStoryListSound(*info)) return false;
  const int32_t count = int32_t{info->last} - info->first + 1;
  // Keys from 15000 on name section windows: a plan of more stories than that keeps its keys.
  if (count >= kFirstSectionKey) return false;
  // oldKeys is indexed by position from the lowest story, so the old key at index k belongs to the
  // story whose new key is k + 1. The caller can use it to translate stored keys.
  if (oldKeys != nullptr) oldKeys->assign(static_cast<size_t>(count), 0);
  for (int32_t k = 0; k < count; ++k) {
    const auto story = static_cast<int16_t>(info->first + k);
    StoryEntry e{};
    if (!GetStoryEntry(*info, story, &e)) return false;
    if (oldKeys != nullptr) (*oldKeys)[static_cast<size_t>(k)] = e.key;
    // Keys run upward from the lowest story: stories -1, 0 and 1 get 1, 2 and 3. The closing entry
    // is not a story and keeps its key.
    e.key = static_cast<int16_t>(k + 1);
    PutStoryEntry(*info, story, e);
  }
  // InsertStoryEntry gives out lastKey + 1, so this must equal the highest key in use for the next
  // new key to be unique.
  info->lastKey = static_cast<int16_t>(count);
  return true;
}

void InstallStoryServices() {
  SetStoryHooks(StoryHooks{GetCurStoryProc, SetCurCamSetProc});
  // The undo and link procedure sets hold entries of other owners too. Each is read, changed in
  // the story entries and put back, so that the rest survives.
  UndoDbProcs undo = GetUndoDbProcs();
  undo.curStoryKey = CurStoryKeyProc;
  undo.getCurStory = GetCurStoryProc;
  undo.setCurStory = SetCurStoryProc;
  SetUndoDbProcs(undo);
  ElemLinkProcs links = GetElemLinkProcs();
  links.curStorySlab = CurStorySlabProc;
  links.clearCurStorySlab = ClearCurStorySlabProc;
  SetElemLinkProcs(links);
}

// Builds two tables of 16-bit offsets indexed by story table code, with slot 0 left zero. Old
// tables are disposed of first, so a repeated call does not leak them.
bool NewStoryFieldTables() {
  DisposeStoryFieldTables();
  constexpr int32_t kBytes = (kStoryTableCodes + 1) * 2;
  gFieldOffsets = NewHdlClear(kBytes);
  gMemoOffsets = NewHdlClear(kBytes);
  // Either both tables exist or neither does.
  if (gFieldOffsets == nullptr || gMemoOffsets == nullptr) {
    DisposeStoryFieldTables();
    return false;
  }
  for (int16_t code = 1; code <= kStoryTableCodes; ++code) {
    std::memcpy(*gFieldOffsets + 2 * code, &kStoryFieldOffset, 2);
    std::memcpy(*gMemoOffsets + 2 * code, &kStoryTables[code].memoOffset, 2);
  }
  return true;
}

void DisposeStoryFieldTables() {
  KillHandle(&gFieldOffsets);
  KillHandle(&gMemoOffsets);
}

tb::Handle StoryFieldOffsets() { return gFieldOffsets; }
tb::Handle StoryMemoOffsets() { return gMemoOffsets; }

ElemTypeCode StoryTableType(int16_t code) {
  return code >= 1 && code <= kStoryTableCodes ? kStoryTables[code].type : 0;
}

StoryOpState& StoryOps() { return gOps; }
void ResetStoryOps() { gOps = StoryOpState{kNoStory, kNoStory, 31000, -31000}; }

// Opens a place in the list but leaves first and last alone. Until the caller moves one of them
// the list is one entry too long for its range, and IsStoryListSound would reject it.
bool InsertStoryEntry(int16_t at) {
  StoryInfo& info = gCur;
  if (!IsStoryListSound(info) || at < info.first || at > info.last + 1) {
    SetMemFullFlag();
    return false;
  }
  // Keys from 15000 on name section windows: a story key must never reach them.
  if (info.lastKey >= kLastStoryKey) {
    SetMemFullFlag();
    return false;
  }
  int32_t oldCount = info.last - info.first + 2;
  if (GrowHandleClear(&info.entries, (oldCount + 1) * kStoryEntrySize) != 0) {
    SetMemFullFlag();
    return false;
  }
  // The address is taken after growing, because resizing a handle may move its block.
  int32_t k = EntryIndex(info, at);
  char* base = *info.entries;
  // With stories 0 to 2 there are 4 entries. Inserting at 1 moves entries 1 to 3 up to 2 to 4. The
  // ranges overlap, which is why memmove is needed.
  std::memmove(base + int64_t{k + 1} * kStoryEntrySize, base + int64_t{k} * kStoryEntrySize,
               static_cast<size_t>(oldCount - k) * kStoryEntrySize);
  // The new story takes over only the level of the entry it pushed up: no name, no slab, and
  // none of that story's other bytes (a shared project's lock among them).
  StoryEntry e{};
  // The move was a copy, so place k still holds the old entry's bytes and its level can be read
  // from there.
  std::memcpy(&e.level, base + int64_t{k} * kStoryEntrySize + offsetof(StoryEntry, level), sizeof e.level);
  info.lastKey = static_cast<int16_t>(info.lastKey + 1);
  e.key = info.lastKey;
  std::memcpy(base + int64_t{k} * kStoryEntrySize, &e, sizeof e);
  return true;
}

// Takes one entry out and, like InsertStoryEntry, leaves first and last to the caller. The closing
// entry at last + 1 cannot be removed.
bool RemoveStoryEntry(int16_t at) {
  StoryInfo& info = gCur;
  if (info.entries == nullptr || at < info.first || at > info.last) return false;
  int32_t count = info.last - info.first + 2;
  if (GetHdlSize(info.entries) < count * kStoryEntrySize) return false;
  int32_t k = EntryIndex(info, at);
  char* base = *info.entries;
  StoryEntry removed;
  // Kept so that a failed resize can be undone.
  std::memcpy(&removed, base + int64_t{k} * kStoryEntrySize, sizeof removed);
  std::memmove(base + int64_t{k} * kStoryEntrySize, base + int64_t{k + 1} * kStoryEntrySize,
               static_cast<size_t>(count - k - 1) * kStoryEntrySize);
  if (SetHandleSizeErr(info.entries, (count - 1) * kStoryEntrySize) != 0) {
    // The list stays as it was: the entries move back and the removed one returns to its place.
    base = *info.entries;
    std::memmove(base + int64_t{k + 1} * kStoryEntrySize, base + int64_t{k} * kStoryEntrySize,
                 static_cast<size_t>(count - k - 1) * kStoryEntrySize);
    std::memcpy(base + int64_t{k} * kStoryEntrySize, &removed, sizeof removed);
    SetMemFullFlag();
    return false;
  }
  return true;
}

// The new story starts at the old top of s, and everything on one side of it makes room. From s =
// -1 upward, the stories above move up. Example: levels 0, 3, 6, 9, s = 0 and height 3. The list
// becomes 0, 3, 3, 6, 9, then entries 2 to 4 are raised, which gives 0, 3, 6, 9, 12.
void InsertStoryAbove(int16_t s) {
  StoryInfo& info = gCur;
  if (!StoryInList(info, s) || info.last == INT16_MAX || info.first == INT16_MIN) return;
  if (!InsertStoryEntry(static_cast<int16_t>(s + 1))) return;
  double h = GetDbSettingsHooks().defaultStoryHeight();
  if (s >= -1) {
    // Uses the old info.last, as the variables still hold old numbers. AddLevels comes after last
    // has moved because it finds entries by the new numbering.
    ShiftStoryVars(static_cast<int16_t>(s + 1), info.last, 1);
    ShiftElemStories(static_cast<int16_t>(s + 1));
    info.last = static_cast<int16_t>(info.last + 1);
    AddLevels(static_cast<int16_t>(s + 2), static_cast<int16_t>(info.last + 1), h);
    ExtendChangedRange(static_cast<int16_t>(s + 2), info.last);
  } else {
    // Below s = -1 the story s and those under it move down instead, so story 0 keeps its number
    // and level. The new story takes number s, and the old s becomes s - 1.
    ShiftStoryVars(info.first, s, -1);
    ShiftElemStories(s);
    info.first = static_cast<int16_t>(info.first - 1);
    AddLevels(info.first, s, -h);
    ExtendChangedRange(info.first, static_cast<int16_t>(s - 1));
  }
}

// Mirrors InsertStoryAbove. For s up to 0 the new story becomes s - 1 and the lower ones sink.
// With stories -1 to 1 at -3, 0, 3 and closing level 6, s = 0 and height 3 give -6, -3, 0, 3, 6.
// Above 0 the new story takes number s, and the old s moves up with the rest.
void InsertStoryBelow(int16_t s) {
  StoryInfo& info = gCur;
  if (!StoryInList(info, s) || info.last == INT16_MAX || info.first == INT16_MIN) return;
  if (!InsertStoryEntry(s)) return;
  double h = GetDbSettingsHooks().defaultStoryHeight();
  if (s <= 0) {
    ShiftStoryVars(info.first, static_cast<int16_t>(s - 1), -1);
    // s - 1 is negative here, which makes ShiftElemStories move elements down. In the other branch
    // s is positive and they move up.
    ShiftElemStories(static_cast<int16_t>(s - 1));
    info.first = static_cast<int16_t>(info.first - 1);
    AddLevels(info.first, static_cast<int16_t>(s - 1), -h);
    ExtendChangedRange(info.first, static_cast<int16_t>(s - 2));
  } else {
    ShiftStoryVars(s, info.last, 1);
    ShiftElemStories(s);
    info.last = static_cast<int16_t>(info.last + 1);
    AddLevels(static_cast<int16_t>(s + 1), static_cast<int16_t>(info.last + 1), h);
    ExtendChangedRange(static_cast<int16_t>(s + 1), info.last);
  }
}

void DeleteStory(int16_t s) {
  StoryInfo& info = gCur;
  // A plan keeps at least one story, and the list must match the story range before it is cut.
  if (!StoryInList(info, s) || info.first == info.last || !IsStoryListSound(info)) return;
  // The height must be measured before the entry is removed, since afterwards s names the
  // neighbouring story's entry.
  double h = LevelOf(info, static_cast<int16_t>(s + 1)) - LevelOf(info, s);
  // The entry goes first, being the one step that can fail: when it does, no element has been
  // freed or renumbered, and the story numbers still agree with the list.
  if (!RemoveStoryEntry(s)) return;
  // Remembered now because ShiftStoryVars may change gOps.heldStory further down. A held story's
  // elements are kept under the marker kHeldStory instead of being freed.
  bool held = s == gOps.heldStory;
  if (!held) {
    // Must precede the freeing of the records, as FreeStoryLibData skips those with state 0.
    for (const LibKindTable& k : kLibKinds) FreeStoryLibData(k.kind, s, false);
  }
  // Chooses which side closes the gap. Deleting below 0, or when nothing lies above 0, moves the
  // lower stories up. Otherwise the upper ones move down. With stories -2 to 0, deleting 0 leaves
  // -1 and 0.
  bool basement = s < 0 || info.last < 1;
  ForStoryRecords([&](const StoryTable& t, ElemHead* rec) {
    int16_t e = rec->story;
    if (e == s) {
      if (held) {
        rec->story = kHeldStory;
      } else {
        FreeStoryRec(t, rec);
      }
    } else if (e != kHeldStory) {
      if (basement && e < s) rec->story = Inc(e);
      if (!basement && e > s) rec->story = Dec(e);
    }
  });
  RestampStoryTables();
  if (basement) {
    ShiftStoryVars(info.first, s, 1);
    info.first = static_cast<int16_t>(info.first + 1);
    // With levels -6, -3, 0, 3 for stories -2 to 0 and the closing entry, deleting -1 leaves -6,
    // 0, 3. Raising the new story -1 by h = 3 gives -3, 0, 3.
    AddLevels(info.first, s, h);
    ExtendChangedRange(info.first, s);
  } else {
    ShiftStoryVars(s, info.last, -1);
    info.last = static_cast<int16_t>(info.last - 1);
    // With levels 0, 3, 6, 9, deleting story 1 leaves 0, 6, 9. Lowering entries 1 and 2 by 3 gives
    // 0, 3, 6, so the closing level drops too.
    AddLevels(s, static_cast<int16_t>(info.last + 1), -h);
    ExtendChangedRange(s, info.last);
  }
  // Comes last, to overwrite whatever number the shift above gave the variable.
  if (held) gOps.heldStory = kHeldStory;
}

// Takes the elements out of the numbering: while they carry kHeldStory, inserting or deleting
// stories does not renumber them.
void HoldStoryElems(int16_t s) {
  ForStoryRecords([&](const StoryTable&, ElemHead* rec) {
    if (rec->story == s) rec->story = kHeldStory;
  });
  RestampStoryTables();
}

void ShiftStoryLevels(int16_t from, int16_t to, double delta) { AddLevels(from, to, delta); }

// The sign of s sets the direction. A negative s moves elements at or below it down, and zero or a
// positive s moves those at or above it up. So -1 turns -1 into -2, and 0 turns 0 into 1. No
// element is left on s, which frees that number.
void ShiftElemStories(int16_t s) {
  ForStoryRecords([&](const StoryTable&, ElemHead* rec) {
    int16_t e = rec->story;
    if (e == kHeldStory) return;
    if (s < 0 && e <= s) rec->story = Dec(e);
    if (s >= 0 && e >= s) rec->story = Inc(e);
  });
  RestampStoryTables();
}

void ShiftStoryVars(int16_t from, int16_t to, int16_t delta) {
  auto shift = [&](int16_t& v) {
    // Both ends are included, and a range with from above to changes nothing. Each variable is
    // tested once against its old value.
    if (v >= from && v <= to) v = Clamp16(int32_t{v} + delta);
  };
  shift(gOps.heldStory);
  shift(gOps.low);
  shift(gOps.high);
  shift(gOps.savedCurrent);
}

void ExtendChangedRange(int16_t from, int16_t to) {
  if (from < gOps.low) gOps.low = from;
  if (to > gOps.high) gOps.high = to;
}

void FreeStoryElems(int16_t tableCode, int16_t story) {
  if (tableCode < 1 || tableCode > kStoryTableCodes) return;
  const StoryTable& t = kStoryTables[tableCode];
  TableView v = ViewOf(t.type);
  for (int32_t i = 1; i <= v.count; ++i) {
    ElemHead* rec = GetElemRec(t.type, i);
    if (rec->state != 0 && rec->story == story) FreeStoryRec(t, rec);
  }
}

// kind is a library-part kind, not a story table code. Each record is passed on by its index in
// the table while it is still in use, and nothing happens when no freeing procedure is installed.
void FreeStoryLibData(int16_t kind, int16_t story, bool includeHeld) {
  const ElemLinkProcs& procs = GetElemLinkProcs();
  if (procs.freeElemBinData == nullptr) return;
  for (const LibKindTable& k : kLibKinds) {
    if (k.kind != kind) continue;
    TableView v = ViewOf(k.type);
    for (int32_t i = 1; i <= v.count; ++i) {
      const ElemHead* rec = GetElemRec(k.type, i);
      if (rec->state == 0) continue;
      if (rec->story == story || (includeHeld && rec->story == kHeldStory)) procs.freeElemBinData(kind, i, 0);
    }
  }
}

void DeleteStoryElems(int16_t story) {
  // The evaluated data goes first, because it is found through records still in use, and
  // FreeStoryElems sets their state to 0.
  for (const LibKindTable& k : kLibKinds) FreeStoryLibData(k.kind, story, false);
  for (int16_t code = 1; code <= kStoryTableCodes; ++code) FreeStoryElems(code, story);
}

// Looks only at the types in kContentTypes. Doors, windows, nodes, notes and arrows are not among
// them, so a story that holds nothing else counts as empty.
bool StoryIsEmpty(int16_t story) {
  for (ElemTypeCode type : kContentTypes) {
    TableView v = ViewOf(type);
    for (int32_t i = 1; i <= v.count; ++i) {
      const ElemHead* rec = GetElemRec(type, i);
      if (rec->state != 0 && rec->story == story) return false;
    }
  }
  return true;
}
