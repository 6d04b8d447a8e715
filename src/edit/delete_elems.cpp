/*
 * Deletes the selected elements of the database in use, together with what depends on them, and
 * separately frees the elements of deleted layers. DeleteSelection turns the selection list into
 * per-type flags and adds the openings of selected walls. MarkDelDependants then flags dependent
 * dimensions and fills three static handles with the dimensions and walls to redo. DelSelElems
 * removes the flagged elements, and DelSelDims rebuilds the dimensions from what is left, redraws
 * the walls and releases the handles, so these three must run in that order. Deleting a hole of a
 * polygon element instead stores a changed copy under a new index and removes the old element.
 */
#include "edit/delete_elems.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/story_lookups.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/opening_chain.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/table_reads.h"
#include "edit/select_criteria.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dimensions/dim_services.h"
#include "dimensions/poly_area.h"
#include "edit/edit_command_services.h"
#include "edit/section_edits.h"
#include "edit/elem_dup.h"
#include "edit/xform_sel_tests.h"
#include "geom/elem_ref_points.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/window_redraw.h"
#include "plandraw/selection_marks.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "shell/command_state.h"
#include "tools/camera_tool.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "walls/wall_link_services.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "database/window_services.h"
#include "database/elem_ind_checks.h"

namespace {

constexpr int16_t kFieldLabel = 207;
constexpr int16_t kSetLabel = 1207;
constexpr int16_t kClearLabel = 2207;
constexpr int16_t kSetDimMark = 1219;
constexpr int16_t kClearDimMark = 2219;
constexpr int16_t kSetNote1 = 1206;
// Goes into prevLink2 of the first point of a split-off dimension, where later points hold the
// index of the point before them. Being negative, it cannot be taken for such an index, since
// indexes start at 1.
constexpr int32_t kCopiedChainMark = -1000;
constexpr int32_t kLinkEntrySize = 32;
constexpr int32_t kRoofSideEntrySize = 16;
constexpr int32_t kRoomDataEntrySize = sizeof(RoomDataEntry);

// Flag handles indexed by element, filled by MarkDelDependants and used and released by
// DelSelDims. They outlive the call that fills them because the elements are removed in between.
// The wall flags include walls that stay but lose a door or window.
tb::Handle gWallsToRedraw = nullptr;
tb::Handle gWall2sToRedraw = nullptr;
tb::Handle gDimsToRebuild = nullptr;
// Cleared when DelSelElems starts and set by UpdCamSetRange when a removal leaves no camera within
// the set's limits. DelSelElems reads it at its end to choose between drawing the whole set and
// drawing only the path.
bool gCamRangeEmptied = false;


template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

tb::Handle Flags(ElemTypeCode type) { return GetSelFlagsOfType(type, nullptr); }
bool Selected(ElemTypeCode type, int32_t ind) { return IsFlagSet(Flags(type), ind); }

// The areas that the erasures of a deletion invalidate are gathered and united with the update
// region once, when the outermost of these ends (the region is the one the calls one by one give).
struct InvalGather {
  InvalGather() { tb::BeginInvalGather(); }
  ~InvalGather() { tb::EndInvalGather(); }
  InvalGather(const InvalGather&) = delete;
  InvalGather& operator=(const InvalGather&) = delete;
};

// Erases one element: the erase mode on for the drawer's call.
void Erase(ElemTypeCode type, int32_t ind) {
  uint8_t was = EraseMode();
  EraseMode() = 1;
  DrwElem(type, ind);
  EraseMode() = was;
}

void Draw(ElemTypeCode type, int32_t ind) {
  uint8_t was = EraseMode();
  EraseMode() = 0;
  DrwElem(type, ind);
  EraseMode() = was;
}

// A copy of the type's selected flags, or null when there are none or no memory.
tb::Handle DupFlags(ElemTypeCode type) {
  tb::Handle src = Flags(type);
  if (src == nullptr) return nullptr;
  // HandToHand overwrites the variable passed to it with the new handle, so it gets a second
  // variable and the selection keeps its own flags. The caller owns the copy and must release it.
  tb::Handle copy = src;
  if (tb::HandToHand(&copy) != 0) return nullptr;
  return copy;
}

int32_t ReadI32(tb::Handle h, int64_t off) {
  int32_t v;
  std::memcpy(&v, *h + off, 4);
  return v;
}

void WriteI32(tb::Handle h, int64_t off, int32_t v) { std::memcpy(*h + off, &v, 4); }

// Removes count entries from per-point data (see DelRoofSideRange).
bool DelPointDataRange(tb::Handle h, int32_t entrySize, int32_t pointCount, int32_t first, int32_t count) {
  if (h == nullptr || first < 1 || count < 1) return false;
  int32_t entries = GetHdlSize(h) / entrySize;
  // Per-point data comes in two layouts, told apart by its size: with an unused entry 0, or
  // starting directly at point 1. For 8 points and a range starting at point 5, 9 entries give
  // base 5 and 8 entries give base 4. So pointCount must be the count before the contour was cut
  // out of the polygon.
  int32_t base = entries == pointCount + 1 ? first : first - 1;
  if (base < 0 || int64_t{base} + count > entries) return false;
  // Munger deletes the bytes when the replacement pointer is not null and its length is 0. With a
  // null pointer it would leave the block as it is, hence the string literal.
  tb::Munger(h, base * entrySize, nullptr, count * entrySize, "", 0);
  return tb::MemError() == 0;
}

void SetMapEntry(ElemTypeCode type, int32_t oldInd, int32_t newInd) {
  tb::Handle map = GetElemMarkHdl(type);
  // The map is indexed by the old element index. A missing or too short map is skipped silently,
  // so the replacement goes on without a translation entry.
  if (map != nullptr && int64_t{oldInd} * 4 + 4 <= GetHdlSize(map)) WriteI32(map, int64_t{oldInd} * 4, newInd);
}

void NoteLastChanged(int16_t kind, int32_t newInd) {
  LastChangedItem().item.kind = static_cast<uint8_t>(kind);
  LastChangedItem().item.index = newInd;
}

}  // namespace

// Gives the copied element a note of its own, so that removing the old element's note cannot
// affect it. The result is 0 both for an index outside the note table and when no slot is free; a
// caller that must tell them apart tests the source index first, as SplitDimChain does.
int32_t CopyNote(int32_t note, int32_t owner, uint8_t ownerKind) {
  if (!IsInElemTable(kNoteType, note)) return 0;
  Note copy;
  std::memcpy(&copy, GetNoteRec(note), sizeof copy);
  int32_t ind = NewNoteInd();
  if (ind == 0) return 0;
  copy.owner = owner;
  copy.ownerKind = ownerKind;
  PutNoteRec(ind, &copy);
  return ind;
}

namespace {

// The camera set of a camera, when it lies in the table.
int32_t CamSetOf(int32_t camera) {
  if (!IsInElemTable(kCameraType, camera)) return 0;
  int32_t set = Rec<Camera>(kCameraType, camera)->camSet;
  return IsInElemTable(kCamSetType, set) ? set : 0;
}

// Zeroes the LINK entries of a set whose third or fourth word names the camera's unique id; true
// when any entry changed. entries is a handle of n 32-byte entries.
bool UnlinkCamFromEntries(tb::Handle entries, int32_t n, int32_t unId) {
  bool changed = false;
  for (int32_t k = 0; k < n; ++k) {
    int64_t at = int64_t{k} * kLinkEntrySize;
    // A match in either word clears both, so an entry holding 70 and 71 becomes 0 and 0 when
    // camera 70 goes. The entry stays in place, which keeps the positions of the others unchanged.
    if (ReadI32(entries, at + 8) == unId || ReadI32(entries, at + 12) == unId) {
      WriteI32(entries, at + 8, 0);
      WriteI32(entries, at + 12, 0);
      changed = true;
    }
  }
  return changed;
}

// Logs the replacement of a camera set's LINK memo by entries and stores the set.
void ReplaceSetLink(int32_t set, tb::Handle* entries, int32_t value, int32_t n) {
  CamSet copy;
  std::memcpy(&copy, GetCamSetRec(set), sizeof copy);
  // The old memo is not disposed of: it is logged under its negated index and given that negated
  // index as owner, while the new one is logged under its positive index. The set must therefore
  // have a link above 0 on entry, which the callers check. When no new memo can be made, the set
  // is stored with link 0.
  LogElemChange(kCamSetLinkChange, -copy.link);
  SetMemoOwner(copy.link, -copy.link);
  int32_t memo = NewLinkMemoInd();
  if (memo != 0 && !PutLinkMemo(memo, value, n, entries)) memo = 0;
  copy.link = memo;
  if (memo != 0) LogElemChange(kCamSetLinkChange, memo);
  PutCamSetRec(set, &copy);
}

}  // namespace

