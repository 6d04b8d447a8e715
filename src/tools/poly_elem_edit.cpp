/*
 * Applies an interactive edit to a polygon element (slab, roof, fill, room or outline Wall2) by
 * building a replacement and retiring the old element. An entry point opens an undo step;
 * EditElemPoly then reads the polygon and its per-vertex data into an Edit, takes the user's
 * input, changes that copy and stores it under a new index. The step's old-to-new map ties the two
 * elements together while they are drawn, and the old one is removed afterwards. EditedItem,
 * VertexShift and the drop mark carry the vertex changes to the selection marks, which must be
 * renumbered before the step ends.
 */
#include "tools/poly_elem_edit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/circle_constructions.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "plandraw/basic_elems.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_primitives.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "shell/point_input.h"
#include "shell/main_loop.h"
#include "tools/cursor_snap.h"
#include "tools/elem_action_inputs.h"
#include "tools/elem_edit_hooks.h"
#include "tools/old_roof_edit.h"
#include "tools/camera_edit.h"
#include "tools/section_edit.h"
#include "tools/spline_edit.h"
#include "tools/input_feedback.h"
#include "tools/line_services.h"
#include "tools/loop_tools.h"
#include "tools/poly_edge_offset.h"
#include "tools/poly_edit_finish.h"
#include "tools/poly_edit_hooks.h"
#include "tools/poly_edit_state.h"
#include "tools/poly_input.h"
#include "tools/roof_sides.h"
#include "tools/rubber_band.h"
#include "tools/rubber_outline.h"
#include "tools/snap_dirs.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "walls/wall2_links.h"
#include "windows/info_box.h"
#include "windows/option_popup.h"
#include "windows/prompt_stack.h"

// Declared ahead because the per-vertex helpers in the unnamed namespace below need it before its
// definition.
int32_t ContourOfVertexIn(const PolyBufs& p, int32_t v);

namespace {

// Tools by ToolCode.
constexpr int16_t kWallTool = 3, kWindowTool = 5, kDoorTool = 6, kSlabTool = 9, kOldRoofTool = 10,
                  kNewRoofTool = 11, kLinDimTool = 12, kRadDimTool = 13, kElDimTool = 15, kAngDimTool = 16,
                  kLabelTool = 18, kRoomTool = 19, kFillTool = 20, kSplineTool = 23, kSectionTool = 25,
                  kCameraTool = 26;
// Item kinds of the polygon elements.
constexpr uint8_t kSlabKind = 11, kNewRoofKind = 15, kPivotKind = 17, kFillKind = 22, kRoomStampKind = 33,
                  kRoomKind = 47, kWall2Kind = 55, kWall2VertexKind = 56;
// Must stay equal to sizeof(RoomDataEntry): RefreshRoomVertexRef copies a whole RoomDataEntry into
// one entry of this size.
constexpr int32_t kRoomDataEntry = 32;
constexpr int32_t kRoofSideEntry = 16;

// Set when a whole contour or the whole polygon disappears. BeginAction clears it, and
// RenumberVertexMarks then takes the vertex mark away instead of shifting it.
uint8_t gDropMark = 0;

// The result goes to BegUndoStep and EndUndoStep. A result of 0 means the tool has no action, and
// ToolActOnElem then leaves before a step is opened. ToolActOnEdge and ToolActInPoly repeat some
// of these numbers, so a change here has to be made there too.
int16_t UndoNameOf(int16_t tool) {
  switch (tool) {
    case kWallTool: return 1023;
    case kWindowTool:
    case kDoorTool:
    case kLinDimTool:
    case kElDimTool: return 1014;
    case kSlabTool: return 1011;
    case kOldRoofTool:
    case kNewRoofTool: return 1012;
    case kRadDimTool: return 1021;
    case kAngDimTool: return 1020;
    case kLabelTool: return 1016;
    case kRoomTool: return 1022;
    case kFillTool: return 1013;
    case kSplineTool: return 1019;
    case kSectionTool: return 1018;
    case kCameraTool: return 1015;
    default: return 0;
  }
}

// The prompts of choices 1 and 5, and of choice 2, by element tool (410: the wall tool's Wall2).
void ChoicePrompts(int16_t elemTool, int16_t* list1, int16_t* item1, int16_t* item2) {
  *list1 = 522;
  switch (elemTool) {
    case kSlabTool: *item1 = 20; *item2 = 30; break;
    case kNewRoofTool: *item1 = 19; *item2 = 31; break;
    case kRoomTool: *list1 = 545; *item1 = 36; *item2 = 37; break;
    case kFillTool: *item1 = 21; *item2 = 38; break;
    default: *item1 = 38; *item2 = 43; break;
  }
}

// The element of a polygon item kind.
ElemTypeCode PolyTypeOfKind(uint8_t kind) {
  // A result of 0 means "not a polygon element"; LiveIndex refuses type 0, so such a hit ends the
  // edit before any record is read.
  switch (kind) {
    case kSlabKind: return kCeilType;
    case kNewRoofKind: return kNewRoofType;
    case kFillKind: return kHatchType;
    case kRoomKind: return kRoomType;
    case kWall2Kind:
    case kWall2VertexKind: return kWall2Type;
    default: {
      // The point and edge kinds of the same elements.
      const ElemTypeCode t = KindToTypeCode(kind);
      return t == kCeilType || t == kNewRoofType || t == kHatchType || t == kRoomType || t == kWall2Type ? t : 0;
    }
  }
}

int16_t ChangeCodeOf(ElemTypeCode type) {
  switch (type) {
    case kCeilType: return kCeilChange;
    case kNewRoofType: return kNewRoofChange;
    case kHatchType: return kHatchChange;
    case kRoomType: return kRoomChange;
    case kWall2Type: return kWall2Change;
    default: return 0;
  }
}

// Indexes count from 1. The range is tested before the record is fetched, and a record whose state
// is 0 or less counts as not there.
bool LiveIndex(ElemTypeCode type, int32_t ind) {
  if (type == 0 || ind < 1 || ind > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(type, ind);
  return h != nullptr && h->state > 0;
}

// The result points into the stored record itself, not at a copy. Callers that go on to create
// elements copy the struct out first, and types without a polygon give nullptr.
PolySubRec* PolyField(ElemTypeCode type, int32_t ind) {
  ElemHead* h = GetElemRec(type, ind);
  if (h == nullptr) return nullptr;
  switch (type) {
    case kCeilType: return &reinterpret_cast<Ceil*>(h)->poly;
    case kNewRoofType: return &reinterpret_cast<NewRoof*>(h)->poly;
    case kHatchType: return &reinterpret_cast<Hatch*>(h)->poly;
    case kRoomType: return &reinterpret_cast<Room*>(h)->poly;
    case kWall2Type: return &reinterpret_cast<Wall2*>(h)->baseOutline;
    default: return nullptr;
  }
}

// The old -> new index of the step's map of a type (0 none).
int32_t MappedIndex(ElemTypeCode type, int32_t old) {
  // The map is a plain array of 4-byte indexes with the old index as subscript, so a 40-byte block
  // covers 0 to 9 and old index 10 gives 0. The size test is done in 64 bits so that a large index
  // cannot overflow it.
  tb::Handle map = GetElemMarkHdl(type);
  if (map == nullptr || *map == nullptr || old < 0) return 0;
  if (static_cast<int64_t>(old + 1) * 4 > tb::GetHandleSize(map)) return 0;
  int32_t v = 0;
  std::memcpy(&v, *map + static_cast<size_t>(old) * 4, 4);
  return v;
}
void SetMappedIndex(ElemTypeCode type, int32_t old, int32_t now) {
  // An index outside the map is dropped without a sign to the caller; a later MappedIndex then
  // gives 0 for it, which reads as "no new element".
  tb::Handle map = GetElemMarkHdl(type);
  if (map == nullptr || *map == nullptr || old < 0) return;
  if (static_cast<int64_t>(old + 1) * 4 > tb::GetHandleSize(map)) return;
  std::memcpy(*map + static_cast<size_t>(old) * 4, &now, 4);
}

// Per-vertex data kept parallel to the polygon: entries of a fixed size, entry 0 unused.
struct VertexData {
  int32_t entrySize = 0;
  std::vector<uint8_t> bytes;  // (point count + 1) entries
  bool present = false;
  int32_t Count() const { return entrySize > 0 ? static_cast<int32_t>(bytes.size()) / entrySize : 0; }
  uint8_t* At(int32_t i) { return bytes.data() + static_cast<size_t>(i) * entrySize; }
  // Puts k equal entries in front of entry at, so the old entry at moves to at + k. Without fill
  // the new entries are zero. At may equal Count(), which appends.
  void Insert(int32_t at, int32_t k, const uint8_t* fill) {
    std::vector<uint8_t> e(static_cast<size_t>(entrySize), 0);
    if (fill != nullptr) std::memcpy(e.data(), fill, static_cast<size_t>(entrySize));
    for (int32_t i = 0; i < k; ++i) {
      bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at) * entrySize, e.begin(), e.end());
    }
  }
  // Entries behind the range move down, so a caller that erases two ranges has to mind which one
  // goes first.
  void Erase(int32_t from, int32_t to) {  // entries from..to-1
    if (to <= from) return;
    bytes.erase(bytes.begin() + static_cast<ptrdiff_t>(from) * entrySize,
                bytes.begin() + static_cast<ptrdiff_t>(to) * entrySize);
  }
};

// Per-vertex data after a pass that dropped points: entry i of the result is the entry of the point
// kept[i] (1-based, entry 0 as it was) that point i comes from. Nothing changes for data that are not
// present or a map that does not give every point of the result.
void MapVertexData(VertexData* data, const std::vector<int32_t>& kept, int32_t pointCount) {
  if (!data->present || data->entrySize <= 0 || static_cast<int32_t>(kept.size()) != pointCount + 1) return;
  VertexData mapped = *data;
  // Starts from zeroed entries, so a point whose old number is out of range ends with empty data
  // instead of a neighbour's.
  mapped.bytes.assign(kept.size() * static_cast<size_t>(data->entrySize), 0);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] >= 0 && kept[i] < data->Count()) {
      std::memcpy(mapped.At(static_cast<int32_t>(i)), data->At(kept[i]), static_cast<size_t>(data->entrySize));
    }
  }
  *data = std::move(mapped);
}

// Reads an RMDT or RSID block checked against the polygon: one entry per point and entry 0.
bool ReadVertexData(int32_t memo, bool room, int32_t pointCount, VertexData* out) {
  *out = VertexData{};
  // Set even when there is no block, because EditElemPoly may give a roof its first side data
  // later and the entry arithmetic then needs the size.
  out->entrySize = room ? kRoomDataEntry : kRoofSideEntry;
  // Having no block is a valid state: the result is true with present left false, and the update
  // helpers then do nothing. False is kept for a block that cannot be read or does not fit the
  // polygon.
  if (memo <= 0) return true;
  if (!room) {
    out->present = ReadRoofSideEntries(memo, pointCount, &out->bytes);
    return out->present;
  }
  tb::Handle h = nullptr;
  const bool ok = GetRoomDataMemo(memo, &h);
  if (!ok || h == nullptr) {
    if (h != nullptr) KillHandle(&h);
    return false;
  }
  const int32_t size = tb::GetHandleSize(h);
  // With 5 points the block must hold 6 entries, which is 192 bytes for a room. A block of another
  // size is refused, since its entries could not be matched to points.
  const bool sized = size == (static_cast<int64_t>(pointCount) + 1) * out->entrySize;
  if (sized) out->bytes.assign(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + size);
  KillHandle(&h);
  out->present = sized;
  return sized;
}

