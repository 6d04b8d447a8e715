/*
 * Matches a second plan's attributes with the plan's by name, adds the missing ones and rewrites
 * the elements' index fields to suit. PrepMergeAttrs pushes the plan's blocks, the plan reader
 * then replaces them, and MergeAttributes swaps the two sets back and fills gMaps.
 * ReceiveMemberAttrs fills the same maps by index, name and modification time, without a swap.
 * RemapElemAttrs has to run while gMaps still holds the result, so the maps are cleared last.
 * savedIdx ties the steps together: whichever step ends the merge takes the saved blocks off the
 * stack and sets their entries to -1.
 */
#include "planfile/attr_merge.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "base/memory_blocks.h"
#include "base/core_hooks.h"
#include "database/element_tables.h"
#include "dialogs/alerts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"

namespace {

// The swaps run in this order, and AbandonMergeAttrs reads a swap failure as "lower kinds are
// done, this one and higher ones are not", so lower kinds have to come first.
constexpr AttrKind kMergedKinds[] = {kAttrLayer, kAttrLineType, kAttrFill, kAttrComposite, kAttrMaterial,
                                     kAttrRoomCat};

// A kind that is not present passes its indexes through unchanged, while a present kind with an
// empty map sends them all to the default. Slot 0 is unused. An entry of 0 means no place was
// found, and a negative layer entry is minus the plan's layer that awaits the user's answer.
struct Maps {
  bool present[kAttrKindCount + 1] = {};
  std::vector<int32_t> map[kAttrKindCount + 1];
};
Maps gMaps;
bool gKeepAttrs = false;
bool gLayersChanged = false;
// Noted before the plan reader replaces the blocks, so that AbandonMergeAttrs can tell which
// blocks came only with the second plan.
bool gHadBlock[kAttrKindCount + 1] = {};
int16_t gMergeMode = 0;
int16_t gSourceKind = 0;

// A set mask bit excludes the kind: 0x390 has bits 4, 7, 8 and 9 set, so those four kinds are
// neither saved nor mapped.
bool Merged(AttrKind k, uint16_t mask) { return (mask & (1u << k)) == 0 && k >= 1 && k <= kAttrKindCount; }

int16_t Rd16(const char* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Wr16(char* p, int16_t v) { std::memcpy(p, &v, 2); }
uint16_t Flags(const char* rec) {
  uint16_t v;
  std::memcpy(&v, rec + 38, 2);
  return v;
}
void SetFlags(char* rec, uint16_t v) { std::memcpy(rec + 38, &v, 2); }

// A layer that a shared-project member may not use: only in a shared project, never layer 1.
bool LayerClosedToMember(int16_t index) {
  // Without a share hook no layer counts as closed. Layer 1 must stay open because elements of
  // closed layers are sent there.
  const CoreHooks& hooks = GetCoreHooks();
  if (hooks.shareMode == nullptr || hooks.shareMode() != kShareModeMember || index == 1) return false;
  const char* rec = GetAttrRec(kAttrLayer, index);
  return rec != nullptr && (Flags(rec) & kLayerShareRestricted) != 0;
}

// The user's answer for layers whose namesake here is hidden or locked (map entries below 0).
bool ResolveLayerConflicts(int16_t savedEntry) {
  std::vector<int32_t>& map = gMaps.map[kAttrLayer];
  // One answer serves all conflicts: 1 shows and unlocks the plan's layer, 3 sends the elements to
  // layer 1, 2 gives up, and other values add the second plan's layer under a free name, visible
  // and unlocked. An entry of -5 becomes 5 with answer 1 and 1 with answer 3.
  const int16_t choice = AskChoice1233();
  if (choice == 2) return false;
  for (size_t j = 1; j < map.size(); ++j) {
    if (map[j] >= 0) continue;
    const int16_t index = static_cast<int16_t>(-map[j]);
    if (choice == 1) {
      tb::Ptr copy = nullptr;
      if (GetAttr(kAttrLayer, index, &copy) == 0) {
        if ((Flags(copy) & kLayerLocked) != 0) gLayersChanged = true;
        SetFlags(copy, static_cast<uint16_t>(Flags(copy) & ~(kLayerHidden | kLayerLocked)));
        ModifyAttr(kAttrLayer, copy);
        tb::DisposePtr(copy);
      }
      gLayersChanged = true;
      map[j] = index;
    } else if (choice == 3) {
      map[j] = 1;
    } else {
      tb::Ptr copy = nullptr;
      // The swap has already happened, so the saved entry holds the second plan's layers and j is
      // the second plan's index.
      if (GetSavedAttrAt(savedEntry, kAttrLayer, static_cast<int16_t>(j), &copy) != 0) return false;
      char name[32];
      std::memcpy(name, copy + 4, 32);
      name[31] = 0;
      bool ok = MakeUniqueAttrName(kAttrLayer, name);
      if (ok) {
        std::memset(copy + 4, 0, 32);
        std::memcpy(copy + 4, name, std::strlen(name));
        SetFlags(copy, static_cast<uint16_t>(Flags(copy) & ~(kLayerHidden | kLayerLocked)));
        ok = AddAttr(kAttrLayer, copy) == 0;
        if (ok) map[j] = Rd16(copy + 36);
      }
      tb::DisposePtr(copy);
      if (!ok) return false;
    }
  }
  return true;
}

// The lookup with the keep-attributes flag: an index the plan has is kept where the data may keep it.
int16_t KeepOrDefault(AttrKind kind, int16_t index) {
  // Layers and room categories keep their index only if merge mode and source kind are both 3; for
  // line types and fills one of the two is enough. In either case the plan must have a record at
  // that index. Composites fall to 1 and materials to 0 whatever the index.
  const bool exists = GetAttrRec(kind, index) != nullptr;
  switch (kind) {
    case kAttrLayer:
    case kAttrRoomCat: return gMergeMode == 3 && gSourceKind == 3 && exists ? index : 1;
    case kAttrLineType:
    case kAttrFill: return (gMergeMode == 3 || gSourceKind == 3) && exists ? index : 1;
    case kAttrMaterial: return 0;
    default: return 1;
  }
}

}  // namespace

void SetAttrMergeContext(int16_t mergeMode, int16_t sourceKind) {
  gMergeMode = mergeMode;
  gSourceKind = sourceKind;
}
bool KeepAttrsFlag() { return gKeepAttrs; }
void SetKeepAttrsFlag(bool on) { gKeepAttrs = on; }
bool LayersChangedFlag() { return gLayersChanged; }
void SetLayersChangedFlag(bool on) { gLayersChanged = on; }

int16_t PrepMergeAttrs(bool fromClipboard, int16_t* savedIdx, uint16_t mask) {
  (void)fromClipboard;
  for (AttrKind k = 0; k <= kAttrKindCount; ++k) savedIdx[k] = -1;
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    // Recorded for excluded kinds too, before the mask test skips them.
    gHadBlock[k] = GetAttrBlockHdl(k) != nullptr;
    if (!Merged(k, mask) || !gHadBlock[k]) continue;
    // The count before the push is the stack position the new block gets, which GetSavedAttrAt and
    // SwapSavedAttrBlock take later.
    const int16_t entry = CountSavedAttrBlocks();
    if (SaveAttrBlock(k) != 0) return AbandonMergeAttrs(k, savedIdx);
    savedIdx[k] = entry;
  }
  return 0;
}

