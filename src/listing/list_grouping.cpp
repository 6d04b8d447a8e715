// The grouping of the element listing: which collected elements count as identical (the criteria the
// listing settings switch on per kind, and always their listed properties), and the merge passes that
// join identical value records after a story for the kinds whose properties are computed per element.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_compare.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "listing/elem_props.h"
#include "listing/list_items.h"
#include "listing/list_settings.h"
#include "listing/list_val_arrays.h"
#include "listing/story_values.h"

namespace {

constexpr double kGpTol = 0.0001;
constexpr double kGpSizeTol = 0.01;

// The old roof comparison reads its level field as rsv176[6], which has to lie at byte 188, 12
// bytes after the array's start. A change of the record's layout would make it compare other
// bytes, so the build stops instead.
static_assert(offsetof(OldRoof, rsv176) + 6 * sizeof(int16_t) == 188 && offsetof(OldRoof, levelHeights) == 120 &&
              offsetof(OldRoof, pivotElev) == 160);

// Without a running listing every item counts as switched off, so the criteria that ask here do
// not separate elements.
bool GpFlag(int16_t item) {
  const ListRun* run = CurListRun();
  return run != nullptr && GetListFlag(run->sets, item);
}

bool GpNear(double a, double b, double tol = kGpTol) { return std::fabs(a - b) <= tol; }

// Returns a copy of the element record. An index outside 1 to the element count gives a zeroed
// record, so the comparison runs against zeros and does not read beyond the table.
template <typename T>
T GpElem(ElemTypeCode type, int32_t ind) {
  T r{};
  if (ind >= 1 && ind <= GetElemCount(type, nullptr, false)) std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

template <typename T>
T GpVals(int32_t arr, int32_t i) {
  T v{};
  if (const void* p = ValRecAt(arr, i, static_cast<int32_t>(sizeof(T)))) std::memcpy(&v, p, sizeof v);
  return v;
}

// The search and merge loops ask for the count again at each step, because GpRemoveRec shortens
// the array while a merge is running.
int32_t GpCount(int32_t arr) {
  const ListRun* run = CurListRun();
  return run != nullptr ? run->vals[arr].count : 0;
}

// An ID can fill all 16 bytes without a terminator. The 17th byte of each copy stays 0 and ends
// the text for the comparison, which ignores case.
bool GpSameId(const char* a, const char* b) {
  char x[17] = {}, y[17] = {};
  std::memcpy(x, a, 16);
  std::memcpy(y, b, 16);
  return SameStrNoCase(x, y) != 0;
}

// The new element's label text for items 60 and 61.
void GpLabelText(int32_t labelInd, char* text) {
  text[0] = '\0';
  if (!GpFlag(60) && !GpFlag(61)) return;
  uint8_t autoByte = 255;
  GetLabelTextOf(labelInd, &autoByte, text);
  // With item 60 on, an automatic label counts as having no text. LabelTextDiffers applies the
  // same rule to the group's label, so two automatic labels match whatever they show; with item 61
  // alone their texts are compared.
  if (GpFlag(60) && autoByte != 0) text[0] = '\0';
}

// The criteria every kind shares: the element ID, the unique id and the label text.
bool GpSameCommon(const char* idA, const char* idB, int32_t unIdA, int32_t unIdB, int32_t groupLabel, const char* text) {
  // Items 7 and 55 switch on the same ID comparison, so either one is enough to keep elements with
  // different IDs apart.
  if ((GpFlag(7) || GpFlag(55)) && !GpSameId(idA, idB)) return false;
  if (GpFlag(56) && unIdA != unIdB) return false;
  if ((GpFlag(60) || GpFlag(61)) && LabelTextDiffers(groupLabel, text) != 0) return false;
  return true;
}

// A start equal to the count is accepted and simply finds nothing: a merge that has just removed
// the last record searches on from exactly there. The index is set to -1 first, so callers see -1
// whenever no group is found.
bool GpStartOk(int32_t start, int32_t arr, int32_t* valueIndex) {
  *valueIndex = -1;
  return start >= 0 && start <= GpCount(arr);
}

// Item 6 of the placed library parts: both or neither with a part, then their parameters (lamps from
// the sixth) and their properties.
bool GpSameParts(int32_t libA, int32_t libB, int32_t memoA, int32_t memoB, int16_t first, int32_t pairPos,
                 const ListItem* a, const ListItem* b) {
  // With item 6 off the answer comes before the parameters and the pair are looked at, so neither
  // keeps two elements apart. When both are without a part, nothing further is compared either.
  if (!GpFlag(6)) return true;
  if ((libA > 0) != (libB > 0)) return false;
  if (libA <= 0) return true;
  return SameParValues(memoA, memoB, first) && SameItemPair(pairPos, a, b);
}

// The pair of a record loaded for a merge (an empty pair for a record without one); false on an error.
bool GpLoadPair(int32_t pos, ListItem* a, ListItem* b) {
  *a = ListItem{};
  *b = ListItem{};
  if (pos <= 0) return true;
  return LoadItemPair(pos, a, b) == 0;
}

// Closes the gap by moving the later records down one place, which keeps their order; only the
// count shrinks, not the block. The caller must have made sure that a run exists, as GpMerge does
// at its start.
void GpRemoveRec(int32_t arr, int32_t j, int32_t recSize) {
  ListRun* run = CurListRun();
  ListValArray& a = run->vals[arr];
  if (j < 0 || j >= a.count) return;
  char* base = *a.data;
  std::memmove(base + static_cast<size_t>(j) * recSize, base + static_cast<size_t>(j + 1) * recSize,
               static_cast<size_t>(a.count - j - 1) * recSize);
  --a.count;
}

// One merge pass: same(i's element, i's pair, start, found index out) and add(into, from).
template <typename Rec, typename Same, typename Add>
void GpMerge(int32_t arr, int32_t pairOffset, Same same, Add add) {
  if (CurListRun() == nullptr) return;
  for (int32_t i = 0; i < GpCount(arr); ++i) {
    // This copy keeps the values from before any addition. That is enough, as the comparisons use
    // only its key and the pair loaded from it, while the sums go straight into the array.
    const Rec rec = GpVals<Rec>(arr, i);
    int32_t pos = 0;
    // The position field has different names in the record types, so it is read by its byte
    // offset; it has to be an int32_t in each of them.
    std::memcpy(&pos, reinterpret_cast<const char*>(&rec) + pairOffset, sizeof pos);
    ListItem a{}, b{};
    // A record whose pair cannot be loaded takes in no others, and the pass goes on with the next
    // one.
    if (!GpLoadPair(pos, &a, &b)) continue;
    // Every later record equal to i is added into i and removed; the search goes on from the place
    // of the one removed.
    int32_t from = i + 1, j = -1;
    // With five records and i = 1, a match at j = 3 is added into record 1 and removed; the old
    // record 4 now sits at 3, so the search has to resume at 3 or it would skip that record. Each
    // candidate is measured against element i, not against the last one joined: heights 3.00000,
    // 3.00008 and 3.00016 leave the third apart under item 36, as it is 0.00016 from the first.
    while (same(rec, from, &a, &b, &j)) {
      const Rec found = GpVals<Rec>(arr, j);
      add(static_cast<Rec*>(ValRecAt(arr, i, static_cast<int32_t>(sizeof(Rec)))), found);
      GpRemoveRec(arr, j, static_cast<int32_t>(sizeof(Rec)));
      from = j;
    }
    DisposeListItem(&a, &b);
  }
}

}  // namespace

// Returns 0 for equal texts and 1 for different ones, ignoring case. A null or empty text matches
// only a label that is empty too, after the item 60 rule has been applied to it.
int16_t LabelTextDiffers(int32_t labelInd, const char* text) {
  uint8_t autoByte = 255;
  char own[32];
  GetLabelTextOf(labelInd, &autoByte, own);
  if (GpFlag(60) && autoByte != 0) own[0] = '\0';
  const bool empty = text == nullptr || text[0] == '\0';
  if (empty) return own[0] == '\0' ? 0 : 1;
  if (own[0] == '\0') return 1;
  return SameStrNoCase(own, text) != 0 ? 0 : 1;
}

// Compares counts and sizes first, then the raw bytes of both blocks. The order of the entries
// therefore matters: the same descriptors in another order make a different item.
bool SameListItem(const ListItem* a, const ListItem* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->descCount != b->descCount || a->compCount != b->compCount || a->descSize != b->descSize ||
      a->compSize != b->compSize)
    return false;
  auto same = [](tb::Handle x, tb::Handle y, int32_t n) {
    if (n <= 0) return true;
    if (x == nullptr || y == nullptr) return x == y;
    // A block shorter than its recorded size makes the items differ, before memcmp could read past
    // its end.
    if (GetHdlSize(x) < n || GetHdlSize(y) < n) return false;
    return std::memcmp(*x, *y, static_cast<size_t>(n)) == 0;
  };
  return same(a->descriptors, b->descriptors, a->descSize) && same(a->components, b->components, a->compSize);
}