// The closing entry of contour c equal to its first again.
void CloseVertexData(VertexData* d, const PolyBufs& p, int32_t c) {
  if (!d->present || c < 1 || c > p.ContourCount()) return;
  // Works with the numbering in p.ends, so p must already be the edited polygon when this runs.
  // The range test covers data that is still shorter than the polygon.
  const int32_t first = p.ends[c - 1] + 1, last = p.ends[c];
  if (last < d->Count()) std::memcpy(d->At(last), d->At(first), static_cast<size_t>(d->entrySize));
}

// The Wall2 outline vertex numbers that follow the polygon.
struct Wall2Verts {
  int32_t ref = 0, face1 = 0, face2 = 0;
  bool present = false;
};

// Gives the new number of outline vertex n after an edit, or 0 when that vertex is gone. For kind
// 4, v is the place and k the count change; for kinds 1 and 2, s is the contour's first point and
// first and last are offsets from it. Numbers of 0 or less come back as they are.
int32_t ShiftVertexRef(int32_t n, int16_t kind, int32_t v, int32_t k, int32_t s, int32_t first, int32_t last) {
  if (n <= 0) return n;
  switch (kind) {
    case 4:
      if (k > 0) return n >= v ? n + k : n;
      if (k < 0) {
        // With v = 5 and k = -2, vertices 5 and 6 are gone and give 0, while 7 becomes 5.
        if (n >= v && n <= v - k - 1) return 0;
        return n > v - k - 1 ? n + k : n;
      }
      return n;
    case 1:
      // With s = 1, first = 2 and last = 5, the vertices 3 to 5 were taken out: 2 stays, 4 gives 0
      // and 6 becomes 3.
      if (n < s + first) return n;
      if (n <= s + last - 1) return 0;
      return n - (last - first);
    case 2:
      // Here the run is all that was kept. With s = 1, first = 2 and last = 5, vertex 3 becomes 1
      // and 5 becomes 3, and a vertex outside the run gives 0.
      if (n < s + first || n > s + last - 1) return 0;
      return n + 1 - s - first;
    default: return n;
  }
}

void UpdWall2VertexRefs(Wall2Verts* w, int32_t v, int16_t kind, int32_t k, int32_t s, int32_t first, int32_t last) {
  if (!w->present) return;
  if (kind == 3) {
    tb::SysBeep(1);
    return;
  }
  // The two face numbers may end as 0 when their vertex is gone; the reference number below is
  // given another value in that case.
  w->face1 = ShiftVertexRef(w->face1, kind, v, k, s, first, last);
  w->face2 = ShiftVertexRef(w->face2, kind, v, k, s, first, last);
  if (w->ref > 0) {
    w->ref = ShiftVertexRef(w->ref, kind, v, k, s, first, last);
    if (w->ref == 0) w->ref = kind == 4 ? v + k : s + first;
  }
}

// Room vertex data (zeroed entries inserted) and roof side data (the entry of the point before
// copied) after an insertion of k points at v (kind 4) or a move of kind 0..3.
void UpdVertexData(VertexData* d, bool copyPrev, const PolyBufs& p, int32_t v, int16_t kind, int32_t k, int32_t s,
                   int32_t first, int32_t last, int32_t oldCount) {
  if (!d->present) return;
  // p already has the new numbering, and after a removal v can lie beyond its end, hence the limit
  // to the point count.
  const int32_t c = ContourOfVertexIn(p, std::min(v, p.PointCount()));
  switch (kind) {
    case 4: {
      std::vector<uint8_t> prev(static_cast<size_t>(d->entrySize), 0);
      // Entry v - 1 belongs to the edge that is being split, so copying it lets both halves keep
      // the same side kind. For v = 1 there is no entry before it and the zeroed one is used.
      if (copyPrev && v - 1 >= 1 && v - 1 < d->Count()) std::memcpy(prev.data(), d->At(v - 1), prev.size());
      d->Insert(v, k, copyPrev ? prev.data() : nullptr);
      break;
    }
    case 1: d->Erase(s + first, s + last); break;
    case 2:
      d->Erase(s + last, s + oldCount);
      d->Erase(s + 1, s + first);
      break;
    case 3: tb::SysBeep(1); return;
    default: break;
  }
  // An edit at the contour's first point changes entry first alone; this brings the closing entry
  // back in line with it. It also matters for kind 0, where nothing was inserted or erased.
  CloseVertexData(d, p, c);
}

// The two kinds of per-vertex data: room vertex data get zeroed entries for inserted points, roof
// side data copies of the entry of the point before.
void UpdRoomDataVerts(VertexData* d, const PolyBufs& p, int32_t v, int16_t kind, int32_t k, int32_t s, int32_t first,
                      int32_t last, int32_t oldCount) {
  UpdVertexData(d, false, p, v, kind, k, s, first, last, oldCount);
}
void UpdRoofSideVerts(VertexData* d, const PolyBufs& p, int32_t v, int16_t kind, int32_t k, int32_t s, int32_t first,
                      int32_t last, int32_t oldCount) {
  UpdVertexData(d, true, p, v, kind, k, s, first, last, oldCount);
}

// A moved room vertex takes its wall references anew from the wall under its new place (a wall's
// end, face or corner), or none off the walls.
void RefreshRoomVertexRef(VertexData* d, int32_t v, Coord pt) {
  if (!d->present || v < 1 || v >= d->Count()) return;
  TypeSet kinds{};
  EmptyTypeSet(&kinds);
  for (int16_t k = 1; k <= 3; ++k) AddToTypeSet(&kinds, k);
  tb::Point pix = CoordToPt(pt);
  Coord at = pt;
  SnapRef hit{};
  SnapCursorPt(&pix, &at, nullptr, &kinds, &hit, false, false);
  // The entry starts zeroed and is stored even when no wall was hit, which is how references to a
  // wall the vertex has left are cleared.
  RoomDataEntry e{};
  if (hit.kind >= 1 && hit.kind <= 3 && RoomVertexFirstRef(hit, pt, &e.arrive)) CompleteRoomVertexRef(&e, pt);
  for (RoomEdgeRef* h : {&e.arrive, &e.leave}) {
    if (h->kind == 0) continue;
    // The wall index can change from edit to edit, so the unique id is stored next to it for each
    // reference that names a wall.
    const SelItem item{1, 0, 1, h->wall};
    h->unId = GetSelElemUnId(&item);
  }
  std::memcpy(d->At(v), &e, sizeof e);
}

// The polygon edit being applied: the element, its copied polygon and per-vertex data.
struct Edit {
  ElemTypeCode type = 0;
  int32_t ind = 0;
  int16_t elemTool = 0;
  // Its poly number stays 0 until WritePoly has made a block for the copy; until then there is
  // nothing to dispose of.
  PolySubRec ref{};         // the copy's sub-record
  PolyBufs p;               // the copy's polygon
  VertexData roomData;
  VertexData roofSides;
  int16_t sideSummary = 0;
  Wall2Verts wall2;
};

}  // namespace

// Stores p in the block that ref names, making a block first when ref->poly is 0. Callers that
// want a copy must therefore set ref->poly to 0 beforehand, or the original polygon is
// overwritten. On failure ref may already name a new block, which the caller has to dispose of.
bool WritePoly(PolySubRec* ref, const PolyBufs& p) {
  if (ref->poly <= 0) {
    ref->poly = NewPolyMemoInd();
    if (ref->poly <= 0) return false;
  }
  if (!ReplacePolyMemo(ref->poly, p.coords.data(), p.ends.data(), p.arcs.empty() ? nullptr : p.arcs.data(),
                       p.PointCount(), p.ContourCount(), p.ArcCount())) {
    return false;
  }
  // The counts are set after the block was written, so a failed write leaves ref with its former
  // counts.
  ref->pointCount = p.PointCount();
  ref->contourCount = p.ContourCount();
  ref->arcCount = p.ArcCount();
  return true;
}

namespace {

int32_t WriteVertexData(const VertexData& d, bool room) {
  // Both "no data" and "could not be stored" give 0. A caller that has to tell them apart compares
  // the result with d.present, as DupPolyElemForEdit does.
  if (!d.present) return 0;
  const int32_t memo = NewPolyMemoInd();
  if (memo <= 0) return 0;
  // Entry 0 is unused and not counted, so 6 entries are passed on as 5 points.
  const int32_t n = d.Count() - 1;
  const bool ok = room ? PutRoomDataMemoFrom(memo, d.bytes.data(), n) : PutRoofSideMemoFrom(memo, d.bytes.data(), n);
  return ok ? memo : 0;
}

// A new record of the element's type that takes over the old one but for the polygon and the data
// kept per vertex; the old one is marked selected so that the selection passes to the new one.
int32_t NewPolyOwner(const Edit& e, int32_t roomMemo, int32_t roofMemo) {
  const int32_t old = e.ind;
  // The edit left no points. No record is made, yet the old element is still marked selected; the
  // result 0 does not raise the memory flag, so the caller goes on to draw and remove the old
  // element.
  if (e.ref.pointCount == 0) {
    SetElemSelFlag(e.type, old, true);
    return 0;
  }
  const int32_t now = NewElemIndOfType(e.type);
  if (now <= 0) {
    SetMemFullFlag();
    return 0;
  }
  int32_t recSize = 0;
  const ElemHead* src = GetElemRecSized(e.type, old, &recSize);
  if (src == nullptr || recSize <= 0) {
    SetMemFullFlag();
    return 0;
  }
  // The bytes are copied out here, so the label, note and dependant copies made below do not rely
  // on src staying valid.
  std::vector<uint8_t> rec(reinterpret_cast<const uint8_t*>(src), reinterpret_cast<const uint8_t*>(src) + recSize);
  PolyEditHooks& hooks = PolyEditRoutines();
  // The new record must not share a label with the old one, which is about to be removed. Without
  // a copy routine the label number becomes 0, so the new element simply has no label.
  auto dupLabel = [&](int32_t* label) {
    if (*label > 0) *label = hooks.dupLabel != nullptr ? hooks.dupLabel(*label, now, reinterpret_cast<const ElemHead*>(rec.data())->unId) : 0;
  };
  switch (e.type) {
    case kCeilType: {
      Ceil c;
      std::memcpy(&c, rec.data(), sizeof c);
      c.poly = e.ref;
      dupLabel(&c.label);
      UpdCeilExtent(&c);
      PutCeilRec(now, &c);
      break;
    }
    case kNewRoofType: {
      NewRoof r;
      std::memcpy(&r, rec.data(), sizeof r);
      r.poly = e.ref;
      r.roofSide = roofMemo;
      RoofSideSummary(&r) = e.sideSummary;
      dupLabel(&r.label);
      UpdNewRoofExtent(&r);
      PutNewRoofRec(now, &r);
      break;
    }
    case kHatchType: {
      Hatch h;
      std::memcpy(&h, rec.data(), sizeof h);
      h.poly = e.ref;
      SetMappedIndex(kHatchType, old, now);
      if (h.areaNote > 0 && LiveIndex(kNoteType, h.areaNote)) {
        // The area text is a note of its own. The new fill gets a copy that names it as owner; if
        // no note can be made, the fill is stored without one and the memory flag stops the edit.
        const int32_t note = NewNoteInd();
        if (note > 0) {
          Note n;
          std::memcpy(&n, GetElemRec(kNoteType, h.areaNote), sizeof n);
          n.owner = now;
          PutNoteRec(note, &n);
          h.areaNote = note;
        } else {
          h.areaNote = 0;
          SetMemFullFlag();
        }
      }
      dupLabel(&h.label);
      UpdHatchBox(&h);
      PutHatchRec(now, &h);
      if (h.areaNote > 0 && hooks.updHatchAreaText != nullptr) hooks.updHatchAreaText(now);
      break;
    }
    case kRoomType: {
      Room r;
      std::memcpy(&r, rec.data(), sizeof r);
      r.poly = e.ref;
      r.roomData = roomMemo;
      if (r.addPar > 0) {
        int32_t par = r.addPar;
        // The block must be duplicated, otherwise the old and the new room would name the same
        // one. This happens before the record is stored, so a failure leaves the new index without
        // a room record written here.
        DupAddParMemo(&par);
        if (par <= 0) {
          SetMemFullFlag();
          return 0;
        }
        r.addPar = par;
      }
      PutRoomRec(now, &r);
      // The extent is worked out on the stored record, after PutRoomRec, unlike the other types,
      // which finish their local copy first.
      UpdRoomExtent(now, reinterpret_cast<Room*>(GetElemRec(kRoomType, now)));
      break;
    }
    case kWall2Type: {
      Wall2 w;
      std::memcpy(&w, rec.data(), sizeof w);
      w.baseOutline = e.ref;
      if (e.wall2.present) {
        w.refFaceVertex = e.wall2.ref;
        w.faceVertex1 = e.wall2.face1;
        w.faceVertex2 = e.wall2.face2;
      }
      // The worked-out outline and the connections belong to the old Wall2's place among its
      // neighbours. They start empty here, and DrwReplacedPasses links the new Wall2 just before
      // drawing it.
      std::memset(&w.workOutline, 0, sizeof w.workOutline);
      std::memset(w.conn, 0, sizeof w.conn);
      dupLabel(&w.label);
      // The old Wall2's gables, doors and windows go with it when it is removed: the new one gets
      // copies of its own (without the copy routine it gets none rather than the old one's).
      const bool ownChains = hooks.dupWall2Dependants != nullptr;
      if (!ownChains) w.firstGable = w.firstDoor = w.firstWind = 0;
      UpdWall2Extent(&w);
      PutWall2Rec(now, &w);
      // Returns before the map entry is written. On failure the routine has already freed the new
      // record and raised the memory flag, so the map must not point at it.
      if (ownChains && !hooks.dupWall2Dependants(now, old)) return 0;
      break;
    }
    default: return 0;
  }
  // From here on drawing, completion, splitting and removal find the new element through its old
  // index. An edit has to reach this line before any of them is called for a replacement.
  SetMappedIndex(e.type, old, now);
  SetElemSelFlag(e.type, old, true);
  return now;
}

}  // namespace