tb::Handle& WallsToRedraw() { return gWallsToRedraw; }
tb::Handle& Wall2sToRedraw() { return gWall2sToRedraw; }
bool& CamRangeEmptied() { return gCamRangeEmptied; }

// Closes the gaps in a table of fixed-size records, keeping those whose 32-bit key is above 0, in
// their order. Keys 5, 0, 7, 8 leave three records, and the map then sends old index 3 to 2 and 4
// to 3. Map entries of dropped records are not written, so the caller must preset them if it reads
// them. Bad arguments return paramErr before anything changes.
int16_t CompactRecHdl(tb::Handle hdl, int32_t* count, int32_t recSize, int32_t keyOffset, tb::Handle map) {
  if (hdl == nullptr || count == nullptr || recSize < 4 || keyOffset < 0 || keyOffset > recSize - 4) {
    return tb::paramErr;
  }
  int32_t n = *count;
  if (n < 0 || int64_t{n} * recSize > GetHdlSize(hdl)) return tb::paramErr;
  int32_t mapEntries = map != nullptr ? GetHdlSize(map) / 4 : 0;
  int32_t kept = 0;
  int32_t i = 0;
  while (i < n) {
    if (ReadI32(hdl, int64_t{i} * recSize + keyOffset) <= 0) {
      ++i;
      continue;
    }
    // A run of kept records moves as one block.
    int32_t run = i;
    while (run < n && ReadI32(hdl, int64_t{run} * recSize + keyOffset) > 0) ++run;
    // Source and target may overlap, which BlockMove allows. The target is never above the source,
    // because kept cannot exceed i.
    if (kept != i) tb::BlockMove(*hdl + int64_t{i} * recSize, *hdl + int64_t{kept} * recSize, (run - i) * recSize);
    for (int32_t k = i; k < run; ++k) {
      int32_t oldInd = k + 1;
      int32_t newInd = kept + (k - i) + 1;
      // Map entries are indexed from 1, so covering n records takes n + 1 entries. Indexes past
      // the end of a shorter map are left out.
      if (oldInd < mapEntries) WriteI32(map, int64_t{oldInd} * 4, newInd);
    }
    kept += run - i;
    i = run;
  }
  *count = kept;
  tb::SetHandleSize(hdl, kept * recSize);
  return tb::MemError();
}

void DelPolyContour(PolySubRec* poly, int32_t contour, tb::Handle coords, tb::Handle ends, tb::Handle arcs,
                    int32_t* firstOut, int32_t* countOut) {
  if (firstOut != nullptr) *firstOut = 0;
  if (countOut != nullptr) *countOut = 0;
  if (poly == nullptr || coords == nullptr || ends == nullptr) return;
  int32_t nPts = poly->pointCount, nEnds = poly->contourCount, nArcs = poly->arcCount;
  // The handles must hold the polygon that the sub-record describes.
  if (contour < 1 || contour > nEnds || nPts < 0 || nArcs < 0 ||
      GetHdlSize(coords) < (int64_t{nPts} + 1) * 16 || GetHdlSize(ends) < (int64_t{nEnds} + 1) * 4 ||
      (nArcs > 0 && (arcs == nullptr || GetHdlSize(arcs) < int64_t{nArcs} * 16))) {
    return;
  }
  // ends holds the last point number of each contour, with the value before the first contour in
  // entry 0. With ends 0, 5, 9, 13, contour 2 has before 5 and end 9, so its points are 6 to 9 and
  // count is 4.
  int32_t before = ReadI32(ends, int64_t{contour - 1} * 4);
  int32_t end = ReadI32(ends, int64_t{contour} * 4);
  if (before < 0 || end <= before || end > nPts) return;
  int32_t first = before + 1;
  int32_t count = end - before;
  Beep(1);
  if (firstOut != nullptr) *firstOut = first;
  if (countOut != nullptr) *countOut = count;
  // Records where points vanished and by how much the later ones moved, for use while the undo
  // step is open. DeleteSelContour sets the shift back to 0 after closing the step.
  LastChangedItem().item.part = static_cast<int16_t>(first);
  LastChangedItem().vertexShift = static_cast<int16_t>(-count);
  // Point 0 is an unused entry, so point number times 16 is the byte offset. Removing points 6 to
  // 9 cuts 64 bytes at offset 96.
  tb::Munger(coords, first * 16, nullptr, count * 16, "", 0);
  poly->pointCount = nPts - count;
  poly->contourCount = nEnds - 1;
  // Each later contour moves down one entry and ends count points earlier. Ends 0, 5, 9, 13
  // without contour 2 become 0, 5, 9; the last, now surplus entry is cut off by the resize below.
  for (int32_t k = contour; k < nEnds; ++k) {
    WriteI32(ends, int64_t{k} * 4, ReadI32(ends, int64_t{k + 1} * 4) - count);
  }
  tb::SetHandleSize(ends, (poly->contourCount + 1) * 4);
  if (nArcs > 0) {
    // An arc names its begin and end points. Arcs before the contour stay, later ones shift down,
    // and those inside it get begin 0, the key by which CompactRecHdl drops them. With points 6 to
    // 9 removed, arc 7-8 goes and arc 10-11 becomes 6-7.
    for (int32_t a = 0; a < nArcs; ++a) {
      int64_t at = int64_t{a} * 16;
      int32_t beg = ReadI32(arcs, at);
      if (beg < first) continue;
      if (ReadI32(arcs, at + 4) > end) {
        WriteI32(arcs, at, beg - count);
        WriteI32(arcs, at + 4, ReadI32(arcs, at + 4) - count);
      } else {
        WriteI32(arcs, at, 0);
      }
    }
    CompactRecHdl(arcs, &nArcs, 16, 0, nullptr);
    poly->arcCount = nArcs;
  }
}

// Works on handles fetched from the polygon's block and on a local copy of the sub-record, and
// writes the result to newMemo. The caller's sub-record is changed only once the new block is
// stored. On failure countOut is 0, the sub-record is as before and the memory-full flag is set,
// so callers need to test only the count.
void DelElemPolyContour(PolySubRec* poly, int32_t vertex, int32_t newMemo, int32_t* firstOut, int32_t* countOut) {
  if (firstOut != nullptr) *firstOut = 0;
  if (countOut != nullptr) *countOut = 0;
  if (poly == nullptr) return;
  int32_t contour = GetPolyContourOfVertex(poly->poly, vertex);
  tb::Handle coords = nullptr, ends = nullptr, arcs = nullptr;
  int32_t first = 0, count = 0;
  PolySubRec work = *poly;
  if (GetPolyMemo(poly->poly, &coords, &ends, &arcs)) {
    // The counts of the block itself: the sub-record may be stale.
    work.pointCount = GetHdlSize(coords) / 16 - 1;
    work.contourCount = GetHdlSize(ends) / 4 - 1;
    work.arcCount = arcs != nullptr ? GetHdlSize(arcs) / 16 : 0;
    DelPolyContour(&work, contour, coords, ends, arcs, &first, &count);
  }
  if (count == 0 || !PutPolyMemo(newMemo, &coords, &ends, &arcs, false)) {
    SetMemFullFlag();
    DisposeHdl3(&coords, &ends, &arcs);
    return;
  }
  work.poly = newMemo;
  *poly = work;
  if (firstOut != nullptr) *firstOut = first;
  if (countOut != nullptr) *countOut = count;
}

