/*
 * Finds out which attributes the elements refer to and deletes the others, with a way back.
 * AllocAttrUseFlags sizes one flag array per kind, MarkUsedAttrs sets the flags from the element
 * records, and DeleteUnusedAttrs removes what stayed unflagged. SaveUsedAttrKinds has to come
 * before the deletion if RestoreUsedAttrKinds is to bring the full blocks back, and both sides of
 * that pair work on the shared stack of saved blocks.
 */
#include "planfile/attr_use.h"

#include <cstring>

#include "database/element_tables.h"

namespace {

bool KindIn(AttrKind k, uint16_t mask) { return (mask & (1u << k)) == 0; }

int16_t Short(const char* rec, int off) {
  int16_t v = 0;
  std::memcpy(&v, rec + off, 2);
  return v;
}

void Mark(AttrUseFlags* use, AttrKind kind, int16_t idx) {
  std::vector<uint8_t>& v = use->used[kind];
  // Zero, negative and too large indexes are ignored. A kind left out by the mask has maxIdx 0 and
  // so takes no marks, which is why MarkUsedAttrs needs no mask.
  if (idx >= 1 && idx <= use->maxIdx[kind] && static_cast<size_t>(idx) < v.size()) v[static_cast<size_t>(idx)] = 1;
}

// A field that holds a fill when above 0 and minus a composite otherwise.
void MarkFillOrComposite(AttrUseFlags* use, int16_t v) {
  // -4 marks composite 4; 0 lands in the composite branch, where Mark ignores it.
  if (v > 0) Mark(use, kAttrFill, v);
  else Mark(use, kAttrComposite, static_cast<int16_t>(-v));
}

void MarkMaterial(AttrUseFlags* use, int16_t v) {
  if (v != 0) Mark(use, kAttrMaterial, v);
}

template <typename F>
void EachRec(ElemTypeCode type, F f) {
  // Records are numbered from 1, and a null record is skipped.
  const int32_t n = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h != nullptr) f(reinterpret_cast<const char*>(h));
  }
}

}  // namespace

// Returns false when memory runs short; arrays made up to then stay until DisposeAttrUseFlags.
bool AllocAttrUseFlags(AttrUseFlags* use, uint16_t mask) {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    use->used[k].clear();
    use->maxIdx[k] = 0;
    if (!KindIn(k, mask) || GetAttrBlockHdl(k) == nullptr) continue;
    int16_t max = 0;
    if (GetAttrMaxInd(k, &max) != 0 || max < 0) max = 0;
    use->maxIdx[k] = max;
    try {
      // One more than the largest index, so that indexes from 1 address the array directly; slot 0
      // is unused.
      use->used[k].assign(static_cast<size_t>(max) + 1, 0);
    } catch (...) {
      return false;
    }
  }
  return true;
}

void DisposeAttrUseFlags(AttrUseFlags* use) {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(use->used[k]);
    use->maxIdx[k] = 0;
  }
}

