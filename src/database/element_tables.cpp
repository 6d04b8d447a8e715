/*
 * Holds the element records of the current database and gives access to them by type code, slot,
 * index or unique id. A type code is turned into a slot, the slot's table entry gives record size
 * and count word, and these locate a record inside a relocatable block. Lookups by index count
 * from 1 and fall back to a shared zeroed record, while searches by id return null. New records
 * come from a hinted search for a free slot or from growing the block. A second set of tables
 * holds the saved floor plan, which the plan lookups read while another window's database is
 * current.
 */
#include "database/element_tables.h"

#include "base/core_hooks.h"
#include "base/story_lookups.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/story_lookups.h"
#include "database/table_reads.h"
#include "platform/toolbox/memory.h"
#include "database/record_layouts.h"
#include "database/wall_node_index.h"
#include "database/window_services.h"

namespace {

// Ordered by slot, since the rest of the code indexes it with a slot number. The third column is
// the word that holds the table's count and hint; for rooms and new roofs it has its own constant,
// so a count should be reached through countWord and not through the slot.
constexpr ElemTableInfo kTables[kElemTableNum] = {
    {kNodeType, kNodeSlot, kNodeSlot, kNodeRecSize, tb::FourCC("NODE"), "Node"},
    {kWallType, kWallSlot, kWallSlot, kWallRecSize, tb::FourCC("WALL"), "Wall"},
    {kWall2Type, kWall2Slot, kWall2Slot, kWall2RecSize, tb::FourCC("WAL2"), "Wall2"},
    {kColuType, kColuSlot, kColuSlot, kColuRecSize, tb::FourCC("COLU"), "Colu"},
    {kGableType, kGableSlot, kGableSlot, kGableRecSize, tb::FourCC("GABL"), "Gable"},
    {kWindType, kWindSlot, kWindSlot, kWindRecSize, tb::FourCC("WIND"), "Wind"},
    {kDoorType, kDoorSlot, kDoorSlot, kDoorRecSize, tb::FourCC("DOOR"), "Door"},
    {kSymbType, kSymbSlot, kSymbSlot, kSymbRecSize, tb::FourCC("SYMB"), "Symb"},
    {kLightType, kLightSlot, kLightSlot, kLightRecSize, tb::FourCC("LIGH"), "Light"},
    {kCeilType, kCeilSlot, kCeilSlot, kCeilRecSize, tb::FourCC("CEIL"), "Ceil"},
    {kOldRoofType, kOldRoofSlot, kOldRoofSlot, kOldRoofRecSize, tb::FourCC("OROF"), "OldRoof"},
    {kRoomType, kRoomSlot, kRoomCountWord, kRoomRecSize, tb::FourCC("ROOM"), "Room"},
    {kNewRoofType, kNewRoofSlot, kNewRoofCountWord, kNewRoofRecSize, tb::FourCC("NROF"), "NewRoof"},
    {kLabelType, kLabelSlot, kLabelSlot, kLabelRecSize, tb::FourCC("LABL"), "Label"},
    {kDimType, kDimSlot, kDimSlot, kDimRecSize, tb::FourCC("DIM_"), "Dim"},
    {kDimElemType, kDimElemSlot, kDimElemSlot, kDimElemRecSize, tb::FourCC("DIME"), "DimElem"},
    {kLevDimType, kLevDimSlot, kLevDimSlot, kLevDimRecSize, tb::FourCC("LDIM"), "LevDim"},
    {kRadDimType, kRadDimSlot, kRadDimSlot, kRadDimRecSize, tb::FourCC("RDIM"), "RadDim"},
    {kAngDimType, kAngDimSlot, kAngDimSlot, kAngDimRecSize, tb::FourCC("ADIM"), "AngDim"},
    {kElDimType, kElDimSlot, kElDimSlot, kElDimRecSize, tb::FourCC("EDIM"), "ElDim"},
    {kWinDimType, kWinDimSlot, kWinDimSlot, kWinDimRecSize, tb::FourCC("WDIM"), "WinDim"},
    {kNoteType, kNoteSlot, kNoteSlot, kNoteRecSize, tb::FourCC("NOTE"), "Note"},
    {kWordType, kWordSlot, kWordSlot, kWordRecSize, tb::FourCC("WORD"), "Word"},
    {kHatchType, kHatchSlot, kHatchSlot, kHatchRecSize, tb::FourCC("HATC"), "Hatch"},
    {kLineType, kLineSlot, kLineSlot, kLineRecSize, tb::FourCC("LINE"), "Line"},
    {kArcType, kArcSlot, kArcSlot, kArcRecSize, tb::FourCC("ARC_"), "Arc"},
    {kCircType, kCircSlot, kCircSlot, kCircRecSize, tb::FourCC("CIRC"), "Circ"},
    {kSplineType, kSplineSlot, kSplineSlot, kSplineRecSize, tb::FourCC("SPLN"), "Spline"},
    {kArrowType, kArrowSlot, kArrowSlot, kArrowRecSize, tb::FourCC("ARRO"), "Arrow"},
    {kHotType, kHotSlot, kHotSlot, kHotRecSize, tb::FourCC("HOT_"), "Hot"},
    {kPictObjType, kPictObjSlot, kPictObjSlot, kPictObjRecSize, tb::FourCC("POBJ"), "PictObj"},
    {kCutPlaneType, kCutPlaneSlot, kCutPlaneSlot, kCutPlaneRecSize, tb::FourCC("CUTP"), "CutPlane"},
    {kCameraType, kCameraSlot, kCameraSlot, kCameraRecSize, tb::FourCC("CAME"), "Camera"},
    {kCamSetType, kCamSetSlot, kCamSetSlot, kCamSetRecSize, tb::FourCC("CAMS"), "CamSet"},
    {kVirtSyType, kVirtSySlot, kVirtSySlot, kVirtSyRecSize, tb::FourCC("VSYM"), "VirtSy"},
    {kGroupType, kGroupSlot, kGroupSlot, kGroupRecSize, tb::FourCC("GRUP"), "Group"},
};

// Handle slot of every type code 10..45.
constexpr int16_t kSlotOfType[kLastElemType - kFirstElemType + 1] = {
    kWallSlot,    kWindSlot,     kDoorSlot,     kSymbSlot,   kLightSlot,   kCeilSlot,    kOldRoofSlot,
    kNewRoofSlot, kHatchSlot,    kLabelSlot,    kDimSlot,    kDimElemSlot, kLevDimSlot,  kNoteSlot,
    kCutPlaneSlot, kCameraSlot,  kCamSetSlot,   kHotSlot,    kElDimSlot,   kWinDimSlot,  kWordSlot,
    kLineSlot,    kArcSlot,      kCircSlot,     kSplineSlot, kPictObjSlot, kArrowSlot,   kVirtSySlot,
    kGableSlot,   kAngDimSlot,   kRoomSlot,     kRadDimSlot, kColuSlot,    kGroupSlot,   kNodeSlot,
    kWall2Slot,
};

// Runs at compile time and ties the two tables together: an entry must stand at the position of
// its slot, and its type code must lead back to that slot. A type added to only one table, or put
// in the wrong row, stops the build instead of reading another type's records.
constexpr bool TablesAreConsistent() {
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    if (kTables[slot].slot != slot) return false;
    if (kSlotOfType[kTables[slot].typeCode - kFirstElemType] != slot) return false;
    // Records are packed one after another and read through struct pointers, so a size that is a
    // multiple of 8 keeps them all at the same 8-byte alignment as the start of the block.
    if (kTables[slot].recSize % 8 != 0) return false;
  }
  return true;
}
static_assert(TablesAreConsistent(), "element table entries out of order");