bool DelRoofSideRange(tb::Handle h, int32_t pointCount, int32_t first, int32_t count) {
  return DelPointDataRange(h, kRoofSideEntrySize, pointCount, first, count);
}

bool DelRoomDataRange(tb::Handle h, int32_t pointCount, int32_t first, int32_t count) {
  return DelPointDataRange(h, kRoomDataEntrySize, pointCount, first, count);
}

// Owner types outside the list and indexes outside the table are ignored, so callers can pass a
// label's owner fields without testing them. The code decides whether the reference is set or
// cleared; the callers here clear it and pass 0.
void SetLabelRefOfElem(ElemTypeCode type, int32_t ind, int16_t code, int32_t label) {
  switch (type) {
    case kWallType:
    case kWindType:
    case kDoorType:
    case kSymbType:
    case kLightType:
    case kCeilType:
    case kOldRoofType:
    case kNewRoofType:
    case kHatchType:
    case kVirtSyType:
    case kColuType:
    case kWall2Type:
      if (IsInElemTable(type, ind)) SetElemField(type, ind, code, &label);
      break;
    default:
      break;
  }
}

// ---- Contour deletion ----

namespace {

// The common tail of a contour deletion: the old element is erased, removed and replaced by the copy
// already stored under newInd.
template <typename Remove>
void ReplaceByCopy(ElemTypeCode type, int16_t code, int16_t itemKind, int32_t oldInd, int32_t newInd, Remove rmve) {
  // The copy must be complete by now, with its own label, note and memo indexes, because nothing
  // below writes to its record again. The old element must already be erased from the screen,
  // since its removal here draws nothing in its place.
  NoteLastChanged(itemKind, newInd);
  SetMapEntry(type, oldInd, newInd);
  SetElemSelFlag(type, oldInd, true);
  rmve(oldInd);
  LogElemChange(code, newInd);
  if (type == kRoomType) DrwRoom(newInd, 1, 1);
  else Draw(type, newInd);
  ImmediateMode() = 0;
}

}  // namespace

// Asks for a memo only once there is an element slot. A false result means that neither index may
// be used, and the memory-full flag is then already set.
bool NewCopySlots(ElemTypeCode type, int32_t* newInd, int32_t* newMemo) {
  *newInd = NewElemIndOfType(type);
  *newMemo = *newInd != 0 ? NewPolyMemoInd() : 0;
  if (*newInd == 0 || *newMemo == 0) {
    SetMemFullFlag();
    return false;
  }
  return true;
}

// Entry point for callers that have built and stored the changed copy themselves. The numbers are
// the item kinds noted as last changed. RmveRoom is wrapped in a lambda, while the other removers
// are passed directly. Types without a case are ignored.
void ReplacePolyElemByCopy(ElemTypeCode type, int32_t oldInd, int32_t newInd) {
  switch (type) {
    case kCeilType: ReplaceByCopy(kCeilType, kCeilChange, 11, oldInd, newInd, RmveCeil); break;
    case kNewRoofType: ReplaceByCopy(kNewRoofType, kNewRoofChange, 15, oldInd, newInd, RmveNewRoof); break;
    case kHatchType: ReplaceByCopy(kHatchType, kHatchChange, 22, oldInd, newInd, RmveHatch); break;
    case kRoomType: ReplaceByCopy(kRoomType, kRoomChange, 47, oldInd, newInd, [](int32_t i) { RmveRoom(i); }); break;
    default: break;
  }
}

// The pattern shared by the four contour deletions: get the slots, change a local copy of the
// record, and stop without drawing or logging if the polygon could not be cut. Only then is the
// old element erased, while its record still describes what is on the screen. Its dependants are
// duplicated for newInd, the copy is stored and the old element is removed.
void DelCeilContour(int32_t ind, int32_t vertex) {
  if (!IsLiveElem(kCeilType, ind)) return;
  int32_t newInd, newMemo;
  if (!NewCopySlots(kCeilType, &newInd, &newMemo)) return;
  Ceil copy;
  std::memcpy(&copy, GetCeilRec(ind), sizeof copy);
  int32_t first, count;
  DelElemPolyContour(&copy.poly, vertex, newMemo, &first, &count);
  if (count == 0) return;
  Erase(kCeilType, ind);
  if (copy.label > 0) copy.label = DupLabel(copy.label, newInd, 0, true);
  PutCeilRec(newInd, &copy);
  ReplaceByCopy(kCeilType, kCeilChange, 11, ind, newInd, RmveCeil);
}

void DelNewRoofContour(int32_t ind, int32_t vertex) {
  if (!IsLiveElem(kNewRoofType, ind)) return;
  int32_t newInd, newMemo;
  if (!NewCopySlots(kNewRoofType, &newInd, &newMemo)) return;
  NewRoof copy;
  std::memcpy(&copy, GetNewRoofRec(ind), sizeof copy);
  tb::Handle sides = nullptr;
  if (copy.roofSide > 0 && !GetRoofSideMemo(copy.roofSide, &sides)) sides = nullptr;
  // DelElemPolyContour overwrites copy.poly, and DelRoofSideRange needs the old count to recognise
  // the layout of the side data. With 12 points cut to 8, side data of 13 entries shows its unused
  // entry 0 only when compared with 12.
  int32_t pointsBefore = copy.poly.pointCount;
  int32_t first, count;
  DelElemPolyContour(&copy.poly, vertex, newMemo, &first, &count);
  if (count == 0) {
    DisposeHdl1(&sides);
    return;
  }
  if (sides != nullptr) {
    int32_t sideMemo = 0;
    if (DelRoofSideRange(sides, pointsBefore, first, count)) sideMemo = NewRoofSideMemoInd();
    if (sideMemo != 0 && !PutRoofSideMemo(sideMemo, &sides)) sideMemo = 0;
    DisposeHdl1(&sides);
    if (sideMemo == 0) {
      // The new polygon block is already filled at this point, so it is freed before giving up.
      // The roof has not been erased or changed, so it stays as it was.
      DisposePolyMemo(newMemo);
      SetMemFullFlag();
      return;
    }
    copy.roofSide = sideMemo;
  }
  Erase(kNewRoofType, ind);
  if (copy.label > 0) copy.label = DupLabel(copy.label, newInd, 0, true);
  PutNewRoofRec(newInd, &copy);
  ReplaceByCopy(kNewRoofType, kNewRoofChange, 15, ind, newInd, RmveNewRoof);
}

void DelHatchContour(int32_t ind, int32_t vertex) {
  if (!IsLiveElem(kHatchType, ind)) return;
  int32_t newInd, newMemo;
  if (!NewCopySlots(kHatchType, &newInd, &newMemo)) return;
  Hatch copy;
  std::memcpy(&copy, GetHatchRec(ind), sizeof copy);
  int32_t first, count;
  DelElemPolyContour(&copy.poly, vertex, newMemo, &first, &count);
  if (count == 0) return;
  Erase(kHatchType, ind);
  if (copy.label > 0) copy.label = DupLabel(copy.label, newInd, 0, true);
  // The area text needs a note of its own that names the new hatch as owner. CopyNote gives 0 when
  // it fails, in which case the hatch is stored without an area text and the update below is
  // skipped.
  if (copy.areaNote > 0) copy.areaNote = CopyNote(copy.areaNote, newInd, 3);
  PutHatchRec(newInd, &copy);
  // Takes only the index, so the record with the smaller polygon must be stored first for the new
  // area to be found.
  if (copy.areaNote > 0) UpdHatchAreaText(newInd);
  ReplaceByCopy(kHatchType, kHatchChange, 22, ind, newInd, RmveHatch);
}