// Call this after the drawing, since the erase pass still needs the old record. When the map has
// no new index, the element is just removed and no change is logged.
void RmveReplacedPolyElem(ElemTypeCode type, int32_t old) {
  const int32_t now = MappedIndex(type, old);
  switch (type) {
    case kCeilType: RmveCeil(old); break;
    case kNewRoofType: RmveNewRoof(old); break;
    case kHatchType: RmveHatch(old); break;
    case kRoomType: RmveRoom(old); break;
    case kWall2Type:
      // Takes the Wall2 out of its links while its record still exists.
      UnlinkWall2(old);
      RmveWall2(old);
      break;
    default: return;
  }
  if (now > 0) LogElemChange(ChangeCodeOf(type), now);
}

namespace {

// The old element drawn away (its erase pass, which also takes back its snap points) and the new one
// drawn. A room is drawn by DrwRoomForEdit; a Wall2 is unlinked and the new one linked in between.
void DrwReplacedPasses(ElemTypeCode type, int32_t old) {
  const int32_t now = MappedIndex(type, old);
  if (type == kRoomType) {
    // DrwRoomForEdit ignores an index of 0, so a room without a replacement is only drawn away.
    DrwRoomForEdit(old, false, false);
    DrwRoomForEdit(now, false, true);
    return;
  }
  // Recording on: the old element's display-list records and snap points go with its erase pass,
  // the new one's are written, so that the window's later updates draw the new element.
  const uint8_t savedErase = EraseMode(), savedRecording = ImmediateMode();
  // Both modes are shared by the whole drawing code, so they are saved above and put back at the
  // end.
  ImmediateMode() = 1;
  EraseMode() = 1;
  DrwElem(type, old);
  EraseMode() = 0;
  if (type == kWall2Type && now > 0) UpdWall2Links(now, 0, 0);
  if (now > 0) DrwElem(type, now);
  EraseMode() = savedErase;
  ImmediateMode() = savedRecording;
}

// The plan window's port rectangle (empty when there is no port).
tb::Rect PortRect() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port != nullptr ? port->portRect : tb::Rect{0, 0, 0, 0};
}

// The point input from start, with the figure the flags chose; false when cancelled.
bool InputFrom(Coord start, Coord* out, int16_t kind) {
  // The kind holds for this one input and is set back to 0 afterwards, whether a point was given
  // or not.
  PointInputKind() = kind;
  SnapInfo snap{};
  *out = start;
  const uint8_t done = InputPointFrom(start, out, SnapInfo{}, &snap, nullptr);
  PointInputKind() = 0;
  // A raised memory flag counts as a cancelled input, so callers need not test it separately at
  // this point.
  return done != 0 && MemFullFlag() == 0;
}

// The vertex before v in its contour (for a first vertex, the one before the closing point) and the
// contour's first and closing points.
void Neighbours(const PolyBufs& p, int32_t v, int32_t* prev, int32_t* first, int32_t* last) {
  // In a contour with points 1 to 5, where 5 closes it, vertex 1 has 4 as its predecessor. Point 5
  // is no use there, because it lies on vertex 1 itself.
  const int32_t c = ContourOfVertexIn(p, v);
  *first = p.ends[c - 1] + 1;
  *last = p.ends[c];
  *prev = v == *first ? *last - 1 : v - 1;
}

// Looks at the edge that starts at v. A result of 0 stands for a straight edge.
double ArcAngleAt(const PolyBufs& p, int32_t v) {
  for (const PolyArc& a : p.arcs) {
    if (a.begInd == v) return a.arcAng;
  }
  return 0.0;
}

}  // namespace

void DrwReplacedPolyElem(ElemTypeCode type, int32_t old) { DrwReplacedPasses(type, old); }

// Runs both drawing passes with an empty clip, so the display records and snap points change while
// no pixel does. It suits edits that look the same on screen, such as a point added on an edge.
void DrwReplacedPolyElemHidden(ElemTypeCode type, int32_t old) {
  tb::RgnHandle saved = nullptr;
  SaveClipEmpty(&saved);
  DrwReplacedPasses(type, old);
  RestoreClip(&saved, nullptr);
  if (type == kHatchType) {
    // The fill's pixels stay as they were: nothing of the window waits for an update for it.
    const tb::Rect r = PortRect();
    tb::ValidRect(&r);
  }
}

// With normal false this is the erase pass. Recording is switched on in both cases so that the
// display list follows what is drawn.
void DrwRoomForEdit(int32_t room, bool intoEmptyClip, bool normal) {
  if (room <= 0) return;
  tb::RgnHandle saved = nullptr;
  if (intoEmptyClip) SaveClipEmpty(&saved);
  const uint8_t savedErase = EraseMode(), savedRecording = ImmediateMode();
  ImmediateMode() = 1;
  EraseMode() = normal ? 0 : 1;
  DrwElem(kRoomType, room);
  EraseMode() = savedErase;
  ImmediateMode() = savedRecording;
  if (intoEmptyClip) RestoreClip(&saved, nullptr);
}

void DrwVertexMoveArea(ElemTypeCode type, int32_t old, Coord prev, Coord next, Coord newPos, Coord oldPos) {
  const int32_t now = MappedIndex(type, old);
  switch (type) {
    case kCeilType:
    case kNewRoofType: {
      // The two old edges go in white at the element's pen width; the old element's erase pass then
      // runs with the pen hidden (its fill goes, its other edges stay), and the new one is drawn.
      const PolySubRec* ref = PolyField(type, old);
      // The old record is still there at this point, because it is removed after the drawing.
      // Without a polygon field the line falls back to one pixel.
      const int16_t width = std::max<int16_t>(1, ref != nullptr ? GetPenPixWidth(ref->pen) : 1);
      const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
      tb::RGBColor fore{};
      tb::GetForeColor(&fore);
      tb::RGBForeColor(&white);
      DrwPenLine(width, CoordToPt(prev), CoordToPt(oldPos));
      DrwPenLine(width, CoordToPt(oldPos), CoordToPt(next));
      tb::RGBForeColor(&fore);
      tb::PenNormal();
      const uint8_t savedErase = EraseMode(), savedRecording = ImmediateMode();
      ImmediateMode() = 1;
      EraseMode() = 1;
      tb::HidePen();
      DrwElem(type, old);
      tb::ShowPen();
      EraseMode() = 0;
      if (now > 0) DrwElem(type, now);
      EraseMode() = savedErase;
      ImmediateMode() = savedRecording;
      break;
    }
    case kHatchType: {
      // Old and new are drawn for the drawer's bookkeeping only; the area the vertex swept (the
      // outline prev -> new -> next -> old) is left to the window's update, which redraws it whole.
      DrwReplacedPolyElemHidden(type, old);
      const PolySubRec* ref = PolyField(type, now > 0 ? now : old);
      const int16_t pen = ref != nullptr ? ref->pen2 : 0;
      // Half the pen width lies outside the outline, plus 2 pixels of margin: a pen 5 pixels wide
      // gives 2 + 2 = 4. The region is widened by that much below.
      const int16_t grow = static_cast<int16_t>(2 + GetPenPixWidth(pen) / 2);
      tb::RgnHandle area = tb::NewRgn();
      tb::RgnHandle clip = tb::NewRgn();
      if (area != nullptr && clip != nullptr) {
        const tb::Point pts[4] = {CoordToPt(prev), CoordToPt(newPos), CoordToPt(next), CoordToPt(oldPos)};
        tb::OpenRgn();
        tb::MoveTo(pts[0].h, pts[0].v);
        // The index runs to 4 and wraps to 0, so the fourth line closes the outline, as a region
        // needs.
        for (int k = 1; k <= 4; ++k) tb::LineTo(pts[k % 4].h, pts[k % 4].v);
        tb::CloseRgn(area);
        tb::InsetRgn(area, static_cast<int16_t>(-grow), static_cast<int16_t>(-grow));
        tb::GetClip(clip);
        // Cut to the current clip so that no update is asked for outside the part of the window
        // being drawn in.
        tb::SectRgn(area, clip, area);
        tb::InvalRgn(area);
      }
      if (area != nullptr) tb::DisposeRgn(area);
      if (clip != nullptr) tb::DisposeRgn(clip);
      if (now > 0) DrwHatchAreaText(now);
      break;
    }
    case kRoomType: DrwRoomForEdit(now, false, true); break;
    default: DrwReplacedPasses(type, old); break;
  }
}

// The point between prev and next, with rays from the cursor to both.
bool InputPointBetween(Coord* point, Coord prev, Coord next, double arcPrev, double arcNext) {
  if (MemFullFlag() != 0 || !AllocCoordBuf(3)) return false;
  // The order is fixed by the rays: the moving point first, then the vertex before and the vertex
  // after it.
  const Coord pts[3] = {*point, prev, next};
  PutCoordBuf(3, pts);
  // The first ray runs from the cursor back to prev, against the direction of its edge, so its arc
  // angle changes sign. The second runs with its edge and keeps the sign.
  VertexRayArcs() = {-arcPrev, arcNext};
  RubberModes().vertexRays = 1;
  AddGuideLine(*point, prev, nullptr, nullptr, true, true, 0);
  AddGuideLine(*point, next, nullptr, nullptr, true, false, 0);
  AddGuideLine(next, *point, nullptr, nullptr, true, false, 0);
  const bool ok = InputFrom(*point, point, 2);
  // The guide lines, ray mode, arcs and coordinate buffer are shared with other inputs and are
  // taken down after a cancelled input as well.
  ClearGuideLines();
  RubberModes().vertexRays = 0;
  VertexRayArcs().clear();
  FreeCoordBuf();
  return ok;
}

