#include "shared/id_ranges.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "base/room_edge_ref.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "database/window_services.h"
#include "edit/db_updates.h"
#include "platform/toolbox/memory.h"
#include "shared/cohortix_records.h"
#include "shared/reservations.h"
#include "shared/share_services.h"
#include "tools/camera_tool.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

bool WholeTable(tb::Handle ranges) {
  return ranges != nullptr && *ranges != nullptr &&
         GetHdlSize(ranges) == kSlotCount * static_cast<int32_t>(sizeof(UnIdRangeRec));
}

UnIdRangeRec RangeAt(tb::Handle ranges, int32_t slot) {
  UnIdRangeRec r;
  std::memcpy(&r, *ranges + slot * sizeof r, sizeof r);
  return r;
}

void PutRange(tb::Handle ranges, int32_t slot, const UnIdRangeRec& r) {
  std::memcpy(*ranges + slot * sizeof r, &r, sizeof r);
}

// Two ranges of the size from start fit below the largest id.
bool Fits(uint32_t start, uint32_t size) {
  return start != 0 && size != 0 && size <= 0x7FFFFFFFu / 2 && start <= 0x7FFFFFFFu - 2 * size;
}

}  // namespace

uint32_t NextRangeStart(tb::Handle ranges) {
  if (!WholeTable(ranges)) return 0;
  uint32_t top = static_cast<uint32_t>(std::max<int32_t>(GetUnIdCounter(), 0));
  for (int32_t s = 1; s < kSlotCount; ++s) {
    const UnIdRangeRec r = RangeAt(ranges, s);
    if (r.slot != 0) top = std::max({top, r.nextLast, r.lastId});
  }
  return top + 1;
}

uint32_t SetUpRange(tb::Handle ranges, int16_t slot) {
  if (!WholeTable(ranges) || slot < 1 || slot >= kSlotCount) return 0;
  UnIdRangeRec r = RangeAt(ranges, slot);
  if (r.slot != 0) return r.nextFirst;
  const uint32_t base = NextRangeStart(ranges);
  if (!Fits(base, kIdRangeSize)) return 0;
  r.slot = slot;
  r.lastId = base - 1;
  r.curFirst = base;
  r.curLast = base + kIdRangeSize - 1;
  r.nextFirst = base + kIdRangeSize;
  r.nextLast = base + 2 * kIdRangeSize - 1;
  PutRange(ranges, slot, r);
  return r.nextFirst;
}

uint32_t RenewRange(tb::Handle ranges, int16_t slot, uint32_t size) {
  if (!WholeTable(ranges) || slot < 1 || slot >= kSlotCount) return 0;
  UnIdRangeRec r = RangeAt(ranges, slot);
  if (r.slot == 0) return 0;
  if (r.lastId < r.curLast) return r.nextFirst;
  // Every id known, this slot's own included, lies below the start.
  const uint32_t start = NextRangeStart(ranges);
  if (r.lastId > r.nextLast) {
    // Ids beyond both ranges were handed out: a fresh current range above them (the ids in excess
    // are moved into it before they reach the project).
    if (!Fits(start, size)) return 0;
    r.curFirst = start;
    r.curLast = start + size - 1;
    r.lastId = start - 1;
    r.nextFirst = start + size;
    r.nextLast = start + 2 * size - 1;
  } else {
    if (!Fits(start, size)) return 0;
    r.lastId = std::max(r.lastId, r.nextFirst - 1);
    r.curFirst = r.nextFirst;
    r.curLast = r.nextLast;
    r.nextFirst = start;
    r.nextLast = start + size - 1;
  }
  PutRange(ranges, slot, r);
  return r.nextFirst;
}

namespace {

// An id above the boundary moved by the shift.
void MoveId(uint32_t* id, uint32_t boundary, uint32_t shift) {
  if (*id > boundary) *id += shift;
}

template <class Rec, class Fn>
void EachLive(ElemTypeCode type, Fn fn) {
  for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
    ElemHead* h = GetElemRec(type, i);
    if (h == nullptr || h->state <= 0) continue;
    Rec r;
    std::memcpy(&r, h, sizeof r);
    fn(r);
    std::memcpy(h, &r, sizeof r);
    UpdElemCheckSum(h, false);
  }
}

// A label of text kind 2 shows its element's unique id as its text: a moved id is written again.
void MoveLabelTextIds(uint32_t boundary, uint32_t shift) {
  constexpr uint8_t kLabelShowsId = 2;
  EachLive<Label>(kLabelType, [&](Label& l) {
    if (l.byte171 != kLabelShowsId) return;
    const size_t len = strnlen(l.text, sizeof l.text);
    if (len == 0 || len > 10) return;
    uint64_t id = 0;
    for (size_t k = 0; k < len; ++k) {
      if (l.text[k] < '0' || l.text[k] > '9') return;
      id = id * 10 + static_cast<uint64_t>(l.text[k] - '0');
    }
    if (id <= boundary || id + shift > UINT32_MAX) return;
    char text[sizeof l.text] = {};
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(id + shift)));
    std::memcpy(l.text, text, sizeof text);
  });
}

// The cameras a network set's links name by unique id.
void MoveCamLinkIds(uint32_t boundary, uint32_t shift) {
  for (int32_t i = 1, n = CountOf(kCamSetType); i <= n; ++i) {
    const ElemHead* h = GetElemRec(kCamSetType, i);
    if (h == nullptr || h->state <= 0) continue;
    CamSet set;
    std::memcpy(&set, h, sizeof set);
    if (set.link <= 0) continue;
    int32_t value = 0, count = 0;
    char* data = GetLinkMemoData(set.link, &value, &count);
    if (data == nullptr || count <= 0) continue;
    bool changed = false;
    for (int32_t e = 0; e < count; ++e) {
      CamLinkEntry entry;
      std::memcpy(&entry, data + static_cast<size_t>(e) * sizeof entry, sizeof entry);
      for (int32_t* cam : {&entry.camA, &entry.camB}) {
        const auto id = static_cast<uint32_t>(*cam);
        if (*cam == 0 || id <= boundary) continue;
        *cam = static_cast<int32_t>(id + shift);
        changed = true;
      }
      std::memcpy(data + static_cast<size_t>(e) * sizeof entry, &entry, sizeof entry);
    }
    if (changed) UpdMemoCheckSum(set.link);
  }
}