// Compares the stored pair at pairPos with the new element's pair, first item with first and
// second with second. With item 3 off, or without a pair to compare, properties do not keep
// elements apart.
bool SameItemPair(int32_t pairPos, const ListItem* a, const ListItem* b) {
  if (a == nullptr || b == nullptr || !GpFlag(3)) return true;
  const bool handles = a->descriptors != nullptr || a->components != nullptr || b->descriptors != nullptr ||
                       b->components != nullptr;
  // Handles alone do not make a pair: when all four sizes add up to 0 the element counts as having
  // no properties, and it then matches only records without a stored pair.
  const bool has = handles && (a->descSize + a->compSize + b->descSize + b->compSize) != 0;
  if (pairPos <= 0) return !has;
  if (!has) return false;
  ListItem sa{}, sb{};
  // A stored pair that cannot be loaded counts as different, so the element is kept apart from
  // that group and not joined on a guess.
  if (LoadItemPair(pairPos, &sa, &sb) != 0) return false;
  const bool same = SameListItem(&sa, a) && SameListItem(&sb, b);
  DisposeListItem(&sa, &sb);
  return same;
}

// Walks two parameter blocks side by side. Each record starts with its 4-byte length, then a
// 2-byte type at offset 4, a number at offset 8 and the name at kParNameOffset; a string's text
// follows the name's terminator. Parameters are matched by position, so the same set in another
// order is different.
bool SameParValues(int32_t memoA, int32_t memoB, int16_t first) {
  int32_t countA = 0, sizeA = 0, countB = 0, sizeB = 0;
  const char* pa = memoA > 0 ? GetAddParMemoData(memoA, &countA, &sizeA) : nullptr;
  const char* pb = memoB > 0 ? GetAddParMemoData(memoB, &countB, &sizeB) : nullptr;
  if (pa == nullptr) return pb == nullptr;
  if (pb == nullptr || countA == 0 || countB == 0) return countA == countB;
  if (countA != countB) return false;
  if (first > countA) return true;
  // Each block needs its own offset, because records before first may differ in length: their
  // contents are skipped, but their lengths are still checked and used to reach the next record.
  int32_t offA = 0, offB = 0;
  for (int32_t i = 0; i < countA && offA < sizeA && offB < sizeB; ++i) {
    int32_t lenA = 0, lenB = 0;
    if (sizeA - offA < 4 || sizeB - offB < 4) return false;
    std::memcpy(&lenA, pa + offA, sizeof lenA);
    std::memcpy(&lenB, pb + offB, sizeof lenB);
    // A length that is too small or runs past the rest of its block ends the comparison as
    // different, before any other field of the record is read.
    if (lenA < kParRecMin || lenB < kParRecMin || lenA > sizeA - offA || lenB > sizeB - offB) return false;
    if (i >= first) {
      if (lenA != lenB) return false;
      int16_t typeA = 0, typeB = 0;
      std::memcpy(&typeA, pa + offA + 4, sizeof typeA);
      std::memcpy(&typeB, pb + offB + 4, sizeof typeB);
      if (typeA != typeB) return false;
      const char* nameA = pa + offA + kParNameOffset;
      const char* nameB = pb + offB + kParNameOffset;
      const size_t nA = strnlen(nameA, static_cast<size_t>(lenA - kParNameOffset));
      const size_t nB = strnlen(nameB, static_cast<size_t>(lenB - kParNameOffset));
      // A name without a terminator inside its record is rejected here, since the comparison below
      // reads up to the terminator.
      if (nA >= static_cast<size_t>(lenA - kParNameOffset) || nB >= static_cast<size_t>(lenB - kParNameOffset))
        return false;
      if (SameStrNoCase(nameA, nameB) == 0) return false;
      if (typeA == kParString) {
        // The text starts one byte after the name's terminator: for the name "ab" that is
        // kParNameOffset + 3. Unlike names, texts are compared byte for byte, so case counts.
        const int32_t textA = kParNameOffset + static_cast<int32_t>(nA) + 1;
        const int32_t textB = kParNameOffset + static_cast<int32_t>(nB) + 1;
        if (lenA - textA != lenB - textB || std::memcmp(pa + offA + textA, pb + offB + textB, static_cast<size_t>(lenA - textA)) != 0)
          return false;
      } else {
        double va = 0.0, vb = 0.0;
        std::memcpy(&va, pa + offA + 8, sizeof va);
        std::memcpy(&vb, pb + offB + 8, sizeof vb);
        if (!GpNear(va, vb)) return false;
      }
    }
    offA += lenA;
    offB += lenB;
  }
  return true;
}