// One database's tables. Handles are indexed by slot, but counts and hints by count word. A count
// covers live, deleted and free records alike, so it is the highest index in use and not the
// number of elements.
struct ElemTables {
  int32_t counts[kElemCountWords];
  tb::Handle hdls[kElemHdlSlots];
  int32_t hints[kElemCountWords];
};

// Tables of the database being worked on; creating, growing and disposing act on these.
ElemTables gCur = {};
// Saved floor-plan tables. Nothing here allocates or disposes of them: they are filled through the
// pointers that PlanDbCounts, PlanDbHdls and PlanDbHints hand out.
ElemTables gPlan = {};
// One caller-supplied handle per slot. It is only stored here, and DisposeElemTables leaves it
// alone.
tb::Handle gMarkHdls[kElemTableNum] = {};
alignas(16) char gDummy[kDummyElemRecSize];

constexpr int32_t kGrowStep = 50;  // records added when a table is full

// Zeroes the dummy on every use, so that a value written into it through one bad index is not read
// back through the next. All failed lookups share this buffer: a second one wipes what the first
// caller still points to, and nothing stored there lasts.
ElemHead* ClearedDummy() {
  std::memset(gDummy, 0, sizeof gDummy);
  return reinterpret_cast<ElemHead*>(gDummy);
}

// Record ind of a table, or the cleared dummy for an index outside 1..count or a table without block.
inline ElemHead* RecAt(tb::Handle h, int32_t count, int32_t ind, int32_t recSize) {
  // The dummy has state 0, so a caller that checks for a live record treats a bad index like a
  // free record and needs no null test.
  if (ind < 1 || ind > count || h == nullptr || *h == nullptr) return ClearedDummy();
  // Index 1 is at offset 0; with 48-byte records, index 3 starts at byte 96. The pointer goes
  // straight into a relocatable block, so it must be fetched again after anything that can resize
  // or move the table.
  return reinterpret_cast<ElemHead*>(*h + static_cast<size_t>(ind - 1) * static_cast<size_t>(recSize));
}

// The slot is not checked here; callers pass a slot constant or a result of SlotOf that they have
// found not to be negative.
inline ElemHead* CurRec(int slot, int32_t ind) {
  const ElemTableInfo& t = kTables[slot];
  return RecAt(gCur.hdls[slot], gCur.counts[t.countWord], ind, t.recSize);
}

}  // namespace

// Copies the node out, so the caller's data survives a later move of the table. The range is
// tested here because CurRec would answer a bad index with zeros, which look like a node at the
// origin. Deleted and free nodes are copied too; the caller judges the state.
bool ReadNodeRec(int32_t node, Node* out) {
  if (node < 1 || node > gCur.counts[kTables[kNodeSlot].countWord]) return false;
  std::memcpy(out, CurRec(kNodeSlot, node), sizeof *out);
  return true;
}

