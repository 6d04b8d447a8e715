/*
 * Collects the values of one story's elements into the growing arrays of the current list run.
 * CollectStoryValues starts the collectors that the list flags ask for; they walk an element table
 * (or a wall's chain of openings), filter the elements, and either count an element on a matching
 * record or append a new one. Quantities go through the run's curQty, which must be filled before
 * the property step, and are summed on the record for the kinds that keep sums. The fetched
 * properties go to the component sums and then to the record's pair position. The run's
 * current-element fields and the break flag in this namespace are shared state, so a walk cannot
 * be nested in another.
 */
#include "listing/story_values.h"

#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/string_compare.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "dialogs/alerts.h"
#include "library/part_eval.h"
#include "listing/colu_quantities.h"
#include "listing/elem_props.h"
#include "listing/list_items.h"
#include "listing/list_settings.h"
#include "listing/list_val_arrays.h"
#include "listing/old_roof_quantities.h"
#include "listing/poly_quantities.h"
#include "listing/wall_val_qty.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kSvMemAlertList = 708;
constexpr int16_t kSvMemAlertItem = 21;
constexpr int32_t kSvGrowRecords = 10;
constexpr int32_t kSvIdGrowBytes = 512;
constexpr int16_t kSvHiddenLayer = 1;
// A column's veneer must be thicker than this to get its own property pass in CollectColumns.
constexpr double kSvVeneerMin = 0.0001;

// The pass's break flag and whether its memory alert was shown.
uint8_t gSvBreak = 0;
// Cleared at both ends of CollectStoryValues. After a failed growth the loops go on with the next
// element and may fail again, so this keeps the alert to one per pass.
bool gSvMemAlerted = false;

// The property-library-part-present bytes of the run, by kind.
enum SvPropByte { kSvWallByte = 0, kSvColuByte = 1, kSvSlabByte = 2, kSvRoofByte = 3, kSvFillByte = 4 };

// Without a current run a flag reads as false.
bool SvFlag(int16_t item) {
  const ListRun* run = CurListRun();
  return run != nullptr && GetListFlag(run->sets, item);
}

// Whether equal elements of the kind may share one record: flag 8 must be off and the kind's
// property part byte 0. Openings and objects do not come through here; they test flag 8 alone and
// compare the fetched properties as well.
bool SvGroups(SvPropByte byte) {
  const ListRun* run = CurListRun();
  return run != nullptr && !SvFlag(8) && run->propPartPresent[byte] == 0;
}

ListValArray* SvArray(int32_t arr) {
  ListRun* run = CurListRun();
  return run != nullptr && arr >= 0 && arr < kListValArrCount ? &run->vals[arr] : nullptr;
}

