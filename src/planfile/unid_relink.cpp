/*
 * Repairs references whose element index was lost by finding the target again through its unique
 * id. CopyDims saves the dimension and room tables in a slot beforehand; RelinkByUnId later walks
 * the current tables, takes part and target id from the saved record with the same unique id, and
 * looks up which element carries that id now. Slot 1 serves records owned by the current member,
 * slot 0 the others. Where no saved record exists, the id still stored in the reference is used.
 * The slots last until they are refilled or disposed of.
 */
#include "planfile/unid_relink.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "base/room_edge_ref.h"
#include "database/compaction.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int kSavedTables = 5;
// The position in this list is the index into the tables, counts and maps of a slot. kRoomType has
// to stay in it, because CopyRoomData uses its position without testing for -1.
constexpr ElemTypeCode kSavedTypes[kSavedTables] = {kDimElemType, kLevDimType, kRadDimType, kAngDimType, kRoomType};
constexpr ElemTypeCode kFreeLabelOwner = 9;
constexpr int16_t kSetLabelField = kFieldSet * 1000 + 207;

// The stored places of the references and the unique ids of their targets.
static_assert(offsetof(DimElem, ref) == 104 && offsetof(DimElem, refValid) == 196);
static_assert(offsetof(LevDim, ceil) == 80 && offsetof(LevDim, word140) == 140);
static_assert(offsetof(RadDim, refValid) == 100 && offsetof(RadDim, ref) == 104);
static_assert(offsetof(AngDim, refs) == 96 && offsetof(AngDim, refUnIds) == 168);
static_assert(offsetof(Room, roomData) == 256);
static_assert(offsetof(Label, owner) == 116 && offsetof(Label, ownerKind) == 147 && offsetof(Label, rsv268) == 268);

struct DimCopies {
  int32_t counts[kSavedTables] = {};
  tb::Handle tables[kSavedTables] = {};
  std::vector<tb::Handle> roomData;  // private block n is roomData[n - 1]: the entries of a saved room
};

// Indexed by ownership: 1 for records of the current member, 0 for all others.
DimCopies gSlots[2];

int TableOf(ElemTypeCode type) {
  for (int t = 0; t < kSavedTables; ++t) {
    if (kSavedTypes[t] == type) return t;
  }
  return -1;
}

// The handles are released one by one first, because assigning a fresh DimCopies only forgets
// their values and does not free the blocks.
void FreeSlot(DimCopies* s) {
  for (tb::Handle& h : s->tables) KillHandle(&h);
  for (tb::Handle& h : s->roomData) KillHandle(&h);
  *s = DimCopies{};
}

// Without the hook the member id is 0, so records with owner id 0 then count as the member's.
int16_t CurMember() { return GetCoreHooks().curMemberId != nullptr ? GetCoreHooks().curMemberId() : 0; }

bool OwnedByMember(const ElemHead& head) { return head.ownerId == CurMember(); }

// A copy of count records of a table handle (no more than it holds); null with a count of 0.
bool CopyTable(tb::Handle src, int32_t count, int32_t recSize, tb::Handle* out, int32_t* kept) {
  *out = nullptr;
  *kept = 0;
  // Nothing to copy is a success with a null handle; only a failed allocation returns false. If
  // the count says 10 but the handle holds 8 records, 8 are kept.
  if (src == nullptr || *src == nullptr || count <= 0) return true;
  const int32_t held = tb::GetHandleSize(src) / recSize;
  const int32_t n = count < held ? count : held;
  if (n <= 0) return true;
  tb::Handle h = tb::NewHandle(n * recSize);
  if (h == nullptr) return false;
  std::memcpy(*h, *src, static_cast<size_t>(n) * static_cast<size_t>(recSize));
  *out = h;
  *kept = n;
  return true;
}