namespace {

// Gives -1 for a code outside the table, which callers turn into their own failure value (null, 0
// or false) before indexing anything.
inline int SlotOf(ElemTypeCode typeCode) {
  if (typeCode < kFirstElemType || typeCode > kLastElemType) return -1;
  return kSlotOfType[typeCode - kFirstElemType];
}

// The saved floor-plan tables are read only while another window's database is current.
bool UseSavedPlanTables() {
  // Kind 0 counts as the floor plan here, so the current tables are read in that case as well.
  int16_t kind = DbWinKind();
  return kind != kFloorPlanWinKind && kind != 0;
}

// Chooses between the two sets of tables by the window kind alone; the useCurrent argument has no
// effect on the choice.
ElemHead* PlanRec(int slot, int32_t ind, bool useCurrent) {
  (void)useCurrent;
  if (!UseSavedPlanTables()) return CurRec(slot, ind);
  const ElemTableInfo& t = kTables[slot];
  return RecAt(gPlan.hdls[slot], gPlan.counts[t.countWord], ind, t.recSize);
}

// The state is the first byte of a record and is signed: above 0 is live, 0 is free, below 0 is
// deleted but still held for undo. Reading it as unsigned would make deleted records look live.
int8_t StateOf(const char* rec) {
  int8_t state;
  std::memcpy(&state, rec, 1);
  return state;
}

int32_t UnIdOf(const char* rec) {
  int32_t unId;
  std::memcpy(&unId, rec + offsetof(ElemHead, unId), 4);
  return unId;
}

// Records of a table that really lie inside its handle.
int32_t UsableCount(tb::Handle h, int32_t recSize, int32_t count) {
  // Guards the scans against a count that is larger than the block. With 48-byte records, a block
  // of 1000 bytes and a count of 25, the result is 20, so no scan reads past the end.
  if (h == nullptr || *h == nullptr || recSize <= 0 || count <= 0) return 0;
  int32_t fit = tb::GetHandleSize(h) / recSize;
  return count < fit ? count : fit;
}

// Resizes a table handle keeping its lock state; 0 or the error (-108 when the size did not take).
int16_t ResizeTable(tb::Handle h, int64_t bytes) {
  if (h == nullptr) return tb::nilHandleErr;
  // Sizes are computed in 64 bits by the callers, so a table too large for the 32-bit size type is
  // refused here instead of wrapping to a small or negative size.
  if (bytes < 0 || bytes > INT32_MAX) return tb::memFullErr;
  auto size = static_cast<tb::Size>(bytes);
  tb::SignedByte state = tb::HGetState(h);
  // A locked block cannot be moved to find more room, so the lock is lifted for the resize and the
  // saved state is put back afterwards, on failure too.
  tb::HUnlock(h);
  const tb::Size old = *h == nullptr ? 0 : tb::GetHandleSize(h);
  // An empty master pointer means the handle has no block to resize, so a new one is attached to
  // the same handle. Other holders of the handle remain valid.
  if (*h == nullptr) {
    tb::ReallocateHandle(h, size);
  } else {
    tb::SetHandleSize(h, size);
  }
  // Fetched right after the resize, because later Memory Manager calls, such as the size query
  // below, may replace the error.
  int16_t err = tb::MemError();
  // The spare records a table grows by are free records (state 0) with nothing in them: the check
  // and undo walk them when a count is cut back.
  const tb::Size now = *h == nullptr ? 0 : tb::GetHandleSize(h);
  if (now > old) std::memset(*h + old, 0, static_cast<size_t>(now - old));
  if (err == 0 && now != size) err = tb::memFullErr;
  tb::HSetState(h, state);
  return err;
}

// One pass of the slot search: a free record after the hint, else a new one at the end.
int32_t TakeSlot(tb::Handle h, int32_t recSize, int32_t* count, int32_t hint, int16_t* err) {
  int32_t usable = UsableCount(h, recSize, *count);
  // Free records at or below the hint are passed over, which keeps a run of allocations from
  // scanning the whole table each time. They are found again once the hints are cleared. A
  // negative hint starts the search at record 1.
  for (int32_t i = hint < 0 ? 1 : hint + 1; i <= usable; ++i) {
    if (StateOf(*h + static_cast<size_t>(i - 1) * recSize) == 0) return i;
  }
  if (h == nullptr) {
    *err = tb::nilHandleErr;
    return 0;
  }
  // Appending needs room for one more record than the count. If that is missing, the block grows
  // by a whole step: with a full table of 100 records it is resized for 150, the count becomes
  // 101, and the next 49 appends need no resize.
  int64_t need = (int64_t{*count} + 1) * recSize;
  if (*h == nullptr || tb::GetHandleSize(h) < need) {
    *err = ResizeTable(h, (int64_t{*count} + kGrowStep) * recSize);
    // The count has not been touched yet, so a failed resize leaves the table as it was and the
    // caller can simply try again.
    if (*err != 0) return 0;
  }
  *count += 1;
  return *count;
}

int32_t NewIndInSlot(int slot) {
  const ElemTableInfo& t = kTables[slot];
  return NewElemInd(gCur.hdls[slot], t.recSize, &gCur.counts[t.countWord], &gCur.hints[t.countWord]);
}

// The slot is a template argument so that every table gets a plain function taking only a byte
// count, which can be handed out as a GrowElemTableProc.
template <int Slot>
int32_t GrowTableOfSlot(int32_t byteCount) {
  const ElemTableInfo& t = kTables[Slot];
  return GrowElemTable(gCur.hdls[Slot], byteCount, t.recSize, &gCur.counts[t.countWord]);
}

// Builds the array of these functions in slot order, so kGrowProcs can be indexed with the result
// of SlotOf.
template <int... Slots>
constexpr auto MakeGrowProcs(std::integer_sequence<int, Slots...>) {
  return std::array<GrowElemTableProc, sizeof...(Slots)>{&GrowTableOfSlot<Slots>...};
}

const auto kGrowProcs = MakeGrowProcs(std::make_integer_sequence<int, kElemTableNum>{});

// Clears the index before any test, so it is 0 after every kind of failure. Id 0 is refused, as it
// would otherwise match the first live record that has no id.
ElemHead* FindInTables(const ElemTables& tables, ElemTypeCode typeCode, int32_t unId, int32_t* ind) {
  if (ind != nullptr) *ind = 0;
  int slot = SlotOf(typeCode);
  if (slot < 0 || unId == 0) return nullptr;
  const ElemTableInfo& t = kTables[slot];
  return FindRecByUnId(tables.hdls[slot], t.recSize, tables.counts[t.countWord], unId, ind);
}

// The same choice as in PlanRec, made for searches that walk a whole table.
const ElemTables& PlanTables() { return UseSavedPlanTables() ? gPlan : gCur; }

// Tries the type codes in ascending order and stops at the first live record with the id, so if
// two types shared an id, the lower code would win. Each type tried costs a linear scan; a narrow
// elemClass saves time.
ElemHead* FindAnyInTables(const ElemTables& tables, int32_t unId, ElemTypeCode* typeCode, int32_t* ind,
                          int16_t elemClass) {
  if (typeCode != nullptr) *typeCode = 0;
  if (ind != nullptr) *ind = 0;
  if (unId == 0) return nullptr;
  for (ElemTypeCode code = kFirstElemType; code <= kLastElemType; ++code) {
    if (!IsElemTypeInClass(code, elemClass)) continue;
    ElemHead* rec = FindInTables(tables, code, unId, ind);
    if (rec != nullptr) {
      if (typeCode != nullptr) *typeCode = code;
      return rec;
    }
  }
  return nullptr;
}

}  // namespace