void DelRoomContour(int32_t ind, int32_t vertex) {
  if (!IsLiveElem(kRoomType, ind)) return;
  int32_t newInd, newMemo;
  if (!NewCopySlots(kRoomType, &newInd, &newMemo)) return;
  Room copy;
  std::memcpy(&copy, GetRoomRec(ind), sizeof copy);
  tb::Handle data = nullptr;
  if (copy.roomData > 0 && !GetRoomDataMemo(copy.roomData, &data)) data = nullptr;
  int32_t pointsBefore = copy.poly.pointCount;
  int32_t first, count;
  DelElemPolyContour(&copy.poly, vertex, newMemo, &first, &count);
  if (count == 0) {
    DisposeHdl1(&data);
    return;
  }
  int32_t dataMemo = 0;
  if (data != nullptr) {
    if (DelRoomDataRange(data, pointsBefore, first, count)) dataMemo = NewRoomDataMemoInd();
    if (dataMemo != 0 && !PutRoomDataMemo(dataMemo, &data)) dataMemo = 0;
    DisposeHdl1(&data);
    if (dataMemo == 0) {
      // Without its wall data the room cannot be made: nothing else happens.
      DisposePolyMemo(newMemo);
      SetMemFullFlag();
      return;
    }
    copy.roomData = dataMemo;
  }
  // The copy needs a parameter memo of its own before the old room, which still refers to the
  // first one, is removed. The wall surface is then computed from the shortened polygon and its
  // new wall data, before the record is stored.
  DupAddParMemo(&copy.addPar);
  CalcRoomWallSurf(&copy);
  Erase(kRoomType, ind);
  if (copy.label > 0) copy.label = DupLabel(copy.label, newInd, 0, true);
  PutRoomRec(newInd, &copy);
  ReplaceByCopy(kRoomType, kRoomChange, 47, ind, newInd, [](int32_t i) { RmveRoom(i); });
}

// ---- The full deletion ----

void CopyRefSelFlag(const StoredElemRef& ref, tb::Handle ownFlags, int32_t ownInd) {
  // An element that is already flagged needs no further look. For an angle dimension, which is
  // tested once for each of its references, one selected reference is therefore enough.
  if (IsFlagSet(ownFlags, ownInd)) return;
  ElemTypeCode type = KindToTypeCode(ref.kind);
  if (type == 0) return;
  tb::Handle flags = Flags(type);
  if (flags != nullptr && IsFlagSet(flags, ref.index)) SetFlag(ownFlags, ownInd, true);
}

// Spreads the selection to what cannot outlive it and lists what must be rebuilt or redrawn. The
// flags of walls, openings and other referenced elements must be complete before the call. With
// drawEach, the affected pictures are erased here, while the elements that shape them still exist.
// Erase mode is left on. If a flag copy cannot be made, the rest of the work is skipped.
void MarkDelDependants(bool drawEach, bool selectOpenings) {
  InvalGather gather;
  (void)selectOpenings;
  tb::Handle deFlags = CurSelFlags().flags[kSfDimElem];
  for (int32_t i = 1; i <= CountOf(kDimElemType); ++i) {
    const DimElem* de = Rec<DimElem>(kDimElemType, i);
    if (de->head.state > 0) CopyRefSelFlag(de->ref, deFlags, i);
  }
  tb::Handle radFlags = Flags(kRadDimType);
  for (int32_t i = 1; i <= CountOf(kRadDimType); ++i) {
    const RadDim* d = Rec<RadDim>(kRadDimType, i);
    if (d->head.state > 0) CopyRefSelFlag(d->ref, radFlags, i);
  }
  tb::Handle angFlags = Flags(kAngDimType);
  for (int32_t i = 1; i <= CountOf(kAngDimType); ++i) {
    const AngDim* d = Rec<AngDim>(kAngDimType, i);
    if (d->head.state <= 0) continue;
    for (const StoredElemRef& ref : d->refs) CopyRefSelFlag(ref, angFlags, i);
  }
  tb::Handle levFlags = Flags(kLevDimType);
  for (int32_t i = 1; i <= CountOf(kLevDimType); ++i) {
    const LevDim* d = Rec<LevDim>(kLevDimType, i);
    if (d->head.state > 0 && Selected(kCeilType, d->ceil)) SetFlag(levFlags, i, true);
  }
  UpdRoomLinkFlags();

  EraseMode() = 1;
  KillHandle(&gDimsToRebuild);
  // Starts with the dimensions that are selected themselves. The loop below adds those that own a
  // point flagged for deletion or as a split, which DelSelDims rebuilds instead of just removing.
  gDimsToRebuild = DupFlags(kDimType);
  if (gDimsToRebuild == nullptr) return;
  for (int32_t i = 1; i <= CountOf(kDimElemType); ++i) {
    if (!IsFlagSet(deFlags, i) && !IsFlagSet(CurSelFlags().flags[kSfDimElem2], i)) continue;
    SetFlag(gDimsToRebuild, Rec<DimElem>(kDimElemType, i)->dim, true);
  }
  if (drawEach) {
    for (int32_t d = 1; d <= CountOf(kDimType); ++d) {
      if (IsFlagSet(gDimsToRebuild, d) && IsLiveElem(kDimType, d)) Erase(kDimType, d);
    }
    for (int32_t r = 1; r <= CountOf(kRoomType); ++r) {
      if (IsLiveElem(kRoomType, r) && RoomEdgesChanged(r)) DrwRoom(r, 1, 1);
    }
  }

  KillHandle(&gWallsToRedraw);
  gWallsToRedraw = DupFlags(kWallType);
  if (gWallsToRedraw == nullptr) return;
  // Taking out an opening changes the picture of its wall. The host wall is therefore erased here
  // even when it stays, and DelSelDims draws it again after the opening is gone.
  for (int32_t i = 1; i <= CountOf(kDoorType); ++i) {
    if (Selected(kDoorType, i)) SetFlag(gWallsToRedraw, GetDoorWall(i), true);
  }
  for (int32_t i = 1; i <= CountOf(kWindType); ++i) {
    if (Selected(kWindType, i)) SetFlag(gWallsToRedraw, GetWindWall(i), true);
  }
  if (drawEach) {
    for (int32_t w = 1; w <= CountOf(kWallType); ++w) {
      if (IsFlagSet(gWallsToRedraw, w)) Erase(kWallType, w);
    }
  }

  KillHandle(&gWall2sToRedraw);
  gWall2sToRedraw = DupFlags(kWall2Type);
  if (gWall2sToRedraw == nullptr) return;
  if (drawEach) {
    for (int32_t w = 1; w <= CountOf(kWall2Type); ++w) {
      if (IsFlagSet(gWall2sToRedraw, w)) Erase(kWall2Type, w);
    }
  }
}

// Keeps the current set's first and last limits on the same cameras when one is removed or put
// back at position p. With limits 3 to 6, removing at 2 gives 2 to 5, removing at 3 gives 3 to 5,
// and removing at 7 changes nothing. Limits 4 to 4 with the fourth removed would become 4 to 3, so
// both are set to 0. Sets other than the current one are not touched.
void UpdCamSetRange(int32_t camera, bool deleting) {
  int32_t set = CamSetOf(camera);
  if (set == 0 || set != GetCurCamSet()) return;
  int32_t p = CountCamChain(camera);
  CamSet copy;
  std::memcpy(&copy, GetCamSetRec(set), sizeof copy);
  int32_t start = copy.firstLimit, end = copy.lastLimit;
  int32_t d = deleting ? -1 : 1;
  if (p < start) start += d;
  if (end >= p) end += d;
  if (end < start) {
    start = 0;
    end = 0;
    if (deleting) gCamRangeEmptied = true;
  }
  if (start == copy.firstLimit && end == copy.lastLimit) return;
  // The range follows the cameras as a link does: the set keeps its time, so that undoing the removal
  // or the restoring that moved it gives the set back byte for byte.
  copy.firstLimit = start;
  copy.lastLimit = end;
  char* rec = reinterpret_cast<char*>(GetCamSetRec(set));
  // One copy of eight bytes writes both limits, so lastLimit must directly follow firstLimit in
  // CamSet. Since the record is changed in place, its checksum must be renewed here.
  std::memcpy(rec + offsetof(CamSet, firstLimit), &copy.firstLimit, 2 * sizeof(int32_t));
  UpdElemCheckSum(rec, false);
}

