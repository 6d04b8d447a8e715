/*
 * Transforms one contour of a polygon element (ceiling, roof, room or hatch) in place, or appends
 * n transformed copies of it to the same polygon. The selected entry gives the element and a
 * vertex, and the vertex gives the contour. Each element edit works on a local copy of the record:
 * it takes new slots, builds the new polygon in the new memo, renews the per-point data, label or
 * note, then erases the old drawing, stores the copy and swaps it in. Failing steps return before
 * the erase, so the old element stays as drawn. The transform itself is the shared CurEditXform,
 * whose vector and rotation are changed for each copy and put back afterwards.
 */
#include "edit/contour_xform.h"

#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/table_reads.h"
#include "edit/delete_elems.h"
#include "edit/edit_dim_procs.h"
#include "edit/edit_xform.h"
#include "edit/elem_dup.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/memory.h"

namespace {

// Bytes per polygon point in the two per-point blocks. Entry 0 is stored too, so a polygon of 8
// points has 9 entries.
constexpr int32_t kRoofSideEntry = 16;
constexpr int32_t kRoomDataEntry = 32;

// The range test comes first, so GetElemRec is asked only for an index within the table.
bool IsLive(ElemTypeCode type, int32_t ind) {
  return ind >= 1 && ind <= CountOf(type) && GetElemRec(type, ind)->state > 0;
}

// The record is returned by value, so changes to it do not reach the table until the caller puts
// it back. T must be a plain record, as its bytes are copied.
template <class T>
T Read(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// The previous erase mode is restored, so a caller already erasing is not disturbed.
void Erase(ElemTypeCode type, int32_t ind) {
  const uint8_t was = EraseMode();
  EraseMode() = 1;
  if (type == kRoomType) DrwRoom(ind, 1, 1);
  else DrwElem(type, ind);
  EraseMode() = was;
}

// The polygon arrays hold points 0..n, ends 0..c (entry 0 = 0, rising, the last = n) and arcs
// whose indexes lie within the points.
bool ValidPolygon(const std::vector<Coord>& coords, const std::vector<int32_t>& ends,
                  const std::vector<PolyArc>& arcs) {
  // Example: 9 coords with ends 0, 4, 8 are two contours, points 1..4 and 5..8; coords[0] belongs
  // to neither.
  if (coords.size() < 2 || ends.size() < 2 || ends[0] != 0) return false;
  const int32_t n = static_cast<int32_t>(coords.size()) - 1;
  for (size_t k = 1; k < ends.size(); ++k) {
    if (ends[k] <= ends[k - 1]) return false;
  }
  if (ends.back() != n) return false;
  for (const PolyArc& a : arcs) {
    if (a.begInd < 1 || a.begInd > n || a.endInd < 1 || a.endInd > n) return false;
  }
  return true;
}

// Negates the arcs whose begin lies in the points s + 1 .. e - 1 (a mirrored contour runs the other
// way round).
void NegateArcs(std::vector<PolyArc>* arcs, int32_t s, int32_t e) {
  for (PolyArc& a : *arcs) {
    if (a.begInd >= s + 1 && a.begInd < e) a.arcAng = -a.arcAng;
  }
}

// Applies the per-point data change of a contour transform to an RSID or RMDT block: copies get
// entries after the old ones (repeated or zero); in place with clear the moved contour's entries are
// zeroed. 0 stays 0; a new block's index, or -1 (MemFullFlag set) when it could not be stored.
int32_t ChangedPointData(int32_t memo, bool room, int32_t oldPoints, int32_t first, int32_t count, int32_t n,
                         bool inPlace) {
  // No block means nothing to carry over, and the 0 returned is a success; callers test for a
  // negative result.
  if (memo <= 0) return 0;
  tb::Handle h = nullptr;
  const bool read = room ? GetRoomDataMemo(memo, &h) : GetRoofSideMemo(memo, &h);
  const int32_t entry = room ? kRoomDataEntry : kRoofSideEntry;
  std::vector<uint8_t> data;
  if (read && h != nullptr) {
    const int32_t bytes = GetHdlSize(h);
    data.assign(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + (bytes > 0 ? bytes : 0));
  }
  DisposeHdl1(&h);
  int32_t points = oldPoints;
  // With n = 0 GrowPointData adds no copies but brings the data to oldPoints + 1 entries, so the
  // clearing below stays inside the buffer even when the block held less.
  if (inPlace) {
    // A room's moved contour no longer stands along the walls its entries name.
    GrowPointData(&data, entry, oldPoints, first, count, 0, false);
    if (room) {
      for (int32_t p = first; p < first + count; ++p) {
        std::memset(data.data() + static_cast<size_t>(p) * entry, 0, static_cast<size_t>(entry));
      }
    }
  } else {
    if (!GrowPointData(&data, entry, oldPoints, first, count, n, !room)) {
      SetMemFullFlag();
      return -1;
    }
    points = oldPoints + n * count;
  }
  // The data goes into a new block and the old one is left alone, since the old element still
  // refers to it until it is replaced.
  const int32_t ind = room ? NewRoomDataMemoInd() : NewRoofSideMemoInd();
  const bool stored = ind > 0 && (room ? PutRoomDataMemoFrom(ind, data.data(), points)
                                       : PutRoofSideMemoFrom(ind, data.data(), points));
  if (!stored) {
    if (ind > 0) {
      if (room) DisposeRoomDataMemo(ind);
      else DisposeRoofSideMemo(ind);
    }
    SetMemFullFlag();
    return -1;
  }
  return ind;
}

// The label of the replacing copy: a failed label copy is a failed copy (the step is taken back).
bool CopyLabelFor(int32_t* label, int32_t newInd) {
  // An element without a label passes, with the field untouched.
  if (*label <= 0) return true;
  *label = DupLabel(*label, newInd, 0, true);
  if (*label > 0) return true;
  SetMemFullFlag();
  return false;
}

}  // namespace

// The range is half open: lo counts, hi does not. A null array gives 0.
int32_t CountArcsInRange(const PolyArc* arcs, int32_t count, int32_t lo, int32_t hi) {
  int32_t k = 0;
  for (int32_t i = 0; arcs != nullptr && i < count; ++i) {
    if (arcs[i].begInd >= lo && arcs[i].begInd < hi) ++k;
  }
  return k;
}

// All checks stand before the first change, so a false return leaves the three arrays as they
// were.
bool AppendContourCopies(std::vector<Coord>* coords, std::vector<int32_t>* ends, std::vector<PolyArc>* arcs,
                         int32_t contour, int32_t n) {
  if (n < 1 || !ValidPolygon(*coords, *ends, *arcs)) return false;
  const int32_t contours = static_cast<int32_t>(ends->size()) - 1;
  if (contour < 1 || contour > contours) return false;
  // The contour owns points s + 1 .. e. With ends 0, 4, 8, contour 2 and n = 2: s = 4, e = 8, k =
  // 4; the copies take points 9..12 and 13..16, and ends gains 12 and 16.
  const int32_t s = (*ends)[contour - 1], e = (*ends)[contour], k = e - s;
  const int32_t points = static_cast<int32_t>(coords->size()) - 1;
  // The sums are made in 64 bits, so a large n is refused here instead of overflowing; the 32-bit
  // sizes below rely on this limit.
  if (int64_t{points} + int64_t{n} * k > kMaxContourPoints || int64_t{contours} + n > kMaxContours) return false;
  const int32_t a = CountArcsInRange(arcs->data(), static_cast<int32_t>(arcs->size()), s + 1, e);
  coords->reserve(static_cast<size_t>(points + n * k + 1));
  ends->reserve(static_cast<size_t>(contours + n + 1));
  arcs->reserve(arcs->size() + static_cast<size_t>(n) * static_cast<size_t>(a));
  // Taken before anything is appended, so each copy is made from the original arcs and not from
  // arcs of earlier copies.
  const size_t sourceArcs = arcs->size();
  for (int32_t j = 1; j <= n; ++j) {
    const int32_t start = ends->back();  // the copy's points follow the previous last point
    for (int32_t p = s + 1; p <= e; ++p) coords->push_back((*coords)[static_cast<size_t>(p)]);
    ends->push_back(start + k);
    // Moves arc indexes from the source to the copy. In the example above the first copy has start
    // 8 and shift 4, so an arc 5 to 6 becomes 9 to 10; the second has shift 8, giving 13 to 14.
    const int32_t shift = start - s;
    for (size_t q = 0; q < sourceArcs; ++q) {
      const PolyArc src = (*arcs)[q];
      if (src.begInd >= s + 1 && src.begInd < e) arcs->push_back(PolyArc{src.begInd + shift, src.endInd + shift, src.arcAng});
    }
  }
  return true;
}

// The copies must already hold the source's coordinates, since copy i is moved by i times the
// whole step and not from the copy before it. In place there is one pass, on the contour itself,
// and firstCopy is not used.
void XformContourCopies(std::vector<Coord>* coords, const std::vector<int32_t>& ends, std::vector<PolyArc>* arcs,
                        int32_t contour, int32_t firstCopy, int32_t n, bool inPlace) {
  EditXform& xf = CurEditXform();
  const Coord vector0 = xf.vector;
  const double rot0 = xf.rotAngle;
  const int32_t contours = static_cast<int32_t>(ends.size()) - 1;
  const int32_t passes = inPlace ? 1 : n;
  for (int32_t i = 1; i <= passes; ++i) {
    const int32_t c = inPlace ? contour : firstCopy + i - 1;
    if (c < 1 || c > contours) break;
    // A vector of (100, 0) with three copies gives offsets of 100, 200 and 300.
    if (xf.kind == kXformMove || xf.kind == kXformStretch) xf.vector = Coord{i * vector0.x, i * vector0.y};
    // The remainder keeps the angle within one turn: the fifth copy at a quarter turn each is
    // turned by 450 degrees, which becomes 90.
    if (xf.kind == kXformRotate) SetRotAngle(std::fmod(i * rot0, kTwoPi));
    const int32_t s = ends[static_cast<size_t>(c - 1)], e = ends[static_cast<size_t>(c)];
    for (int32_t p = s + 1; p <= e && p < static_cast<int32_t>(coords->size()); ++p) XformCoord(&(*coords)[static_cast<size_t>(p)]);
    if (xf.kind == kXformMirror) NegateArcs(arcs, s, e);
  }
  // The transform is shared, so the starting values must return; otherwise the next use would take
  // the last copy's multiple as its step.
  xf.vector = vector0;
  SetRotAngle(rot0);
}

// Takes charge of newMemo: on success poly refers to it, on any failure it is disposed and
// MemFullFlag is set, so callers simply return. poly changes only after the memo is written, and
// first and count are 0 on failure.
bool MultPolyContour(PolySubRec* poly, int32_t vertex, int32_t n, bool inPlace, int32_t newMemo, int32_t* first,
                     int32_t* count) {
  if (first != nullptr) *first = 0;
  if (count != nullptr) *count = 0;
  std::vector<Coord> coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  bool ok = poly != nullptr && ReadPolyMemo(poly->poly, &coords, &ends, &arcs) && ValidPolygon(coords, ends, arcs);
  const int32_t contour = ok ? GetPolyContourOfVertex(poly->poly, vertex) : 0;
  // Kept from before the copies are appended, because the first copy is contour contoursBefore +
  // 1.
  const int32_t contoursBefore = static_cast<int32_t>(ends.size()) - 1;
  ok = ok && contour >= 1 && contour <= contoursBefore;
  if (ok && !inPlace) ok = AppendContourCopies(&coords, &ends, &arcs, contour, n);
  if (ok) {
    XformContourCopies(&coords, ends, &arcs, contour, contoursBefore + 1, n, inPlace);
    const int32_t points = static_cast<int32_t>(coords.size()) - 1;
    const int32_t contours = static_cast<int32_t>(ends.size()) - 1;
    const int32_t arcCount = static_cast<int32_t>(arcs.size());
    ok = WritePolyMemoFromPtrs(newMemo, coords.data(), ends.data(), arcs.data(), points, contours, arcCount);
    if (ok) {
      // These name the source contour, also after copying, since copies are added behind it. With
      // ends 0, 4, 8 and contour 2, first is 5 and count is 4.
      if (first != nullptr) *first = ends[static_cast<size_t>(contour - 1)] + 1;
      if (count != nullptr) *count = ends[static_cast<size_t>(contour)] - ends[static_cast<size_t>(contour - 1)];
      poly->poly = newMemo;
      poly->pointCount = points;
      poly->contourCount = contours;
      poly->arcCount = arcCount;
      return true;
    }
  }
  DisposePolyMemo(newMemo);
  SetMemFullFlag();
  return false;
}

// Returns false with the data untouched when the range does not fit the old points or the result
// would exceed the point limit.
bool GrowPointData(std::vector<uint8_t>* data, int32_t entrySize, int32_t oldPoints, int32_t first, int32_t count,
                   int32_t n, bool repeat) {
  if (entrySize <= 0 || oldPoints < 0 || n < 0 || count < 0 || first < 1 || first + count - 1 > oldPoints) return false;
  const int64_t newPoints = int64_t{oldPoints} + int64_t{n} * count;
  if (newPoints > kMaxContourPoints) return false;
  const size_t e = static_cast<size_t>(entrySize);
  // Sizing to the old points first fills short data with zeros and cuts surplus bytes, so the
  // entries added next start at oldPoints + 1 and are zero.
  data->resize(static_cast<size_t>(oldPoints + 1) * e, 0);
  data->resize(static_cast<size_t>(newPoints + 1) * e, 0);
  if (repeat) {
    for (int32_t j = 0; j < n; ++j) {
      // With oldPoints 8, first 5 and count 4, entries 5..8 go to 9..12 for j = 0 and to 13..16
      // for j = 1. Source and target never overlap, as targets begin past the old points.
      const size_t to = static_cast<size_t>(oldPoints + 1 + j * count) * e;
      std::memcpy(data->data() + to, data->data() + static_cast<size_t>(first) * e, static_cast<size_t>(count) * e);
    }
  }
  return true;
}

// The simplest of the four edits: a ceiling has no per-point data to renew here, only its polygon
// and label.
void MultCeilContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace) {
  if (!IsLive(kCeilType, elemInd)) return;
  int32_t newInd = 0, newMemo = 0;
  if (!NewCopySlots(kCeilType, &newInd, &newMemo)) return;
  Ceil copy = Read<Ceil>(kCeilType, elemInd);
  if (!MultPolyContour(&copy.poly, vertex, n, inPlace, newMemo, nullptr, nullptr)) return;
  if (!CopyLabelFor(&copy.label, newInd)) return;
  Erase(kCeilType, elemInd);
  // Comes after the polygon change, as the copy now refers to the new memo, and before the put, so
  // the record is stored with its new extent.
  UpdCeilExtent(&copy);
  PutCeilRec(newInd, &copy);
  ReplacePolyElemByCopy(kCeilType, elemInd, newInd);
}

void MultNewRoofContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace) {
  if (!IsLive(kNewRoofType, elemInd)) return;
  int32_t newInd = 0, newMemo = 0;
  if (!NewCopySlots(kNewRoofType, &newInd, &newMemo)) return;
  NewRoof copy = Read<NewRoof>(kNewRoofType, elemInd);
  // Must be read before MultPolyContour, which overwrites pointCount; the old side block is laid
  // out by the old count.
  const int32_t pointsBefore = copy.poly.pointCount;
  int32_t first = 0, count = 0;
  if (!MultPolyContour(&copy.poly, vertex, n, inPlace, newMemo, &first, &count)) return;
  // The roof sides: one entry per point; the copies' edges slope as the source contour's.
  const int32_t sides = ChangedPointData(copy.roofSide, false, pointsBefore, first, count, n, inPlace);
  if (sides < 0) return;
  copy.roofSide = sides;
  if (!CopyLabelFor(&copy.label, newInd)) return;
  Erase(kNewRoofType, elemInd);
  UpdNewRoofExtent(&copy);
  PutNewRoofRec(newInd, &copy);
  ReplacePolyElemByCopy(kNewRoofType, elemInd, newInd);
}

void MultHatchContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace) {
  if (!IsLive(kHatchType, elemInd)) return;
  int32_t newInd = 0, newMemo = 0;
  if (!NewCopySlots(kHatchType, &newInd, &newMemo)) return;
  Hatch copy = Read<Hatch>(kHatchType, elemInd);
  if (!MultPolyContour(&copy.poly, vertex, n, inPlace, newMemo, nullptr, nullptr)) return;
  // The note is copied for the new index, so the two hatches do not share one; a result of 0 is a
  // failed copy and ends the edit before anything is erased.
  if (copy.areaNote > 0) {
    copy.areaNote = CopyNote(copy.areaNote, newInd, 3);
    if (copy.areaNote == 0) {
      SetMemFullFlag();
      return;
    }
  }
  if (!CopyLabelFor(&copy.label, newInd)) return;
  Erase(kHatchType, elemInd);
  UpdHatchBox(&copy);
  PutHatchRec(newInd, &copy);
  // The area changed with the contour: its text follows.
  if (copy.areaNote > 0) EditUpdHatchAreaText(newInd);
  ReplacePolyElemByCopy(kHatchType, elemInd, newInd);
}