// Returns a copy, so the element stays valid while later calls allocate memory or touch the
// tables. The index is not checked here; the callers keep it between 1 and the element count.
template <typename T>
T SvRec(ElemTypeCode type, int32_t ind) {
  T r;
  std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

void SvResetQty() {
  if (ListRun* run = CurListRun()) run->curQty = CurElemQty{};
}

// Whether the element passes the scope, the story, the layer, the ID and the label filters.
bool SvPasses(ElemTypeCode type, int32_t ind, const ElemHead& head, bool live, int16_t story, const char* idText,
              int32_t labelInd, bool scoped) {
  // An unscoped call leaves the selection marks to the caller, as for walls and openings, where a
  // mark on the wall also decides about its openings. Nil marks mean no restriction.
  if (scoped) {
    tb::Handle marks = GetSelFlagsOfType(type, nullptr);
    if (marks != nullptr && !IsFlagSet(marks, ind)) return false;
  }
  // What counts as live differs by kind, so the caller decides it: some kinds pass state > 0,
  // others state == 1.
  if (!live || head.story != story || (GetLayerFlags(head.layer) & kSvHiddenLayer) != 0) return false;
  if (SvFlag(57)) {
    char id[17] = {};
    // The ID field is 16 bytes and may fill them without a terminator; the zeroed 17th byte ends
    // the text.
    if (idText != nullptr) std::memcpy(id, idText, 16);
    if (IsBlankText(id)) return false;
  }
  // Flag 62 takes only elements whose label has text, and flag 60 narrows that to labels with an
  // automatic byte of 0. The byte starts at 255, so a label for which it is not set fails the
  // narrower test.
  if (SvFlag(62)) {
    uint8_t autoByte = 255;
    char text[32];
    GetLabelTextOf(labelInd, &autoByte, text);
    if (text[0] == '\0' || (SvFlag(60) && autoByte != 0)) return false;
  }
  return true;
}

// The user break of a walk: sets the pass's flag.
bool SvBroke() {
  // The break is sticky: once set, the user is not asked again and the remaining walks of the pass
  // end early.
  if (gSvBreak != 0) return true;
  if (CheckUserBreak()) gSvBreak = 1;
  return gSvBreak != 0;
}

// A new zeroed record at the array's end; nil when the array cannot grow.
void* SvNewRec(int32_t arr, int32_t recSize, int32_t* valueIndex) {
  *valueIndex = -1;
  ListValArray* a = SvArray(arr);
  if (a == nullptr || a->data == nullptr) return nullptr;
  // The array is full when count reaches capacity: with 10 records in room for 10, the next one
  // first makes room for 20. Growth moves the array to a new block, so a record pointer taken
  // earlier is void afterwards.
  if (a->count >= a->capacity) {
    if (GrowValArray(&a->data, recSize, a->capacity, kSvGrowRecords)) return nullptr;
    a->capacity += kSvGrowRecords;
  }
  char* at = *a->data + static_cast<size_t>(a->count) * static_cast<size_t>(recSize);
  std::memset(at, 0, static_cast<size_t>(recSize));
  *valueIndex = a->count++;
  SpinBusyCursor();
  return at;
}

void SvAddId(const char* idText) {
  if (!SvFlag(55)) return;
  char id[17] = {};
  std::memcpy(id, idText, 16);
  AddElemIdToList(id);
}

// The properties step of the common walk: the pair fetched, summed and stored.
void SvProps(int32_t valueIndex, const void* elem, int16_t kindCode, int32_t key1, int32_t key2, int16_t key,
             int16_t group) {
  // Either flag needs the pair: flag 4 for the component sums, flag 3 for the properties kept with
  // the record. The summing must come first, because StoreElemItems disposes both items. The group
  // argument uses the numbers of the list modes, 1 for walls to 10 for columns.
  if (!SvFlag(3) && !SvFlag(4)) return;
  ListItem a{}, b{};
  GetListElemProps(valueIndex, elem, kindCode, true, key1, key2, &a, &b);
  if (SvFlag(4)) AddCompSums(key, group, &a, &b);
  StoreElemItems(valueIndex, kindCode, &a, &b);
}

// Nil when the record is not in the array. The collectors use the result unchecked because their
// index comes from a match or from a record just made.
template <typename T>
T* SvAt(int32_t arr, int32_t valueIndex) {
  return static_cast<T*>(ValRecAt(arr, valueIndex, static_cast<int32_t>(sizeof(T))));
}

// The pair position of record valueIndex of the kind (a column's core or veneer position by the
// run's column part selector); nil when the array does not hold the record.
int32_t* SvPairPos(int16_t kindCode, int32_t valueIndex) {
  // A position of 0 or less means that no pair is stored yet; new records start that way because
  // they are zeroed. Columns keep two positions, so coluCore must be set before a column's pair is
  // stored.
  const ListRun* run = CurListRun();
  switch (kindCode) {
    case kListWallCode: {
      auto* v = SvAt<WallVals>(kWallValArr, valueIndex);
      return v != nullptr ? &v->pairPos : nullptr;
    }
    case kListColuCode: {
      auto* v = SvAt<ColuVals>(kColuValArr, valueIndex);
      if (v == nullptr) return nullptr;
      return run != nullptr && run->coluCore == 0 ? &v->veneerPairPos : &v->corePairPos;
    }
    case kListWindCode:
    case kListDoorCode: {
      auto* v = SvAt<OpeningVals>(kOpeningValArr, valueIndex);
      return v != nullptr ? &v->pairPos : nullptr;
    }
    case kListSymbCode:
    case kListLightCode: {
      auto* v = SvAt<ObjectVals>(kObjectValArr, valueIndex);
      return v != nullptr ? &v->pairPos : nullptr;
    }
    case kListCeilCode: {
      auto* v = SvAt<SlabVals>(kSlabValArr, valueIndex);
      return v != nullptr ? &v->pairPos : nullptr;
    }
    case kListNewRoofCode: {
      auto* v = SvAt<NewRoofVals>(kNewRoofValArr, valueIndex);
      return v != nullptr ? &v->pairPos : nullptr;
    }
    case kListOldRoofCode: {
      auto* v = SvAt<OldRoofVals>(kOldRoofValArr, valueIndex);
      return v != nullptr ? &v->pairPos : nullptr;
    }
    case kListHatchCode: {
      auto* v = SvAt<FillVals>(kFillValArr, valueIndex);
      return v != nullptr ? &v->pairPos : nullptr;
    }
    default: return nullptr;
  }
}

// A slab's or new roof's quantities added to its record.
void SvAddPolyVals(SlabVals* v, const PolySubRec& poly) {
  // For polygon elements q0 is the perimeter, q1 the area, q2 the volume, q4 the holes' area, q6
  // the segments and q7 the holes' perimeter. The values are added, not set, since a record may
  // stand for several elements. The first contour is the outline, so a polygon of 3 contours adds
  // 2 holes.
  const CurElemQty& q = CurListRun()->curQty;
  v->area += q.q1;
  v->volume += q.q2;
  v->perimeter += q.q0;
  v->segments += q.q6;
  if (poly.contourCount > 1) v->holes += poly.contourCount - 1;
  v->holesPerimeter += q.q7;
  v->holesArea += q.q4;
}

}  // namespace