void DelSelCutPlanes(bool drawEach) {
  InvalGather gather;
  bool asked = false;
  bool keep = false;
  for (int32_t i = 1; i <= CountOf(kCutPlaneType); ++i) {
    if (!Selected(kCutPlaneType, i) || !IsLiveElem(kCutPlaneType, i)) continue;
    const CutPlane* c = Rec<CutPlane>(kCutPlaneType, i);
    // The question comes up at most once per call, at the first selected cut plane whose winId is
    // in the section range. The answer holds for all later ones of that kind; the others are
    // removed without asking.
    if (c->winId >= kSectionKeyBase) {
      if (!asked) {
        keep = StopAlert836() == 1;
        asked = true;
      }
      if (keep) continue;
    }
    if (drawEach) Erase(kCutPlaneType, i);
    RmveCutPlane(i);
  }
}

// Frees the camera set's link entries from the selected cameras. It must run while these are still
// live, because it needs their records and unique ids, so DelSelElems calls it before removing
// cameras. Only the set of the first selected camera is handled, and only when it is of kind 10
// and has a link.
void UnlinkSelCameras(bool drawEach) {
  InvalGather gather;
  tb::Handle camFlags = Flags(kCameraType);
  int32_t firstSel = 0;
  for (int32_t i = 1; i <= CountOf(kCameraType) && firstSel == 0; ++i) {
    if (IsFlagSet(camFlags, i) && IsLiveElem(kCameraType, i)) firstSel = i;
  }
  int32_t set = CamSetOf(firstSel);
  if (set == 0) return;
  const CamSet* s = Rec<CamSet>(kCamSetType, set);
  if (s->kind != 10 || s->link <= 0) return;
  int32_t value = 0, n = 0;
  tb::Handle entries = nullptr;
  if (!GetLinkMemo(s->link, &value, &n, &entries) || entries == nullptr) return;
  // The stored count is limited to the whole entries that the handle really holds: 100 bytes are 3
  // entries, whatever the memo says.
  n = std::min(n, GetHdlSize(entries) / kLinkEntrySize);
  bool changed = false;
  for (int32_t i = 1; i <= CountOf(kCameraType); ++i) {
    if (!IsFlagSet(camFlags, i) || !IsLiveElem(kCameraType, i)) continue;
    if (UnlinkCamFromEntries(entries, n, GetCameraRec(i)->unId)) {
      changed = true;
      if (drawEach) Erase(kCameraType, i);
    }
  }
  // All cameras are cleared in the one copy of the entries first, so the set gets a single new
  // memo and a single pair of log entries, however many cameras were selected.
  if (changed) ReplaceSetLink(set, &entries, value, n);
  DisposeHdl1(&entries);
}

void DelSelElems(bool drawEach) {
  InvalGather gather;
  tb::Handle camFlags = Flags(kCameraType);
  bool anyCamera = AnySelFlag(camFlags, CountOf(kCameraType));
  if (anyCamera && drawEach) DrwCamPath();
  gCamRangeEmptied = false;

  // The flag and the live state are tested just before each call, so an element that an earlier
  // removal already took away is passed over. This matters for doors and windows, which are
  // visited after their walls.
  auto each = [](ElemTypeCode type, auto fn) {
    for (int32_t i = 1; i <= CountOf(type); ++i) {
      if (Selected(type, i) && IsLiveElem(type, i)) fn(i);
    }
  };
  // Walls are unlinked before they are removed, while their record can still lead to their
  // neighbours. They and their openings are not erased here, because MarkDelDependants has already
  // erased the walls.
  each(kWallType, [](int32_t i) {
    UnlinkWall(i);
    RmveWall(i);
  });
  each(kWall2Type, [](int32_t i) {
    UnlinkWall2(i);
    RmveWall2(i);
  });
  each(kColuType, [drawEach](int32_t i) {
    if (drawEach) Erase(kColuType, i);
    RmveColu(i);
  });
  each(kWindType, [](int32_t i) { RmveOpening(i, kWindKind); });
  each(kDoorType, [](int32_t i) { RmveOpening(i, kDoorKind); });
  struct Plain {
    ElemTypeCode type;
    void (*rmve)(int32_t);
  };
  static const Plain kPlain[] = {
      {kSymbType, RmveSymb},   {kLightType, RmveLight},     {kVirtSyType, RmveVirtSy}, {kCeilType, RmveCeil},
      {kOldRoofType, RmveOldRoof}, {kNewRoofType, RmveNewRoof}, {kHatchType, RmveHatch}, {kLineType, RmveLine},
      {kArcType, RmveArc},     {kCircType, RmveCirc},       {kSplineType, RmveSpline}, {kHotType, RmveHot},
      {kWordType, RmveWord},   {kPictObjType, RmvePictObj}, {kRoomType, [](int32_t i) { RmveRoom(i); }},
      {kElDimType, RmveElDim},
  };
  for (const Plain& p : kPlain) {
    each(p.type, [&p, drawEach](int32_t i) {
      if (drawEach) {
        if (p.type == kRoomType) {
          uint8_t was = EraseMode();
          EraseMode() = 1;
          DrwRoom(i, 1, 1);
          EraseMode() = was;
        } else {
          Erase(p.type, i);
        }
      }
      p.rmve(i);
    });
  }
  DelSelCutPlanes(drawEach);
  UnlinkSelCameras(drawEach);
  // The palette index is reset because it may name a camera that is now gone. The set's limits are
  // adjusted after each single removal, so that the position counted for the next camera and the
  // limits it is compared with agree.
  each(kCameraType, [drawEach](int32_t i) {
    if (drawEach) Erase(kCameraType, i);
    RmveCamera(i);
    CamPaletteIndex() = -1;
    UpdCamSetRange(i, true);
  });
  each(kLabelType, [drawEach](int32_t i) {
    if (drawEach) Erase(kLabelType, i);
    RmveLabel(i);
    // The slot is still read after the removal, to find the element that refers to this label.
    // Clearing that reference keeps the owner from naming a label that no longer exists.
    const Label* l = Rec<Label>(kLabelType, i);
    SetLabelRefOfElem(l->ownerKind, l->owner, kClearLabel, 0);
  });
  each(kGroupType, [](int32_t i) { RmveGroup(i); });
  if (anyCamera && drawEach) {
    if (gCamRangeEmptied) DrwCamSet(GetCurCamSet());
    else DrwCamPath();
  }
}