// The saved room copies of the slot's ownership take private numbers for their boundary data.
bool CopyRoomData(DimCopies* s, bool member) {
  const int t = TableOf(kRoomType);
  for (int32_t i = 1; i <= s->counts[t]; ++i) {
    char* rec = *s->tables[t] + static_cast<size_t>(i - 1) * kRoomRecSize;
    Room room;
    std::memcpy(&room, rec, sizeof room);
    // Stays 0 for rooms that are not live, belong to the other ownership or have no data. It
    // replaces the heap index in the copy, which would otherwise be taken for a private number by
    // GetOldRoomData.
    int32_t priv = 0;
    if (room.head.state > 0 && OwnedByMember(room.head) == member && room.roomData > 0) {
      tb::Handle data = nullptr;
      if (GetRoomDataMemo(room.roomData, &data) && data != nullptr) {
        try {
          s->roomData.push_back(data);
        } catch (const std::bad_alloc&) {
          // This block is not in the slot yet, so it is freed here; those already stored are freed
          // when CopyDims clears the slot.
          KillHandle(&data);
          return false;
        }
        // Taken after the push, so numbering starts at 1 and 0 remains free to mean no data.
        priv = static_cast<int32_t>(s->roomData.size());
      }
    }
    // The table copy may have moved while the block was read.
    rec = *s->tables[t] + static_cast<size_t>(i - 1) * kRoomRecSize;
    std::memcpy(rec + offsetof(Room, roomData), &priv, sizeof priv);
  }
  return true;
}

// unique id -> index of the first live record with it, for one table.
using UnIdMap = std::unordered_map<int32_t, int32_t>;

void MapTable(tb::Handle h, int32_t count, int32_t recSize, UnIdMap* map) {
  map->clear();
  if (h == nullptr || *h == nullptr || count <= 0) return;
  const int32_t held = tb::GetHandleSize(h) / recSize;
  const int32_t n = count < held ? count : held;
  for (int32_t i = 1; i <= n; ++i) {
    ElemHead head;
    std::memcpy(&head, *h + static_cast<size_t>(i - 1) * recSize, sizeof head);
    // emplace does not replace an existing entry, so of two live records with one id the lower
    // index wins. Id 0 means none and is left out.
    if (head.state > 0 && head.unId != 0) map->emplace(head.unId, i);
  }
}

// The lookups of one re-link pass: the element tables of the database in use by type, and the saved
// tables by slot, each mapped once.
class Lookups {
 public:
  int32_t FindElem(ElemTypeCode type, int32_t unId) {
    const ElemTableInfo* info = GetElemTableInfo(type);
    if (info == nullptr || unId == 0) return 0;
    // The map is filled when a type is first asked for and reused afterwards, so elements must not
    // be added or renumbered while this object is in use.
    auto [it, fresh] = cur_.try_emplace(type);
    if (fresh) MapTable(ElemHdls()[info->slot], ElemCounts()[info->countWord], info->recSize, &it->second);
    auto found = it->second.find(unId);
    return found != it->second.end() ? found->second : 0;
  }
  // The saved record of the type and unique id, copied into out.
  bool OldDim(ElemTypeCode type, int32_t unId, bool member, void* out) {
    // out must have room for a whole record of the type, since the full record size is copied.
    const int t = TableOf(type);
    if (t < 0 || unId == 0) return false;
    const DimCopies& s = gSlots[member ? 1 : 0];
    UnIdMap& map = saved_[member ? 1 : 0][t];
    if (!mapped_[member ? 1 : 0][t]) {
      MapTable(s.tables[t], s.counts[t], GetElemRecSize(type), &map);
      mapped_[member ? 1 : 0][t] = true;
    }
    auto found = map.find(unId);
    // A table that was not saved gives an empty map, so this exit also keeps the null handle below
    // from being dereferenced.
    if (found == map.end()) return false;
    const int32_t size = GetElemRecSize(type);
    std::memcpy(out, *s.tables[t] + static_cast<size_t>(found->second - 1) * size, static_cast<size_t>(size));
    return true;
  }

 private:
  std::unordered_map<ElemTypeCode, UnIdMap> cur_;
  UnIdMap saved_[2][kSavedTables];
  bool mapped_[2][kSavedTables] = {};
};

// The saved part and target id go into a lost reference (each only where it differs).
void CopyRefDetail(const StoredElemRef& old, uint32_t oldUnId, StoredElemRef* ref, uint32_t* unId) {
  // The saved index is not copied, since it is out of date; FindRefTarget sets the new one. The
  // kind stays as it is in the current reference.
  if (ref->part != old.part) ref->part = old.part;
  if (*unId != oldUnId) *unId = oldUnId;
}