// Checks the index against the record count and against the block's real size, in 64 bits so that
// the product cannot overflow: index 9 with 100-byte records needs at least 1000 bytes. The record
// size must be the one the array was filled with. The pointer holds only until the array grows.
void* ValRecAt(int32_t arr, int32_t valueIndex, int32_t recSize) {
  ListValArray* a = SvArray(arr);
  if (a == nullptr || a->data == nullptr || valueIndex < 0 || valueIndex >= a->count || recSize <= 0) return nullptr;
  if ((static_cast<int64_t>(valueIndex) + 1) * recSize > GetHdlSize(a->data)) return nullptr;
  return *a->data + static_cast<size_t>(valueIndex) * static_cast<size_t>(recSize);
}

// Returns true on failure, in which case the old array is left as it was. On success the contents
// are in a new block with the added part zeroed, and *handle is replaced, so other copies of the
// old handle are void. The caller must raise its own capacity count.
bool GrowValArray(tb::Handle* handle, int32_t recordSize, int32_t capacity, int32_t more) {
  int16_t err = 0;
  const int64_t bytes = (static_cast<int64_t>(capacity) + more) * recordSize;
  tb::Handle grown = nullptr;
  if (handle == nullptr || *handle == nullptr || recordSize <= 0 || capacity < 0 || more < 0 || bytes > INT32_MAX) {
    err = -108;
  } else {
    const int32_t old = GetHdlSize(*handle);
    grown = tb::NewHandleClear(static_cast<tb::Size>(bytes));
    // The error must not stay 0 here, or the code below would take the nil block for a success and
    // dispose the old array.
    if (grown == nullptr) err = tb::MemError() != 0 ? tb::MemError() : static_cast<int16_t>(-108);
    else if (old > bytes) err = -108;
    else if (old > 0) std::memcpy(*grown, **handle, static_cast<size_t>(old));
  }
  if (err == 0) {
    tb::DisposeHandle(*handle);
    *handle = grown;
    return false;
  }
  if (grown != nullptr) tb::DisposeHandle(grown);
  if (!gSvMemAlerted) {
    StopAlertInd(kSvMemAlertList, kSvMemAlertItem, nullptr, err, true);
    gSvMemAlerted = true;
  }
  return true;
}

// Keeps the run's IDs as upper-case texts packed one after another, each with its terminator,
// sorted and without duplicates. With "A1" and "B2" stored (6 bytes used), adding "B1" stops at
// offset 3, moves the 3 bytes of "B2" up to offset 6 and leaves 9 bytes used.
void AddElemIdToList(const char* idIn) {
  ListRun* run = CurListRun();
  if (run == nullptr || run->idList == nullptr || idIn == nullptr) return;
  const size_t len = std::strlen(idIn);
  if (len > 255) return;
  char id[256];
  std::memcpy(id, idIn, len + 1);
  UpperStr(id);
  const int32_t used = std::min<int32_t>(run->idUsed, GetHdlSize(run->idList));
  int32_t at = 0, insert = used;
  while (at < used) {
    const char* text = *run->idList + at;
    const size_t n = strnlen(text, static_cast<size_t>(used - at));
    if (static_cast<int32_t>(at + n) >= used) break;  // an unterminated rest
    if (SameStrNoCase(text, id) != 0) return;
    // The list is sorted, so the first entry not below the new ID marks its place. If there is
    // none, insert keeps its starting value and the ID goes to the end.
    if (CompareStrNoCase(id, text) <= 0) {
      insert = at;
      break;
    }
    at += static_cast<int32_t>(n) + 1;
  }
  const int32_t need = used + static_cast<int32_t>(len) + 2;
  if (GetHdlSize(run->idList) < need) {
    // Grows by at least 512 bytes, so that most short IDs need no resizing. If the memory is not
    // to be had, the ID is left out and the list stays as it was.
    tb::SetHandleSize(run->idList, GetHdlSize(run->idList) + std::max<int32_t>(kSvIdGrowBytes, need - GetHdlSize(run->idList)));
    if (tb::MemError() != 0 || GetHdlSize(run->idList) < need) return;
  }
  // Read only after the resizing, which may move the block.
  char* base = *run->idList;
  std::memmove(base + insert + len + 1, base + insert, static_cast<size_t>(used - insert));
  std::memcpy(base + insert, id, len + 1);
  run->idUsed = used + static_cast<int32_t>(len) + 1;
  ++run->idCount;
}