int16_t AbandonMergeAttrs(int16_t code, int16_t* savedIdx) {
  DisposeAttrMaps();
  // The saved blocks lie on the stack in kind order: they come off from the top.
  for (AttrKind k = kAttrKindCount; k >= 1; --k) {
    if (savedIdx[k] < 0) continue;
    // Below 100 the plan's blocks were never replaced, and from 500 on they have been swapped
    // back, so the copies are just dropped. From 100 to 399 every copy is restored. A swap failure
    // is split by kind: with 403, kinds 3 and up are restored, while for kinds 1 and 2 the swap is
    // done and the saved block is the second plan's, so it is dropped.
    const bool restore = code >= 100 && (code < 400 || (code < 500 && k >= code - 400));
    if (restore) RestoreAttrBlock();
    else DropSavedAttrBlock();
    savedIdx[k] = -1;
  }
  // A kind the plan had no block of gets none back.
  if (code >= 100 && code < 500) {
    for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
      if (!gHadBlock[k] && GetAttrBlockHdl(k) != nullptr && (code < 400 || k >= code - 400)) DisposeAttrBlock(k);
    }
  }
  tb::SysBeep(1);
  return code;
}

// Works in two passes per kind: the first matches names and lets missing attributes keep their own
// index where it is free, the second places the rest. Returns 0 with the maps ready for
// RemapElemAttrs, or the code given to AbandonMergeAttrs, which has by then cleared the maps and
// emptied savedIdx.
int16_t MergeAttributes(bool fromClipboard, bool readAttrs, int16_t* savedIdx, uint16_t mask) {
  (void)fromClipboard;
  ClearAttrMaps();
  if (!readAttrs) {
    // No attribute data came with the second plan: its elements take the first attribute of each kind
    // (materials none), as empty maps give.
    for (AttrKind k = kAttrKindCount; k >= 1; --k) {
      if (savedIdx[k] >= 0) DropSavedAttrBlock();
      savedIdx[k] = -1;
      if (Merged(k, mask)) gMaps.present[k] = true;
    }
    return 0;
  }
  for (AttrKind k : kMergedKinds) {
    if (savedIdx[k] < 0) continue;
    int16_t max = 0;
    // Has to come before the swap, while the block in use is still the second plan's: the map
    // needs one entry for each of its indexes. A largest index of 12 gives 13 entries.
    if (GetAttrMaxInd(k, &max) != 0) max = 0;
    gMaps.map[k].assign(static_cast<size_t>(max) + 1, 0);
    gMaps.present[k] = true;
  }
  for (AttrKind k : kMergedKinds) {
    if (savedIdx[k] >= 0 && SwapSavedAttrBlock(savedIdx[k], k) != 0) return AbandonMergeAttrs(kAttrMergeSwap + k, savedIdx);
  }
  bool conflict = false, ask = false;
  for (AttrKind k : kMergedKinds) {
    if (savedIdx[k] < 0) continue;
    std::vector<int32_t>& map = gMaps.map[k];
    for (size_t j = 1; j < map.size(); ++j) {
      tb::Ptr copy = nullptr;
      const int16_t err = GetSavedAttrAt(savedIdx[k], k, static_cast<int16_t>(j), &copy);
      if (err == kAttrDeleted || err == kAttrBadIndex) {
        // Any nonzero entry keeps the second pass from trying to add a record that does not exist.
        map[j] = 1;
        continue;
      }
      if (err != 0) {
        tb::SysBeep(1);
        return AbandonMergeAttrs(kAttrMergeReadErr, savedIdx);
      }
      char name[32];
      std::memcpy(name, copy + 4, 32);
      name[31] = 0;
      int16_t found = 0;
      const int16_t f = FindAttrByName(k, name, &found);
      if (f == kAttrNoName) {
        // An occupied index gives kAttrBadIndex, which is no failure here: the entry stays 0 for
        // the second pass. Say the plan uses layers 1 to 5 and the second plan brings new layers
        // at 3 and 6. Layer 6 keeps its index now, and layer 3 then takes 7; in a single pass
        // layer 3 would have taken 6 first.
        const int16_t put = PutAttrAtIndex(k, copy, false);
        if (put == 0) map[j] = Rd16(copy + 36);
        else if (put != kAttrBadIndex) {
          tb::DisposePtr(copy);
          return AbandonMergeAttrs(kAttrMergeAddErr, savedIdx);
        }
      } else if (f == 0) {
        // Tested before the hidden and locked flags, so a closed layer goes to layer 1 and never
        // reaches the conflict question, which could unlock it.
        if (k == kAttrLayer && LayerClosedToMember(found)) {
          map[j] = 1;
          ask = true;
        } else if (k == kAttrLayer && (Flags(GetAttrRec(k, found)) & (kLayerHidden | kLayerLocked)) != 0) {
          map[j] = -found;
          conflict = true;
        } else {
          map[j] = found;
        }
      } else {
        tb::DisposePtr(copy);
        return AbandonMergeAttrs(kAttrMergeFindErr, savedIdx);
      }
      tb::DisposePtr(copy);
    }
    // Names the plan lacks whose index it uses take the first free index.
    for (size_t j = 1; j < map.size(); ++j) {
      if (map[j] != 0) continue;
      tb::Ptr copy = nullptr;
      if (GetSavedAttrAt(savedIdx[k], k, static_cast<int16_t>(j), &copy) != 0) {
        return AbandonMergeAttrs(kAttrMergeCopyErr, savedIdx);
      }
      const int16_t err = AddAttr(k, copy);
      if (err == 0) map[j] = Rd16(copy + 36);
      tb::DisposePtr(copy);
      if (err != 0) return AbandonMergeAttrs(kAttrMergeAddErr, savedIdx);
    }
  }
  // The questions wait until all kinds are matched, so each is asked at most once per merge.
  if (ask && !AskCaution("Some merged elements lie on layers reserved by others: they go on layer 1.")) {
    return AbandonMergeAttrs(kAttrMergeCancel, savedIdx);
  }
  // Negative entries must be settled before returning, since MapAttrIndex would hand them to the
  // elements as they are.
  if (conflict && !ResolveLayerConflicts(savedIdx[kAttrLayer])) return AbandonMergeAttrs(kAttrMergeConflict, savedIdx);
  for (AttrKind k = kAttrKindCount; k >= 1; --k) {
    if (savedIdx[k] >= 0) DropSavedAttrBlock();
    savedIdx[k] = -1;
  }
  return 0;
}