// Finds the first group from start on that this wall belongs to. The record's key leads to the
// element that stands for the group, and each switched-on criterion that differs passes on to the
// next record. The property pair comes last because comparing it can mean loading a stored pair,
// which the cheaper tests often avoid.
bool SameWallVals(int32_t* valueIndex, const Wall* wall, int32_t start, const ListItem* a, const ListItem* b) {
  if (!GpStartOk(start, kWallValArr, valueIndex)) return false;
  char text[32];
  GpLabelText(wall->label, text);
  for (int32_t i = start; i < GpCount(kWallValArr); ++i) {
    const WallVals v = GpVals<WallVals>(kWallValArr, i);
    const Wall g = GpElem<Wall>(kWallType, v.key);
    if (GpFlag(20) && g.head.state != wall->head.state) continue;
    if (GpFlag(28) && g.head.layer != wall->head.layer) continue;
    if (GpFlag(36) && !GpNear(g.height, wall->height)) continue;
    // Item 43 compares the fill for every wall. Item 5 alone does so only when the new wall's
    // fillInd is negative: with -3 a group must also have -3, while with 4 the fill is not looked
    // at.
    if ((GpFlag(43) || (GpFlag(5) && wall->fillInd < 0)) && g.fillInd != wall->fillInd) continue;
    if (GpFlag(48) && !GpNear(g.thick, wall->thick)) continue;
    if (!GpSameCommon(g.idText, wall->idText, g.head.unId, wall->head.unId, g.label, text)) continue;
    if (!SameItemPair(v.pairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

bool SameColuVals(int32_t* valueIndex, const Colu* colu, int32_t start, const ListItem* a, const ListItem* b) {
  if (!GpStartOk(start, kColuValArr, valueIndex)) return false;
  char text[32];
  GpLabelText(colu->label, text);
  for (int32_t i = start; i < GpCount(kColuValArr); ++i) {
    const ColuVals v = GpVals<ColuVals>(kColuValArr, i);
    const Colu g = GpElem<Colu>(kColuType, v.key);
    // The group's column decides whether the veneer's pen and fill count. Below the tolerance they
    // are ignored even if they differ; a difference in the veneer's thickness itself keeps columns
    // apart only under item 49.
    const bool veneer = g.veneerThick > kGpTol;
    if (GpFlag(21) && (g.head.state != colu->head.state || g.coreFillPen != colu->coreFillPen ||
                       (veneer && g.veneerFillPen != colu->veneerFillPen)))
      continue;
    if (GpFlag(29) && g.head.layer != colu->head.layer) continue;
    if (GpFlag(37) && !GpNear(g.height, colu->height)) continue;
    if (GpFlag(44) && (g.coreFill != colu->coreFill || (veneer && g.veneerFill != colu->veneerFill))) continue;
    if (GpFlag(49) && (!GpNear(g.coreSizeX, colu->coreSizeX) || !GpNear(g.coreSizeY, colu->coreSizeY) ||
                       !GpNear(g.veneerThick, colu->veneerThick)))
      continue;
    if (!GpSameCommon(g.idText, colu->idText, g.head.unId, colu->head.unId, g.label, text)) continue;
    if (!SameItemPair(v.corePairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

// The new slab's level comes from story, the group's from its own element. With item 41 on, a slab
// at elevation 3 on a story at level 0 can thus join one at elevation 0 on a story at level 3.
bool SameSlabVals(int32_t* valueIndex, int16_t story, const Ceil* slab, int32_t start, const ListItem* a,
                  const ListItem* b) {
  if (!GpStartOk(start, kSlabValArr, valueIndex)) return false;
  char text[32];
  GpLabelText(slab->label, text);
  for (int32_t i = start; i < GpCount(kSlabValArr); ++i) {
    const SlabVals v = GpVals<SlabVals>(kSlabValArr, i);
    const Ceil g = GpElem<Ceil>(kCeilType, v.key);
    if (GpFlag(25) && g.poly.pen != slab->poly.pen) continue;
    if (GpFlag(45) && g.poly.fillOrComp != slab->poly.fillOrComp) continue;
    if (GpFlag(33) && g.head.layer != slab->head.layer) continue;
    // The top elevations, each from its own story: compared exactly.
    if (GpFlag(41) && GetStoryLevel(g.head.story) + g.elev != GetStoryLevel(story) + slab->elev) continue;
    if (GpFlag(50) && !GpNear(g.thick, slab->thick)) continue;
    if (!GpSameCommon(g.idText, slab->idText, g.head.unId, slab->head.unId, g.label, text)) continue;
    if (!SameItemPair(v.pairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

bool SameNewRoofVals(int32_t* valueIndex, const NewRoof* roof, int32_t start, const ListItem* a, const ListItem* b) {
  if (!GpStartOk(start, kNewRoofValArr, valueIndex)) return false;
  char text[32];
  GpLabelText(roof->label, text);
  for (int32_t i = start; i < GpCount(kNewRoofValArr); ++i) {
    const NewRoofVals v = GpVals<NewRoofVals>(kNewRoofValArr, i);
    const NewRoof g = GpElem<NewRoof>(kNewRoofType, v.key);
    if (GpFlag(26) && g.poly.pen != roof->poly.pen) continue;
    if (GpFlag(46) && g.poly.fillOrComp != roof->poly.fillOrComp) continue;
    if (GpFlag(34) && g.head.layer != roof->head.layer) continue;
    // The pivot height is compared as stored, without adding the story's level as the slab
    // comparison does.
    if (GpFlag(42) && (!GpNear(g.slopeAngle, roof->slopeAngle) || !GpNear(g.pivotHeight, roof->pivotHeight))) continue;
    if (!GpSameCommon(g.idText, roof->idText, g.head.unId, roof->head.unId, g.label, text)) continue;
    if (!SameItemPair(v.pairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

// Item 26 compares the state in the element's head here, where the new roofs compare the polygon's
// pen. No fill criterion is applied to these roofs.
bool SameOldRoofVals(int32_t* valueIndex, const OldRoof* roof, int32_t start, const ListItem* a, const ListItem* b) {
  if (!GpStartOk(start, kOldRoofValArr, valueIndex)) return false;
  char text[32];
  GpLabelText(roof->label, text);
  for (int32_t i = start; i < GpCount(kOldRoofValArr); ++i) {
    const OldRoofVals v = GpVals<OldRoofVals>(kOldRoofValArr, i);
    const OldRoof g = GpElem<OldRoof>(kOldRoofType, v.key);
    if (GpFlag(26) && g.head.state != roof->head.state) continue;
    if (GpFlag(34) && g.head.layer != roof->head.layer) continue;
    if (GpFlag(42)) {
      // The level field, with the level heights when it is -1, and the pivot elevations.
      if (g.rsv176[6] != roof->rsv176[6]) continue;
      bool same = GpNear(g.pivotElev, roof->pivotElev) && GpNear(g.rsv168, roof->rsv168);
      // The five level heights count only when the field is -1; with another value, equal fields
      // and pivot values are enough and differing heights are ignored.
      if (g.rsv176[6] == -1) {
        for (int k = 0; k < 5; ++k) same = same && GpNear(g.levelHeights[k], roof->levelHeights[k]);
      }
      if (!same) continue;
    }
    if (!GpSameCommon(g.idText, roof->idText, g.head.unId, roof->head.unId, g.label, text)) continue;
    if (!SameItemPair(v.pairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

// Pen, layer, fill, ID and label are taken from the value record itself, so unlike the other kinds
// no element is looked up for the group.
bool SameFillVals(int32_t* valueIndex, const Hatch* fill, int32_t start, const ListItem* a, const ListItem* b) {
  if (!GpStartOk(start, kFillValArr, valueIndex)) return false;
  char text[32];
  GpLabelText(fill->label, text);
  // The second pen stands in when the first is 0. The records' pen has to be chosen by the same
  // rule, or equal fills would not meet under item 27.
  const int16_t pen = fill->poly.pen != 0 ? fill->poly.pen : fill->poly.pen2;
  for (int32_t i = start; i < GpCount(kFillValArr); ++i) {
    const FillVals v = GpVals<FillVals>(kFillValArr, i);
    if (GpFlag(27) && v.pen != pen) continue;
    if (GpFlag(35) && v.layer != fill->head.layer) continue;
    if (GpFlag(47) && v.fillInd != fill->poly.fill) continue;
    if (!GpSameCommon(v.idText, fill->idText, v.unId, fill->head.unId, v.labelInd, text)) continue;
    if (!SameItemPair(v.pairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

// Has no start index: the search covers the whole array each time. Wall layer and wall thickness
// are passed in because they belong to the wall around the opening, and they are compared with the
// copies kept in the record.
bool SameOpeningVals(int32_t* valueIndex, const Wind* opening, int16_t wallLayer, double wallThick, int16_t kindCode,
                     const ListItem* a, const ListItem* b) {
  *valueIndex = -1;
  char text[32];
  GpLabelText(opening->label, text);
  const bool door = kindCode == kListDoorCode;
  const ElemTypeCode type = door ? kDoorType : kWindType;
  for (int32_t i = 0; i < GpCount(kOpeningValArr); ++i) {
    const OpeningVals v = GpVals<OpeningVals>(kOpeningValArr, i);
    // Doors and windows share this array, but their keys index different element tables. The kind
    // must match before the key is used, or it would fetch an unrelated element.
    if (v.kindCode != kindCode) continue;
    const Wind g = GpElem<Wind>(type, v.key);
    if (GpFlag(door ? 23 : 22) && g.head.state != opening->head.state) continue;
    if (GpFlag(door ? 31 : 30) && v.wallLayer != wallLayer) continue;
    if (GpFlag(door ? 39 : 38) && (!GpNear(g.width, opening->width) || !GpNear(g.height, opening->height) ||
                                   !GpNear(g.sillHeight, opening->sillHeight) || !GpNear(v.wallThick, wallThick)))
      continue;
    if (GpFlag(door ? 52 : 51) && g.libInd != opening->libInd) continue;
    if (!GpSameCommon(g.idText, opening->idText, g.head.unId, opening->head.unId, g.label, text)) continue;
    if (!GpSameParts(g.libInd, opening->libInd, g.addPar, opening->addPar, 0, v.pairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

// Kind 4 selects lights, any other kind the symbols; both share one array and are told apart by
// the kind code. Like the openings, they are searched from the first record on.
bool SameObjectVals(int32_t* valueIndex, const Symb* elem, double width, double depth, int16_t kind, const ListItem* a,
                    const ListItem* b) {
  *valueIndex = -1;
  char text[32];
  GpLabelText(elem->label, text);
  const int16_t kindCode = kind == 4 ? kListLightCode : kListSymbCode;
  const ElemTypeCode type = kind == 4 ? kLightType : kSymbType;
  for (int32_t i = 0; i < GpCount(kObjectValArr); ++i) {
    const ObjectVals v = GpVals<ObjectVals>(kObjectValArr, i);
    if (v.kindCode != kindCode) continue;
    const Symb g = GpElem<Symb>(type, v.key);
    if (GpFlag(53) && g.libInd != elem->libInd) continue;
    if (GpFlag(24) && g.head.state != elem->head.state) continue;
    if (GpFlag(32) && g.head.layer != elem->head.layer) continue;
    // Sizes come from the record and may differ by 0.01: widths 0.800 and 0.805 match, 0.800 and
    // 0.820 do not.
    if (GpFlag(40) && (!GpNear(v.width, width, kGpSizeTol) || !GpNear(v.depth, depth, kGpSizeTol))) continue;
    if (!GpSameCommon(g.idText, elem->idText, g.head.unId, elem->head.unId, g.label, text)) continue;
    // For lights the first five parameters, indexes 0 to 4, may differ without keeping two of them
    // apart.
    if (!GpSameParts(g.libInd, elem->libInd, g.addPar, elem->addPar, kind == 4 ? 5 : 0, v.pairPos, a, b)) continue;
    *valueIndex = i;
    return true;
  }
  return false;
}

// Record i keeps its key and pair position, so its element goes on standing for the group while
// counts and quantities add up: counts 2 and 1 become 3. A new summed field in WallVals has to be
// added here too, or merged walls would lose their share of it.
void MergeWallVals() {
  GpMerge<WallVals>(
      kWallValArr, offsetof(WallVals, pairPos),
      [](const WallVals& r, int32_t start, const ListItem* a, const ListItem* b, int32_t* j) {
        const Wall w = GpElem<Wall>(kWallType, r.key);
        return SameWallVals(j, &w, start, a, b);
      },
      [](WallVals* into, const WallVals& f) {
        into->count += f.count;
        into->surfaceA += f.surfaceA;
        into->surfaceB += f.surfaceB;
        into->length += f.length;
        into->lengthA += f.lengthA;
        into->lengthB += f.lengthB;
        into->sideSurface1 += f.sideSurface1;
        into->sideSurface2 += f.sideSurface2;
        into->volume += f.volume;
        into->windows += f.windows;
        into->doors += f.doors;
        into->columns += f.columns;
        into->windowsSurface += f.windowsSurface;
        into->doorsSurface += f.doorsSurface;
      });
}

// Core and veneer are summed separately, so a group can join columns with and without veneer when
// the criteria allow it and still list both volumes.
void MergeColuVals() {
  GpMerge<ColuVals>(
      kColuValArr, offsetof(ColuVals, corePairPos),
      [](const ColuVals& r, int32_t start, const ListItem* a, const ListItem* b, int32_t* j) {
        const Colu c = GpElem<Colu>(kColuType, r.key);
        return SameColuVals(j, &c, start, a, b);
      },
      [](ColuVals* into, const ColuVals& f) {
        into->count += f.count;
        into->coreSurface += f.coreSurface;
        into->veneerSurface += f.veneerSurface;
        into->coreVolume += f.coreVolume;
        into->veneerVolume += f.veneerVolume;
      });
}

namespace {

// Serves slabs and new roofs alike, so a field added to this sum is merged for both kinds.
void GpAddPoly(SlabVals* into, const SlabVals& f) {
  into->count += f.count;
  into->area += f.area;
  into->volume += f.volume;
  into->segments += f.segments;
  into->perimeter += f.perimeter;
  into->holes += f.holes;
  into->holesPerimeter += f.holesPerimeter;
  into->holesArea += f.holesArea;
}

}  // namespace

// The given story supplies the level for the element of every record i, while each later record's
// level comes from the story in its own element's head. The value passed therefore decides which
// slabs meet under item 41.
void MergeSlabVals(int16_t story) {
  GpMerge<SlabVals>(
      kSlabValArr, offsetof(SlabVals, pairPos),
      [story](const SlabVals& r, int32_t start, const ListItem* a, const ListItem* b, int32_t* j) {
        const Ceil s = GpElem<Ceil>(kCeilType, r.key);
        return SameSlabVals(j, story, &s, start, a, b);
      },
      GpAddPoly);
}

void MergeNewRoofVals() {
  GpMerge<NewRoofVals>(
      kNewRoofValArr, offsetof(NewRoofVals, pairPos),
      [](const NewRoofVals& r, int32_t start, const ListItem* a, const ListItem* b, int32_t* j) {
        const NewRoof n = GpElem<NewRoof>(kNewRoofType, r.key);
        return SameNewRoofVals(j, &n, start, a, b);
      },
      GpAddPoly);
}

// The element is read again from the record's key for each search step, and the running sums play
// no part in the comparison.
void MergeOldRoofVals() {
  GpMerge<OldRoofVals>(
      kOldRoofValArr, offsetof(OldRoofVals, pairPos),
      [](const OldRoofVals& r, int32_t start, const ListItem* a, const ListItem* b, int32_t* j) {
        const OldRoof o = GpElem<OldRoof>(kOldRoofType, r.key);
        return SameOldRoofVals(j, &o, start, a, b);
      },
      [](OldRoofVals* into, const OldRoofVals& f) {
        into->count += f.count;
        into->area += f.area;
        into->volume += f.volume;
        into->perimeter += f.perimeter;
      });
}

// The surviving record keeps its own pen, layer and fill. When their items are off, a merged group
// can hold fills that differ in them, and it shows those of its first record.
void MergeFillVals() {
  GpMerge<FillVals>(
      kFillValArr, offsetof(FillVals, pairPos),
      [](const FillVals& r, int32_t start, const ListItem* a, const ListItem* b, int32_t* j) {
        const Hatch h = GpElem<Hatch>(kHatchType, r.key);
        return SameFillVals(j, &h, start, a, b);
      },
      [](FillVals* into, const FillVals& f) {
        into->count += f.count;
        into->area += f.area;
        into->perimeter += f.perimeter;
        into->segments += f.segments;
        into->holes += f.holes;
        into->holesPerimeter += f.holesPerimeter;
        into->holesArea += f.holesArea;
      });
}