// The reference's index from the element that has its target's unique id; none: index and id 0.
// False when the target is gone.
bool FindRefTarget(Lookups* look, ElemTypeCode type, StoredElemRef* ref, uint32_t* unId) {
  // A kind without an element type counts as a missing target. If id 4711 now belongs to record
  // 12, the index becomes 12; if no live record has it, index and id both become 0.
  const int32_t ind = type != 0 ? look->FindElem(type, static_cast<int32_t>(*unId)) : 0;
  ref->index = ind;
  if (ind == 0) *unId = 0;
  return ind != 0;
}

// Kind 0 means there is no reference, so nothing can be lost; with any other kind, an index of 0
// or below is lost.
bool Lost(const StoredElemRef& ref) { return ref.kind != 0 && ref.index <= 0; }

// Callers edit a copy of the record, so a change reaches the table only through WriteBack.
template <typename T>
T ReadRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// The record's address is fetched anew rather than carried over from the read. The checksum comes
// last because it has to cover the bytes just copied in.
template <typename T>
void WriteBack(ElemTypeCode type, int32_t ind, const T& r) {
  void* rec = GetElemRec(type, ind);
  std::memcpy(rec, &r, sizeof r);
  UpdElemCheckSum(rec, false);
}


void RelinkDimElems(Lookups* look) {
  for (int32_t i = 1; i <= CountOf(kDimElemType); ++i) {
    DimElem d = ReadRec<DimElem>(kDimElemType, i);
    if (d.head.state <= 0 || !Lost(d.ref)) continue;
    DimElem old;
    if (look->OldDim(kDimElemType, d.head.unId, OwnedByMember(d.head), &old)) {
      // The saved id goes in before the search, because FindRefTarget looks for whatever id the
      // reference holds. Without a saved record it searches by the current one.
      CopyRefDetail(old.ref, old.refValid, &d.ref, &d.refValid);
    }
    FindRefTarget(look, ItemRefType(d.ref.kind), &d.ref, &d.refValid);
    WriteBack(kDimElemType, i, d);
  }
}

constexpr uint8_t kSlabRefKind = 11;

void RelinkLevDims(Lookups* look) {
  for (int32_t i = 1; i <= CountOf(kLevDimType); ++i) {
    LevDim d = ReadRec<LevDim>(kLevDimType, i);
    // An id of 0 means the dimension names no slab, and a positive ceil is still intact; both are
    // left alone.
    if (d.head.state <= 0 || d.word140 == 0 || d.ceil > 0) continue;
    LevDim old;
    if (look->OldDim(kLevDimType, d.head.unId, OwnedByMember(d.head), &old)) d.word140 = old.word140;
    // The record stores only an index and an id, so a temporary reference is built to use the
    // common search.
    StoredElemRef ref{kSlabRefKind, 0, 0, d.ceil};
    FindRefTarget(look, ItemRefType(kSlabRefKind), &ref, &d.word140);
    // FindRefTarget clears the id when the slab is gone, and the index is then stored as -1, not 0
    // as in the other dimensions.
    d.ceil = d.word140 == 0 ? -1 : ref.index;
    WriteBack(kLevDimType, i, d);
  }
}

void RelinkRadDims(Lookups* look) {
  for (int32_t i = 1; i <= CountOf(kRadDimType); ++i) {
    RadDim d = ReadRec<RadDim>(kRadDimType, i);
    if (d.head.state <= 0 || !Lost(d.ref)) continue;
    RadDim old;
    if (look->OldDim(kRadDimType, d.head.unId, OwnedByMember(d.head), &old)) {
      CopyRefDetail(old.ref, old.refValid, &d.ref, &d.refValid);
    }
    FindRefTarget(look, ItemRefType(d.ref.kind), &d.ref, &d.refValid);
    WriteBack(kRadDimType, i, d);
  }
}

