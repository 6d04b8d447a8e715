// Two small settings dialogs no tool default uses: dialog 1219 edits the layer of placed pictures,
// dialog 2003 one new pen and one new layer for a whole selection, showing how many elements of each
// type are selected and how many of them may be changed.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "platform/toolbox/types.h"

// The per-type counts of dialog 2003: a handle of kPenLayerTypes entries indexed by element type
// code, each an int32 editable count followed by an int32 selected count.
constexpr int16_t kPenLayerTypes = 46;
struct PenLayerCount {
  int32_t editable;
  int32_t selected;
};

// The changed bits of dialog 2003.
enum : int16_t { kPenChanged = 0x2, kLayerChanged = 0x4, kOpeningsChanged = 0x8, kLabelsChanged = 0x10 };

// Layer of the selected pictures; mask 0x2 and redraw when the user chose another row.
bool PictSettingsDlg(int16_t* layer, bool* redraw, int32_t count, int32_t editable, int16_t* mask);

// The pen and layer change: pen, layer and the two flags (openings and labels of the selected
// elements follow) are shown and written on OK only when their items changed; the openings flag only
// together with a pen change. changed is set when anything was written.
bool PenLayerChangeDlg(int8_t* pen, int16_t* layer, bool* openings, bool* labels, bool* changed, int16_t* mask,
                       tb::Handle counts);

// The element type of a row of dialog 2003 (items 16 to 40); 0 for any other item.
ElemTypeCode RowItemToTypeCode(int16_t item);
// The layer-list kind of dialog 2003: 8 with construction and other types selected, 6 with only
// construction types (rows 16 to 22), 7 with only others; 5 after a beep when none is selected.
uint8_t PenLayerListKind(tb::Handle counts);