namespace {

bool InputVertexMove(const PolyBufs& p, int32_t v, Coord* point, bool vertexMode) {
  int32_t prev, first, last;
  Neighbours(p, v, &prev, &first, &last);
  // In vertexMode a new point goes into the edge that ends at v, so v itself is the following
  // neighbour. When an existing vertex moves, it is v + 1, which exists because the caller turns a
  // closing point into the contour's first.
  const int32_t next = vertexMode ? v : v + 1;
  const double arcPrev = vertexMode ? 0.0 : ArcAngleAt(p, prev);
  const double arcNext = vertexMode ? 0.0 : ArcAngleAt(p, v);
  return InputPointBetween(point, p.coords[prev], p.coords[next], arcPrev, arcNext);
}

// The edge runs from v - 1 to v. Both ends are handed over as input points, and the cursor gives
// the third point of the arc.
bool InputEdgeArcPoint(const PolyBufs& p, int32_t v, Coord* point) {
  SnapInputs().inputPts = {p.coords[v - 1], p.coords[v]};
  RubberModes().arcThreePt = 1;
  RubberModes().arcOnly = 1;
  const bool ok = InputFrom(*point, point, 2);
  RubberModes().arcThreePt = 0;
  RubberModes().arcOnly = 0;
  // Leaves one input point behind, so that the edge's second end does not stay on as a snap
  // reference for the next input.
  if (SnapInputs().inputPts.size() > 1) SnapInputs().inputPts.resize(1);
  return ok;
}

// The offset of pt from the edge that ends at v, positive away from the contour's interior.
void OffsetEdgeData(const PolyBufs& p, int32_t v, EdgeOffsetFigureRec* fig) {
  int32_t prev, first, last;
  Neighbours(p, v, &prev, &first, &last);
  const int32_t c = ContourOfVertexIn(p, v);
  // The sign of the contour's own area gives its direction, which decides on which side of the
  // edge "outward" lies.
  const bool ccw = ContourAreas(p)[c] > 0.0;
  const Coord a = p.coords[prev], b = p.coords[prev + 1];
  const double ang = ArcAngleAt(p, prev);
  Coord centre;
  fig->isArc = 0;
  if (ang != 0.0 && CalcArcCenter(&a, &b, ang, &centre)) {
    const double r = DistCoord(&centre, &b);
    fig->isArc = 1;
    fig->centre = centre;
    // An arc turning with the contour bulges out of it: its radius grows outward.
    fig->signedRadius = (ang > 0.0) == ccw ? r : -r;
  } else {
    Coord u, n;
    UnitVect(&u, b.x - a.x, b.y - a.y);
    PerpVect(&n, u);
    // Seen along the edge, the interior changes sides with the contour's direction, so the normal
    // is turned round for one of the two directions.
    fig->outNormal = ccw ? Coord{-n.x, -n.y} : n;
  }
  fig->vertex = prev;
}

// For an arc the distance from the centre is compared with the radius. With signedRadius 5 and a
// point 7 away the offset is 2; with signedRadius -5 and a point 4 away it is 1, since an arc
// curving into the contour moves outward as it shrinks. A straight edge uses the projection on the
// outward normal.
double OffsetOfPoint(const EdgeOffsetFigureRec& fig, Coord fixed, Coord pt) {
  if (fig.isArc) {
    const double d = DistCoord(&fig.centre, &pt) - std::fabs(fig.signedRadius);
    return fig.signedRadius < 0 ? -d : d;
  }
  return (pt.x - fixed.x) * fig.outNormal.x + (pt.y - fixed.y) * fig.outNormal.y;
}

bool InputOffsetDist(const Edit& e, int32_t v, Coord* point, bool edgeMode, double* dist) {
  EdgeOffsetFigureRec& fig = EdgeOffsetFigure();
  fig = EdgeOffsetFigureRec{};
  fig.poly = e.ref;
  OffsetEdgeData(e.p, v, &fig);
  // The direction in which the cursor snaps: along the radius through the clicked point for an
  // arc, along the outward normal for a straight edge.
  const Coord dir = fig.isArc ? Coord{point->x - fig.centre.x, point->y - fig.centre.y} : fig.outNormal;
  const Coord origin{0, 0};
  AddSnapDir(4, 0, CalcAng(&origin, &dir), false, true);
  AddGuideLine(*point, Coord{point->x + dir.x, point->y + dir.y}, nullptr, nullptr, true, false, 0);
  (edgeMode ? RubberModes().edgeOffsetSingle : RubberModes().edgeOffsetContour) = 1;
  OffsetWarnFlag() = 1;
  // Kept because the input overwrites *point, and both the distance and the test for no movement
  // need the place where it began.
  const Coord start = *point;
  const bool ok = InputFrom(start, point, 11);
  RubberModes().edgeOffsetSingle = 0;
  RubberModes().edgeOffsetContour = 0;
  ClearGuideLines();
  *dist = OffsetOfPoint(fig, start, *point);
  return ok && !EqualCoord(point, &start);
}

}  // namespace

// Compares v with the closing point of each contour in turn. With ends 0, 5, 9, vertex 5 belongs
// to contour 1 and vertex 6 to contour 2; a number past the end, such as 12, gives the last
// contour.
int32_t ContourOfVertexIn(const PolyBufs& p, int32_t v) {
  for (int32_t c = 1; c <= p.ContourCount(); ++c) {
    if (v <= p.ends[c]) return c;
  }
  return p.ContourCount();
}

int16_t& PolyEditEdgeChoice() { return RememberedOption(true); }
int16_t& PolyEditVertexChoice() { return RememberedOption(false); }
uint8_t& DropVertexMark() { return gDropMark; }

void ResetPolyEditChoices() { ResetOptionPopup(); }

int16_t PolyEditChoice(bool edgeMode) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return TrackOptionPopup(port, edgeMode);
}

// Here v is the first point of the edge. The edge routines below name an edge by its last point,
// so callers pass v - 1 to ask about the same edge.
bool EdgeHasArc(const PolyBufs& p, int32_t v) {
  return std::any_of(p.arcs.begin(), p.arcs.end(), [&](const PolyArc& a) { return a.begInd == v; });
}

bool VertexTouchesArc(const PolyBufs& p, int32_t v) {
  int32_t prev, first, last;
  Neighbours(p, v, &prev, &first, &last);
  return EdgeHasArc(p, v) || EdgeHasArc(p, prev);
}

// Note that *first is the number before the contour's first point, so callers that need the point
// itself add 1. The count includes the closing point: with ends 0, 5, 9, vertex 7 gives 5 and 4.
void ContourSpan(const PolyBufs& p, int32_t v, int32_t* first, int32_t* count) {
  const int32_t c = ContourOfVertexIn(p, v);
  *first = p.ends[c - 1];
  *count = p.ends[c] - p.ends[c - 1];
}

// Counts from 1 and leaves out point count itself, the last closing point, which merely repeats
// its contour's first. Skip 0 compares with every vertex in that range; the result 0 means no
// match.
int32_t FindEqualVertex(const Coord* coords, int32_t count, int32_t skip, Coord pt) {
  for (int32_t i = 1; i < count; ++i) {
    if (i != skip && EqualCoord(&coords[i], &pt)) return i;
  }
  return 0;
}

// The new point takes number v and splits the edge from v - 1 to the old v. To split a contour's
// last edge, v must be its closing point; with the first point's number the new point would land
// in front of the contour and leave it open.
void InsertPolyVertex(PolyBufs* p, int32_t v, Coord pt) {
  p->coords.insert(p->coords.begin() + v, pt);
  const int32_t c = ContourOfVertexIn(*p, v);
  // The closing points of this contour and of the later ones move up by one. The contour was found
  // with the old ends, where v still lies inside it.
  for (int32_t k = c; k <= p->ContourCount(); ++k) ++p->ends[k];
  // The arc of the split edge stays with its first half; later arcs move up.
  for (PolyArc& a : p->arcs) {
    if (a.begInd >= v) {
      ++a.begInd;
      ++a.endInd;
    }
  }
  for (auto it = p->arcs.begin(); it != p->arcs.end(); ++it) {
    if (it->begInd == v - 1) {
      // A curved edge split by a point: both halves straight (the point rarely lies on the arc).
      p->arcs.erase(it);
      break;
    }
  }
}

// The edge is named by its last point v, so its arc is the one that begins at v - 1. An edge that
// is already straight is left as it is.
void StraightenEdge(PolyBufs* p, int32_t v) {
  p->arcs.erase(std::remove_if(p->arcs.begin(), p->arcs.end(), [&](const PolyArc& a) { return a.begInd == v - 1; }),
                p->arcs.end());
}

// Gives the edge that ends at v an arc through pt. False means no circle fits the three points or
// the sweep is next to nothing, as with points on one line; the polygon is then unchanged, because
// the tests come before the old arc is taken away.
bool SetEdgeArc(PolyBufs* p, int32_t v, Coord pt) {
  const Coord a = p->coords[v - 1], b = p->coords[v];
  Coord centre;
  bool ok = false;
  if (!CalcCircleCenter3(&centre, &ok, a, pt, b) || !ok) return false;
  const double sweep = ArcSweepThru(&centre, &a, &pt, &b);
  if (!std::isfinite(sweep) || std::fabs(sweep) < 0.0001) return false;
  StraightenEdge(p, v);
  p->arcs.push_back({v - 1, v, sweep});
  // Keeps the arcs in the order of their first points after the new one was added at the end.
  std::sort(p->arcs.begin(), p->arcs.end(), [](const PolyArc& x, const PolyArc& y) { return x.begInd < y.begInd; });
  return true;
}

// Decides what happens when vertex v, already at its new place, falls on another vertex of its
// contour. Offsets count from 0 and n includes the closing point. The result is 0 for no meeting,
// 1 to drop the run first..last-1, 2 to keep just that run, and 3 when neither part can stand
// alone.
int16_t ClassifyVertexMove(const Coord* coords, int32_t n, int32_t v, const bool* arcBegins, int32_t* first,
                           int32_t* last) {
  int32_t c = 0;
  for (int32_t i = 0; i < n - 1; ++i) {
    if (i != v && EqualCoord(&coords[i], &coords[v])) {
      c = i;
      break;
    }
  }
  // A c of 0 can mean "no match" or "match at vertex 0", so vertex 0 is compared once more to tell
  // them apart.
  if (c == 0 && !(v != 0 && EqualCoord(&coords[0], &coords[v]))) return 0;
  *first = std::min(c, v);
  *last = std::max(c, v);
  // The shared place splits the contour into two loops, with run edges in one and rest edges in
  // the other. In a square (n = 5), moving vertex 1 onto 2 gives run 1 and rest 3, so a triangle
  // remains. Moving it onto 3 gives 2 and 2, and without arcs neither loop encloses an area.
  const int32_t run = *last - *first;
  const int32_t rest = (n - 1) - run;
  bool arcIn = false, arcOut = false;
  for (int32_t i = 0; i < n - 1; ++i) {
    if (!arcBegins[i]) continue;
    if (i >= *first && i < *last) arcIn = true;
    else arcOut = true;
  }
  // A loop needs three edges, or two when at least one of them is an arc.
  const bool innerOk = run >= 3 || (run >= 2 && arcIn);
  const bool outerOk = rest >= 3 || (rest >= 2 && arcOut);
  if (!innerOk && !outerOk) return 3;
  if (!innerOk) return 1;
  if (!outerOk) return 2;
  // Both loops could stand, so the one reaching farther from the shared place is kept. On a tie
  // the inner run wins, because the comparison below is strict.
  double outMax = 0, inMax = 0;
  for (int32_t i = 0; i < n - 1; ++i) {
    const double d = DistCoord(&coords[*first], &coords[i]);
    if (i > *first && i < *last) inMax = std::max(inMax, d);
    else outMax = std::max(outMax, d);
  }
  return outMax > inMax ? 1 : 2;
}