void RelinkAngDims(Lookups* look) {
  for (int32_t i = 1; i <= CountOf(kAngDimType); ++i) {
    AngDim d = ReadRec<AngDim>(kAngDimType, i);
    if (d.head.state <= 0) continue;
    bool any = false;
    // All four references are tested first, so a record with none lost is neither rewritten nor
    // given a new checksum.
    for (const StoredElemRef& r : d.refs) any = any || Lost(r);
    if (!any) continue;
    AngDim old;
    const bool found = look->OldDim(kAngDimType, d.head.unId, OwnedByMember(d.head), &old);
    for (int k = 0; k < 4; ++k) {
      // Each reference is judged by itself: if only the second is lost, the other three keep their
      // index, part and id.
      if (!Lost(d.refs[k])) continue;
      if (found) CopyRefDetail(old.refs[k], old.refUnIds[k], &d.refs[k], &d.refUnIds[k]);
      FindRefTarget(look, ItemRefType(d.refs[k].kind), &d.refs[k], &d.refUnIds[k]);
    }
    WriteBack(kAngDimType, i, d);
  }
}

// A room edge reference names a wall (a face or a corner of it).
bool LostEdge(const RoomEdgeRef& r) { return r.kind != kRoomRefNone && r.wall <= 0; }

// Converts the edge to the common reference form and back. The lookup uses the wall type whatever
// the kind is, because the kind only tells which place on the wall is meant. A null old leaves the
// edge's own part and id in use.
void RelinkEdge(Lookups* look, const RoomEdgeRef* old, RoomEdgeRef* r) {
  StoredElemRef ref{r->kind, 0, r->part, r->wall};
  uint32_t unId = static_cast<uint32_t>(r->unId);
  if (old != nullptr) {
    const StoredElemRef oldRef{old->kind, 0, old->part, old->wall};
    CopyRefDetail(oldRef, static_cast<uint32_t>(old->unId), &ref, &unId);
  }
  FindRefTarget(look, kWallType, &ref, &unId);
  r->part = ref.part;
  r->wall = ref.index;
  r->unId = static_cast<int32_t>(unId);
}

void RelinkRooms(Lookups* look) {
  for (int32_t i = 1; i <= CountOf(kRoomType); ++i) {
    const Room room = ReadRec<Room>(kRoomType, i);
    if (room.head.state <= 0 || room.roomData <= 0) continue;
    tb::Handle h = nullptr;
    // h is this function's own handle to the boundary data and is released on each path after this
    // point.
    if (!GetRoomDataMemo(room.roomData, &h) || h == nullptr) continue;
    const int32_t n = tb::GetHandleSize(h) / static_cast<int32_t>(sizeof(RoomDataEntry));
    std::vector<RoomDataEntry> entries;
    try {
      entries.resize(static_cast<size_t>(n > 0 ? n : 0));
    } catch (const std::bad_alloc&) {
      KillHandle(&h);
      // When memory is short only this room is skipped, with its references unchanged; the loop
      // goes on with the next.
      continue;
    }
    if (n > 0) std::memcpy(entries.data(), *h, static_cast<size_t>(n) * sizeof(RoomDataEntry));
    KillHandle(&h);
    bool any = false;
    // Entry 0 is left out of both the test and the repair and is written back as it was read.
    for (int32_t e = 1; e < n; ++e) any = any || LostEdge(entries[e].arrive) || LostEdge(entries[e].leave);
    if (!any) continue;
    const bool member = OwnedByMember(room.head);
    Room old;
    const char* oldData = nullptr;
    int32_t oldBytes = 0;
    // old.roomData holds the private number given by CopyRoomData, not a heap index, so the lookup
    // needs the same ownership as the saved record.
    if (look->OldDim(kRoomType, room.head.unId, member, &old)) oldData = GetOldRoomData(old.roomData, member, &oldBytes);
    const int32_t oldN = oldData != nullptr ? oldBytes / static_cast<int32_t>(sizeof(RoomDataEntry)) : 0;
    for (int32_t e = 1; e < n; ++e) {
      RoomDataEntry was{};
      // Entries are paired by position. With 6 entries now and 4 saved, entries 1 to 3 take the
      // saved detail, while 4 and 5 rely on their own ids.
      const bool haveOld = e < oldN;
      if (haveOld) std::memcpy(&was, oldData + static_cast<size_t>(e) * sizeof(RoomDataEntry), sizeof was);
      if (LostEdge(entries[e].arrive)) RelinkEdge(look, haveOld ? &was.arrive : nullptr, &entries[e].arrive);
      if (LostEdge(entries[e].leave)) RelinkEdge(look, haveOld ? &was.leave : nullptr, &entries[e].leave);
    }
    // The stored block is located only after all lookups are done. The entry count has not
    // changed, so the data fits over the old bytes, and the checksum is renewed afterwards.
    char* data = GetRoomDataMemoData(room.roomData);
    if (data == nullptr) continue;
    std::memcpy(data, entries.data(), static_cast<size_t>(n) * sizeof(RoomDataEntry));
    UpdMemoCheckSum(room.roomData);
  }
}