const ElemTableInfo* GetElemTableInfo(ElemTypeCode typeCode) {
  int slot = SlotOf(typeCode);
  return slot < 0 ? nullptr : &kTables[slot];
}

// Takes the slot as given, without a range check: it must lie in 0 to kElemTableNum - 1.
const ElemTableInfo& GetElemTableInfoAt(int slot) { return kTables[slot]; }

int16_t GetElemRecSize(ElemTypeCode typeCode) {
  int slot = SlotOf(typeCode);
  return slot < 0 ? 0 : kTables[slot].recSize;
}

tb::OSType GetElemTag(ElemTypeCode typeCode) {
  int slot = SlotOf(typeCode);
  return slot < 0 ? 0 : kTables[slot].tag;
}

int32_t* ElemCounts() { return gCur.counts; }
tb::Handle* ElemHdls() { return gCur.hdls; }
int32_t* FreeSlotHints() { return gCur.hints; }
// Makes the next allocation in each table search from record 1 again, so that records freed below
// the old hints are reused.
void ClearFreeSlotHints() { std::memset(gCur.hints, 0, sizeof gCur.hints); }

int32_t* PlanDbCounts() { return gPlan.counts; }
tb::Handle* PlanDbHdls() { return gPlan.hdls; }
int32_t* PlanDbHints() { return gPlan.hints; }

// Starts every slot with an empty block and no records; the first allocation in a table makes its
// first 50. It succeeds or fails as a whole: if one handle cannot be made, those already made are
// disposed of again.
bool NewElemTables() {
  DisposeElemTables();
  for (int slot = 0; slot < kElemHdlSlots; ++slot) {
    gCur.hdls[slot] = tb::NewHandle(0);
    if (gCur.hdls[slot] == nullptr) {
      DisposeElemTables();
      return false;
    }
  }
  return true;
}

// Drops the wall index first, as it must not outlive the records it was built from. Handles are
// set to null and counts to 0, so later lookups get the dummy record and a second call does no
// harm. The saved plan tables are not touched.
void DisposeElemTables() {
  InvalidateWallIndex();
  for (tb::Handle& h : gCur.hdls) {
    if (h != nullptr) tb::DisposeHandle(h);
    h = nullptr;
  }
  std::memset(gCur.counts, 0, sizeof gCur.counts);
  ClearFreeSlotHints();
}

// Returns the dummy without clearing it, so it may hold whatever was last written there. Useful
// for comparing addresses, to tell a failed lookup from a real record.
ElemHead* DummyElemRec() { return reinterpret_cast<ElemHead*>(gDummy); }

ElemHead* GetNodeRec(int32_t ind) { return CurRec(kNodeSlot, ind); }
ElemHead* GetWallRec(int32_t ind) { return CurRec(kWallSlot, ind); }
ElemHead* GetWall2Rec(int32_t ind) { return CurRec(kWall2Slot, ind); }
ElemHead* GetColuRec(int32_t ind) { return CurRec(kColuSlot, ind); }
ElemHead* GetGableRec(int32_t ind) { return CurRec(kGableSlot, ind); }
ElemHead* GetWindRec(int32_t ind) { return CurRec(kWindSlot, ind); }
ElemHead* GetDoorRec(int32_t ind) { return CurRec(kDoorSlot, ind); }
ElemHead* GetSymbRec(int32_t ind) { return CurRec(kSymbSlot, ind); }
ElemHead* GetLightRec(int32_t ind) { return CurRec(kLightSlot, ind); }
ElemHead* GetCeilRec(int32_t ind) { return CurRec(kCeilSlot, ind); }
ElemHead* GetOldRoofRec(int32_t ind) { return CurRec(kOldRoofSlot, ind); }
ElemHead* GetRoomRec(int32_t ind) { return CurRec(kRoomSlot, ind); }
ElemHead* GetNewRoofRec(int32_t ind) { return CurRec(kNewRoofSlot, ind); }
ElemHead* GetLabelRec(int32_t ind) { return CurRec(kLabelSlot, ind); }
ElemHead* GetDimRec(int32_t ind) { return CurRec(kDimSlot, ind); }
ElemHead* GetDimElemRec(int32_t ind) { return CurRec(kDimElemSlot, ind); }
ElemHead* GetLevDimRec(int32_t ind) { return CurRec(kLevDimSlot, ind); }
ElemHead* GetRadDimRec(int32_t ind) { return CurRec(kRadDimSlot, ind); }
ElemHead* GetAngDimRec(int32_t ind) { return CurRec(kAngDimSlot, ind); }
ElemHead* GetElDimRec(int32_t ind) { return CurRec(kElDimSlot, ind); }
ElemHead* GetWinDimRec(int32_t ind) { return CurRec(kWinDimSlot, ind); }
ElemHead* GetNoteRec(int32_t ind) { return CurRec(kNoteSlot, ind); }
ElemHead* GetWordRec(int32_t ind) { return CurRec(kWordSlot, ind); }
ElemHead* GetHatchRec(int32_t ind) { return CurRec(kHatchSlot, ind); }
ElemHead* GetLineRec(int32_t ind) { return CurRec(kLineSlot, ind); }
ElemHead* GetArcRec(int32_t ind) { return CurRec(kArcSlot, ind); }
ElemHead* GetCircRec(int32_t ind) { return CurRec(kCircSlot, ind); }
ElemHead* GetSplineRec(int32_t ind) { return CurRec(kSplineSlot, ind); }
ElemHead* GetArrowRec(int32_t ind) { return CurRec(kArrowSlot, ind); }
ElemHead* GetHotRec(int32_t ind) { return CurRec(kHotSlot, ind); }
ElemHead* GetPictObjRec(int32_t ind) { return CurRec(kPictObjSlot, ind); }
ElemHead* GetCutPlaneRec(int32_t ind) { return CurRec(kCutPlaneSlot, ind); }
ElemHead* GetCameraRec(int32_t ind) { return CurRec(kCameraSlot, ind); }
ElemHead* GetCamSetRec(int32_t ind) { return CurRec(kCamSetSlot, ind); }
ElemHead* GetVirtSyRec(int32_t ind) { return CurRec(kVirtSySlot, ind); }
ElemHead* GetGroupRec(int32_t ind) { return CurRec(kGroupSlot, ind); }

