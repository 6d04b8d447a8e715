/*
 * Packs the element tables and the memo heap of a plan database and rewrites the references to
 * whatever moved. CompactPlanDb drives it: counts and node uses are put right, translation tables
 * are made, groups pruned, tables and heap packed, and then RemapElemRefs looks up the old
 * numbers. A translation table is a handle of 32-bit entries indexed by old number, where 0 means
 * the record is gone. The tables exist only from NewTransTables to DisposeTransTables, and a
 * reference may be translated only once, since its new number would be looked up as an old one.
 */
#include "database/compaction.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "base/room_edge_ref.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/node_checksums.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/step_db.h"
#include "database/stories.h"
#include "database/table_reads.h"
#include "database/undo_log.h"
#include "database/wall_node_index.h"
#include "M/store/model_refs.h"
#include "platform/toolbox/memory.h"
#include "database/window_services.h"

namespace {

constexpr int16_t kSetLabelField = 1207;

// The translation table of memo numbers, owned here. While it is null, TransMemo turns every
// number into 0.
tb::Handle gMemoTrans = nullptr;

// Copied as bytes, so the value may stand at any address in a block, aligned or not.
int32_t RdI32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WrI32(char* p, int32_t v) { std::memcpy(p, &v, 4); }


// The pointer leads straight into the table's block, so it must not be kept across anything that
// can move that block.
template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// ---- Translation ----

int32_t Trans(ElemTypeCode type, int32_t v) { return TransIndex(GetElemMarkHdl(type), v); }
int32_t TransMemo(int32_t v) { return TransIndex(gMemoTrans, v); }

// For fields where only a record number makes sense: 0 stays 0, and a negative value becomes 0.
void Always(ElemTypeCode type, int32_t& field) { field = Trans(type, field); }
// Leaves 0 and negative values as they are, where Always would turn a negative one into 0.
void Positive(ElemTypeCode type, int32_t& field) {
  if (field > 0) field = Trans(type, field);
}
void MemoAlways(int32_t& field) { field = TransMemo(field); }
void MemoPositive(int32_t& field) {
  if (field > 0) field = TransMemo(field);
}
// A link that is either a record of its own table (above 0) or minus a record of the owner's table.
void SignKept(ElemTypeCode own, ElemTypeCode owner, int32_t& field) {
  if (field > 0) {
    field = Trans(own, field);
  } else {
    // The sign is taken off for the lookup and put back: -7 becomes -5 when the owner's record 7
    // is now 5. INT32_MIN cannot be negated and becomes 0.
    field = field == INT32_MIN ? 0 : -Trans(owner, -field);
  }
}
// A value translated only when it names a record of the table as it was (1 .. old count).
void InOldRange(ElemTypeCode type, int32_t oldCount, int32_t& field) {
  if (field >= 1 && field <= oldCount) field = Trans(type, field);
}


// The element type a Label's owner type byte names; 0 for other bytes (free labels among them).
ElemTypeCode LabelOwnerType(uint8_t code) {
  switch (code) {
    case kWallType: case kWindType: case kDoorType: case kSymbType: case kLightType: case kCeilType:
    case kOldRoofType: case kNewRoofType: case kHatchType: case kVirtSyType: case kColuType:
    case kWall2Type:
      return code;
    default:
      return 0;
  }
}

// The owner table of a Note by its owner kind byte.
ElemTypeCode NoteOwnerType(uint8_t kind) {
  switch (kind) {
    case 0: return kDimElemType;
    case 1: return kLevDimType;
    case 2: return kElDimType;
    case 3: return kHatchType;
    case 4: return kWinDimType;
    case 5: return kAngDimType;
    case 6: return kRadDimType;
    default: return 0;
  }
}

// Reads the counts saved before packing; the live ones already describe the packed tables.
int32_t OldCount(const int32_t* oldCounts, ElemTypeCode type) { return GetElemCount(type, oldCounts, false); }

// Walks the records 1 .. count of a table, and restamps each one's checksum afterwards.
template <typename T, typename F>
void ForEachRec(ElemTypeCode type, F f) {
  const int32_t n = CountOf(type);
  for (int32_t i = 1; i <= n; ++i) {
    T* r = Rec<T>(type, i);
    f(i, *r);
    // The record is looked up again after f, so the checksum goes to where it now stands.
    UpdElemCheckSum(Rec<T>(type, i), false);
  }
}

// Room data entries: two RoomEdgeRef halves, each an item reference with its validity word (unId).
void RemapRoomData(int32_t block, int32_t count, bool clearInvalid) {
  // block must be the number after translation, because the memo index is already packed when this
  // runs.
  if (block <= 0 || count <= 0) return;
  const char* k = GetMemoBlockAddr(block);
  char* data = GetRoomDataMemoData(block);
  if (k == nullptr || data == nullptr) return;
  // The block holds n + 1 entries; only those it really has are touched.
  RoomDataMemoHead head;
  std::memcpy(&head, k + (kMemoBlockHeadSize - kMemoBlockPrefix), sizeof head);
  // The room's point count and the block's own count may differ; the smaller one bounds the walk.
  const int32_t n = count < head.n ? count : head.n;
  // Starts at 1, so entry 0 is left untouched.
  for (int32_t e = 1; e <= n; ++e) {
    char* entry = data + static_cast<int64_t>(sizeof(RoomDataEntry)) * e;
    for (size_t half : {offsetof(RoomDataEntry, arrive), offsetof(RoomDataEntry, leave)}) {
      StoredElemRef ref;
      uint32_t valid;
      std::memcpy(&ref, entry + half, sizeof ref);
      std::memcpy(&valid, entry + half + offsetof(RoomEdgeRef, unId), 4);
      RemapItemRef(&ref, &valid, clearInvalid);
      std::memcpy(entry + half, &ref, sizeof ref);
      std::memcpy(entry + half + offsetof(RoomEdgeRef, unId), &valid, 4);
    }
  }
  UpdMemoCheckSum(block);
}

// The first opening (or gable) of a Wall2's chain names its Wall2 as minus its index. The owner rule
// of the tables reads such a link as a Wall, so the links of Wall2 chains are set afresh from the
// Wall2 side once the Wall2s carry their new numbers.
void RelinkWall2Chains() {
  // Has to run after the openings and gables were remapped too, since those passes look up a
  // negative link in the wall table and would spoil the values set here.
  const int32_t n = CountOf(kWall2Type);
  for (int32_t w = 1; w <= n; ++w) {
    const Wall2* w2 = Rec<Wall2>(kWall2Type, w);
    // A Wall2 that is not in use must not claim a chain.
    if (w2->head.state <= 0) continue;
    const int32_t firstWind = w2->firstWind;
    const int32_t firstDoor = w2->firstDoor;
    const int32_t firstGable = w2->firstGable;
    // For Wall2 number 4 whose chain begins at window 9, window 9 gets ownerLink -4.
    if (firstWind >= 1 && firstWind <= CountOf(kWindType)) {
      Rec<Wind>(kWindType, firstWind)->ownerLink = -w;
      UpdElemCheckSum(GetWindRec(firstWind), false);
    }
    if (firstDoor >= 1 && firstDoor <= CountOf(kDoorType)) {
      Rec<Door>(kDoorType, firstDoor)->ownerLink = -w;
      UpdElemCheckSum(GetDoorRec(firstDoor), false);
    }
    if (firstGable >= 1 && firstGable <= CountOf(kGableType)) {
      Rec<Gable>(kGableType, firstGable)->prevLink = -w;
      UpdElemCheckSum(GetGableRec(firstGable), false);
    }
  }
}

// The story data of the database in use: its current camera set, the spline of its camera path and
// the slab of each story entry.
void RemapStoryData(const int32_t* oldCounts) {
  StoryInfo& info = CurStoryInfo();
  // The stored field has 16 bits and InOldRange works on 32, hence the local copy.
  int32_t camSet = info.curCamSet;
  InOldRange(kCamSetType, OldCount(oldCounts, kCamSetType), camSet);
  info.curCamSet = static_cast<int16_t>(camSet);
  InOldRange(kSplineType, OldCount(oldCounts, kSplineType), info.markSpline);
  tb::Handle entries = info.entries;
  if (entries == nullptr || *entries == nullptr) return;
  const int32_t oldCeils = OldCount(oldCounts, kCeilType);
  const int32_t n = GetHdlSize(entries) / kStoryEntrySize;
  for (int32_t e = 0; e < n; ++e) {
    char* at = *entries + static_cast<int64_t>(kStoryEntrySize) * e + offsetof(StoryEntry, slab);
    int32_t slab = RdI32(at);
    // A slab number beyond the old table becomes 0, meaning none; negative ones pass through
    // unchanged.
    if (slab > oldCeils) slab = 0;
    Positive(kCeilType, slab);
    WrI32(at, slab);
  }
}

// Locks the 36 tables, remembering their states.
void LockElemTables(tb::SignedByte* states) {
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    tb::Handle h = ElemHdls()[slot];
    // An absent table gets state 0 as a filler; RestoreElemTables skips it by the same test.
    states[slot] = h != nullptr && *h != nullptr ? LockHdlState(h) : 0;
  }
}

