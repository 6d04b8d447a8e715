// The layer controls of dialogs that the system services ask for: the layer list of a dialog and the
// layer pop-up menu. (The layer problem dialogs are alerts' LayerProblemDialog.)
//
// The layer list is not built yet: the call is recorded, so that callers can be tested.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw_types.h"

// A scrolling list of layers in a dialog user item (list kind 8 filters by layer flags). The list
// record comes back in *list when the list is made; the stand-in makes none and records the call.
void NewLayerListInDlg(tb::GrafPtr dialog, int16_t item, int16_t listKind, int16_t selLayer, void** list,
                       int32_t reserved);
// Fills a layer pop-up menu, one item per live layer named as the layer, checks the item of the layer
// and returns its item number in *item (0 when the layer is not listed).
void SetupLayerPopup(tb::MenuHandle menu, int16_t layer, int16_t* item);

struct LayerListCall {
  tb::GrafPtr dialog;
  int16_t item;
  int16_t listKind;
  int16_t selLayer;
  int32_t reserved;
};
const std::vector<LayerListCall>& GetLayerListLog();

void ResetLayerDialogs();  // empties the log