// Fails in two ways: an unknown type code gives null, while a bad index of a known type gives the
// zeroed dummy. A caller with an unchecked code must test for null as well as for the state.
ElemHead* GetElemRec(ElemTypeCode typeCode, int32_t ind) {
  int slot = SlotOf(typeCode);
  return slot < 0 ? nullptr : CurRec(slot, ind);
}

// Accepts any record inside the table, so the position of a deleted node can still be read. On
// failure the output is left unchanged.
bool NodePos(int32_t node, Coord* out) {
  Node n;
  if (!ReadNodeRec(node, &n)) return false;
  *out = n.pos;
  return true;
}

// Gives (0, 0) for a bad index, which cannot be told from a node that really lies at the origin;
// use the form with a result where the difference matters.
Coord NodePos(int32_t node) {
  Coord pos{0.0, 0.0};
  NodePos(node, &pos);
  return pos;
}

// Unlike NodePos, refuses free and deleted nodes.
bool LiveNodePos(int32_t node, Coord* out) {
  Node n;
  if (!ReadNodeRec(node, &n) || n.head.state <= 0) return false;
  *out = n.pos;
  return true;
}

Coord LiveNodePos(int32_t node) {
  Coord pos{0.0, 0.0};
  LiveNodePos(node, &pos);
  return pos;
}

// Hands out the handle itself and a copy of the count. The count goes stale when a record is
// added, and the outputs are not written for an unknown type.
bool GetElemTableView(ElemTypeCode typeCode, tb::Handle* block, int32_t* count, int32_t* recSize) {
  const int slot = SlotOf(typeCode);
  if (slot < 0) return false;
  const ElemTableInfo& t = kTables[slot];
  *block = gCur.hdls[slot];
  *count = gCur.counts[t.countWord];
  *recSize = t.recSize;
  return true;
}

const ElemHead* GetElemRecSized(ElemTypeCode typeCode, int32_t ind, int32_t* recSize) {
  const int slot = SlotOf(typeCode);
  if (slot < 0) return nullptr;
  *recSize = kTables[slot].recSize;
  return CurRec(slot, ind);
}

// A counts array passed in takes precedence over the plan flag and must be laid out by count word.
// The flag matters only while another window's database is current. An unknown type gives -1, so
// that it differs from an empty table.
int32_t GetElemCount(ElemTypeCode typeCode, const int32_t* counts, bool plan) {
  int slot = SlotOf(typeCode);
  if (slot < 0) return -1;
  if (counts == nullptr) counts = plan && UseSavedPlanTables() ? gPlan.counts : gCur.counts;
  return counts[kTables[slot].countWord];
}

// Turns the -1 of an unknown type into 0, so the result can be used directly as a loop limit.
int32_t CountOf(ElemTypeCode typeCode) {
  const int32_t n = GetElemCount(typeCode, nullptr, false);
  return n > 0 ? n : 0;
}

// Doors are read through the Wind layout and lights through the Symb layout, so a change to one
// record of such a pair must keep the material field at the same place in both. Types without a
// case, and a null record, give 0.
int16_t ElemFirstMaterial(const ElemHead* rec, ElemTypeCode typeCode) {
  if (rec == nullptr) return 0;
  switch (typeCode) {
    case kWallType: return reinterpret_cast<const Wall*>(rec)->material1;
    case kWall2Type: return reinterpret_cast<const Wall2*>(rec)->material1;
    case kWindType:
    case kDoorType: return reinterpret_cast<const Wind*>(rec)->material;
    case kSymbType:
    case kLightType: return reinterpret_cast<const Symb*>(rec)->material;
    case kCeilType: return reinterpret_cast<const Ceil*>(rec)->material1;
    case kOldRoofType: return reinterpret_cast<const OldRoof*>(rec)->material;
    case kNewRoofType: return reinterpret_cast<const NewRoof*>(rec)->material1;
    case kColuType: return reinterpret_cast<const Colu*>(rec)->material;
    default: return 0;
  }
}