void RestoreElemTables(const tb::SignedByte* states) {
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    tb::Handle h = ElemHdls()[slot];
    if (h != nullptr && *h != nullptr) RestoreHdlState(h, states[slot]);
  }
}

// Tests the lock bit first, so a handle that is not locked is left alone.
void UnlockIfThere(tb::Handle h) {
  if (h != nullptr && *h != nullptr && (tb::HGetState(h) & tb::kHandleLockedBit) != 0) UnlockHdl(h);
}

// Key offset 0 makes the first byte of a record decide whether it stays. The live count is
// rewritten and the type's translation table filled in the same pass.
void CompactTable(ElemTypeCode type) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  CompactElemTable(ElemHdls()[info->slot], &ElemCounts()[info->countWord], info->recSize, 0,
                   GetElemMarkHdl(type));
}

bool AllTablesEmpty() {
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    if (ElemCounts()[GetElemTableInfoAt(slot).countWord] != 0) return false;
  }
  return true;
}

}  // namespace

// Several reference kinds can lead to one table. For a kind that gives 0, RemapItemRef leaves the
// index unchanged.
ElemTypeCode ItemRefType(uint8_t kind) {
  switch (kind) {
    case 1: case 2: case 3: return kWallType;
    case 5: return kWindType;
    case 8: return kDoorType;
    case 10: return kSymbType;
    case 11: case 12: return kCeilType;
    case 13: return kOldRoofType;
    case 15: case 16: return kNewRoofType;
    case 21: case 55: case 56: return kWall2Type;
    case 22: case 23: return kHatchType;
    case 25: return kLineType;
    case 27: case 28: return kArcType;
    case 29: case 30: return kCircType;
    case 32: return kHotType;
    case 39: return kLightType;
    case 44: return kSplineType;
    case 45: return kVirtSyType;
    case 52: return kColuType;
    default: return 0;
  }
}