// Labels have no saved copy: the owner's unique id comes from rsv268 in the label itself.
void RelinkLabels(Lookups* look) {
  for (int32_t i = 1; i <= CountOf(kLabelType); ++i) {
    Label l = ReadRec<Label>(kLabelType, i);
    const ElemTypeCode ownerType = l.ownerKind;
    if (l.head.state <= 0 || ownerType == kFreeLabelOwner || l.owner > 0) continue;
    const int32_t owner = look->FindElem(ownerType, static_cast<int32_t>(l.rsv268));
    if (owner == 0) {
      // A label whose owner is gone is taken out of use through its state instead of being kept
      // with a dead link.
      l.head.state = 0;
      WriteBack(kLabelType, i, l);
      continue;
    }
    l.owner = owner;
    WriteBack(kLabelType, i, l);
    // The owner's label field, through its type's field store (a type without one keeps nothing).
    SetElemField(ownerType, owner, kSetLabelField, &i);
  }
}

}  // namespace

bool CopyDims(int16_t slot) {
  if (slot != 0 && slot != 1) return false;
  DimCopies& s = gSlots[slot];
  // The slot is emptied first and again on failure, so it holds either a complete copy or nothing.
  FreeSlot(&s);
  for (int t = 0; t < kSavedTables; ++t) {
    const ElemTableInfo* info = GetElemTableInfo(kSavedTypes[t]);
    if (!CopyTable(ElemHdls()[info->slot], ElemCounts()[info->countWord], info->recSize, &s.tables[t], &s.counts[t])) {
      FreeSlot(&s);
      return false;
    }
  }
  // Needs the room table copied above, which it walks and changes. The tables hold records of both
  // ownerships; only the boundary data is limited to the slot's own.
  if (!CopyRoomData(&s, slot == 1)) {
    FreeSlot(&s);
    return false;
  }
  return true;
}

bool GetOldDim(ElemTypeCode type, int32_t unId, bool ownedByMember, void* out) {
  const int t = TableOf(type);
  if (t < 0 || unId == 0 || out == nullptr) return false;
  const DimCopies& s = gSlots[ownedByMember ? 1 : 0];
  if (s.tables[t] == nullptr) return false;
  const int32_t size = GetElemRecSize(type);
  int32_t ind = 0;
  // Searches the saved table on each call, unlike the mapped lookup of a re-link pass. out must
  // hold a full record of the type.
  const ElemHead* rec = FindRecByUnId(s.tables[t], size, s.counts[t], unId, &ind);
  if (rec == nullptr) return false;
  std::memcpy(out, rec, static_cast<size_t>(size));
  return true;
}

const char* GetOldRoomData(int32_t heapIndex, bool ownedByMember, int32_t* bytes) {
  if (bytes != nullptr) *bytes = 0;
  const DimCopies& s = gSlots[ownedByMember ? 1 : 0];
  if (heapIndex < 1 || static_cast<size_t>(heapIndex) > s.roomData.size()) return nullptr;
  tb::Handle h = s.roomData[static_cast<size_t>(heapIndex - 1)];
  if (h == nullptr || *h == nullptr) return nullptr;
  if (bytes != nullptr) *bytes = tb::GetHandleSize(h);
  // The pointer leads into a block the slot still owns: the caller must not free it, and it ends
  // with the slot's next refill or disposal.
  return *h;
}

void RelinkByUnId() {
  // The lookups live for one pass only, so a later call maps the tables as they are then.
  Lookups look;
  RelinkDimElems(&look);
  RelinkLevDims(&look);
  RelinkRadDims(&look);
  RelinkAngDims(&look);
  RelinkRooms(&look);
  RelinkLabels(&look);
}

// Afterwards GetOldDim and GetOldRoomData find nothing, and a re-link has only the ids stored in
// the records.
void DisposeDimCopies() {
  FreeSlot(&gSlots[0]);
  FreeSlot(&gSlots[1]);
}