// Takes out contour c with its arcs and closes the numbering behind it. With ends 0, 5, 9, 13 and
// c = 2, points 6 to 9 go and the ends become 0, 5, 9.
void RemovePolyContour(PolyBufs* p, int32_t c) {
  const int32_t first = p->ends[c - 1] + 1, last = p->ends[c];
  const int32_t count = last - first + 1;
  p->arcs.erase(std::remove_if(p->arcs.begin(), p->arcs.end(),
                               [&](const PolyArc& a) { return a.begInd >= first && a.begInd <= last; }),
                p->arcs.end());
  for (PolyArc& a : p->arcs) {
    if (a.begInd > last) {
      a.begInd -= count;
      a.endInd -= count;
    }
  }
  p->coords.erase(p->coords.begin() + first, p->coords.begin() + last + 1);
  // The later ends are lowered while entry c is still there; c is erased last so that the
  // subscripts hold during the loop.
  for (int32_t k = c + 1; k <= p->ContourCount(); ++k) p->ends[k] -= count;
  p->ends.erase(p->ends.begin() + c);
}

// Removes the run first..last-1 of the contour (keepOuter) or everything but it.
static void RemoveVertexRun(PolyBufs* p, int32_t c, int32_t first, int32_t last, bool keepOuter) {
  const int32_t s = p->ends[c - 1] + 1;  // the contour's first point
  const int32_t n = p->ends[c] - s + 1;  // points with the closing one
  std::vector<bool> keep(static_cast<size_t>(n), true);
  if (keepOuter) {
    for (int32_t i = first; i < last; ++i) keep[i] = false;
  } else {
    for (int32_t i = 0; i < n; ++i) keep[i] = i >= first && i < last;
  }
  std::vector<Coord> pts;
  std::vector<int32_t> newPos(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n - 1; ++i) {
    if (!keep[i]) continue;
    newPos[i] = static_cast<int32_t>(pts.size());
    pts.push_back(p->coords[s + i]);
  }
  // The old closing point was left out of the loop, since the first kept vertex may be a different
  // one now. For 5 vertices (n = 6) without offsets 1 and 2, three vertices and a new closing
  // point stay, so removed is 2.
  pts.push_back(pts.front());
  const int32_t removed = n - static_cast<int32_t>(pts.size());
  std::vector<PolyArc> arcs;
  for (const PolyArc& a : p->arcs) {
    const int32_t i = a.begInd - s;
    if (i < 0 || i >= n) {
      PolyArc b = a;
      if (a.begInd > p->ends[c]) {
        b.begInd -= removed;
        b.endInd -= removed;
      }
      arcs.push_back(b);
      continue;
    }
    // An arc survives when both its ends survive next to each other.
    const int32_t j = i + 1 == n - 1 ? 0 : i + 1;
    if (keep[i] && keep[j] && newPos[i] >= 0 && newPos[j] >= 0 &&
        (newPos[j] == newPos[i] + 1 || (j == 0 && newPos[i] == static_cast<int32_t>(pts.size()) - 2))) {
      arcs.push_back({s + newPos[i], s + newPos[i] + 1, a.arcAng});
    }
  }
  p->coords.erase(p->coords.begin() + s, p->coords.begin() + s + n);
  p->coords.insert(p->coords.begin() + s, pts.begin(), pts.end());
  for (int32_t k = c; k <= p->ContourCount(); ++k) p->ends[k] -= removed;
  std::sort(arcs.begin(), arcs.end(), [](const PolyArc& x, const PolyArc& y) { return x.begInd < y.begInd; });
  p->arcs = std::move(arcs);
  VertexShift() = static_cast<int16_t>(keepOuter ? -(last - first) : -(n - 1));
  EditedItem().part = static_cast<int16_t>(keepOuter ? s + first : s);
}

// Moves vertex v and settles the case where it lands on another vertex of its contour. V must not
// be the closing point. Afterwards *kind tells what became of the contour, with *first and *last
// as offsets inside it, so that the caller can change the per-vertex data in the same way.
void MoveVertexInPoly(PolyBufs* p, int32_t v, Coord pt, int16_t* kind, int32_t* first, int32_t* last) {
  const int32_t c = ContourOfVertexIn(*p, v);
  const int32_t s = p->ends[c - 1] + 1;
  const int32_t n = p->ends[c] - s + 1;
  p->coords[v] = pt;
  // The closing point repeats the first, so both have to move or the contour would be open.
  if (v == s) p->coords[p->ends[c]] = pt;
  std::vector<bool> arcBegins(static_cast<size_t>(n), false);
  for (const PolyArc& a : p->arcs) {
    if (a.begInd >= s && a.begInd < s + n) arcBegins[a.begInd - s] = true;
  }
  // A std::vector<bool> packs its values and has no bool array to point at, so the flags are
  // copied into one for ClassifyVertexMove.
  std::unique_ptr<bool[]> ab(new bool[static_cast<size_t>(n)]);
  for (int32_t i = 0; i < n; ++i) ab[i] = arcBegins[i];
  *first = *last = 0;
  *kind = ClassifyVertexMove(&p->coords[s], n, v - s, ab.get(), first, last);
  switch (*kind) {
    case 1: RemoveVertexRun(p, c, *first, *last, true); break;
    case 2: RemoveVertexRun(p, c, *first, *last, false); break;
    case 3:
      tb::SysBeep(1);
      // These two values describe the loss of all n points from s onward; the drop mark set below
      // takes the mark off altogether.
      EditedItem().part = static_cast<int16_t>(s);
      VertexShift() = static_cast<int16_t>(-n);
      RemovePolyContour(p, c);
      gDropMark = 1;
      break;
    default: break;
  }
}

namespace {

// Clearing the number makes a second call harmless, so each way out may call this without knowing
// whether a copy was made. With poly false the block is kept and just forgotten.
void DisposeCopies(Edit* e, bool poly) {
  if (poly && e->ref.poly > 0) DisposePolyMemo(e->ref.poly);
  e->ref.poly = 0;
}

}  // namespace