tb::Handle GetElemMarkHdl(ElemTypeCode typeCode) {
  int slot = SlotOf(typeCode);
  return slot < 0 ? nullptr : gMarkHdls[slot];
}

// Replaces the stored handle without disposing of the previous one; ownership stays with the
// caller.
void SetElemMarkHdl(ElemTypeCode typeCode, tb::Handle h) {
  int slot = SlotOf(typeCode);
  if (slot >= 0) gMarkHdls[slot] = h;
}

ElemHead* GetPlanWallRec(int32_t ind, bool useCurrent) { return PlanRec(kWallSlot, ind, useCurrent); }
ElemHead* GetPlanWall2Rec(int32_t ind, bool useCurrent) { return PlanRec(kWall2Slot, ind, useCurrent); }
ElemHead* GetPlanColuRec(int32_t ind, bool useCurrent) { return PlanRec(kColuSlot, ind, useCurrent); }
ElemHead* GetPlanDoorRec(int32_t ind, bool useCurrent) { return PlanRec(kDoorSlot, ind, useCurrent); }
ElemHead* GetPlanWindRec(int32_t ind, bool useCurrent) { return PlanRec(kWindSlot, ind, useCurrent); }
ElemHead* GetPlanSymbRec(int32_t ind, bool useCurrent) { return PlanRec(kSymbSlot, ind, useCurrent); }
ElemHead* GetPlanLightRec(int32_t ind, bool useCurrent) { return PlanRec(kLightSlot, ind, useCurrent); }
ElemHead* GetPlanCeilRec(int32_t ind, bool useCurrent) { return PlanRec(kCeilSlot, ind, useCurrent); }
ElemHead* GetPlanOldRoofRec(int32_t ind, bool useCurrent) { return PlanRec(kOldRoofSlot, ind, useCurrent); }
ElemHead* GetPlanNewRoofRec(int32_t ind, bool useCurrent) { return PlanRec(kNewRoofSlot, ind, useCurrent); }
ElemHead* GetPlanCutPlaneRec(int32_t ind, bool useCurrent) { return PlanRec(kCutPlaneSlot, ind, useCurrent); }
ElemHead* GetPlanNodeRec(int32_t ind, bool useCurrent) { return PlanRec(kNodeSlot, ind, useCurrent); }
ElemHead* GetPlanGroupRec(int32_t ind, bool useCurrent) { return PlanRec(kGroupSlot, ind, useCurrent); }

// Only the codes tested here, the building elements, cut planes, groups and nodes, can be read
// from the saved plan. For the others the sole source is the current table, and only with
// useCurrent set and a floor-plan window. So for window kind 0 a wall is found but a hatch gives
// null.
ElemHead* GetPlanElemRec(ElemTypeCode typeCode, int32_t ind, bool useCurrent) {
  bool planCode = (typeCode >= kWallType && typeCode <= kNewRoofType) || typeCode == kCutPlaneType ||
                  typeCode == kColuType || typeCode == kGroupType || typeCode == kNodeType ||
                  typeCode == kWall2Type;
  if (!planCode) {
    if (useCurrent && DbWinKind() == kFloorPlanWinKind) return GetElemRec(typeCode, ind);
    return nullptr;
  }
  return PlanRec(SlotOf(typeCode), ind, useCurrent);
}

// A bad index reaches the dummy and so gives 0, the same answer as for a type that cannot be read.
int32_t GetPlanElemUnId(ElemTypeCode typeCode, int32_t ind) {
  ElemHead* rec = GetPlanElemRec(typeCode, ind, true);
  return rec == nullptr ? 0 : UnIdOf(reinterpret_cast<const char*>(rec));
}

// Linear search that skips free and deleted records, so an element removed in an undo step cannot
// be found by its id until it is restored. Unlike the searches by type code, it does not refuse id
// 0.
ElemHead* FindRecByUnId(tb::Handle h, int32_t recSize, int32_t count, int32_t unId, int32_t* ind) {
  if (ind != nullptr) *ind = 0;
  int32_t usable = UsableCount(h, recSize, count);
  for (int32_t i = 1; i <= usable; ++i) {
    const char* rec = *h + static_cast<size_t>(i - 1) * recSize;
    if (StateOf(rec) > 0 && UnIdOf(rec) == unId) {
      if (ind != nullptr) *ind = i;
      return reinterpret_cast<ElemHead*>(const_cast<char*>(rec));
    }
  }
  return nullptr;
}

ElemHead* FindRoomByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count) {
  return FindRecByUnId(h, kRoomRecSize, count, unId, ind);
}
ElemHead* FindDimElemByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count) {
  return FindRecByUnId(h, kDimElemRecSize, count, unId, ind);
}
ElemHead* FindLevDimByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count) {
  return FindRecByUnId(h, kLevDimRecSize, count, unId, ind);
}
ElemHead* FindAngDimByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count) {
  return FindRecByUnId(h, kAngDimRecSize, count, unId, ind);
}
ElemHead* FindRadDimByUnId(int32_t unId, int32_t* ind, tb::Handle h, int32_t count) {
  return FindRecByUnId(h, kRadDimRecSize, count, unId, ind);
}

ElemHead* FindElemByUnId(ElemTypeCode typeCode, int32_t unId, int32_t* ind) {
  return FindInTables(gCur, typeCode, unId, ind);
}

ElemHead* FindPlanElemByUnId(ElemTypeCode typeCode, int32_t unId, int32_t* ind) {
  return FindInTables(PlanTables(), typeCode, unId, ind);
}

ElemHead* FindAnyElemByUnId(int32_t unId, ElemTypeCode* typeCode, int32_t* ind, int16_t elemClass) {
  return FindAnyInTables(gCur, unId, typeCode, ind, elemClass);
}