// ---- Translation tables ----

tb::Handle GetMemoTransTab() { return gMemoTrans; }

int32_t TransIndex(tb::Handle table, int32_t ind) {
  if (table == nullptr || *table == nullptr || ind < 0) return 0;
  // The table has one entry more than there were records. For 10 records it holds 44 bytes: number
  // 10 needs (10 + 1) * 4 = 44 and is read, number 11 needs 48 and gives 0.
  if ((static_cast<int64_t>(ind) + 1) * 4 > GetHdlSize(table)) return 0;
  return RdI32(*table + static_cast<int64_t>(ind) * 4);
}

void DisposeTransTables() {
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    tb::Handle h = GetElemMarkHdl(type);
    KillHandle(&h);
    // KillHandle gets the address of a local copy, so the stored handle has to be cleared
    // separately, or it would still name the freed block.
    SetElemMarkHdl(type, nullptr);
  }
  KillHandle(&gMemoTrans);
}

bool NewTransTables() {
  // Drops any tables still there, which the new handles would otherwise replace without freeing
  // them.
  DisposeTransTables();
  bool ok = true;
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType && ok; ++type) {
    // One more than the record count, for entry 0, the translation of "no record". The sum is made
    // in 64 bits so that a huge count fails the test below and does not wrap.
    const int64_t bytes = (static_cast<int64_t>(CountOf(type)) + 1) * 4;
    tb::Handle h = nullptr;
    // The cleared block is part of the result: packing writes entries only for the records it
    // keeps, so the dropped ones read as 0.
    ok = bytes <= INT32_MAX && NewHandleClearErr(&h, static_cast<int32_t>(bytes)) == 0 && h != nullptr;
    // Stored even when the allocation failed, so that DisposeTransTables finds whatever was made.
    SetElemMarkHdl(type, h);
  }
  if (ok) {
    const int64_t bytes = (static_cast<int64_t>(MemoIndCount()) + 1) * 4;
    ok = bytes <= INT32_MAX && NewHandleClearErr(&gMemoTrans, static_cast<int32_t>(bytes)) == 0 &&
         gMemoTrans != nullptr;
  }
  if (!ok) {
    SetMemFullFlag();
    // A partial set is dropped as a whole, because with a table missing every reference to its
    // type would turn into 0.
    DisposeTransTables();
  }
  return ok;
}

// ---- Tables ----