int16_t MapAttrIndex(AttrKind kind, int16_t index) {
  // The keep flag overrides the maps, even when they are filled.
  if (gKeepAttrs) return KeepOrDefault(kind, index);
  if (kind < 1 || kind > kAttrKindCount || !gMaps.present[kind]) return index;
  const std::vector<int32_t>& map = gMaps.map[kind];
  // An index without a place (none in the map, or one that found no attribute) takes the first
  // attribute of the kind (materials none).
  if (index >= 1 && static_cast<size_t>(index) < map.size() && map[static_cast<size_t>(index)] != 0) {
    return static_cast<int16_t>(map[static_cast<size_t>(index)] & 0xFFFF);
  }
  return kind == kAttrMaterial ? 0 : 1;
}

// The caller owns the returned handle. A negative savedEntry skips the comparison and leaves all
// flags 0.
tb::Handle FindChangedComposites(int16_t savedEntry) {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrComposite, &max) != 0 || max < 0) max = 0;
  tb::Handle changed = tb::NewHandleClear(int32_t{max} + 1);
  if (changed == nullptr) return nullptr;
  // The total thickness of a composite record, when the record is long enough to hold it.
  auto thickness = [](const char* rec, float* t) {
    AttrRecHeader head;
    std::memcpy(&head, rec, sizeof head);
    if (head.length < static_cast<int32_t>(offsetof(CompositeRec, totalThick) + sizeof(float))) return false;
    std::memcpy(t, rec + offsetof(CompositeRec, totalThick), sizeof *t);
    // A thickness that is not finite makes the composite incomparable, so it is left unflagged.
    return std::isfinite(*t);
  };
  for (int16_t j = 1; j <= max && savedEntry >= 0; ++j) {
    const char* mine = GetAttrRec(kAttrComposite, j);
    if (mine == nullptr) continue;
    float planThick = 0;
    if (!thickness(mine, &planThick)) continue;
    tb::Ptr copy = nullptr;
    const int16_t err = GetSavedAttrAt(savedEntry, kAttrComposite, j, &copy);
    float savedThick = 0;
    if (err == 0 && copy != nullptr && thickness(copy, &savedThick) &&
        std::fabs(double{planThick} - double{savedThick}) > 0.0001) {
      (*changed)[j] = 1;
    }
    if (copy != nullptr) tb::DisposePtr(copy);
    // A bad index means the saved block has ended; other errors, such as a deleted record, only
    // skip this index.
    if (err == kAttrBadIndex) break;
  }
  return changed;
}