ElemHead* FindPlanAnyElemByUnId(int32_t unId, ElemTypeCode* typeCode, int32_t* ind, int16_t elemClass) {
  return FindAnyInTables(PlanTables(), unId, typeCode, ind, elemClass);
}

// The kind numbers are this function's own: 2 door, 3 window, 4 light, 5 symbol, anything else all
// of them. They differ from kDoorKind and kWindKind, where 2 is a window. Rooms are tried last in
// every case. The story outputs are cleared first and stay 0 and empty if nothing is found;
// storyName needs space for 32 characters.
ElemHead* FindOpeningByUnId(int32_t unId, int16_t kind, int16_t* story, char* storyName) {
  if (story != nullptr) *story = 0;
  if (storyName != nullptr) storyName[0] = '\0';
  if (unId == 0) return nullptr;
  static constexpr ElemTypeCode kDoorFirst[] = {kDoorType, kRoomType};
  static constexpr ElemTypeCode kWindFirst[] = {kWindType, kRoomType};
  static constexpr ElemTypeCode kLightFirst[] = {kLightType, kRoomType};
  static constexpr ElemTypeCode kSymbFirst[] = {kSymbType, kRoomType};
  static constexpr ElemTypeCode kAny[] = {kSymbType, kDoorType, kWindType, kLightType, kRoomType};
  const ElemTypeCode* order = kAny;
  int n = 5;
  switch (kind) {
    case 2: order = kDoorFirst, n = 2; break;
    case 3: order = kWindFirst, n = 2; break;
    case 4: order = kLightFirst, n = 2; break;
    case 5: order = kSymbFirst, n = 2; break;
    default: break;
  }
  for (int k = 0; k < n; ++k) {
    ElemHead* rec = FindElemByUnId(order[k], unId, nullptr);
    if (rec == nullptr) continue;
    int16_t recStory;
    std::memcpy(&recStory, reinterpret_cast<const char*>(rec) + offsetof(ElemHead, story), 2);
    if (story != nullptr) *story = recStory;
    if (storyName != nullptr) {
      // The story's own text, cut to the 31 characters the caller's buffer is sure to hold.
      char full[256] = {};
      GetStoryName(recStory, full, nullptr);
      const size_t len = strnlen(full, 31);
      std::memcpy(storyName, full, len);
      storyName[len] = '\0';
    }
    return rec;
  }
  return nullptr;
}

// Finds the cut plane that belongs to a window. A live record ends the search at once; without
// one, the last deleted record with the id is returned, so the caller must check the state before
// treating the result as live. Free records are skipped even if an old window id is still in them.
ElemHead* FindCutPlaneOfWin(int16_t winId, char* name) {
  if (name != nullptr) name[0] = '\0';
  if (winId < 15000) return nullptr;
  const ElemTables& tables = PlanTables();
  tb::Handle h = tables.hdls[kCutPlaneSlot];
  int32_t usable = UsableCount(h, kCutPlaneRecSize, tables.counts[kCutPlaneSlot]);
  char* found = nullptr;
  for (int32_t i = 1; i <= usable; ++i) {
    char* rec = *h + static_cast<size_t>(i - 1) * kCutPlaneRecSize;
    int16_t id;
    std::memcpy(&id, rec + kCutPlaneWinIdOffset, 2);
    if (id != winId) continue;
    int8_t state = StateOf(rec);
    if (state > 0) {
      found = rec;
      break;
    }
    if (state < 0) found = rec;
  }
  if (found == nullptr) return nullptr;
  if (name != nullptr) {
    // The title is fetched by outside code while the record pointer is in use, so the block is
    // locked for the call. The record is kept as an offset and the pointer rebuilt from it, and
    // the earlier lock state is restored so that a lock set by a caller survives.
    size_t offset = static_cast<size_t>(found - *h);
    tb::SignedByte handleState = tb::HGetState(h);
    tb::HLock(h);
    GetNamedWinTitle(reinterpret_cast<ElemHead*>(*h + offset), name);
    tb::HSetState(h, handleState);
    found = *h + offset;
  }
  return reinterpret_cast<ElemHead*>(found);
}

// Returns the index of a zeroed record, or 0 after an alert. The new record still has state 0 and
// so counts as free: the moved hint alone keeps the next call from handing it out again. The
// caller should set its state before the hints are cleared.
int32_t NewElemInd(tb::Handle h, int32_t recSize, int32_t* count, int32_t* hint) {
  if (recSize <= 0 || count == nullptr || hint == nullptr) return 0;
  int16_t err = 0;
  int32_t ind = 0;
  // A failed resize is tried once more before the user is told; the count and hint are unchanged
  // in between.
  for (int attempt = 0; attempt < 2 && ind == 0; ++attempt) {
    err = 0;
    ind = TakeSlot(h, recSize, count, *hint, &err);
  }
  if (ind == 0) {
    GetCoreHooks().stopAlert(708, 5, nullptr, err, false);
    return 0;
  }
  *hint = ind;
  std::memset(*h + static_cast<size_t>(ind - 1) * recSize, 0, static_cast<size_t>(recSize));
  return ind;
}