int16_t CompactElemTable(tb::Handle h, int32_t* count, int32_t recSize, int32_t keyOffset, tb::Handle map) {
  // Moves the kept records to the front in their old order and notes each new number in the map.
  // With keys 1, 0, 1, 1 records 3 and 4 move to 2 and 3, and the map reads 1, 0, 2, 3 for the old
  // numbers 1 to 4. The map may be null; otherwise it must come in zeroed, as dropped records are
  // not written to it.
  if (h == nullptr || *h == nullptr || count == nullptr || recSize < 1 || keyOffset < 0 ||
      keyOffset >= recSize) {
    return kNilHandleCode;
  }
  int32_t n = *count < 0 ? 0 : *count;
  const int32_t held = GetHdlSize(h) / recSize;
  // A count larger than the block can hold is cut down, so the walk never reads past its end.
  if (n > held) n = held;
  const int32_t mapEntries = map != nullptr && *map != nullptr ? GetHdlSize(map) / 4 : 0;
  // This raw pointer lasts for the whole loop because the handle is resized only at the very end.
  char* base = *h;
  int32_t kept = 0;
  int32_t i = 1;
  while (i <= n) {
    // A run of kept records i .. j - 1 moves down in one piece.
    int32_t j = i;
    while (j <= n && static_cast<int8_t>(base[static_cast<int64_t>(j - 1) * recSize + keyOffset]) > 0) ++j;
    if (j > i) {
      const int32_t runLen = j - i;
      // Nothing moves until a first record has been dropped. Source and target may overlap, which
      // BlockMove allows.
      if (kept != i - 1) {
        tb::BlockMove(base + static_cast<int64_t>(i - 1) * recSize, base + static_cast<int64_t>(kept) * recSize,
                      static_cast<int64_t>(runLen) * recSize);
      }
      for (int32_t old = i; old < j; ++old) {
        ++kept;
        if (old < mapEntries) WrI32(*map + static_cast<int64_t>(old) * 4, kept);
      }
    }
    i = j + 1;  // record j (when there is one) is dropped
  }
  *count = kept;
  const int32_t size = kept * recSize;
  return SetHandleSizeErr(h, size);
}

// ---- Record heap ----

bool CompactMemo(tb::Handle map) {
  // Works in two stages: blocks are moved together while their owners still hold old memo numbers,
  // then the index is packed, which settles the new numbers, and a second walk writes them into
  // the owners. On false nothing has been changed.
  tb::Handle heap = MemoHeapHdl();
  tb::Handle index = MemoIndexHdl();
  if (heap == nullptr || *heap == nullptr || GetHdlSize(heap) < kMemoHeapHeadSize) return false;
  // Every remaining block takes its new number from the map: without an entry for each memo index
  // every block would end up owned by 0, that is freed.
  if (map == nullptr || *map == nullptr || GetHdlSize(map) / 4 < int64_t{MemoIndCount()} + 1) return false;
  int32_t total = GetHdlSize(heap);
  // The heap's first word repeats its byte size. When it disagrees with the handle, the handle's
  // real size wins, because the walk below is bounded by it.
  if (RdI32(*heap) != total) {
    WrI32(*heap, total);
    Beep(1);
  }
  char* p = *heap;
  // Blocks with an owner above 0 move down over the free blocks and those of deleted elements. A
  // damaged block ends the walk; it and what follows stay as they are, moved down as one piece.
  int32_t dst = kMemoHeapHeadSize;
  int32_t at = kMemoHeapHeadSize;
  while (at < total) {
    int32_t size = 0;
    // A block begins with its owner (4 bytes) and its size (4 bytes, prefix included). A rest too
    // short for both leaves size at 0 and is treated as damaged; without the size check a zero
    // would keep the walk in place forever.
    if (at <= total - 8) size = RdI32(p + at + 4);
    if (size < 8 || size % 8 != 0 || size > total - at) {
      if (dst != at) tb::BlockMove(p + at, p + dst, total - at);
      dst += total - at;
      break;
    }
    // With blocks of 24, 16 and 32 bytes and the middle one free, the third moves down by 16 and
    // the heap shrinks by 16.
    if (RdI32(p + at) > 0) {
      if (dst != at) tb::BlockMove(p + at, p + dst, size);
      dst += size;
    }
    at += size;
  }
  total = dst;
  SetHdlSize(heap, total);  // shrinking keeps the block
  // Fetched again, as resizing may have moved the block.
  p = *heap;
  WrI32(p, total);
  p[5] = 1;
  // Index entries of the removed blocks would hold offsets into the heap as it was: every entry is
  // cleared first, so that only the blocks still there give entries.
  const int32_t oldCount = MemoIndCount();
  int32_t entries = index != nullptr && *index != nullptr ? GetHdlSize(index) / 4 : 0;
  for (int32_t e = 0; e < entries; ++e) WrI32(*index + static_cast<int64_t>(e) * 4, -1);
  // The owners are still old numbers here, so the index is filled by old number; the loop below
  // relies on this to pair old with new.
  RebuildMemoIndex(heap);
  // The index compacted with each entry as its own key: entries above 0 keep their order.
  const int32_t mapEntries = map != nullptr && *map != nullptr ? GetHdlSize(map) / 4 : 0;
  // Entry 0 belongs to no block, so the last usable number is one less than the number of entries.
  const int32_t last = oldCount < entries - 1 ? oldCount : entries - 1;
  int32_t kept = 0;
  for (int32_t i = 1; i <= last; ++i) {
    const int32_t entry = RdI32(*index + static_cast<int64_t>(i) * 4);
    if (entry <= 0) continue;
    ++kept;
    // kept never exceeds i, so an entry is not overwritten before it has been read. With entries
    // 1, 3 and 4 in use, the map sends 3 to 2 and 4 to 3.
    WrI32(*index + static_cast<int64_t>(kept) * 4, entry);
    if (i < mapEntries) WrI32(*map + static_cast<int64_t>(i) * 4, kept);
  }
  ElemCounts()[kMemoCountWord] = kept;
  // The hint was about slots of the former index.
  FreeSlotHints()[kMemoCountWord] = 0;
  if (index != nullptr && *index != nullptr) {
    // An index that grows (an empty one gets its entry 0) has its added entries free.
    SetHdlSize(index, (kept + 1) * 4);
    const int32_t now = GetHdlSize(index) / 4;
    for (int32_t e = entries; e < now; ++e) WrI32(*index + static_cast<int64_t>(e) * 4, -1);
  }
  // Owners take their new numbers.
  p = *heap;
  for (at = kMemoHeapHeadSize; at <= total - 8;) {
    const int32_t size = RdI32(p + at + 4);
    // The same tests as in the first walk, so this one stops at the same damaged block and cannot
    // run off the heap.
    if (size < 8 || size % 8 != 0 || size > total - at) break;
    const int32_t owner = RdI32(p + at);
    // Needs the finished map, which is why this is a walk of its own.
    if (owner >= 1 && owner <= oldCount) WrI32(p + at, TransIndex(map, owner));
    at += size;
  }
  MemoHeapChanged();
  return true;
}