// Runs one palette choice on the polygon under hitIn. It first checks the element, then takes the
// input, then changes a copy, and finally swaps the elements. A cancel or failure before
// NewPolyOwner leaves the stored element as it was. The caller must have opened the undo step and
// run BeginAction, and must renumber the marks afterwards.
void EditElemPoly(bool edgeMode, const SelItem& hitIn, Coord click) {
  // An earlier offset that was rejected may have left its table behind, and it must not reach this
  // edit.
  KeptRoofSideTable().clear();
  int16_t choice = PolyEditChoice(edgeMode);
  SelItem hit = hitIn;
  Edit e;
  e.type = PolyTypeOfKind(hit.kind);
  e.ind = hit.index;
  e.elemTool = ToolCode() == kWallTool ? 410 : ToolCode();
  if (!LiveIndex(e.type, e.ind)) return;
  const PolySubRec* field = PolyField(e.type, e.ind);
  if (field == nullptr) return;
  // Copied by value, since the field points into the stored record and elements are created
  // further down.
  const PolySubRec orig = *field;
  // The polygon and the data kept per vertex, checked before anything is changed.
  if (!ReadPolyBufs(orig, &e.p)) {
    tb::SysBeep(1);
    return;
  }
  const int32_t n = e.p.PointCount();
  if (e.type == kRoomType) {
    const Room* r = reinterpret_cast<const Room*>(GetElemRec(kRoomType, e.ind));
    if (!ReadVertexData(r->roomData, true, n, &e.roomData)) {
      tb::SysBeep(1);
      return;
    }
  }
  if (e.type == kNewRoofType) {
    const NewRoof* r = reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, e.ind));
    e.sideSummary = r->rsv228[0];
    if (!ReadVertexData(r->roofSide, false, n, &e.roofSides)) {
      tb::SysBeep(1);
      return;
    }
  }
  if (e.type == kWall2Type) {
    const Wall2* w = reinterpret_cast<const Wall2*>(GetElemRec(kWall2Type, e.ind));
    if (w->outlineKind <= 1) return;
    e.wall2 = Wall2Verts{w->refFaceVertex, w->faceVertex1, w->faceVertex2, true};
    // A 0 names no vertex and passes. Other numbers are checked by their size, and the limit is n
    // - 1 because point n is the closing one.
    for (int32_t vref : {w->faceVertex1, w->faceVertex2, w->refFaceVertex}) {
      if (vref != 0 && (std::abs(vref) < 1 || std::abs(vref) > n - 1)) {
        tb::SysBeep(1);
        return;
      }
    }
    if (!edgeMode && hit.kind == kWall2Kind) {
      hit.kind = kWall2VertexKind;
      // On a Wall2 hit the part counts from the reference vertex, while the polygon code counts
      // from vertex 1. With refFaceVertex 3, part 2 becomes vertex 4.
      hit.part = static_cast<int16_t>(hit.part + w->refFaceVertex - 1);
      if (hit.part == n) hit.part = 1;
    }
  }
  int32_t v = hit.part;
  if (v < 1 || v > n) return;
  {
    // In edge mode v is the vertex at which the edge ends: a contour's first vertex names the
    // contour's last edge, which ends at its closing point.
    const int32_t c = ContourOfVertexIn(e.p, v);
    const int32_t first = e.p.ends[c - 1] + 1, last = e.p.ends[c];
    if (edgeMode && v == first) v = last;
    if (!edgeMode && v == last) v = first;
  }

  int16_t list1 = 522, item1 = 0, item2 = 0;
  ChoicePrompts(e.elemTool, &list1, &item1, &item2);
  int pushed = 0;
  if (choice == 1 || choice == 5) {
    PushPrompt(list1, item1, 0);
    ++pushed;
  } else if (choice == 2) {
    PushPrompt(545, item2, 0);
    ++pushed;
  }
  // Counts pushed down to 0, so the second call after an early one pops nothing.
  auto popPrompts = [&]() {
    for (; pushed > 0; --pushed) PopPrompt();
  };

  e.ref = orig;
  // Makes WritePoly take a new block, so the original polygon is not written to.
  e.ref.poly = 0;
  // In edge mode a choice that needs no input counts as confirmed; each case below can still turn
  // this to false.
  bool done = edgeMode;
  bool inserted = false;
  Coord point = click;
  double dist = 0.0, radius = 0.0;
  // The roof side input: the edge (its first point), the kind, the angle, all edges, and another
  // selected roof that shares the edge.
  SelItem sideHit{}, sideOther{};
  bool sideNeighbour = false, sideAll = false;
  int16_t sideKind = 0;
  double sideAngle = 0.0;
  PolyEditHooks& hooks = PolyEditRoutines();
  switch (choice) {
    case 1:
      // On a curved edge this choice asks for no point. It stays 1, and StraightenEdge is what the
      // edit then does.
      if (EdgeHasArc(e.p, v - 1)) {
        popPrompts();
      } else if (InputVertexMove(e.p, v, &point, true)) {
        inserted = true;
        // A point given where the edge was clicked is inserted and nothing moves, which becomes
        // choice 0. A point on an existing vertex is refused, and another place becomes choice 5,
        // an insertion followed by a vertex move.
        if (EqualCoord(&point, &click)) choice = 0;
        else if (FindEqualVertex(e.p.coords.data(), n, 0, point) != 0) done = false;
        else choice = 5;
      } else {
        done = false;
      }
      break;
    case 2: done = InputEdgeArcPoint(e.p, v, &point); break;
    case 3:
    case 7: {
      // The offset works on a copy of the polygon from the start: the clean pass rewrites it.
      if (!WritePoly(&e.ref, e.p)) {
        SetMemFullFlag();
        done = false;
        break;
      }
      const Coord edgeBeg = e.p.coords[v - 1];
      const int32_t before = e.ref.pointCount;
      // A trial run with distance 0, made before the user sets the distance. It cleans the copy of
      // repeated points, and the polygon is read back so that the input works on the cleaned
      // numbering.
      if (OffsetPolyEdge(&e.ref, v - 1, choice == 3, 0.0, true) != kPolyEditDone || !ReadPolyBufs(e.ref, &e.p)) {
        done = false;
        break;
      }
      if (e.ref.pointCount != before) {
        // Repeated points went: the room's vertex data and the roof's side data follow the points
        // that stayed, each point and edge keeping the data of the one it was.
        const std::vector<int32_t>& kept = PolyCleanToOld();
        MapVertexData(&e.roomData, kept, e.ref.pointCount);
        MapVertexData(&e.roofSides, kept, e.ref.pointCount);
        // Find the clicked edge again by its first point.
        const int32_t c = ContourOfVertexIn(e.p, std::min(v - 1, e.p.PointCount()));
        int32_t found = 0;
        for (int32_t k = e.p.ends[c - 1] + 1; k < e.p.ends[c] && found == 0; ++k) {
          // The edge is named by its last point, hence k + 1 for the point after the match. The
          // closing point is left out of the search, as it repeats the first.
          if (EqualCoord(&e.p.coords[k], &edgeBeg)) found = k + 1;
        }
        if (found == 0) {
          done = false;
          break;
        }
        v = found;
      }
      // A distance below 0.0001 counts as no offset and ends the edit like a cancel.
      done = InputOffsetDist(e, v, &point, choice == 3, &dist) && std::fabs(dist) >= 0.0001;
      break;
    }
    case 4:
      if (e.type == kNewRoofType) {
        SelItem edge = hit;
        // Passes on the corrected number, in which a contour's first vertex has already become its
        // closing point.
        edge.part = static_cast<int16_t>(v);
        done = InputRoofSideKind(click, &sideNeighbour, &edge, e.ind, &sideOther, &sideKind, &sideAngle, &sideAll);
        sideHit = edge;
      } else {
        done = false;
      }
      break;
    case 5: done = InputVertexMove(e.p, v, &point, false) && !EqualCoord(&point, &click); break;
    case 6:
      if (hooks.maxFilletRadius != nullptr && hooks.lengthValueDlg != nullptr && hooks.filletPolyVertex != nullptr) {
        // The radius offered is the largest the vertex allows, but not more than 1000. It is
        // worked out on the original polygon, which the copy still equals here.
        const double limit = std::min(1000.0, hooks.maxFilletRadius(&orig, v));
        done = hooks.lengthValueDlg(CoordToPt(click), limit, &radius);
      } else {
        done = false;
      }
      break;
    default: done = false; break;
  }
  popPrompts();
  // The offset choices may already have written a copy by now, so a cancel has to dispose of it.
  if (!done) {
    DisposeCopies(&e, true);
    return;
  }

  // From here on the copy is edited.
  if (e.ref.poly <= 0 && !WritePoly(&e.ref, e.p)) {
    SetMemFullFlag();
    return;
  }
  if (MemFullFlag() != 0) {
    DisposeCopies(&e, true);
    return;
  }
  if (inserted) {
    int32_t s = 0, count = 0;
    ContourSpan(e.p, v, &s, &count);
    // The polygon goes first: the data helpers look up the contour in the new numbering to set its
    // closing entry.
    InsertPolyVertex(&e.p, v, point);
    UpdRoomDataVerts(&e.roomData, e.p, v, 4, 1, s, 0, 0, count);
    UpdRoofSideVerts(&e.roofSides, e.p, v, 4, 1, s, 0, 0, count);
    UpdWall2VertexRefs(&e.wall2, v, 4, 1, s, 0, 0);
    EditedItem().part = static_cast<int16_t>(v);
    VertexShift() = 1;
  }
  PolyEditStatus status = kPolyEditDone;
  int16_t moveKind = 0;
  bool arcAtVertex = false;
  // Read before the vertex moves, for the redraw of the swept area. For a freshly inserted vertex
  // it is already the new place.
  const Coord oldPos = e.p.coords[std::min(v, e.p.PointCount())];
  if (choice == 4) {
    // A roof without side data gets entries of kind 0 first.
    if (!e.roofSides.present) {
      e.roofSides.present = true;
      e.roofSides.bytes.assign(static_cast<size_t>(e.p.PointCount() + 1) * kRoofSideEntry, 0);
    }
    int32_t from = 1, to = e.p.PointCount();
    // "All edges" started on a hole covers that hole's contour alone; in the other cases the range
    // handed over is the whole polygon.
    if (sideAll && sideHit.inHole != 0) {
      const int32_t c = ContourOfVertexIn(e.p, sideHit.part);
      from = e.p.ends[c - 1] + 1;
      to = e.p.ends[c];
    }
    e.sideSummary = SetRoofSideKindIn(&e.roofSides.bytes, sideHit.part, sideKind, sideAngle, sideAll, from, to);
    // The closing point's entry follows its contour's first.
    CloseVertexData(&e.roofSides, e.p, ContourOfVertexIn(e.p, sideHit.part));
  }
  switch (choice) {
    case 1: StraightenEdge(&e.p, v); break;
    case 2:
      // An arc that cannot be built raises the memory flag, which makes the tests below abandon
      // the edit and free the copy.
      if (!SetEdgeArc(&e.p, v, point)) SetMemFullFlag();
      break;
    case 5: {
      int32_t s = 0, count = 0, first = 0, last = 0;
      ContourSpan(e.p, v, &s, &count);
      // Asked before the move, because the move can remove arcs and renumber the rest.
      arcAtVertex = VertexTouchesArc(e.p, v);
      if (!inserted) EditedItem().part = static_cast<int16_t>(v);
      MoveVertexInPoly(&e.p, v, point, &moveKind, &first, &last);
      if (e.p.PointCount() > 0) {
        // Has to come before UpdRoomDataVerts, which copies the first entry to the closing one;
        // the other way round, moving a contour's first vertex would leave the closing entry with
        // the old walls.
        if (moveKind == 0) RefreshRoomVertexRef(&e.roomData, v, point);
        // The data helpers expect the contour's first point here, so 1 is added to the number that
        // ContourSpan gives.
        UpdRoomDataVerts(&e.roomData, e.p, v, moveKind, 0, s + 1, first, last, count);
        UpdRoofSideVerts(&e.roofSides, e.p, v, moveKind, 0, s + 1, first, last, count);
        UpdWall2VertexRefs(&e.wall2, v, moveKind, 0, s + 1, first, last);
      }
      break;
    }
    default: break;
  }
  // The offset and the fillet change the stored block themselves, so writing e.p here would be
  // wasted or would undo them.
  if (choice != 3 && choice != 7 && choice != 6 && MemFullFlag() == 0) {
    if (e.p.PointCount() > 0) {
      if (!WritePoly(&e.ref, e.p)) SetMemFullFlag();
    } else {
      DisposePolyMemo(e.ref.poly);
      e.ref.poly = 0;
      // Zero counts tell NewPolyOwner that nothing is left, so it makes no new record.
      e.ref.pointCount = e.ref.contourCount = e.ref.arcCount = 0;
    }
  }
  if (choice == 3 || choice == 7) {
    // The roof's side data before the offset, for the completion to renumber.
    if (e.roofSides.present) KeptRoofSideTable() = e.roofSides.bytes;
    if (WritePoly(&e.ref, e.p)) {
      // The real offset, with the distance the user gave. Its status also steers the completion
      // and the splitting below.
      status = OffsetPolyEdge(&e.ref, v - 1, choice == 3, dist, false);
      if (status == kPolyEditFailed) SetMemFullFlag();
      if (status == kPolyEditRejected) {
        DisposeCopies(&e, true);
        return;
      }
    } else {
      SetMemFullFlag();
    }
  }
  if (choice == 6 && MemFullFlag() == 0) {
    VertexShift() = 0;
    if (hooks.filletPolyVertex(&e.ref, v, radius) != 0) {
      DisposeCopies(&e, true);
      return;
    }
    PolyBufs after;
    if (!ReadPolyBufs(e.ref, &after)) {
      SetMemFullFlag();
    } else {
      // The number of added points is measured, not assumed. While the data is updated, e.p is
      // still the polygon before the fillet and after the one behind it.
      const int32_t k = after.PointCount() - e.p.PointCount();
      int32_t s = 0, count = 0;
      ContourSpan(e.p, v, &s, &count);
      if (k > 0) {
        UpdRoomDataVerts(&e.roomData, after, v, 4, k, s, 0, 0, count);
        UpdRoofSideVerts(&e.roofSides, after, v, 4, k, s, 0, 0, count);
      }
      UpdWall2VertexRefs(&e.wall2, v, 4, k, s, 0, 0);
      EditedItem().part = static_cast<int16_t>(v);
      VertexShift() = static_cast<int16_t>(k);
      e.p = std::move(after);
    }
  }
  if (MemFullFlag() != 0) {
    DisposeCopies(&e, true);
    return;
  }
  if (status == kPolyEditGone) {
    // Nothing of the polygon is left: no new element, the old one is removed.
    DisposeCopies(&e, true);
    if (OffsetWarnFlag() != 0) tb::SysBeep(1);
    // NewPolyOwner was not called, so there is no replacement to draw and this amounts to the
    // erase pass of the old element.
    DrwReplacedPolyElem(e.type, e.ind);
    RmveReplacedPolyElem(e.type, e.ind);
    DropVertexMark() = 1;
    return;
  }
  // The per-vertex data in step with the edited polygon (an offset keeps the point count).
  if (e.roomData.present && e.roomData.Count() != e.ref.pointCount + 1) e.roomData.bytes.resize(static_cast<size_t>(e.ref.pointCount + 1) * kRoomDataEntry, 0);
  if (e.roofSides.present && e.roofSides.Count() != e.ref.pointCount + 1) e.roofSides.bytes.resize(static_cast<size_t>(e.ref.pointCount + 1) * kRoofSideEntry, 0);
  const int32_t roomMemo = WriteVertexData(e.roomData, true);
  const int32_t roofMemo = WriteVertexData(e.roofSides, false);
  const int32_t now = NewPolyOwner(e, roomMemo, roofMemo);
  // An Edit has no destructor that frees its blocks, so the polygon and both data blocks have to
  // be given back by hand.
  if (MemFullFlag() != 0) {
    DisposeCopies(&e, true);
    if (roomMemo > 0) DisposeRoomDataMemo(roomMemo);
    if (roofMemo > 0) DisposeRoofSideMemo(roofMemo);
    return;
  }
  // Runs before the drawing, because it still changes the new element's data and the place of its
  // label or text.
  if (choice == 3 || choice == 7) FinishPolyEdit(e.ref, status, e.type, e.ind);
  // The quick redraw covers the area between the old and the new corner, bounded by straight
  // lines. It is used when no vertex was lost and no arc meets the vertex; otherwise the whole
  // element is redrawn.
  if (choice == 5 && moveKind == 0 && !arcAtVertex && e.p.PointCount() > 0) {
    int32_t prev = 0, first = 0, last = 0;
    Neighbours(e.p, v, &prev, &first, &last);
    const int32_t next = v + 1 <= last ? v + 1 : first;
    DrwVertexMoveArea(e.type, e.ind, e.p.coords[prev], e.p.coords[next], point, oldPos);
  } else if (choice == 0) {
    // The added point lies on the edge, so the picture stays the same and just the drawing records
    // are renewed.
    DrwReplacedPolyElemHidden(e.type, e.ind);
  } else {
    DrwReplacedPolyElem(e.type, e.ind);
  }
  if (choice == 3 || choice == 7) SplitPolyOwner(e.type, status, e.ref, e.ind);
  // Must come last of the steps that name the old index, since drawing, completion and splitting
  // all look up the new element through it.
  RmveReplacedPolyElem(e.type, e.ind);
  if (now > 0) EditedItem().index = now;
  // The roof that shares the edge gets the same cut.
  if (choice == 4 && sideNeighbour) SetNeighbourRoofSide(sideKind, sideOther, sideOther.index, sideAngle);
}

