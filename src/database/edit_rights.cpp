#include "database/edit_rights.h"

#include <cstring>

#include "attributes/attr_store.h"
#include "base/layer_checks.h"
#include "base/tools_typesets.h"
#include "base/core_hooks.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "geom/wall_geometry.h"

namespace {

constexpr int16_t kAreaNotMineItem = 20;
constexpr int16_t kLockedVariantOffset = 6;

// The element whose header decides, and the layer that counts for it.
struct RightSource {
  const ElemHead* head;
  int16_t layer;
};

bool LiveRec(ElemTypeCode type, int32_t index, const ElemHead** out) {
  if (type == 0 || GetElemTableInfo(type) == nullptr) return false;
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* h = GetElemRec(type, index);
  if (h == nullptr || h->state <= 0) return false;
  *out = h;
  return true;
}

int16_t DimElemLayer(const ElemHead* h) {
  int32_t dim = 0;
  std::memcpy(&dim, reinterpret_cast<const char*>(h) + offsetof(DimElem, dim), sizeof dim);
  const ElemHead* d = nullptr;
  return LiveRec(kDimType, dim, &d) ? d->layer : h->layer;
}

// The layer of an element by the rules of its type: openings count on their wall, dimension points
// on their dimension, notes on their owner, cameras and camera sets on layer 1.
int16_t LayerThatCounts(ElemTypeCode type, int32_t index, const ElemHead* h) {
  switch (type) {
    case kWindType:
    case kDoorType:
      return GetOpeningWallLayer(type, index);
    case kDimElemType:
      return DimElemLayer(h);
    case kNoteType:
      return GetNoteOwnerLayer(index);
    case kCameraType:
    case kCamSetType:
      return 1;
    default:
      return h->layer;
  }
}

// A virtual symbol stands for an element of the floor plan, found by its type code and unique id.
bool VirtSySource(const ElemHead* vsHead, RightSource* src) {
  Symb vs{};
  std::memcpy(&vs, vsHead, sizeof vs);
  int32_t planInd = 0;
  const ElemHead* plan = FindPlanElemByUnId(vs.vsTypeCode, vs.vsElemInd, &planInd);
  if (plan == nullptr || planInd < 1) return false;
  src->head = plan;
  src->layer = vs.vsTypeCode == kWindType || vs.vsTypeCode == kDoorType ? GetOpeningWallLayer(vs.vsTypeCode, planInd)
                                                                         : plan->layer;
  return true;
}

}  // namespace

int16_t CheckEditRight(int16_t layer, int16_t owner, int16_t share, int16_t typeCode, bool allowLocked, bool strict,
                       bool report) {
  auto reportCode = [&](int16_t code) {
    if (report) GetCoreHooks().noteEditRight(code, layer, owner, share, allowLocked);
    return code;
  };
  if (owner != GetCoreHooks().curMemberId()) return reportCode(kEditRightOwner);
  const char* rec = GetAttrRec(kAttrLayer, layer);
  if (rec == nullptr) return reportCode(kEditRightNoLayer);
  AttrRecHeader head{};
  std::memcpy(&head, rec, sizeof head);
  const auto flags = static_cast<int16_t>(head.flags);
  if (!allowLocked && (flags & kLayerLocked) != 0) return reportCode(kEditRightLocked);
  // With locked layers allowed, the lock bit does not count as a mode that forbids the type.
  const auto modeFlags = static_cast<int16_t>(allowLocked ? flags & ~kLayerLocked : flags);
  if (GetLayerElemMode(modeFlags, typeCode) != 0) return reportCode(kEditRightLayerMode);
  // A locked element (its lock field names who locked it) changes only while the lock commands let
  // that member's locks pass.
  if (share > 0 && !GetCoreHooks().inLockSet(share)) return reportCode(kEditRightArea);
  if (strict) return reportCode(kEditRightStrict);
  return kEditRightOk;
}

// The note of a code before the allowLocked variant: 1 to 6, 20, or 0 for none.
int16_t NoteBaseItem(int16_t code, int16_t owner, int16_t share) {
  switch (code) {
    case kEditRightOwner: return owner > 0 ? 2 : share > 0 ? 4 : 1;
    case kEditRightLayerMode: return 3;
    case kEditRightArea: return GetCoreHooks().shareMode() == kShareModeMember ? 4 : kAreaNotMineItem;
    case kEditRightLocked: return 5;
    case kEditRightNoLayer: return 6;
    default: return 0;
  }
}

int16_t EditRightNoteItem(int16_t code, int16_t owner, int16_t share, bool allowLocked) {
  const int16_t base = NoteBaseItem(code, owner, share);
  if (allowLocked && base >= 1 && base <= kLockedVariantOffset) return static_cast<int16_t>(base + kLockedVariantOffset);
  return base;
}

int16_t CheckElemEditRight(ElemTypeCode typeCode, int32_t index, int16_t groupMode, bool report) {
  const ElemHead* h = nullptr;
  if (!LiveRec(typeCode, index, &h)) return kEditRightNoElem;
  RightSource src{h, 0};
  const bool virtSy = typeCode == kVirtSyType;
  if (virtSy) {
    if (!VirtSySource(h, &src)) return kEditRightNoElem;
  } else {
    src.layer = LayerThatCounts(typeCode, index, h);
  }
  const int16_t code = CheckEditRight(src.layer, src.head->ownerId, src.head->lock, typeCode, false, false, report);
  if (code == kEditRightOk && h->topGroup != 0 && (groupMode == 1 || groupMode == 2)) {
    return CheckGroupEditRight(h->topGroup, groupMode, virtSy, report ? 1 : 0);
  }
  return code;
}

int16_t CheckSelEditRight(const SelItem& entry, int16_t groupMode, bool report) {
  if (entry.kind == kSelKindSpecial) return kEditRightOk;
  return CheckElemEditRight(KindToTypeCode(entry.kind), entry.index, groupMode, report);
}