// ---- References ----

void RemapWall2Conn(int32_t* memoField) {
  // Fields of 0 or below hold no list and stay as they are.
  if (memoField == nullptr || *memoField <= 0) return;
  *memoField = TransMemo(*memoField);
  int32_t* list = GetConnMemoData(*memoField);
  const int32_t n = GetConnMemoCount(*memoField);
  if (list == nullptr) return;
  for (int32_t e = 1; e <= n; ++e) {
    int32_t v;
    std::memcpy(&v, list + e, 4);
    // Both signs name a Wall2 here: a list of 5 and -8 becomes 4 and -6 when 5 is now 4 and 8 is
    // now 6. A connection to a dropped Wall2 becomes 0 and keeps its place, so the list's length
    // does not change.
    SignKept(kWall2Type, kWall2Type, v);
    std::memcpy(list + e, &v, 4);
  }
  UpdMemoCheckSum(*memoField);
}

void RemapItemRef(StoredElemRef* ref, uint32_t* valid, bool clearInvalid) {
  if (ref == nullptr) return;
  int32_t index = ref->index;
  if (index > 0) {
    const ElemTypeCode type = ItemRefType(ref->kind);
    // An unknown kind keeps its old index, as there is no table to look it up in.
    if (type != 0) index = Trans(type, index);
  }
  ref->index = index;
  // With clearInvalid, a reference that leads nowhere also loses its validity word; without it the
  // word outlives the index.
  if (index <= 0 && clearInvalid && valid != nullptr) *valid = 0;
}