int16_t ReceiveMemberAttrs(int16_t* savedIdx, uint32_t lastSync, bool updateNewer, tb::Handle* changedComposites) {
  // Stays null with result 0 when no composites were saved, so null alone does not mean failure.
  if (changedComposites != nullptr) *changedComposites = nullptr;
  ClearAttrMaps();
  int16_t result = 0;
  for (AttrKind k : kMergedKinds) {
    if (savedIdx[k] < 0 || result != 0) continue;
    gMaps.present[k] = true;
    std::vector<int32_t>& map = gMaps.map[k];
    // Which indexes the project has is noted before anything is added.
    std::vector<bool> projectHad;
    // The saved block's size is found by probing until kAttrBadIndex, as the project's block is
    // the one in use here and may have a different largest index.
    for (int32_t j = 1; j <= kMaxAttrRecs; ++j) {
      tb::Ptr copy = nullptr;
      const int16_t err = GetSavedAttrAt(savedIdx[k], k, static_cast<int16_t>(j), &copy);
      if (copy != nullptr) tb::DisposePtr(copy);
      if (err == kAttrBadIndex) break;
      projectHad.resize(static_cast<size_t>(j) + 1, false);
      // Without this snapshot, a member attribute added at a free index 9 would later be taken for
      // the project's own attribute 9.
      projectHad[static_cast<size_t>(j)] = GetAttrRec(k, static_cast<int16_t>(j)) != nullptr;
    }
    map.assign(projectHad.size(), 0);
    for (size_t j = 1; j < projectHad.size() && result == 0; ++j) {
      const int16_t ind = static_cast<int16_t>(j);
      tb::Ptr copy = nullptr;
      const int16_t err = GetSavedAttrAt(savedIdx[k], k, ind, &copy);
      // The entry stays 0, so elements that still use the deleted attribute get the default.
      if (err == kAttrDeleted) continue;
      if (err != 0) {
        result = kAttrMergeReadErr;
        break;
      }
      AttrRecHeader mine;
      std::memcpy(&mine, copy, sizeof mine);
      mine.name[31] = 0;
      AttrRecHeader project{};
      if (projectHad[j]) std::memcpy(&project, GetAttrRec(k, ind), sizeof project);
      project.name[31] = 0;
      // The project's attribute of the same index stands for the member's.
      map[j] = projectHad[j] ? ind : 0;
      if (projectHad[j] && std::strcmp(mine.name, project.name) == 0) {
        // Equal time stamps leave the project's copy alone; only a strictly newer member copy
        // replaces it.
        if (updateNewer && project.modTime < mine.modTime && ModifyAttr(k, copy) != 0) result = kAttrMergeAddErr;
      } else if (mine.modTime > lastSync) {
        // Made or renamed since the last synchronisation: it comes in under a name of its own, at its
        // own index while that is free.
        char name[32];
        // Only times after lastSync get here: with lastSync 1000, a stamp of 1000 gives way to the
        // project's attribute and 1001 is added. If no free name is found or the add fails, map[j]
        // keeps the project's index or 0 and the receive goes on.
        std::memcpy(name, mine.name, sizeof name);
        if (MakeUniqueAttrName(k, name)) {
          std::memcpy(copy + offsetof(AttrRecHeader, name), name, sizeof name);
          // Asks the block in use rather than projectHad, because an attribute added earlier in
          // this loop may have taken the index.
          const bool free = GetAttrRec(k, ind) == nullptr;
          const int16_t added = free ? PutAttrAtIndex(k, copy, false) : AddAttr(k, copy);
          if (added == 0) map[j] = Rd16(copy + offsetof(AttrRecHeader, index));
        }
      }
      tb::DisposePtr(copy);
    }
  }
  // The composites whose thickness the member's elements no longer have, before the member's
  // blocks go.
  if (result == 0 && changedComposites != nullptr && savedIdx[kAttrComposite] >= 0) {
    *changedComposites = FindChangedComposites(savedIdx[kAttrComposite]);
    if (*changedComposites == nullptr) result = kAttrMergeCopyErr;
  }
  // Runs after an error as well, so the caller never has saved blocks left to drop.
  for (AttrKind k = kAttrKindCount; k >= 1; --k) {
    if (savedIdx[k] >= 0) DropSavedAttrBlock();
    savedIdx[k] = -1;
  }
  return result;
}

