// Automatic element labels: a Label that points at a construction element and shows its unique id,
// its ID text or "?", as the label settings say. MakeElemLabel makes the label from an anchor point
// and the element's texts; one small routine per element type finds the anchor, makes the label and
// stores its index in the element. The tools call these for every new element while automatic
// labelling is on (AutoLabelOn, settings/default_settings.h); the label tool and the editing
// commands call them for free labels and for existing elements.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "geom/geom_types.h"
#include "settings/default_settings.h"

// The owner type of a free label (one that points at no element).
constexpr ElemTypeCode kFreeLabelOwner = 9;
// The field code that stores a label's index in its element.
constexpr int16_t kSetLabelField = 1207;

// Makes and stores a Label for the owner (index and type code; kFreeLabelOwner for a free label,
// whose text is idText as it stands) at the anchor. The label's text follows the label settings'
// text mode: 2 the owner's unique id, 1 its ID text, anything else "?". The new label's index;
// when no record can be had, the memory-abort flag is set and the (not positive) result returned.
int32_t MakeElemLabel(int32_t ownerIndex, ElemTypeCode ownerType, Coord anchor, const char* idText,
                      int32_t unId, int16_t story);

// The labels of the element types, each linked to its element (field 1207). 0 for an index that names
// no live element of the type or a kind of another type; otherwise MakeElemLabel's result.
int32_t LabelWall(int32_t ind);
int32_t LabelWall2(int32_t ind);
int32_t LabelColu(int32_t ind);
int32_t LabelSymbLight(int32_t ind, int16_t kind);  // kind 3 object, 4 lamp
int32_t LabelWindDoor(int32_t ind, int16_t kind);   // kind 2 window, 1 door
int32_t LabelCeil(int32_t ind);
int32_t LabelNewRoof(int32_t ind);
int32_t LabelOldRoof(int32_t ind);
int32_t LabelHatch(int32_t ind);

// The label layer's check before a tool makes an element whose kind is labelled automatically: true
// when labels of that kind are off or the label layer passes CheckToolLayer (tool 18).
bool CheckAutoLabelLayer(AutoLabelKind kind);