// Replaces a dimension by new ones made from its remaining points. For points 1 to 6 with 3
// deleted and 5 a split point, the first new dimension has 1, 2 and 4, with 4 marked because a
// point before it was skipped, and the second has 5 and 6. The original is left alone here;
// DelSelDims removes it afterwards, since its chain is the source of the copies.
void SplitDimChain(int32_t dim) {
  if (!IsInElemTable(kDimType, dim)) return;
  tb::Handle de1 = CurSelFlags().flags[kSfDimElem];
  tb::Handle de2 = CurSelFlags().flags[kSfDimElem2];
  // The points the dimension shows, each once in chain order: a damaged chain that links back into
  // itself gives no point twice.
  const std::vector<int32_t> points = DimChainPointList(Rec<Dim>(kDimType, dim)->firstDimElem);
  // The position carries over from one new dimension to the next. A split point stops a pass only
  // when something has been copied already, so each pass uses up at least one point unless memory
  // runs out, and the loop ends.
  size_t at = 0;
  while (MemFullFlag() == 0 && at < points.size()) {
    Dim dimCopy;
    std::memcpy(&dimCopy, GetDimRec(dim), sizeof dimCopy);
    int32_t newDim = NewDimInd();
    if (newDim == 0) {
      SetMemFullFlag();
      return;
    }
    // The copied record still names the source's chain. It is stored with no points, so that
    // releasing a dimension that gets none cannot reach the original ones.
    dimCopy.firstDimElem = 0;
    PutDimRec(newDim, &dimCopy);
    int32_t count = 0, prevCopy = 0, firstCopy = 0;
    bool skipped = false;
    for (; at < points.size(); ++at) {
      const int32_t e = points[at];
      // A split point ends this dimension and starts the next one.
      if (IsFlagSet(de2, e) && count > 0) break;
      if (IsFlagSet(de1, e)) {
        skipped = true;
        continue;
      }
      DimElem c;
      std::memcpy(&c, GetDimElemRec(e), sizeof c);
      int32_t ci = NewDimElemInd();
      if (ci == 0) {
        SetMemFullFlag();
        break;
      }
      c.nextLink = 0;
      c.dim = newDim;
      // The first point has no neighbour before it in the new chain, so it drops the notes it had
      // in the old one. Later points get copies of theirs; if a copy fails there is a beep and the
      // point goes on without that note.
      if (count == 0) {
        c.note1 = 0;
        c.note2 = 0;
        c.prevLink2 = kCopiedChainMark;
        firstCopy = ci;
      } else {
        int32_t n1 = c.note1 > 0 ? CopyNote(c.note1, ci, 0) : 0;
        if (c.note1 > 0 && n1 == 0) Beep(1);
        int32_t n2 = c.note2 > 0 ? CopyNote(c.note2, ci, 0) : 0;
        if (c.note2 > 0 && n2 == 0) Beep(1);
        c.note1 = n1;
        c.note2 = n2;
        c.prevLink = prevCopy;
        c.prevLink2 = prevCopy;
      }
      PutDimElemRec(ci, &c);
      if (count > 0) {
        // The link forward is written into the previous copy only now that this point is stored,
        // so the new chain never names an empty record.
        SetDimElemField(prevCopy, 1221, &ci);
        if (skipped) {
          uint8_t one = 1;
          SetDimElemField(ci, kSetDimMark, &one);
        }
      } else {
        Dim* nd = Rec<Dim>(kDimType, newDim);
        nd->firstDimElem = ci;
        UpdElemCheckSum(nd, false);
      }
      skipped = false;
      ++count;
      prevCopy = ci;
    }
    // A dimension needs two points to measure anything. A single point left over, for instance
    // after the last split, is freed again without being drawn or logged.
    if (count < 2 || MemFullFlag() != 0) {
      FreeDim(newDim);
      continue;
    }
    // The first point receives the negated number of points, so a chain of three gets -3. It is
    // set before the recalculation, the texts and the drawing, which all work on the finished
    // chain.
    int32_t counter = -count;
    SetDimElemField(firstCopy, 1220, &counter);
    RecalcDimChain(newDim);
    UpdDimTexts(newDim, 0);
    Draw(kDimType, newDim);
    LogElemChange(kDimChange, newDim);
  }
}

void DelSelDims(bool drawEach) {
  InvalGather gather;
  EraseMode() = 1;
  for (int32_t i = 1; i <= CountOf(kLevDimType); ++i) {
    if (!Selected(kLevDimType, i) || !IsLiveElem(kLevDimType, i)) continue;
    if (drawEach) Erase(kLevDimType, i);
    RmveLevDim(i);
  }
  for (int32_t i = 1; i <= CountOf(kRadDimType); ++i) {
    if (!Selected(kRadDimType, i) || !IsLiveElem(kRadDimType, i)) continue;
    if (drawEach) Erase(kRadDimType, i);
    RmveRadDim(i);
  }
  for (int32_t i = 1; i <= CountOf(kAngDimType); ++i) {
    if (!Selected(kAngDimType, i) || !IsLiveElem(kAngDimType, i)) continue;
    if (drawEach) Erase(kAngDimType, i);
    RmveAngDim(i);
  }
  EraseMode() = 0;
  int32_t dims = CountOf(kDimType);  // dimensions split off are not rebuilt again
  for (int32_t d = 1; d <= dims; ++d) {
    if (!IsFlagSet(gDimsToRebuild, d) || !IsLiveElem(kDimType, d)) continue;
    LogElemChange(kDimChange, -d);
    // A dimension that is selected itself is only removed. The others are rebuilt first, because
    // SplitDimChain still reads the old dimension that NegateDim then takes out. The element
    // removals must be over by now, so that the new texts measure what is left.
    if (!Selected(kDimType, d)) SplitDimChain(d);
    NegateDim(d);
  }
  UpdRooms(false, true, false, CountOf(kRoomType));
  if (drawEach) {
    for (int32_t w = 1; w <= CountOf(kWallType); ++w) {
      // Selected walls are gone, so only the walls that merely lost an opening are drawn again.
      if (IsFlagSet(gWallsToRedraw, w) && !Selected(kWallType, w)) Draw(kWallType, w);
    }
    for (int32_t w = 1; w <= CountOf(kWall2Type); ++w) {
      if (IsFlagSet(gWall2sToRedraw, w) && !Selected(kWall2Type, w)) Draw(kWall2Type, w);
    }
  }
  KillHandle(&gDimsToRebuild);
  KillHandle(&gWallsToRedraw);
  KillHandle(&gWall2sToRedraw);
  // The marks served only this deletion. They are cleared on every record of the four types,
  // whether or not it was flagged, so that none carries over into the next one.
  for (ElemTypeCode type : {kDimElemType, kLevDimType, kRadDimType, kAngDimType}) {
    for (int32_t i = 1; i <= CountOf(type); ++i) SetElemField(type, i, kClearDimMark, nullptr);
  }
}

// Deletes an edge by listing its two point numbers in the fourth handle of the roof's net; the
// points themselves stay. Each entry is a pair of 16-bit numbers, so 12 bytes are three hidden
// edges and the new pair goes to offset 12. The roof is drawn again even when this fails, because
// it was erased before. Logging is left to DeleteSubItems.
void HideOldRoofEdge(int32_t roof, int16_t pointA, int16_t pointB) {
  if (!IsLiveElem(kOldRoofType, roof)) return;
  OldRoof copy;
  std::memcpy(&copy, GetOldRoofRec(roof), sizeof copy);
  tb::Handle a1 = nullptr, a2 = nullptr, a3 = nullptr, a4 = nullptr;
  if (!GetNetMemo(copy.pointBlock, &a1, &a2, &a3, &a4)) {
    Beep(1);
    return;
  }
  DrwRoofEdgeLine(roof, pointA, pointB);
  Erase(kOldRoofType, roof);
  int32_t pairs = a4 != nullptr ? GetHdlSize(a4) / 4 : 0;
  if (a4 == nullptr) a4 = NewHdl(0);
  bool ok = a4 != nullptr && SetHandleSizeErr(a4, (pairs + 1) * 4) == 0;
  if (ok) {
    int16_t pair[2] = {pointA, pointB};
    std::memcpy(*a4 + int64_t{pairs} * 4, pair, 4);
    DisposeRoofPolyMemo(copy.pointBlock);
    ok = PutNetMemo(copy.pointBlock, &a1, &a2, &a3, &a4);
  }
  if (!ok) Beep(1);
  DisposeHdl4(&a1, &a2, &a3, &a4);
  Draw(kOldRoofType, roof);
}

