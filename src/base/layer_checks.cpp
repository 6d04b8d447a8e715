#include "base/layer_checks.h"

#include <cstddef>
#include <cstring>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"

namespace {

bool InTable(ElemTypeCode type, int32_t ind) { return ind >= 1 && ind <= GetElemCount(type, nullptr, false); }

// The layer of a record, 0 outside its table.
int16_t LayerOf(ElemTypeCode type, int32_t ind) { return InTable(type, ind) ? GetElemRec(type, ind)->layer : 0; }

}  // namespace

int16_t GetLayerFlags(int16_t layer) {
  const char* rec = GetAttrRecQuick(kAttrLayer, layer);
  if (rec == nullptr) return 0;
  int16_t flags;
  std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
  return flags;
}

int16_t GetNoteOwnerLayer(int32_t note) {
  if (!InTable(kNoteType, note)) return 0;
  const Note* n = reinterpret_cast<const Note*>(GetElemRec(kNoteType, note));
  int32_t owner = n->owner;
  switch (n->ownerKind) {
    case 0:
      if (!InTable(kDimElemType, owner)) return 0;
      return LayerOf(kDimType, reinterpret_cast<const DimElem*>(GetElemRec(kDimElemType, owner))->dim);
    case 1: return LayerOf(kLevDimType, owner);
    case 2: return LayerOf(kElDimType, owner);
    case 3: return LayerOf(kHatchType, owner);
    case 4: {
      if (!InTable(kWinDimType, owner)) return 0;
      const WinDim* d = reinterpret_cast<const WinDim*>(GetElemRec(kWinDimType, owner));
      int32_t wall = d->openingKind != 0 ? GetWindWall(d->opening) : GetDoorWall(d->opening);
      return LayerOf(kWallType, wall);
    }
    case 5: return LayerOf(kAngDimType, owner);
    case 6: return LayerOf(kRadDimType, owner);
    default: return 0;
  }
}

int16_t GetLabelOwnerLayer(int32_t label) {
  if (!InTable(kLabelType, label)) return 1;
  const Label* l = reinterpret_cast<const Label*>(GetElemRec(kLabelType, label));
  int32_t owner = l->owner;
  switch (l->ownerKind) {
    case 9: return l->head.layer;
    case kWindType: return LayerOf(kWallType, GetWindWall(owner));
    case kDoorType: return LayerOf(kWallType, GetDoorWall(owner));
    case kWallType:
    case kSymbType:
    case kLightType:
    case kCeilType:
    case kOldRoofType:
    case kNewRoofType:
    case kHatchType:
    case kVirtSyType:
    case kColuType:
    case kWall2Type:
      return LayerOf(l->ownerKind, owner);
    default: return 1;
  }
}