int32_t NewNodeInd() { return NewIndInSlot(kNodeSlot); }
int32_t NewWallInd() { return NewIndInSlot(kWallSlot); }
int32_t NewWall2Ind() { return NewIndInSlot(kWall2Slot); }
int32_t NewColuInd() { return NewIndInSlot(kColuSlot); }
int32_t NewGableInd() { return NewIndInSlot(kGableSlot); }
int32_t NewWindInd() { return NewIndInSlot(kWindSlot); }
int32_t NewDoorInd() { return NewIndInSlot(kDoorSlot); }
int32_t NewSymbInd() { return NewIndInSlot(kSymbSlot); }
int32_t NewLightInd() { return NewIndInSlot(kLightSlot); }
int32_t NewCeilInd() { return NewIndInSlot(kCeilSlot); }
int32_t NewOldRoofInd() { return NewIndInSlot(kOldRoofSlot); }
int32_t NewRoomInd() { return NewIndInSlot(kRoomSlot); }
int32_t NewNewRoofInd() { return NewIndInSlot(kNewRoofSlot); }
int32_t NewLabelInd() { return NewIndInSlot(kLabelSlot); }
int32_t NewDimInd() { return NewIndInSlot(kDimSlot); }
int32_t NewDimElemInd() { return NewIndInSlot(kDimElemSlot); }
int32_t NewLevDimInd() { return NewIndInSlot(kLevDimSlot); }
int32_t NewRadDimInd() { return NewIndInSlot(kRadDimSlot); }
int32_t NewAngDimInd() { return NewIndInSlot(kAngDimSlot); }
int32_t NewElDimInd() { return NewIndInSlot(kElDimSlot); }
int32_t NewWinDimInd() { return NewIndInSlot(kWinDimSlot); }
int32_t NewNoteInd() { return NewIndInSlot(kNoteSlot); }
int32_t NewWordInd() { return NewIndInSlot(kWordSlot); }
int32_t NewHatchInd() { return NewIndInSlot(kHatchSlot); }
int32_t NewLineInd() { return NewIndInSlot(kLineSlot); }
int32_t NewArcInd() { return NewIndInSlot(kArcSlot); }
int32_t NewCircInd() { return NewIndInSlot(kCircSlot); }
int32_t NewSplineInd() { return NewIndInSlot(kSplineSlot); }
int32_t NewArrowInd() { return NewIndInSlot(kArrowSlot); }
int32_t NewHotInd() { return NewIndInSlot(kHotSlot); }
int32_t NewPictObjInd() { return NewIndInSlot(kPictObjSlot); }
int32_t NewCutPlaneInd() { return NewIndInSlot(kCutPlaneSlot); }
int32_t NewCameraInd() { return NewIndInSlot(kCameraSlot); }
int32_t NewCamSetInd() {
  // Camera sets are always appended: the search starts behind the last record.
  gCur.hints[kCamSetSlot] = gCur.counts[kCamSetSlot];
  return NewIndInSlot(kCamSetSlot);
}
int32_t NewVirtSyInd() { return NewIndInSlot(kVirtSySlot); }
int32_t NewGroupInd() { return NewIndInSlot(kGroupSlot); }

int32_t NewElemIndOfType(ElemTypeCode typeCode) {
  // Camera sets must take this route here too, or a call by type code could reuse a free record in
  // the middle of the table.
  if (typeCode == kCamSetType) return NewCamSetInd();
  int slot = SlotOf(typeCode);
  return slot < 0 ? 0 : NewIndInSlot(slot);
}

// Appends a run of records in one step and returns the index of the first. With 48-byte records, a
// count of 10 and 96 bytes, it adds 2, returns 11 and leaves the count at 12. The new records are
// zeroed and so still free; the caller fills them. A byte count below 1 changes nothing and
// returns the current count.
int32_t GrowElemTable(tb::Handle h, int32_t byteCount, int32_t recSize, int32_t* count) {
  if (count == nullptr || recSize <= 0) return 0;
  if (byteCount < 1) return *count;
  int32_t n = byteCount / recSize;
  // Room for one record more than asked takes up a byte count that is not a whole number of
  // records: 100 bytes of 48-byte records add 2, and the 4 bytes left over are cleared inside the
  // spare one. The size is set exactly, so free spare records behind the count may be cut off.
  int64_t bytes = (int64_t{*count} + n + 1) * recSize;
  int16_t err = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    err = ResizeTable(h, bytes);
    if (err == 0) break;
  }
  if (err != 0) {
    GetCoreHooks().stopAlert(708, 5, nullptr, err, false);
    return 0;
  }
  std::memset(*h + static_cast<size_t>(*count) * recSize, 0, static_cast<size_t>(byteCount));
  int32_t first = *count + 1;
  *count += n;
  return first;
}

int32_t GrowElemTableOfType(ElemTypeCode typeCode, int32_t byteCount) {
  int slot = SlotOf(typeCode);
  return slot < 0 ? 0 : kGrowProcs[slot](byteCount);
}

GrowElemTableProc GetGrowElemTableProc(ElemTypeCode typeCode) {
  int slot = SlotOf(typeCode);
  return slot < 0 ? nullptr : kGrowProcs[slot];
}

// Class 1 holds walls, openings, symbols, lights, slabs, roofs and columns; class 3 holds
// dimensions and notes; class 2 holds the other drawing elements, with rooms, cameras and groups.
// Arrows (36), gables (38) and nodes (44) are in none of the three and pass only through the
// default, which accepts every code. A new type code must be added here to be found by a search
// limited to a class.
bool IsElemTypeInClass(ElemTypeCode typeCode, int16_t elemClass) {
  switch (elemClass) {
    case 1:
      return (typeCode >= 10 && typeCode <= 17) || typeCode == 42 || typeCode == 45;
    case 2:
      return typeCode == 18 || typeCode == 19 || (typeCode >= 24 && typeCode <= 27) ||
             (typeCode >= 30 && typeCode <= 35) || typeCode == 37 || typeCode == 40 || typeCode == 43;
    case 3:
      return (typeCode >= 20 && typeCode <= 23) || typeCode == 28 || typeCode == 29 || typeCode == 39 ||
             typeCode == 41;
    default:
      return true;
  }
}