// Goes through the tables type by type and rewrites record and memo numbers in place, using
// Always, Positive, SignKept or InOldRange according to what values a field may hold. The tables
// and the heap must already be packed, because the walks use the new counts and memo blocks are
// opened by their new numbers. Null oldCounts leaves everything as it was.
void RemapElemRefs(bool sectionDb, bool remapCameras, bool clearInvalid, const int32_t* oldCounts) {
  if (oldCounts == nullptr) return;
  ForEachRec<Wall>(kWallType, [](int32_t, Wall& r) {
    Always(kNodeType, r.begNode);
    Always(kNodeType, r.endNode);
    Positive(kWallType, r.conWall1);
    Positive(kWallType, r.conWall2);
    Positive(kWindType, r.firstWind);
    Positive(kDoorType, r.firstDoor);
    Positive(kGableType, r.firstGable);
    Positive(kLabelType, r.label);
  });
  ForEachRec<Wall2>(kWall2Type, [](int32_t, Wall2& r) {
    MemoAlways(r.baseOutline.poly);
    MemoAlways(r.workOutline.poly);
    // Each connection list lives in a memo block, so both the field and the numbers inside the
    // block are translated.
    for (int32_t& conn : r.conn) RemapWall2Conn(&conn);
    Positive(kWindType, r.firstWind);
    Positive(kDoorType, r.firstDoor);
    Positive(kGableType, r.firstGable);
    Positive(kLabelType, r.label);
  });
  ForEachRec<Colu>(kColuType, [](int32_t, Colu& r) {
    Positive(kGableType, r.firstGable);
    Positive(kLabelType, r.label);
  });
  for (ElemTypeCode type : {kWindType, kDoorType}) {
    // Doors are walked through the Wind layout too, so the fields used here must lie at the same
    // offsets in both records.
    ForEachRec<Wind>(type, [type](int32_t, Wind& r) {
      SignKept(type, kWallType, r.ownerLink);
      Positive(type, r.nextLink);
      Positive(kWinDimType, r.winDim);
      MemoPositive(r.addPar);
      Positive(kLabelType, r.label);
    });
  }
  for (ElemTypeCode type : {kSymbType, kLightType}) {
    // Lights are read through the Symb layout in the same way.
    ForEachRec<Symb>(type, [](int32_t, Symb& r) {
      MemoPositive(r.addPar);
      Positive(kLabelType, r.label);
    });
  }
  ForEachRec<VirtSy>(kVirtSyType, [](int32_t, VirtSy& r) {
    MemoPositive(r.symbImage);
    Positive(kLabelType, r.label);
  });
  ForEachRec<Ceil>(kCeilType, [](int32_t, Ceil& r) {
    MemoAlways(r.poly.poly);
    Positive(kLabelType, r.label);
  });
  ForEachRec<NewRoof>(kNewRoofType, [](int32_t, NewRoof& r) {
    MemoAlways(r.poly.poly);
    MemoPositive(r.roofSide);
    Positive(kLabelType, r.label);
  });
  ForEachRec<OldRoof>(kOldRoofType, [](int32_t, OldRoof& r) {
    MemoAlways(r.pointBlock);
    Positive(kLabelType, r.label);
  });
  ForEachRec<Gable>(kGableType, [](int32_t, Gable& r) {
    // Above 0 the link names the previous gable; below 0 it names the owner, a column or a wall by
    // ownerKind.
    SignKept(kGableType, r.ownerKind == 1 ? kColuType : kWallType, r.prevLink);
    Positive(kGableType, r.nextLink);
  });
  RelinkWall2Chains();
  ForEachRec<Room>(kRoomType, [clearInvalid](int32_t, Room& r) {
    MemoPositive(r.addPar);
    MemoAlways(r.poly.poly);
    MemoAlways(r.roomData);
    Positive(kLabelType, r.label);
    // roomData already holds the new block number at this point, as RemapRoomData requires.
    const int32_t block = r.roomData;
    const int32_t count = r.poly.pointCount;
    RemapRoomData(block, count, clearInvalid);
  });
  ForEachRec<Hatch>(kHatchType, [](int32_t, Hatch& r) {
    Positive(kNoteType, r.areaNote);
    MemoAlways(r.poly.poly);
    Positive(kLabelType, r.label);
  });
  // Labels after their owners: the owner's label field is pointed at the label's new index.
  {
    const int32_t n = CountOf(kLabelType);
    for (int32_t i = 1; i <= n; ++i) {
      Label* l = Rec<Label>(kLabelType, i);
      const ElemTypeCode owner = LabelOwnerType(l->ownerKind);
      // Labels without a known owner type or owner number are left alone.
      if (owner == 0 || l->owner <= 0) continue;
      const int32_t ownerInd = Trans(owner, l->owner);
      l->owner = ownerInd;
      UpdElemCheckSum(l, false);
      // i is the label's own new number, so owner and label point at each other again even if the
      // owner's field was out of date.
      if (ownerInd > 0 && l->head.state != 0) SetElemField(owner, ownerInd, kSetLabelField, &i);
    }
  }
  if (remapCameras) {
    ForEachRec<Camera>(kCameraType, [](int32_t, Camera& r) {
      Positive(kCameraType, r.prevCam);
      Positive(kCameraType, r.nextCam);
      // The set number has only 16 bits in the record, so it cannot go through Positive, which
      // takes a 32-bit reference.
      if (r.camSet > 0) r.camSet = static_cast<int16_t>(Trans(kCamSetType, r.camSet));
    });
  }
  ForEachRec<CamSet>(kCamSetType, [remapCameras](int32_t, CamSet& r) {
    if (remapCameras) {
      Positive(kCameraType, r.firstCam);
      Positive(kCameraType, r.lastCam);
    }
    // Outside the camera test: this is a memo number, and the heap is renumbered whether cameras
    // are remapped or not.
    MemoPositive(r.link);
  });
  ForEachRec<Note>(kNoteType, [](int32_t, Note& r) {
    const ElemTypeCode owner = NoteOwnerType(r.ownerKind);
    // A Note of an unknown owner kind keeps its owner number.
    if (owner != 0) Positive(owner, r.owner);
  });
  ForEachRec<Dim>(kDimType, [](int32_t, Dim& r) { Always(kDimElemType, r.firstDimElem); });
  const int32_t oldDimElems = OldCount(oldCounts, kDimElemType);
  ForEachRec<DimElem>(kDimElemType, [oldDimElems, clearInvalid](int32_t, DimElem& r) {
    Always(kDimType, r.dim);
    Positive(kDimElemType, r.prevLink);
    Positive(kDimElemType, r.nextLink);
    InOldRange(kDimElemType, oldDimElems, r.prevLink2);
    Positive(kNoteType, r.note1);
    Positive(kNoteType, r.note2);
    RemapItemRef(&r.ref, &r.refValid, clearInvalid);
  });
  ForEachRec<LevDim>(kLevDimType, [clearInvalid](int32_t, LevDim& r) {
    Always(kNoteType, r.note1);
    Positive(kNoteType, r.note2);
    Positive(kCeilType, r.ceil);
    // This word is cleared together with the slab link, as the validity word is in RemapItemRef.
    if (r.ceil <= 0 && clearInvalid) r.word140 = 0;
  });
  ForEachRec<ElDim>(kElDimType, [](int32_t, ElDim& r) { Always(kNoteType, r.note); });
  ForEachRec<RadDim>(kRadDimType, [clearInvalid](int32_t, RadDim& r) {
    Always(kNoteType, r.note);
    RemapItemRef(&r.ref, &r.refValid, clearInvalid);
  });
  ForEachRec<AngDim>(kAngDimType, [clearInvalid](int32_t, AngDim& r) {
    Always(kNoteType, r.noteInd);
    for (int k = 0; k < 4; ++k) RemapItemRef(&r.refs[k], &r.refUnIds[k], clearInvalid);
  });
  ForEachRec<WinDim>(kWinDimType, [](int32_t, WinDim& r) {
    Always(kNoteType, r.note1);
    Always(kNoteType, r.note2);
    Always(kNoteType, r.note3);
    Always(kNoteType, r.note4);
    // openingKind decides which table the number belongs to; the wrong one would give a
    // valid-looking but unrelated opening.
    Always(r.openingKind != 0 ? kWindType : kDoorType, r.opening);
  });
  ForEachRec<Word>(kWordType, [](int32_t, Word& r) { MemoAlways(r.text); });
  ForEachRec<PictObj>(kPictObjType, [](int32_t, PictObj& r) { MemoAlways(r.pict); });
  ForEachRec<Line>(kLineType, [](int32_t, Line& r) { Positive(kArrowType, r.arrow); });
  ForEachRec<Arc>(kArcType, [](int32_t, Arc& r) { Positive(kArrowType, r.arrow); });
  ForEachRec<Spline>(kSplineType, [](int32_t, Spline& r) {
    MemoAlways(r.bezier);
    Positive(kArrowType, r.arrow);
  });
  ForEachRec<Group>(kGroupType, [](int32_t, Group& r) { MemoPositive(r.grInfo); });
  // A section database skips this, so a section's tables are not applied to the story data or the
  // selection list.
  if (remapCameras && !sectionDb) {
    RemapStoryData(oldCounts);
    RenumberSelList();
  }
  InvalidateWallIndex();  // walls and nodes were renumbered in place
}