namespace {

void Remap16(char* r, int off, AttrKind kind) { Wr16(r + off, MapAttrIndex(kind, Rd16(r + off))); }
// A fill (above 0) or a composite (the negated index).
void RemapFillOrComp(char* r, int off) {
  // The sign picks the map and is put back afterwards: -3 with composite 3 mapped to 7 becomes -7.
  const int16_t v = Rd16(r + off);
  if (v > 0) Wr16(r + off, MapAttrIndex(kAttrFill, v));
  else Wr16(r + off, static_cast<int16_t>(-MapAttrIndex(kAttrComposite, static_cast<int16_t>(-v))));
}

template <typename Fn>
void EachLive(ElemTypeCode type, Fn fn) {
  tb::Handle h = nullptr;
  int32_t count = 0, recSize = 0;
  if (!GetElemTableView(type, &h, &count, &recSize) || h == nullptr || *h == nullptr) return;
  // The count is limited to what the handle really holds: 50 records of 200 bytes in a 9000-byte
  // handle give 45. recSize must not be 0.
  const int64_t n = std::min<int64_t>(count, GetHdlSize(h) / recSize);
  for (int64_t i = 0; i < n; ++i) {
    // Taken from *h afresh for each record; fn gets a pointer into the table and must not do
    // anything that could move it.
    char* r = *h + i * recSize;
    if (r[0] > 0) fn(r);
  }
}

}  // namespace