// Carries a deletion made in a section over to the floor plan, where the elements behind the
// selected symbols live. It loads the plan's context, runs the same mark, delete and dimension
// steps there with a temporary set of flags, and then returns to the section. The static handles
// are free again afterwards, so DeleteSelection can use them for the section itself.
void DelSectionSelInPlan() {
  WinRef plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return;
  int32_t n = 0;
  tb::Handle list = nullptr;
  if (!ListSelVirtSyElems(CountOf(kVirtSyType), &n, &list)) return;
  // Taken before the switch, because CountOf answers for the database in use and this count is
  // needed for the section's symbols after the return.
  const int32_t virtSyCount = CountOf(kVirtSyType);
  WinRef section = DbWinRef();
  StoreWinContext(section);
  LoadWinContext(plan, false);
  uint8_t erase = EraseMode(), immediate = ImmediateMode();
  int32_t openings = 0, idCount = 0;
  tb::Handle ids = nullptr;
  FilterListedElems(&openings, &n, list, &idCount, &ids);
  if (n > 0) {
    LogStorySwitch();
    HideSelMarks();
    SelFlags saved{};
    SaveSelFlags(&saved);
    // The saved set keeps the plan's own flag handles. Clearing the current ones makes NewSelFlags
    // start from nothing and keeps DisposeSelFlags below away from the saved handles.
    for (tb::Handle& h : CurSelFlags().flags) h = nullptr;
    if (NewSelFlags() == 0) {
      SelectListedElems(n, list, true);
      MarkDelDependants(true, true);
      DelSelElems(true);
      DelSelDims(true);
    } else {
      SetMemFullFlag();
    }
    DisposeSelFlags();
    RestoreSelFlags(saved);
    if (MemFullFlag() == 0) UpdSelMarks();
  }
  StoreWinContext(plan);
  LoadWinContext(section, false);
  // The log gets a switch entry on the way in and another on the way back, both only when
  // something was deleted, so the plan's changes stand between the two.
  if (n > 0) LogStorySwitch();
  EraseMode() = erase;
  ImmediateMode() = immediate;
  // The symbols of the deleted walls' doors and windows go with them.
  if (n > 0 && MemFullFlag() == 0) MarkVirtSyOfListed(virtSyCount, idCount, ids);
  DisposeHdl1(&ids);
  DisposeHdl1(&list);
}

namespace {

// The hole vertex deletion of one selected entry, in a step of its own.
void DeleteSelContour(int32_t pos) {
  SelItem item;
  if (!GetSelItem(pos, &item)) return;
  BegUndoStep(kDeleteCmdId);
  switch (item.kind) {
    case 12: DelCeilContour(item.index, item.part); break;
    case 16: DelNewRoofContour(item.index, item.part); break;
    case 18: DelRoomContour(item.index, item.part); break;
    case 23: DelHatchContour(item.index, item.part); break;
    default: break;
  }
  // The entry is looked up again after the deletion and may be missing. Clearing inHole means that
  // pressing delete once more removes the whole element instead of another contour.
  SelItem* p = GetSelItemPtr(pos);
  if (p != nullptr) p->inHole = 0;
  EndUndoStep(kDeleteCmdId);
  LastChangedItem().vertexShift = 0;
}

// The selection reaches every story: a marquee drawn in the plan (by the marquee tool or noted by a
// point input), the all-stories preference, several stories, and every selected element editable.
bool DeletesOnAllStories() {
  return DbWinKind() == kFloorPlanWinKind && FindAllStoriesPref() != 0 &&
         PlanStoryInfo().last > PlanStoryInfo().first && IsMarqueeDrawn() && CurMarquee().area.empty == 0 &&
         FindSelEntry(true, false, false) == 0;
}

void DeleteSubItems(bool drawEach) {
  InvalGather gather;
  SelItem item;
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    if (!GetSelItem(pos, &item) || item.kind == 0) continue;
    if (item.kind == 14 && IsLiveElem(kOldRoofType, item.index)) {
      // An edge item packs its two point numbers into part, the first in the low byte and the
      // second in the high byte: 1283 is 3 and 5. The unsigned cast keeps a part with its top bit
      // set from giving a negative second number.
      int16_t a = static_cast<int16_t>(static_cast<uint16_t>(item.part) & 0xFF);
      int16_t b = static_cast<int16_t>((static_cast<uint16_t>(item.part) >> 8) & 0xFF);
      HideOldRoofEdge(item.index, a, b);
      int32_t before = CurUndoLog().count;
      LogElemChange(kRoofEdgeHiddenChange, -item.index);
      UndoEntry e;
      // The log call may add no entry. Only when the count has grown is the last entry known to be
      // this one, and it then receives the two point numbers that tell which edge was hidden.
      if (CurUndoLog().count > before && GetUndoEntry(CurUndoLog().count - 1, &e)) {
        e.storyKey = a;
        e.aux = b;
        SetUndoEntry(CurUndoLog().count - 1, e);
      }
    } else if (item.kind == 43) {
      CurMarquee().shown = 0;
      tb::Rect empty{0, 0, 0, 0};
      SetMarquee(&empty, nullptr, true, false);
    } else if (item.kind == 51 && item.index == GetCurCamSet() && item.part >= 0 && IsInElemTable(kCamSetType, item.index)) {
      const CamSet* s = Rec<CamSet>(kCamSetType, item.index);
      int32_t value = 0, n = 0;
      tb::Handle entries = nullptr;
      if (s->link <= 0 || !GetLinkMemo(s->link, &value, &n, &entries) || entries == nullptr) continue;
      n = std::min(n, GetHdlSize(entries) / kLinkEntrySize);
      // Here part is a position counted from 0 in the link entries. The camera is found by the
      // unique id in the entry's fourth word and is not deleted: its two words are cleared, and it
      // is drawn again without the link.
      if (item.part < n) {
        int32_t unId = ReadI32(entries, int64_t{item.part} * kLinkEntrySize + 12);
        int32_t cam = FindCamByUnId(s->firstCam, unId);
        if (cam > 0) {
          if (drawEach) Erase(kCameraType, cam);
          WriteI32(entries, int64_t{item.part} * kLinkEntrySize + 8, 0);
          WriteI32(entries, int64_t{item.part} * kLinkEntrySize + 12, 0);
          ReplaceSetLink(item.index, &entries, value, n);
          Draw(kCameraType, cam);
        }
      }
      DisposeHdl1(&entries);
    }
  }
}

}  // namespace