// ---- Nodes ----

void RecountNodeUses(bool keepNodesOfDeleted) {
  // Counts each node's uses afresh from the living walls and derives its state from that, so a
  // node no living wall ends at is dropped by the next packing.
  const int32_t nodes = CountOf(kNodeType);
  for (int32_t i = 1; i <= nodes; ++i) Rec<Node>(kNodeType, i)->useCount = 0;
  const ElemTableInfo* info = GetElemTableInfo(kNodeType);
  // The counts were zeroed directly in the records, so the checksums are renewed before the walls
  // are added.
  UpdTableCheckSums(ElemHdls()[info->slot], info->recSize, nodes, true);
  const int32_t walls = CountOf(kWallType);
  for (int32_t w = 1; w <= walls; ++w) {
    const Wall* wall = Rec<Wall>(kWallType, w);
    if (wall->head.state <= 0) continue;
    const int16_t story = wall->head.story;
    // Adds one use to both end nodes; a node shared by three living walls ends at 3.
    UpdNodesCheckSum(wall->begNode, wall->endNode, 1, &story);
  }
  for (int32_t i = 1; i <= nodes; ++i) {
    Node* node = Rec<Node>(kNodeType, i);
    node->head.state = node->useCount > 0 ? 1 : 0;
  }
  // What follows is for callers that still need the deleted walls: their end nodes stay in use
  // although their use count may be 0.
  if (!keepNodesOfDeleted) return;
  for (int32_t w = 1; w <= walls; ++w) {
    const Wall* wall = Rec<Wall>(kWallType, w);
    if (wall->head.state >= 0) continue;
    for (int32_t n : {wall->begNode, wall->endNode}) {
      if (n >= 1 && n <= nodes) Rec<Node>(kNodeType, n)->head.state = 1;
    }
  }
}