// Must run once per merge: a second run would send indexes that are already the plan's through the
// maps again. The numbers are byte offsets in each type's record, and MarkUsedAttrs reads the same
// fields, so a layout change has to be made in both places.
void RemapElemAttrs() {
  static const ElemTypeCode kLayered[] = {
      kWallType,    kWall2Type,   kColuType,   kSymbType,     kLightType,  kVirtSyType, kCeilType,
      kNewRoofType, kOldRoofType, kCutPlaneType, kRoomType,   kDimType,    kLevDimType, kRadDimType,
      kAngDimType,  kElDimType,   kWordType,   kLabelType,    kHatchType,  kLineType,   kArcType,
      kCircType,    kSplineType,  kHotType,    kPictObjType,
  };
  for (ElemTypeCode t : kLayered) EachLive(t, [](char* r) { Remap16(r, 14, kAttrLayer); });
  EachLive(kWallType, [](char* r) {
    RemapFillOrComp(r, 114);
    for (int off : {154, 156, 158}) Remap16(r, off, kAttrMaterial);
  });
  EachLive(kWall2Type, [](char* r) {
    RemapFillOrComp(r, 114);
    for (int off : {246, 248, 250}) Remap16(r, off, kAttrMaterial);
  });
  EachLive(kColuType, [](char* r) {
    Remap16(r, 114, kAttrFill);
    Remap16(r, 118, kAttrFill);
    Remap16(r, 122, kAttrMaterial);
  });
  // Windows and doors are absent from the layer list above; only their material is mapped.
  for (ElemTypeCode t : {kWindType, kDoorType}) EachLive(t, [](char* r) { Remap16(r, 66, kAttrMaterial); });
  for (ElemTypeCode t : {kSymbType, kLightType}) EachLive(t, [](char* r) { Remap16(r, 114, kAttrMaterial); });
  EachLive(kCeilType, [](char* r) {
    RemapFillOrComp(r, 138);
    for (int off : {172, 174, 176}) Remap16(r, off, kAttrMaterial);
  });
  EachLive(kNewRoofType, [](char* r) {
    Remap16(r, 186, kAttrFill);
    for (int off : {218, 220, 222}) Remap16(r, off, kAttrMaterial);
  });
  EachLive(kOldRoofType, [](char* r) {
    Remap16(r, 192, kAttrMaterial);
    Remap16(r, 194, kAttrMaterial);
  });
  EachLive(kCutPlaneType, [](char* r) { Remap16(r, 52, kAttrLineType); });
  EachLive(kRoomType, [](char* r) { Remap16(r, 260, kAttrRoomCat); });
  EachLive(kHatchType, [](char* r) { Remap16(r, 104, kAttrFill); });
  EachLive(kLineType, [](char* r) { Remap16(r, 100, kAttrLineType); });
  for (ElemTypeCode t : {kArcType, kCircType}) EachLive(t, [](char* r) { Remap16(r, 192, kAttrLineType); });
  EachLive(kSplineType, [](char* r) { Remap16(r, 106, kAttrLineType); });
}

bool MakeUniqueAttrName(AttrKind kind, char* name) {
  size_t len = strnlen(name, 31);
  name[len] = 0;
  // Counting starts from the last digit of the name, and each try appends to the previous one: if
  // "Wall" is taken, "Wall1" is tried, then "Wall12"; "Wall3" goes on to "Wall34". A name that is
  // already free stays as it is.
  int n = len > 0 && name[len - 1] >= '0' && name[len - 1] <= '9' ? name[len - 1] - '0' : 0;
  int16_t found = 0;
  int16_t err = 0;
  while ((err = FindAttrByName(kind, name, &found)) == 0) {
    ++n;
    char num[12];
    const int w = std::snprintf(num, sizeof num, "%d", n);
    // Shortens the name so that number and terminator fit in 32 bytes: a 31-character name keeps
    // 30 characters before a one-digit number.
    len = std::min(strnlen(name, 31), static_cast<size_t>(31 - w));
    std::memcpy(name + len, num, static_cast<size_t>(w) + 1);
  }
  // Any other lookup error also ends the loop, but then the name is not known to be free.
  return err == kAttrNoName;
}

void DisposeAttrMaps() { ClearAttrMaps(); }

void ClearAttrMaps() {
  for (AttrKind k = 0; k <= kAttrKindCount; ++k) {
    // With present off, MapAttrIndex returns indexes unchanged, so clearing the maps before
    // RemapElemAttrs would leave the second plan's indexes in the elements.
    gMaps.present[k] = false;
    gMaps.map[k].clear();
  }
}