// Takes over both items and disposes them on every path, stored or not, so the caller must be done
// with their contents. Either item may be nil.
void StoreElemItems(int32_t valueIndex, int16_t kindCode, ListItem* a, ListItem* b) {
  ListRun* run = CurListRun();
  const bool content = (a != nullptr && (a->descriptors != nullptr || a->components != nullptr)) ||
                       (b != nullptr && (b->descriptors != nullptr || b->components != nullptr));
  bool empty = !content;
  if (content) {
    auto sizes = [](const ListItem* i) { return i == nullptr ? 0 : i->descSize + i->compSize; };
    // A total of 0 may only mean that the sizes were not worked out yet, so they are computed
    // before the pair is judged empty.
    if (sizes(a) + sizes(b) == 0) {
      if (a != nullptr) SetListItemSizes(a);
      if (b != nullptr) SetListItemSizes(b);
      empty = sizes(a) + sizes(b) == 0;
    }
  }
  int32_t* pos = run != nullptr ? SvPairPos(kindCode, valueIndex) : nullptr;
  // The first pair stored for a record stays. Later elements grouped on the same record do not
  // replace it, though their components have already been summed by then.
  if (pos != nullptr && *pos <= 0 && !empty) {
    const int32_t stored = StoreItemPair(a, b);
    // Looked up again: the record stays where it is, but nothing is assumed of the write.
    if (int32_t* again = SvPairPos(kindCode, valueIndex)) *again = stored;
  }
  DisposeListItem(a, b);
}

// Clears curQty before filling it, so the fill, slab and new roof collectors need no reset of
// their own. Fills and slabs pass no roof, and fills a thickness of 0. The layout entry is the
// first column entry of the kind's table.
void CalcPolyElemQty(const PolySubRec* poly, const NewRoof* roof, double thickness, int16_t layoutEntry) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  run->curQty = CurElemQty{};
  CurElemQty& q = run->curQty;
  CalcPolyQty(poly, roof, thickness, layoutEntry, &q.q0, &q.q1, &q.q2, &q.q4, &q.q6, &q.q7);
}

void CalcOldRoofQty(const OldRoof* roof, int32_t) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  run->curQty = CurElemQty{};
  CurElemQty& q = run->curQty;
  CalcOldRoofNet(roof, &q.q0, &q.q1);
  // The volume: the area over the roof's thickness, the sum of its level thicknesses.
  double thick = 0.0;
  // With level heights of 0.25 and 0.05 and the others 0, an area of 40 gives a volume of 12.
  for (double h : roof->levelHeights) thick += h;
  q.q2 = q.q1 * thick;
}

// Both sizes are 0 when there is no element or its part gives no 2D box. The absolute values allow
// for a box with swapped sides: xMin 1.5 and xMax 0.5 give a width of 1.0.
void GetObjectListSize(int32_t elemInd, const Symb* elem, int16_t kind, double* width, double* depth) {
  *width = *depth = 0.0;
  Box box{};
  if (elem == nullptr || !GetLibPart2DBox(elem->libInd, elemInd, elem, kind, &box)) return;
  // A box that is no finite size is kept so (the listers show blanks for it).
  *width = std::fabs(box.xMax - box.xMin);
  *depth = std::fabs(box.yMax - box.yMin);
}

// ---- New records ----