// Only sets flags, so the arrays must come freshly cleared from AllocAttrUseFlags. A field missed
// here would let DeleteUnusedAttrs remove an attribute that an element still uses; the offsets
// have to agree with RemapElemAttrs.
void MarkUsedAttrs(AttrUseFlags* use) {
  for (ElemTypeCode t : {kWallType, kWall2Type, kColuType, kSymbType, kLightType, kVirtSyType, kCeilType, kNewRoofType,
                         kOldRoofType, kCutPlaneType, kRoomType, kDimType, kLevDimType, kRadDimType, kAngDimType,
                         kElDimType, kWordType, kLabelType, kHatchType, kLineType, kArcType, kCircType, kSplineType,
                         kHotType, kPictObjType}) {
    EachRec(t, [&](const char* r) { Mark(use, kAttrLayer, reinterpret_cast<const ElemHead*>(r)->layer); });
  }
  EachRec(kWallType, [&](const char* r) {
    MarkFillOrComposite(use, Short(r, 114));
    for (int off : {154, 156, 158}) MarkMaterial(use, Short(r, off));
  });
  EachRec(kWall2Type, [&](const char* r) {
    MarkFillOrComposite(use, Short(r, 114));
    for (int off : {246, 248, 250}) MarkMaterial(use, Short(r, off));
  });
  EachRec(kCeilType, [&](const char* r) {
    MarkFillOrComposite(use, Short(r, 138));
    for (int off : {172, 174, 176}) MarkMaterial(use, Short(r, off));
  });
  EachRec(kColuType, [&](const char* r) {
    Mark(use, kAttrFill, Short(r, 114));
    Mark(use, kAttrFill, Short(r, 118));
    MarkMaterial(use, Short(r, 122));
  });
  EachRec(kNewRoofType, [&](const char* r) {
    Mark(use, kAttrFill, Short(r, 186));
    for (int off : {218, 220, 222}) MarkMaterial(use, Short(r, off));
  });
  EachRec(kOldRoofType, [&](const char* r) {
    for (int off : {192, 194}) MarkMaterial(use, Short(r, off));
  });
  EachRec(kHatchType, [&](const char* r) { Mark(use, kAttrFill, Short(r, 104)); });
  for (ElemTypeCode t : {kWindType, kDoorType}) EachRec(t, [&](const char* r) { MarkMaterial(use, Short(r, 66)); });
  for (ElemTypeCode t : {kSymbType, kLightType}) EachRec(t, [&](const char* r) { MarkMaterial(use, Short(r, 114)); });
  EachRec(kCutPlaneType, [&](const char* r) { Mark(use, kAttrLineType, Short(r, 52)); });
  EachRec(kLineType, [&](const char* r) { Mark(use, kAttrLineType, Short(r, 100)); });
  for (ElemTypeCode t : {kArcType, kCircType}) EachRec(t, [&](const char* r) { Mark(use, kAttrLineType, Short(r, 192)); });
  EachRec(kSplineType, [&](const char* r) { Mark(use, kAttrLineType, Short(r, 106)); });
  EachRec(kRoomType, [&](const char* r) { Mark(use, kAttrRoomCat, Short(r, 260)); });
}

// All or nothing: if one push fails, the blocks pushed so far come off again and every entry is
// -1.
bool SaveUsedAttrKinds(int32_t* savedIdx, uint16_t mask) {
  for (AttrKind k = 0; k <= kAttrKindCount; ++k) savedIdx[k] = -1;
  int32_t pushed = 0;
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    if (!KindIn(k, mask) || GetAttrBlockHdl(k) == nullptr) continue;
    if (SaveAttrBlock(k) != 0) {
      for (int32_t i = 0; i < pushed; ++i) DropSavedAttrBlock();
      for (AttrKind j = 0; j <= kAttrKindCount; ++j) savedIdx[j] = -1;
      return false;
    }
    // Counts from 0 within this call, unlike PrepMergeAttrs, which stores the real stack position.
    // It equals a stack position only if the stack was empty before.
    savedIdx[k] = pushed++;
  }
  return true;
}

void DeleteUnusedAttrs(const AttrUseFlags& use, uint16_t mask) {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    if (!KindIn(k, mask)) continue;
    const std::vector<uint8_t>& v = use.used[k];
    for (int16_t i = 1; i <= use.maxIdx[k] && static_cast<size_t>(i) < v.size(); ++i) {
      // Layer 1 stays even when no element lies on it; other kinds have no such exception.
      if (v[static_cast<size_t>(i)] != 0 || (k == kAttrLayer && i == 1)) continue;
      if (GetAttrRec(k, i) != nullptr) DeleteAttr(k, i);
    }
  }
}

void RestoreUsedAttrKinds(const int32_t* savedIdx) {
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    // RestoreAttrBlock takes no kind, so the entries only tell how many blocks to bring back.
    // Anything pushed after SaveUsedAttrKinds must be off the stack first, and as savedIdx is not
    // reset, a second call would restore blocks that belong to someone else.
    if (savedIdx[k] >= 0) RestoreAttrBlock();
  }
}