void MultRoomContour(int32_t elemInd, int32_t vertex, int32_t n, bool inPlace) {
  if (!IsLive(kRoomType, elemInd)) return;
  int32_t newInd = 0, newMemo = 0;
  if (!NewCopySlots(kRoomType, &newInd, &newMemo)) return;
  Room copy = Read<Room>(kRoomType, elemInd);
  const int32_t pointsBefore = copy.poly.pointCount;
  int32_t first = 0, count = 0;
  if (!MultPolyContour(&copy.poly, vertex, n, inPlace, newMemo, &first, &count)) return;
  const int32_t data = ChangedPointData(copy.roomData, true, pointsBefore, first, count, n, inPlace);
  // The new polygon is already written at this point and no stored record refers to it, so it is
  // released here.
  if (data < 0) {
    DisposePolyMemo(newMemo);
    return;
  }
  copy.roomData = data;
  DupAddParMemo(&copy.addPar);
  // A failed copy of the addPar memo is noticed through MemFullFlag, as the call's own result is
  // not used.
  if (MemFullFlag() != 0 || !CopyLabelFor(&copy.label, newInd)) return;
  // Runs once the copy has its new polygon and room data, and before the put, so the stored record
  // carries the recalculated values.
  EditCalcRoomWallSurf(&copy);
  Erase(kRoomType, elemInd);
  UpdRoomExtent(newInd, &copy);
  PutRoomRec(newInd, &copy);
  ReplacePolyElemByCopy(kRoomType, elemInd, newInd);
}

// Needs a selected entry with inHole set; without one it beeps and changes nothing. The entry's
// part is passed on as the vertex that picks the contour, and kinds not listed are passed over
// silently.
void XformSelContour(int32_t n, bool inPlace) {
  const int32_t pos = FindSelEntry(true, false, false);
  SelItem item{};
  if (pos <= 0 || !GetSelItem(pos, &item) || item.inHole == 0) {
    Beep(1);
    return;
  }
  switch (item.kind) {
    case 12: MultCeilContour(item.index, item.part, n, inPlace); break;
    case 16: MultNewRoofContour(item.index, item.part, n, inPlace); break;
    case 18: MultRoomContour(item.index, item.part, n, inPlace); break;
    case 23: MultHatchContour(item.index, item.part, n, inPlace); break;
    default: break;
  }
}