bool NewWallVals(int32_t* valueIndex, int32_t elemInd, const Wall* wall) {
  // The pattern of the New...Vals functions: key is the index of the element that opened the
  // record, and count starts at 1 for it. False means the array could not grow, and valueIndex is
  // then -1. The fields are written before SvAddId, which may allocate, and the record pointer is
  // not used after it.
  auto* v = static_cast<WallVals*>(SvNewRec(kWallValArr, sizeof(WallVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = wall->head.story;
  v->count = 1;
  SvAddId(wall->idText);
  return true;
}

bool NewColuVals(int32_t* valueIndex, int32_t elemInd, const Colu* colu) {
  auto* v = static_cast<ColuVals*>(SvNewRec(kColuValArr, sizeof(ColuVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = colu->head.story;
  v->count = 1;
  SvAddId(colu->idText);
  return true;
}

bool NewSlabVals(int32_t* valueIndex, int32_t elemInd, const Ceil* slab) {
  auto* v = static_cast<SlabVals*>(SvNewRec(kSlabValArr, sizeof(SlabVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = slab->head.story;
  v->count = 1;
  SvAddId(slab->idText);
  return true;
}

bool NewNewRoofVals(int32_t* valueIndex, int32_t elemInd, const NewRoof* roof) {
  auto* v = static_cast<NewRoofVals*>(SvNewRec(kNewRoofValArr, sizeof(NewRoofVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = roof->head.story;
  v->count = 1;
  SvAddId(roof->idText);
  return true;
}

bool NewOldRoofVals(int32_t* valueIndex, int32_t elemInd, const OldRoof* roof) {
  auto* v = static_cast<OldRoofVals*>(SvNewRec(kOldRoofValArr, sizeof(OldRoofVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = roof->head.story;
  v->count = 1;
  SvAddId(roof->idText);
  return true;
}

bool NewFillVals(int32_t* valueIndex, int32_t elemInd, const Hatch* fill, int16_t story) {
  auto* v = static_cast<FillVals*>(SvNewRec(kFillValArr, sizeof(FillVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = story;
  v->count = 1;
  v->layer = fill->head.layer;
  v->fillInd = fill->poly.fill;
  // The second pen stands in when the first is 0. CollectFills uses the same choice for its
  // property key, so the two must be changed together.
  v->pen = fill->poly.pen != 0 ? fill->poly.pen : fill->poly.pen2;
  v->unId = fill->head.unId;
  v->labelInd = fill->label;
  std::memcpy(v->idText, fill->idText, sizeof v->idText);
  v->idText[sizeof v->idText - 1] = '\0';
  SvAddId(fill->idText);
  return true;
}

bool NewOpeningVals(int32_t* valueIndex, int32_t elemInd, const Wind* opening, int16_t wallLayer, double wallThick,
                    int16_t story, int16_t kindCode) {
  auto* v = static_cast<OpeningVals*>(SvNewRec(kOpeningValArr, sizeof(OpeningVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = story;
  v->kindCode = kindCode;
  v->wallLayer = wallLayer;
  v->libInd = opening->libInd;
  v->wallThick = wallThick;
  // Openings with a side flag are counted apart from the others. A record may hold both counts,
  // for example 2 and 1 for three equal doors of which one has the flag set.
  if (opening->sideFlag != 0) v->countSide = 1;
  else v->count = 1;
  SvAddId(opening->idText);
  return true;
}

bool NewObjectVals(int32_t* valueIndex, int32_t elemInd, const Symb* elem, double width, double depth, int16_t kind) {
  auto* v = static_cast<ObjectVals*>(SvNewRec(kObjectValArr, sizeof(ObjectVals), valueIndex));
  if (v == nullptr) return false;
  v->key = elemInd;
  v->story = elem->head.story;
  v->kindCode = kind == 4 ? kListLightCode : kListSymbCode;
  v->count = 1;
  v->libInd = elem->libInd;
  v->width = width;
  v->depth = depth;
  SvAddId(elem->idText);
  return true;
}

// ---- The collectors ----

bool CollectWall(int32_t wallInd, const Wall* wall, int16_t key) {
  ListRun* run = CurListRun();
  if (run == nullptr) return false;
  run->curKind = kListWallCode;
  if (!SvPasses(kWallType, wallInd, wall->head, true, wall->head.story, wall->idText, wall->label, false)) return false;
  int32_t vi = -1;
  if (SvGroups(kSvWallByte) && SameWallVals(&vi, wall, 0, nullptr, nullptr)) {
    ++SvAt<WallVals>(kWallValArr, vi)->count;
  } else if (!NewWallVals(&vi, wallInd, wall)) {
    return false;
  }
  SvResetQty();
  AddWallValQty(wallInd, vi, wall);
  SvProps(vi, wall, kListWallCode, wall->head.state, wall->fillInd, key, 1);
  return true;
}

// Follows a wall's chain of doors or windows from index first through nextLink; an index of 0 or
// less, or one past the table, ends it. Layer, thickness and story come from the wall. The
// property pair is fetched before the search for an equal record because it takes part in the
// comparison.
void CollectOpenings(int16_t key, int32_t first, int16_t wallLayer, double wallThick, int16_t story, bool wallListed,
                     int16_t kindCode) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const ElemTypeCode type = kindCode == kListDoorCode ? kDoorType : kWindType;
  const int32_t count = GetElemCount(type, nullptr, false);
  tb::Handle marks = GetSelFlagsOfType(type, nullptr);
  int32_t steps = 0;
  // The step count ends the walk after as many steps as the table has elements, so a chain that
  // links back to itself cannot loop forever.
  for (int32_t i = first; i > 0 && i <= count && ++steps <= count && gSvBreak == 0;) {
    const Wind op = SvRec<Wind>(type, i);
    const int32_t next = op.nextLink;
    run->curKind = kindCode;
    run->curLibInd = op.libInd;
    // Points at this turn's local copy, so it has to be cleared before the turn ends.
    run->curElem = const_cast<Wind*>(&op);
    // Openings of a listed wall come along without a mark of their own; those of an unlisted wall
    // need one unless there are no marks at all.
    bool take = wallListed || marks == nullptr || IsFlagSet(marks, i);
    if (take) take = SvPasses(type, i, op.head, true, op.head.story, op.idText, op.label, false);
    if (take) {
      SvResetQty();
      // Set before the properties are fetched: an opening of 0.9 by 2.1 gives q0 = 0.9 and q1 =
      // 1.89.
      run->curQty.q0 = op.width;
      run->curQty.q1 = op.width * op.height;
      ListItem a{}, b{};
      const bool props = SvFlag(3) || SvFlag(4);
      const LibPropSource source{&op, kindCode, i, 0};
      if (props) GetLibPartProps(op.libInd, &source, true, &a, &b);
      int32_t vi = -1;
      bool found = !SvFlag(8) && SameOpeningVals(&vi, &op, wallLayer, wallThick, kindCode, &a, &b);
      if (found) {
        OpeningVals* v = SvAt<OpeningVals>(kOpeningValArr, vi);
        if (op.sideFlag != 0) ++v->countSide;
        else ++v->count;
      } else {
        found = NewOpeningVals(&vi, i, &op, wallLayer, wallThick, story, kindCode);
      }
      if (found) {
        if (SvFlag(4)) AddCompSums(key, kindCode == kListDoorCode ? 2 : 3, &a, &b);
        if (props) StoreElemItems(vi, kindCode, &a, &b);
      }
      // If no record could be made, StoreElemItems was not reached and the pair is still held
      // here.
      DisposeListItem(&a, &b);
    }
    run->curElem = nullptr;
    i = next;
    SpinBusyCursor();
  }
}

// Unmarked walls are walked too, because their openings may be marked: a marked window in an
// unmarked wall is still collected, with listed false. Flag 12 asks for walls, 15 for doors and 14
// for windows.
void CollectWalls(int16_t key, int16_t story) {
  const int32_t count = GetElemCount(kWallType, nullptr, false);
  tb::Handle marks = GetSelFlagsOfType(kWallType, nullptr);
  for (int32_t w = 1; w <= count; ++w) {
    const Wall wall = SvRec<Wall>(kWallType, w);
    if (wall.head.state <= 0 || wall.head.story != story || (GetLayerFlags(wall.head.layer) & kSvHiddenLayer) != 0)
      continue;
    if (SvBroke()) return;
    bool listed = false;
    if (SvFlag(12) && (marks == nullptr || IsFlagSet(marks, w))) listed = CollectWall(w, &wall, key);
    if (SvFlag(15) && gSvBreak == 0 && wall.firstDoor > 0)
      CollectOpenings(key, wall.firstDoor, wall.head.layer, wall.thick, story, listed, kListDoorCode);
    if (SvFlag(14) && gSvBreak == 0 && wall.firstWind > 0)
      CollectOpenings(key, wall.firstWind, wall.head.layer, wall.thick, story, listed, kListWindCode);
    SpinBusyCursor();
  }
}

// A column can give two property pairs, one for its core and one for its veneer, both on the same
// record and in the same component group. For columns q1 and q2 are the core's surface and volume,
// q4 and q3 those of the veneer.
void CollectColumns(int16_t key, int16_t story) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const int32_t count = GetElemCount(kColuType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const Colu c = SvRec<Colu>(kColuType, i);
    if (!SvPasses(kColuType, i, c.head, c.head.state > 0, story, c.idText, c.label, true)) continue;
    if (SvBroke()) return;
    run->curKind = kListColuCode;
    int32_t vi = -1;
    if (SvGroups(kSvColuByte) && SameColuVals(&vi, &c, 0, nullptr, nullptr)) ++SvAt<ColuVals>(kColuValArr, vi)->count;
    else if (!NewColuVals(&vi, i, &c)) continue;
    SvResetQty();
    CurElemQty& q = run->curQty;
    CalcColuQty(&c, &q.q1, &q.q2, &q.q4, &q.q3);
    ColuVals* v = SvAt<ColuVals>(kColuValArr, vi);
    v->coreSurface += q.q1;
    v->coreVolume += q.q2;
    v->veneerSurface += q.q4;
    v->veneerVolume += q.q3;
    run->coluCore = 1;
    SvProps(vi, &c, kListColuCode, c.coreFillPen, c.coreFill, key, 10);
    // The veneer's surface and volume take the place of the core's in q1 and q2, so the second
    // pass runs with them as the current quantities, and coluCore 0 sends its pair to the veneer
    // position. The record's sums were taken above, before this overwrites them. The selector then
    // goes back to 1.
    if (c.veneerThick > kSvVeneerMin) {
      run->coluCore = 0;
      q.q1 = q.q4;
      q.q2 = q.q3;
      SvProps(vi, &c, kListColuCode, c.veneerFillPen, c.veneerFill, key, 10);
      run->coluCore = 1;
    }
    SpinBusyCursor();
  }
}

// Kind 3 walks the objects and kind 4 the lamps. These are not the list modes: the component sums
// get group 4 for objects and 5 for lamps.
void CollectObjects(int16_t key, int16_t story, int16_t kind) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const ElemTypeCode type = kind == 4 ? kLightType : kSymbType;
  const int16_t kindCode = kind == 4 ? kListLightCode : kListSymbCode;
  const int32_t count = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const Symb s = SvRec<Symb>(type, i);
    if (s.libInd <= 0) continue;
    if (!SvPasses(type, i, s.head, s.head.state > 0, story, s.idText, s.label, true)) continue;
    if (SvBroke()) return;
    run->curKind = kindCode;
    run->curLibInd = s.libInd;
    run->curElem = const_cast<Symb*>(&s);
    SvResetQty();
    double width = 0.0, depth = 0.0;
    GetObjectListSize(i, &s, kind, &width, &depth);
    ListItem a{}, b{};
    const bool props = SvFlag(3) || SvFlag(4);
    const LibPropSource source{&s, kindCode, i, 0};
    if (props) GetLibPartProps(s.libInd, &source, true, &a, &b);
    int32_t vi = -1;
    // Size and properties both take part in the match, so two placements of one part with
    // different sizes can stay on separate records.
    bool found = !SvFlag(8) && SameObjectVals(&vi, &s, width, depth, kind, &a, &b);
    if (found) ++SvAt<ObjectVals>(kObjectValArr, vi)->count;
    else found = NewObjectVals(&vi, i, &s, width, depth, kind);
    if (found) {
      if (SvFlag(4)) AddCompSums(key, kind == 4 ? 5 : 4, &a, &b);
      if (props) StoreElemItems(vi, kindCode, &a, &b);
    }
    DisposeListItem(&a, &b);
    run->curElem = nullptr;
    SpinBusyCursor();
  }
}

void CollectFills(int16_t key, int16_t story) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const int32_t count = GetElemCount(kHatchType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const Hatch h = SvRec<Hatch>(kHatchType, i);
    if (!SvPasses(kHatchType, i, h.head, h.head.state == 1, story, h.idText, h.label, true)) continue;
    if (SvBroke()) return;
    run->curKind = kListHatchCode;
    int32_t vi = -1;
    // When no record can be made the fill is skipped, but the walk goes on; its quantities and
    // components are then not counted. The slab, roof and column walks do the same.
    if (SvGroups(kSvFillByte) && SameFillVals(&vi, &h, 0, nullptr, nullptr)) ++SvAt<FillVals>(kFillValArr, vi)->count;
    else if (!NewFillVals(&vi, i, &h, story)) continue;
    CalcPolyElemQty(&h.poly, nullptr, 0.0, run->columns[kFillCols][0]);
    const CurElemQty& q = run->curQty;
    FillVals* v = SvAt<FillVals>(kFillValArr, vi);
    v->area += q.q1;
    v->perimeter += q.q0;
    v->segments += q.q6;
    if (h.poly.contourCount > 1) v->holes += h.poly.contourCount - 1;
    v->holesPerimeter += q.q7;
    v->holesArea += q.q4;
    SvProps(vi, &h, kListHatchCode, h.poly.pen != 0 ? h.poly.pen : h.poly.pen2, h.poly.fill, key, 6);
    SpinBusyCursor();
  }
}

void CollectSlabs(int16_t key, int16_t story) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const int32_t count = GetElemCount(kCeilType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const Ceil s = SvRec<Ceil>(kCeilType, i);
    if (!SvPasses(kCeilType, i, s.head, s.head.state == 1, story, s.idText, s.label, true)) continue;
    if (SvBroke()) return;
    run->curKind = kListCeilCode;
    int32_t vi = -1;
    if (SvGroups(kSvSlabByte) && SameSlabVals(&vi, story, &s, 0, nullptr, nullptr)) ++SvAt<SlabVals>(kSlabValArr, vi)->count;
    else if (!NewSlabVals(&vi, i, &s)) continue;
    CalcPolyElemQty(&s.poly, nullptr, s.thick, run->columns[kSlabCols][0]);
    SvAddPolyVals(SvAt<SlabVals>(kSlabValArr, vi), s.poly);
    SvProps(vi, &s, kListCeilCode, s.poly.pen, s.poly.fillOrComp, key, 7);
    SpinBusyCursor();
  }
}

void CollectNewRoofs(int16_t key, int16_t story) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const int32_t count = GetElemCount(kNewRoofType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const NewRoof r = SvRec<NewRoof>(kNewRoofType, i);
    if (!SvPasses(kNewRoofType, i, r.head, r.head.state == 1, story, r.idText, r.label, true)) continue;
    if (SvBroke()) return;
    run->curKind = kListNewRoofCode;
    int32_t vi = -1;
    if (SvGroups(kSvRoofByte) && SameNewRoofVals(&vi, &r, 0, nullptr, nullptr))
      ++SvAt<NewRoofVals>(kNewRoofValArr, vi)->count;
    else if (!NewNewRoofVals(&vi, i, &r))
      continue;
    CalcPolyElemQty(&r.poly, &r, r.thick, run->columns[kRoofCols][0]);
    // The sums are shared with the slabs, so the new roof record must be usable as a SlabVals.
    SvAddPolyVals(SvAt<NewRoofVals>(kNewRoofValArr, vi), r.poly);
    SvProps(vi, &r, kListNewRoofCode, r.poly.pen, r.poly.fillOrComp, key, 9);
    SpinBusyCursor();
  }
}

void CollectOldRoofs(int16_t key, int16_t story) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  const int32_t count = GetElemCount(kOldRoofType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const OldRoof r = SvRec<OldRoof>(kOldRoofType, i);
    if (!SvPasses(kOldRoofType, i, r.head, r.head.state > 0, story, r.idText, r.label, true)) continue;
    if (SvBroke()) return;
    run->curKind = kListOldRoofCode;
    int32_t vi = -1;
    if (SvGroups(kSvRoofByte) && SameOldRoofVals(&vi, &r, 0, nullptr, nullptr))
      ++SvAt<OldRoofVals>(kOldRoofValArr, vi)->count;
    else if (!NewOldRoofVals(&vi, i, &r))
      continue;
    CalcOldRoofQty(&r, i);
    const CurElemQty& q = run->curQty;
    OldRoofVals* v = SvAt<OldRoofVals>(kOldRoofValArr, vi);
    v->area += q.q1;
    v->volume += q.q2;
    v->perimeter += q.q0;
    // An old roof has no pen or fill to pass as property keys, so its state and 0 are given. Holes
    // and segments are not summed for this kind.
    SvProps(vi, &r, kListOldRoofCode, r.head.state, 0, key, 8);
    SpinBusyCursor();
  }
}

// Returns true in every case; a user break is reported only through userBreak. If that is already
// set on entry, nothing is collected and it stays set.
bool CollectStoryValues(int16_t story, uint8_t* userBreak) {
  gSvBreak = userBreak != nullptr ? *userBreak : 0;
  gSvMemAlerted = false;
  if (CurListRun() != nullptr) {
    // With flag 54 the components are summed under one key for all stories, otherwise under the
    // story's own number.
    const int16_t key = SvFlag(54) ? kAllStoriesKey : story;
    if (gSvBreak == 0 && (SvFlag(12) || SvFlag(15) || SvFlag(14))) CollectWalls(key, story);
    if (gSvBreak == 0 && SvFlag(13)) CollectColumns(key, story);
    // Flag 16 covers objects and lamps, and flag 18 below covers both kinds of roof.
    if (gSvBreak == 0 && SvFlag(16)) CollectObjects(key, story, 3);
    if (gSvBreak == 0 && SvFlag(16)) CollectObjects(key, story, 4);
    if (gSvBreak == 0 && SvFlag(19)) CollectFills(key, story);
    if (gSvBreak == 0 && SvFlag(17)) CollectSlabs(key, story);
    if (gSvBreak == 0 && SvFlag(18)) CollectNewRoofs(key, story);
    if (gSvBreak == 0 && SvFlag(18)) CollectOldRoofs(key, story);
  }
  if (userBreak != nullptr) *userBreak = gSvBreak;
  // Cleared after it has been handed out, since the collectors can also be called from elsewhere
  // and CollectOpenings does nothing while the flag is set.
  gSvBreak = 0;
  gSvMemAlerted = false;
  return true;
}