// The walls the boundary data of a room names by unique id.
void MoveRoomDataIds(uint32_t boundary, uint32_t shift) {
  for (int32_t i = 1, n = CountOf(kRoomType); i <= n; ++i) {
    const ElemHead* h = GetElemRec(kRoomType, i);
    if (h == nullptr || h->state <= 0) continue;
    Room room;
    std::memcpy(&room, h, sizeof room);
    if (room.roomData <= 0) continue;
    tb::Handle copy = nullptr;
    if (!GetRoomDataMemo(room.roomData, &copy) || copy == nullptr) continue;
    const int32_t entries = tb::GetHandleSize(copy) / static_cast<int32_t>(sizeof(RoomDataEntry));
    tb::DisposeHandle(copy);
    char* data = GetRoomDataMemoData(room.roomData);
    if (data == nullptr) continue;
    bool changed = false;
    for (int32_t e = 1; e < entries; ++e) {
      RoomDataEntry entry;
      std::memcpy(&entry, data + static_cast<size_t>(e) * sizeof entry, sizeof entry);
      for (RoomEdgeRef* ref : {&entry.arrive, &entry.leave}) {
        auto id = static_cast<uint32_t>(ref->unId);
        if (ref->kind == kRoomRefNone || id <= boundary) continue;
        ref->unId = static_cast<int32_t>(id + shift);
        changed = true;
      }
      std::memcpy(data + static_cast<size_t>(e) * sizeof entry, &entry, sizeof entry);
    }
    if (changed) UpdMemoCheckSum(room.roomData);
  }
}

constexpr uint8_t kVirtualSymbolKind = 5;

// The plan elements a section window's drawing names by unique id: the element a generated line
// (+104) or fill (+172) shows and the element a virtual symbol stands for. The section's own ids come
// from its own counter and stay.
void MoveSectionRefs(uint32_t boundary, uint32_t shift) {
  EachLive<Line>(kLineType, [&](Line& l) { MoveId(&l.word104, boundary, shift); });
  EachLive<Hatch>(kHatchType, [&](Hatch& h) { MoveId(&h.word172, boundary, shift); });
  EachLive<VirtSy>(kVirtSyType, [&](VirtSy& v) {
    if (v.kind != kVirtualSymbolKind || v.vsElemInd == 0) return;
    auto id = static_cast<uint32_t>(v.vsElemInd);
    MoveId(&id, boundary, shift);
    v.vsElemInd = static_cast<int32_t>(id);
  });
}

int32_t MovePlanIds(uint32_t boundary, uint32_t shift);

struct MovePass {
  uint32_t boundary, shift;
  std::vector<int16_t> sections;  // the section windows whose markers the member holds
  int32_t moved = 0;
};

// One database of the pass over all: the plan's ids and references, or a held section's references.
void MoveIdsInDb(void* context) {
  auto& p = *static_cast<MovePass*>(context);
  if (DbWinKind() != kSectionWinKind) {
    // The plan's pass comes first: the markers are read in its database.
    p.moved += MovePlanIds(p.boundary, p.shift);
    p.sections = HeldSectionWindows(CurMemberId());
    return;
  }
  const int16_t id = CurStoryInfo().current;
  if (std::find(p.sections.begin(), p.sections.end(), id) == p.sections.end()) return;
  MoveSectionRefs(p.boundary, p.shift);
  if (DbWinRef() != nullptr) SetWinRebuild(kSectionWinKind, true, DbWinRef());
}

int32_t MovePlanIds(uint32_t boundary, uint32_t shift) {
  int32_t moved = 0;
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    if (GetElemTableInfo(type) == nullptr) continue;
    for (int32_t i = 1, n = CountOf(type); i <= n; ++i) {
      ElemHead* h = GetElemRec(type, i);
      if (h == nullptr || h->state <= 0 || static_cast<uint32_t>(h->unId) <= boundary) continue;
      h->unId = static_cast<int32_t>(static_cast<uint32_t>(h->unId) + shift);
      UpdElemCheckSum(h, false);
      ++moved;
    }
  }
  EachLive<DimElem>(kDimElemType, [&](DimElem& d) { MoveId(&d.refValid, boundary, shift); });
  EachLive<LevDim>(kLevDimType, [&](LevDim& d) { MoveId(&d.word140, boundary, shift); });
  EachLive<RadDim>(kRadDimType, [&](RadDim& d) { MoveId(&d.refValid, boundary, shift); });
  EachLive<AngDim>(kAngDimType, [&](AngDim& d) {
    for (uint32_t& id : d.refUnIds) MoveId(&id, boundary, shift);
  });
  MoveRoomDataIds(boundary, shift);
  MoveLabelTextIds(boundary, shift);
  MoveCamLinkIds(boundary, shift);
  return moved;
}

}  // namespace

int32_t MoveUnIds(uint32_t boundary, uint32_t shift) {
  if (shift == 0) return 0;
  // Without a plan window the database in use is the plan's (nothing else to reach).
  WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return MovePlanIds(boundary, shift);
  MovePass pass{boundary, shift, {}};
  RunInAllDbs(MoveIdsInDb, &pass);
  SetDocChanged(plan, true);
  return pass.moved;
}