namespace {

// Follows the selection's vertex mark of the edited element after vertices were inserted or removed.
void RenumberVertexMarks() {
  const SelItem& ed = EditedItem();
  // Goes from the end of the list and stops at the first entry of the edited element, so one entry
  // is changed per call.
  for (int32_t pos = SelListCount(); pos >= 1; --pos) {
    SelItem* s = GetSelItemPtr(pos);
    if (s == nullptr || s->kind != ed.kind || s->index != ed.index) continue;
    if (gDropMark != 0) s->inHole = 0;
    // With part 4 and shift 1, a mark on 4 moves to 5 and one on 3 stays. With shift -2, marks on
    // 4 and 5 are cleared because their vertices are gone, and 6 becomes 4.
    if (s->inHole != 0 && s->part >= ed.part) {
      const int16_t shift = VertexShift();
      if (shift < 0 && s->part + shift < ed.part) s->inHole = 0;
      else s->part = static_cast<int16_t>(s->part + shift);
    }
    break;
  }
}

// Renumbers the marks of the entries of the edited element before the step ends: the step's end
// moves them to the new element through the index maps.
void RenumberBeforeEnd(const SelItem& hit) {
  const SelItem saved = EditedItem();
  EditedItem().index = hit.index;  // the list still names the old element until the step ends
  RenumberVertexMarks();
  EditedItem() = saved;
}

// Clears what the last action left in the shared records, so that an edit that is cancelled ends
// with shift 0 and no drop mark. Call it after BegUndoStep and before the edit itself.
void BeginAction(const SelItem& hit) {
  VertexShift() = 0;
  RemovedNetPoint() = 0;
  gDropMark = 0;
  ClearPolyEdit();
  EditedItem() = hit;
}

void EndAction(int16_t name) {
  // The step is ended before the shared values are cleared, so they still hold while it runs.
  EndUndoStep(name);
  EditVertexMap().clear();
  CurPolyEdit().hasTable = false;
  VertexShift() = 0;
  RemovedNetPoint() = 0;
}

}  // namespace

namespace {

// The fill tool on a fill's area text: sub-index -1 moves it, -2 turns it. The fill is replaced by a
// new record (with a copy of its polygon) that carries the new place or direction.
void MoveHatchAreaText(const SelItem& hit, int32_t index) {
  // Part numbers of 0 and above belong to the fill's outline, not to its text.
  if (hit.part < -2 || hit.part >= 0 || !LiveIndex(kHatchType, index)) return;
  Hatch h;
  std::memcpy(&h, GetElemRec(kHatchType, index), sizeof h);
  const Coord at = h.textPt;
  // A second point one unit from the text in its own direction, which gives the input a line to
  // move along or across.
  const Coord dir{at.x + std::cos(h.value205), at.y + std::sin(h.value205)};
  Coord pt = at;
  const bool given = hit.part == -1 ? PointFromSegment(20, false, at, dir, &pt)
                                    : PointAlongGuide(20, &pt, at, at, true);
  if (!given) return;
  Edit e;
  e.type = kHatchType;
  e.ind = index;
  e.ref = h.poly;
  PolyBufs p;
  if (!ReadPolyBufs(h.poly, &p)) {
    tb::SysBeep(1);
    return;
  }
  e.ref.poly = 0;
  if (!WritePoly(&e.ref, p)) {
    SetMemFullFlag();
    return;
  }
  // Set after the point was given, so a cancelled input does not change the record of the last
  // edit.
  EditedItem() = hit;
  EditedItem().index = index;
  VertexShift() = 0;
  const int32_t now = NewPolyOwner(e, 0, 0);
  if (now <= 0 || MemFullFlag() != 0) {
    DisposePolyMemo(e.ref.poly);
    return;
  }
  if (hit.part == -1) {
    SetHatchField(now, 1204, &pt);
    // The box has to be worked out again because the text has moved; NewPolyOwner computed it with
    // the old place.
    UpdHatchBox(reinterpret_cast<Hatch*>(GetElemRec(kHatchType, now)));
  } else {
    const double angle = CalcSegAng(LineSeg{at, pt});
    SetHatchField(now, 1205, &angle);
  }
  PolyEditHooks& hooks = PolyEditRoutines();
  // NewPolyOwner already refreshed the text, but with the old place or angle, so it is done again
  // now that the field is set.
  if (hooks.updHatchAreaText != nullptr) hooks.updHatchAreaText(now);
  DrwReplacedPolyElem(kHatchType, index);
  RmveReplacedPolyElem(kHatchType, index);
  EditedItem().index = now;
}


}  // namespace

// Makes a replacement with its own polygon and per-vertex data, and leaves the old element in
// place. The caller changes the new record, draws it, and then removes the old one. The type must
// be one of those PolyField knows. A result of 0 means nothing was made.
int32_t DupPolyElemForEdit(ElemTypeCode type, int32_t index) {
  if (!LiveIndex(type, index)) return 0;
  Edit e;
  e.type = type;
  e.ind = index;
  e.ref = *PolyField(type, index);
  PolyBufs p;
  if (!ReadPolyBufs(e.ref, &p)) {
    tb::SysBeep(1);
    return 0;
  }
  if (type == kRoomType &&
      !ReadVertexData(reinterpret_cast<const Room*>(GetElemRec(kRoomType, index))->roomData, true, e.ref.pointCount,
                      &e.roomData)) {
    tb::SysBeep(1);
    return 0;
  }
  if (type == kNewRoofType) {
    const NewRoof* r = reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, index));
    e.sideSummary = r->rsv228[0];
    if (!ReadVertexData(r->roofSide, false, e.ref.pointCount, &e.roofSides)) {
      tb::SysBeep(1);
      return 0;
    }
  }
  e.ref.poly = 0;
  if (!WritePoly(&e.ref, p)) {
    SetMemFullFlag();
    return 0;
  }
  const int32_t roomMemo = WriteVertexData(e.roomData, true);
  const int32_t roofMemo = WriteVertexData(e.roofSides, false);
  // WriteVertexData also gives 0 for an element without such data, so a loss is recognised by data
  // that was present and got no block. Without this test the new element would silently lose its
  // wall references or side kinds.
  const bool dataLost = (e.roomData.present && roomMemo <= 0) || (e.roofSides.present && roofMemo <= 0);
  const int32_t now = dataLost ? 0 : NewPolyOwner(e, roomMemo, roofMemo);
  if (now <= 0 || MemFullFlag() != 0) {
    if (dataLost) SetMemFullFlag();
    DisposePolyMemo(e.ref.poly);
    if (roomMemo > 0) DisposeRoomDataMemo(roomMemo);
    if (roofMemo > 0) DisposeRoofSideMemo(roofMemo);
    return 0;
  }
  return now;
}

int32_t DupRoomForEdit(int32_t room) { return DupPolyElemForEdit(kRoomType, room); }

void RoomStampOutline(int32_t room, Coord corners[4]) {
  const Room* r = reinterpret_cast<const Room*>(GetElemRec(kRoomType, room));
  const Coord c = r != nullptr ? r->pos : Coord{};
  // The stamp's outline: a square of 16 pixels each side of the stamp point.
  double k = 16.0 * std::fabs(WinScaleX());
  if (!std::isfinite(k) || k <= 0.0) k = 0.5;
  corners[0] = {c.x - k, c.y - k};
  corners[1] = {c.x + k, c.y - k};
  corners[2] = {c.x + k, c.y + k};
  corners[3] = {c.x - k, c.y + k};
}

// Lets the user drag the stamp's outline, then replaces the room by a copy with the stamp moved.
// It expects an open undo step. A cancel or a drag of no length leaves the room alone.
void MoveRoomStamp(int32_t room) {
  if (!LiveIndex(kRoomType, room)) return;
  if (!AllocCoordBuf(4)) return;
  Coord outline[4];
  RoomStampOutline(room, outline);
  PutCoordBuf(4, outline);
  RubberModes().moveShape = 1;
  PushPrompt(522, 32, 0);
  const Coord start = LoopTools().cursor;
  Coord p = start;
  const bool given = InputFrom(start, &p, 2);
  PopPrompt();
  RubberModes().moveShape = 0;
  FreeCoordBuf();
  if (!given || EqualCoord(&p, &start)) return;
  EditedItem().index = room;
  const int32_t now = DupRoomForEdit(room);
  if (now <= 0) return;
  // Fetched after the copy was made, so the pointer belongs to the new record.
  Room* r = reinterpret_cast<Room*>(GetElemRec(kRoomType, now));
  // The stamp moves by the distance dragged, not to the cursor, so it does not jump when it was
  // gripped off its centre. A stamp at (5, 5) dragged from (6, 5) to (8, 9) ends at (7, 9).
  const Coord moved{r->pos.x + p.x - start.x, r->pos.y + p.y - start.y};
  StampAt(r, moved);
  DrwReplacedPolyElem(kRoomType, room);
  RmveReplacedPolyElem(kRoomType, room);
  EditedItem().index = now;
}

// Sets the stamp's place together with its offset from the centre of the polygon's box. The two
// have to change together, so pos should not be written on its own.
void StampAt(Room* r, Coord stamp) {
  Coord centre{};
  GetPolyBoxCenter(&r->poly, &centre);
  r->pos = stamp;
  SubVect(&r->stampOffset, stamp, centre);
}

// How much the pivot height changes when the line moves by d while the roof plane stays where it
// is. Movement along the line adds nothing. For a line from (0, 0) to (10, 0), d = (3, 2), side 1
// and a slope of 45 degrees the result is 2; with side -1 it is -2.
double PivotHeightShift(Coord beg, Coord end, Coord d, int16_t side, double slopeDeg) {
  Coord u{end.x - beg.x, end.y - beg.y};
  const double len = std::hypot(u.x, u.y);
  // Written with a negation so that a length that is not a number is caught along with 0, ahead of
  // the divisions.
  if (!(len > 0.0)) return 0.0;
  const Coord n{-u.y / len, u.x / len};
  return (d.x * n.x + d.y * n.y) * side * std::tan(slopeDeg * 0.017453292519943295);
}

// Sub 1 or 2 turns the line by moving that end, and 3 or more moves the whole line. The result is
// true once the new roof has taken the old one's place; on a cancel the roof stays as it was.
bool MovePivotLine(int32_t index, int16_t sub) {
  if (!LiveIndex(kNewRoofType, index)) return false;
  NewRoof r;
  std::memcpy(&r, GetElemRec(kNewRoofType, index), sizeof r);
  Coord beg = r.pivotBeg, end = r.pivotEnd;
  double height = r.pivotHeight;
  if (sub == 1 || sub == 2) {
    Coord& moved = sub == 1 ? beg : end;
    // The fixed end is a copy, while moved refers to beg or end itself, so the assignment below
    // changes the line. An end put on the other is refused, as the line would have no direction.
    const Coord other = sub == 1 ? end : beg;
    Coord p = moved;
    if (!PointAlongGuide(11, &p, other, moved, true) || EqualCoord(&p, &other)) return false;
    moved = p;
  } else if (sub >= 3) {
    const Coord click = LoopTools().cursor;
    Coord p = click;
    if (!PointFromSegment(11, false, beg, end, &p)) return false;
    const Coord d{p.x - click.x, p.y - click.y};
    // With caps lock on, the height follows the slope, so the roof plane stays in place while its
    // pivot line slides along it. Without it the height is kept and the plane moves with the line.
    if (LoopState().capsLock != 0) height += PivotHeightShift(beg, end, d, r.side, r.slopeAngle);
    beg = {beg.x + d.x, beg.y + d.y};
    end = {end.x + d.x, end.y + d.y};
  } else {
    return false;
  }
  EditedItem().index = index;
  const int32_t now = DupPolyElemForEdit(kNewRoofType, index);
  if (now <= 0) return false;
  NewRoof* n = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, now));
  n->pivotBeg = beg;
  n->pivotEnd = end;
  n->pivotHeight = height;
  UpdNewRoofExtent(n);
  DrwReplacedPolyElem(kNewRoofType, index);
  RmveReplacedPolyElem(kNewRoofType, index);
  EditedItem().index = now;
  return true;
}

namespace {
}  // namespace