// ---- The whole database ----

void FitCountsToTables() {
  for (int slot = 0; slot < kElemTableNum; ++slot) {
    const ElemTableInfo& info = GetElemTableInfoAt(slot);
    int32_t& count = ElemCounts()[info.countWord];
    tb::Handle h = ElemHdls()[info.slot];
    // Rounded down to whole records: 1000 bytes of 96-byte records hold 10, so a count of 12
    // becomes 10.
    const int32_t held = h != nullptr && *h != nullptr ? GetHdlSize(h) / info.recSize : 0;
    if (count < 0) count = 0;
    if (count > held) count = held;
  }
}

// Returns false when memory was already short, a step database is entered, the translation tables
// could not be made, or the memory-full flag came up before packing. The undo log and the node
// counts may have been changed even then.
bool CompactPlanDb(bool sectionDb) {
  // While an undo step's database is entered the undo log is being walked: it must not be cleared
  // nor the records its entries name renumbered.
  if (MemFullFlag() != 0 || InStepDb()) return false;
  SetModelRefsStale(1);
  // Log entries name records by number and would point at other records after the renumbering.
  if (CurUndoLog().count > 0) ClearUndoLog();
  // Comes before anything that walks the tables by their counts, and before those counts size the
  // translation tables.
  FitCountsToTables();
  // Node states have to be final before packing, as they decide which nodes stay. With the undo
  // log empty, nodes used only by deleted walls may go.
  RecountNodeUses(false);
  if (!NewTransTables()) return false;
  tb::SignedByte states[kElemTableNum];
  // Keeps the table blocks in place while records are reached by pointer; a locked block can still
  // shrink.
  LockElemTables(states);
  // Unlocked, unlike the tables, since CompactMemo resizes both and the index may even have to
  // grow, which a locked block can prevent.
  UnlockIfThere(MemoHeapHdl());
  UnlockIfThere(MemoIndexHdl());
  const bool compacted = MemFullFlag() == 0;
  if (compacted) {
    int32_t oldCounts[kElemCountWords];
    // Packing overwrites the live counts, and the remapping still needs the old ones to tell real
    // record numbers from other values.
    std::memcpy(oldCounts, ElemCounts(), sizeof oldCounts);
    // Groups are pruned while the Group records and their info blocks still match the heap: pruning
    // frees the info blocks of the groups it drops.
    if (sectionDb || GetCoreHooks().shareMode() == 0) {
      PruneGroups();
      RenumberGroupIds();
    }
    for (ElemTypeCode type : {kWallType, kWall2Type, kColuType, kNodeType, kGableType, kWindType, kDoorType,
                              kSymbType, kLightType, kVirtSyType, kCeilType, kOldRoofType, kNewRoofType,
                              kCutPlaneType, kCameraType, kCamSetType, kLabelType, kRoomType, kNoteType,
                              kDimType, kDimElemType, kLevDimType, kRadDimType, kAngDimType}) {
      CompactTable(type);
    }
    // Needs only the memo table, so it can run between the two groups of tables. It must be done
    // before the remapping, which opens memo blocks by their new numbers.
    CompactMemo(gMemoTrans);
    for (ElemTypeCode type : {kHotType, kHatchType, kLineType, kArcType, kCircType, kSplineType, kWordType,
                              kElDimType, kWinDimType, kPictObjType, kArrowType, kGroupType}) {
      CompactTable(type);
    }
    // Runs only now that every translation table is filled; earlier, a type not yet packed would
    // translate to 0.
    RemapElemRefs(sectionDb, true, false, oldCounts);
    // Renews the checksums after the last change to the records.
    UpdAllCheckSums(true);
  }
  InvalidateWallIndex();
  // The cleanup from here on also runs when packing was skipped, so neither the translation tables
  // nor the locks are left behind.
  DisposeTransTables();
  RestoreElemTables(states);
  // The hints name free slots of the tables as they were before packing.
  ClearFreeSlotHints();
  // With no record left, no section number is in use and counting can start again at 1.
  if (sectionDb && AllTablesEmpty()) SetSectIdCounter(1);
  return compacted;
}