void DeleteSelection() {
  PushCursor(0);
  ImmediateMode() = 1;
  EraseMode() = 1;
  HideSelMarks();
  int32_t single = GetSingleSelInd();
  SelItem item;
  // A single selected vertex in a hole deletes only that contour. DeleteSelContour opens and
  // closes an undo step of its own, so this path must leave before the general step is begun
  // below.
  if (single > 0 && GetSelItem(single, &item) && item.inHole != 0) {
    DeleteSelContour(single);
    EraseMode() = 0;
    ImmediateMode() = 0;
    PopCursor();
    return;
  }
  ClearMemFullFlag();
  TrimUndoLog();
  LogElemChange(kStepBegCode, kDeleteCmdId);
  // The position of the begin entry is kept because only later is it known whether all stories are
  // affected. Its value is then set to 1 in place, after further entries may have been added.
  int32_t begEntry = CurUndoLog().count - 1;
  if (NewSelFlags() != 0) SetMemFullFlag();
  if (MemFullFlag() == 0) {
    // Roof edges (item kind 14) are hidden below, not deleted with their roof; the other sub-items
    // (marquee, camera path positions) have no flags.
    TypeSet kinds;
    FullTypeSet(&kinds);
    DelFromTypeSet(&kinds, 14);
    SelListToFlagsByKind(kinds, true, false, false);
    // Must come after the section's flags are set, since it lists the selected symbols from them,
    // and before the dependants are marked, since it can flag more symbols of the section.
    if (DbWinKind() == kSectionWinKind) DelSectionSelInPlan();
  }
  bool allStories = false;
  if (MemFullFlag() == 0 && DeletesOnAllStories()) {
    allStories = true;
    UndoEntry beg;
    if (GetUndoEntry(begEntry, &beg)) {
      beg.value = 1;
      SetUndoEntry(begEntry, beg);
    }
    TypeSet all;
    FullTypeSet(&all);
    SelectByCriteria(&CurMarquee().area, all, kNoStory, 2, true, false, 0);
    PropagateGroupSel(true, nullptr, nullptr, nullptr, nullptr);
  }
  if (MemFullFlag() == 0) {
    // Doors and windows go with their walls. They must be flagged before MarkDelDependants, or
    // dimensions that refer only to such an opening would be missed, and before the drawing cost
    // is counted.
    SelOpeningsOfSelWalls(CountOf(kWallType));
    SelOpeningsOfSelWall2s(CountOf(kWall2Type));
  }
  int32_t total = 0, weighted = 0;
  CountDrawItems(nullptr, &total, &weighted, true);
  // Erasing piece by piece pays only while less than half of the total is affected: for a total of
  // 100, a weight of 49 erases singly and 50 redraws the whole window. When false, the steps below
  // only change the database and draw nothing.
  bool drawEach = weighted < total / 2;
  if (MemFullFlag() == 0) {
    InvalGather gather;
    MarkDelDependants(drawEach, false);
    DelSelElems(drawEach);
    DeleteSubItems(drawEach);
    DelSelDims(drawEach);
  }
  KillHandle(&gDimsToRebuild);
  KillHandle(&gWallsToRedraw);
  KillHandle(&gWall2sToRedraw);
  CloseUndoStep(kDeleteCmdId, allStories, true);
  DisposeSelFlags();
  ClearSelGWorld();
  ClearSelList();
  EraseMode() = 0;
  ImmediateMode() = 0;
  if (drawEach) {
    UpdPlanWindow();
  } else {
    RedrawWindow(6, DbWinRef());
    DelFromTypeSet(&PendingUpdates(), 3);
  }
  UpdToolMenuItems();
  PopCursor();
}

// ---- Purging the elements of deleted layers ----

namespace {

bool LayerFlagged(int16_t layer, int32_t layerCount, tb::Handle flags) {
  return layer >= 0 && layer < layerCount && IsFlagSet(flags, layer);
}

void ZeroRec(ElemTypeCode type, int32_t ind) {
  // Frees a dependent record by marking its slot as empty. Index 0 and others outside the table
  // are ignored, so an element without a label or note needs no test by the caller.
  if (IsInElemTable(type, ind)) GetElemRec(type, ind)->state = 0;
}

}  // namespace

void PurgeLayerElems(int32_t layerCount, tb::Handle layerFlags) {
  if (layerFlags == nullptr || layerCount < 1) return;
  int32_t held = GetHdlSize(layerFlags);
  // The flags are one byte per layer, counted from 0, so the size of the handle is the highest
  // count that can be read.
  if (layerCount > held) layerCount = held;
  // Cameras follow the flag of layer 1, whatever layer their own record names.
  bool camerasGo = layerCount > 1 && IsFlagSet(layerFlags, 1);
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    SpinBusyCursor();
    bool exactOne = type == kCeilType || type == kNewRoofType || type == kHatchType || type == kPictObjType;
    for (int32_t i = 1; i <= CountOf(type); ++i) {
      ElemHead* h = GetElemRec(type, i);
      // For the four types in exactOne only state 1 counts as in use, so records with a higher
      // state are passed over. For the others any positive state does.
      if (exactOne ? h->state != 1 : h->state <= 0) continue;
      bool flagged = LayerFlagged(h->layer, layerCount, layerFlags);
      if (type == kCameraType) flagged = camerasGo;
      if (!flagged) continue;
      // The types without a free routine in this switch are taken apart here: memos are disposed
      // of and notes or labels emptied through the indexes in the record, and only then does state
      // 0 give up the slot.
      switch (type) {
        case kWallType: FreeWall(i, true); break;
        case kWall2Type: FreeWall2(i, true); break;
        case kColuType: FreeColu(i); break;
        case kSymbType: FreeSymbKind(i, 3); break;
        case kLightType: FreeSymbKind(i, 4); break;
        case kVirtSyType: FreeSymbKind(i, 5); break;
        case kHatchType: FreeHatch(i); break;
        case kDimType: FreeDim(i); break;
        case kLineType: FreeLine(i); break;
        case kCeilType: {
          const Ceil* c = Rec<Ceil>(kCeilType, i);
          DisposePolyMemo(c->poly.poly);
          ZeroRec(kLabelType, c->label);
          h->state = 0;
          break;
        }
        case kNewRoofType: {
          const NewRoof* r = Rec<NewRoof>(kNewRoofType, i);
          DisposePolyMemo(r->poly.poly);
          DisposeRoofSideMemo(r->roofSide);
          ZeroRec(kLabelType, r->label);
          h->state = 0;
          break;
        }
        case kOldRoofType: {
          const OldRoof* r = Rec<OldRoof>(kOldRoofType, i);
          DisposeRoofPolyMemo(r->pointBlock);
          ZeroRec(kLabelType, r->label);
          h->state = 0;
          break;
        }
        case kRoomType: {
          const Room* r = Rec<Room>(kRoomType, i);
          DisposePolyMemo(r->poly.poly);
          DisposeRoomDataMemo(r->roomData);
          DisposeAddParMemo(r->addPar);
          ZeroRec(kLabelType, r->label);
          h->state = 0;
          break;
        }
        case kWordType: DisposeTextMemo(Rec<Word>(kWordType, i)->text); h->state = 0; break;
        case kSplineType: {
          const Spline* s = Rec<Spline>(kSplineType, i);
          DisposeBezierMemo(s->bezier);
          FreeArrow(s->arrow);
          h->state = 0;
          break;
        }
        case kArcType: FreeArc(i); break;
        case kPictObjType: DisposePictMemo(Rec<PictObj>(kPictObjType, i)->pict); h->state = 0; break;
        case kRadDimType: ZeroRec(kNoteType, Rec<RadDim>(kRadDimType, i)->note); h->state = 0; break;
        case kAngDimType: ZeroRec(kNoteType, Rec<AngDim>(kAngDimType, i)->noteInd); h->state = 0; break;
        case kElDimType: ZeroRec(kNoteType, Rec<ElDim>(kElDimType, i)->note); h->state = 0; break;
        case kLevDimType: {
          const LevDim* d = Rec<LevDim>(kLevDimType, i);
          ZeroRec(kNoteType, d->note1);
          ZeroRec(kNoteType, d->note2);
          h->state = 0;
          break;
        }
        case kCutPlaneType:
          h->state = 0;
          SetSectionMarkersChanged(true);
          break;
        case kLabelType: {
          const Label* l = Rec<Label>(kLabelType, i);
          h->state = 0;
          SetLabelRefOfElem(l->ownerKind, l->owner, kClearLabel, 0);
          break;
        }
        // Openings, WinDims, notes, nodes, gables, arrows, groups and dimension points go with their
        // owners; the other types simply become free slots.
        case kWindType:
        case kDoorType:
        case kWinDimType:
        case kNoteType:
        case kNodeType:
        case kGableType:
        case kArrowType:
        case kGroupType:
        case kDimElemType:
        case kCamSetType:
          break;
        default:
          h->state = 0;
          break;
      }
    }
  }
  // Runs once after the whole purge, so that dimensions are updated against the elements that are
  // left and not after each single one.
  UpdStoryDims(1, 0, 1, GetCurStory(), kNoStory);
}