// Runs the current tool's action on the marker that was hit. Hits that are not to be edited are
// turned away first, so no undo step is opened for them. After that each path has to reach
// EndUndoStep, also when the edit was cancelled or memory ran out.
void ToolActOnElem(const SelItem& hit) {
  CursorHit() = hit;
  const int16_t tool = ToolCode();
  // Markers that are not the tool's to edit.
  if ((tool == kWindowTool || tool == kDoorTool) && (hit.part < 7 || hit.part > 20)) return;
  if (tool == kRadDimTool && hit.part == 0) return;
  if (tool == kCameraTool && CameraHitIgnored(hit)) return;
  // While groups are in force a grouped element cannot be edited by itself.
  if (GroupsInForce() && GetSelItemTopGroup(hit) > 0) {
    tb::SysBeep(1);
    return;
  }
  const int16_t name = UndoNameOf(tool);
  if (name == 0) return;  // a tool without an action
  BegUndoStep(name);
  if (MemFullFlag() != 0) {
    EndUndoStep(name);
    return;
  }
  BeginAction(hit);
  bool polygonEdit = false;
  switch (tool) {
    case kWallTool:
      if ((hit.kind == kWall2Kind || hit.kind == kWall2VertexKind) && LiveIndex(kWall2Type, hit.index)) {
        const Wall2* w = reinterpret_cast<const Wall2*>(GetElemRec(kWall2Type, hit.index));
        // A Wall2 of another outline kind has no polygon edit, and the step then ends without a
        // change.
        polygonEdit = w->outlineKind == 2 || w->outlineKind == 3;
      }
      break;
    case kSlabTool: polygonEdit = PolyTypeOfKind(hit.kind) == kCeilType; break;
    case kNewRoofTool: polygonEdit = hit.kind != kPivotKind && PolyTypeOfKind(hit.kind) == kNewRoofType; break;
    case kRoomTool: polygonEdit = hit.kind != kRoomStampKind && PolyTypeOfKind(hit.kind) == kRoomType; break;
    case kFillTool: polygonEdit = hit.part >= 0 && PolyTypeOfKind(hit.kind) == kHatchType; break;
    default: break;  // the actions of the other tools are not built yet: the step stays empty
  }
  if (polygonEdit) EditElemPoly(false, hit, LoopTools().cursor);
  if (tool == kFillTool && hit.part < 0 && PolyTypeOfKind(hit.kind) == kHatchType) MoveHatchAreaText(hit, hit.index);
  if (tool == kRoomTool && hit.kind == kRoomStampKind) MoveRoomStamp(hit.index);
  if (tool == kNewRoofTool && hit.kind == kPivotKind) MovePivotLine(hit.index, hit.part);
  ElemEditHooks& more = ElemEditRoutines();
  switch (tool) {
    case kOldRoofTool:
      if (KindToTypeCode(hit.kind) == kOldRoofType && hit.part >= 1) MoveOldRoofPoint(hit, hit.index);
      break;
    case kLabelTool:
      if (more.editLabel != nullptr) more.editLabel(hit.index, hit.part);
      break;
    case kSectionTool: EditCutPlane(hit, hit.index); break;
    case kWindowTool:
    case kDoorTool:
    case kLinDimTool:
    case kElDimTool:
    case kAngDimTool:
    case kRadDimTool:
      if (more.editDim != nullptr) more.editDim(hit);
      break;
    case kSplineTool:
      if (KindToTypeCode(hit.kind) == kSplineType) EditSplinePoint(hit.index, hit.part);
      break;
    case kCameraTool:
      EditCameraHit(hit);
      break;
    default: break;
  }
  // The marks have to be renumbered while the list still names the old element and before
  // EndAction sets the vertex shift back to 0.
  RenumberBeforeEnd(hit);
  EndAction(name);
}

// The edge counterpart of ToolActOnElem. The hit's kind is replaced by the tool's polygon kind,
// because EditElemPoly derives the element type from it; a spline keeps its own kind and has its
// own insertion.
void ToolActOnEdge(Coord click, const SelItem& hitIn) {
  SelItem hit = hitIn;
  const int16_t tool = ToolCode();
  int16_t name = 0;
  switch (tool) {
    case kWallTool: hit.kind = kWall2Kind; name = 1023; break;
    case kSlabTool: hit.kind = kSlabKind; name = 1011; break;
    case kNewRoofTool: hit.kind = kNewRoofKind; name = 1012; break;
    case kRoomTool: hit.kind = kRoomKind; name = 1022; break;
    case kFillTool: hit.kind = kFillKind; name = 1013; break;
    case kSplineTool: name = 1019; break;
    default: return;
  }
  if (GroupsInForce() && GetSelItemTopGroup(hit) > 0) {
    tb::SysBeep(1);
    return;
  }
  BegUndoStep(name);
  BeginAction(hit);
  if (tool == kSplineTool) {
    // A point inserted into the clicked segment of a spline.
    const int32_t now = MemFullFlag() == 0 ? InsertSplinePoint(hit.index, hit.part, click) : 0;
    if (now > 0) {
      // The new index and the shift of 1 must be set before EndAction, which ends the step first
      // and clears the shift afterwards.
      EditedItem().index = now;
      VertexShift() = 1;
    }
    EndAction(name);
    return;
  }
  if (MemFullFlag() == 0) EditElemPoly(true, hit, click);
  // A vertex inserted into the edge moves the marks of the vertices after it.
  RenumberBeforeEnd(hit);
  EndAction(name);
}


// Adds a contour drawn by the user to the polygon that was clicked in. The checks run before the
// undo step is opened, so a refusal leaves no step behind. The replacement then goes the same way
// as in EditElemPoly: new owner, drawing, removal of the old one.
void ToolActInPoly(Coord click, const SelItem& hitIn) {
  SelItem hit = hitIn;
  if (GroupsInForce() && GetSelItemTopGroup(hit) > 0) {
    tb::SysBeep(1);
    return;
  }
  const int16_t tool = ToolCode();
  int16_t method = 0, base = 0, name = 0;
  switch (tool) {
    case kSlabTool: hit.kind = kSlabKind; method = GetToolMethods().slabMethod; base = 13; name = 1011; break;
    case kNewRoofTool: hit.kind = kNewRoofKind; method = GetToolMethods().newRoofMethod; base = 7; name = 1012; break;
    case kRoomTool:
      // A room found from the walls around a click has no contour to add.
      if (GetToolMethods().roomMethod != 0) return;
      hit.kind = kRoomKind;
      method = 1;
      base = 10;
      name = 1022;
      break;
    case kFillTool: hit.kind = kFillKind; method = GetToolMethods().fillMethod; base = 10; name = 1013; break;
    default: return;
  }
  Edit e;
  e.type = PolyTypeOfKind(hit.kind);
  e.ind = hit.index;
  if (!LiveIndex(e.type, e.ind)) return;
  const PolySubRec orig = *PolyField(e.type, e.ind);
  // The element's polygon and per-vertex data must be sound before a contour is added to them.
  PolyBufs before;
  if (!ReadPolyBufs(orig, &before)) {
    tb::SysBeep(1);
    return;
  }
  if (e.type == kRoomType &&
      !ReadVertexData(reinterpret_cast<const Room*>(GetElemRec(kRoomType, e.ind))->roomData, true,
                      orig.pointCount, &e.roomData)) {
    tb::SysBeep(1);
    return;
  }
  if (e.type == kNewRoofType) {
    const NewRoof* r = reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, e.ind));
    e.sideSummary = r->rsv228[0];
    if (!ReadVertexData(r->roofSide, false, orig.pointCount, &e.roofSides)) {
      tb::SysBeep(1);
      return;
    }
  }
  BegUndoStep(name);
  BeginAction(hit);
  if (MemFullFlag() != 0) {
    EndAction(name);
    return;
  }
  int pushed = 0;
  // For a slab (base 13), method 2 shows prompt 15, method 3 puts 14 on top of 15, and other
  // methods show 13. Pushed remembers how many must be popped again.
  if (method == 2) {
    PushPrompt(520, static_cast<int16_t>(base + 2), 0);
    pushed = 1;
  } else if (method == 3) {
    PushPrompt(520, static_cast<int16_t>(base + 2), 0);
    PushPrompt(520, static_cast<int16_t>(base + 1), 0);
    pushed = 2;
  } else {
    PushPrompt(520, base, 1);
    pushed = 1;
  }
  e.ref = orig;
  Coord start = click;
  // Emptied first so that hits from an earlier input are not taken for vertices of this contour.
  RoomVertexHits().clear();
  const bool made = AppendPolyContour(&start, &e.ref, true, method);
  for (; pushed > 0; --pushed) PopPrompt();
  if (!made) {
    RoomVertexHits().clear();
    // An abandoned contour must not leave the memory flag raised, or the next action would be
    // refused for it.
    ClearMemFullFlag();
    EndAction(name);
    return;
  }
  // The added contour's vertices get the room references of the walls they were put on (none off
  // the walls) and roof sides of kind 0.
  const size_t points = static_cast<size_t>(e.ref.pointCount) + 1;
  if (e.roomData.present) {
    // The old entries are carried over unchanged, since the new contour comes behind the old
    // points. If the references of the new vertices cannot be worked out, resizing adds empty
    // ones.
    std::vector<RoomDataEntry> refs(static_cast<size_t>(orig.pointCount) + 1);
    std::memcpy(refs.data(), e.roomData.bytes.data(), std::min(e.roomData.bytes.size(), refs.size() * sizeof(RoomDataEntry)));
    if (!RoomVertexRefs(&e.ref, orig.pointCount, &refs)) refs.resize(points);
    UpdRoomVertexWallPos(&refs);
    e.roomData.bytes.assign(reinterpret_cast<const uint8_t*>(refs.data()),
                            reinterpret_cast<const uint8_t*>(refs.data()) + refs.size() * sizeof(RoomDataEntry));
    e.roomData.bytes.resize(points * kRoomDataEntry, 0);
  }
  RoomVertexHits().clear();
  // Old entries keep their numbers, and the zeroed ones are added behind them for the new points.
  if (e.roofSides.present) e.roofSides.bytes.resize(points * kRoofSideEntry, 0);
  const int32_t roomMemo = WriteVertexData(e.roomData, true);
  const int32_t roofMemo = WriteVertexData(e.roofSides, false);
  const int32_t now = NewPolyOwner(e, roomMemo, roofMemo);
  // No element has taken over the new blocks, so they are disposed of here and the step is closed
  // with the old element still in place.
  if (MemFullFlag() != 0 || now <= 0) {
    if (e.ref.poly > 0) DisposePolyMemo(e.ref.poly);
    if (roomMemo > 0) DisposeRoomDataMemo(roomMemo);
    if (roofMemo > 0) DisposeRoofSideMemo(roofMemo);
    EndAction(name);
    return;
  }
  DrwReplacedPolyElem(e.type, e.ind);
  RmveReplacedPolyElem(e.type, e.ind);
  EditedItem().index = now;
  EndAction(name);
}

// Connects the three entry points to the tool dispatcher; it has to run before a tool can reach
// these edits.
void InstallPolyElemEdit() {
  ToolHooks& h = ToolRoutines();
  h.toolActOnElem = ToolActOnElem;
  h.polyWholeEdit = ToolActInPoly;
  h.polyVertexEdit = ToolActOnEdge;
}

ElemEditHooks& ElemEditRoutines() {
  // Created on first use, so other modules may fill it during start-up in whatever order they run.
  // Entries stay empty until then, which is why ToolActOnElem tests them before a call.
  static ElemEditHooks hooks;
  return hooks;
}

// Gives other edit routines access to the same step map, so that elements they replace can be
// found by their old index too.
void MapStepIndex(ElemTypeCode type, int32_t old, int32_t now) { SetMappedIndex(type, old, now); }
int32_t MappedStepIndex(ElemTypeCode type, int32_t old) { return MappedIndex(type, old); }
