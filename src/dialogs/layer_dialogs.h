// The layer dialogs that the system services open: the layer problem dialog, the layer list of a
// dialog and the layer pop-up menu.
//
// The Dialog Manager is not built yet. The layer problem dialog answers from a queue of items that
// the caller (a test, a scripted session) fills; with the queue empty it answers item 2, the button
// that leaves the layer as it is. Every call is recorded with the texts it would show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw_types.h"

// Modal dialog 1234, 1235, 1236, 1237 or 1246 about the layer a tool would place an element on; for
// 1235 to 1237 the marker ^0 of item 4 is replaced by the layer name. Returns the item that ended it:
// 1 or 2, and for 1235 to 1237 also 3.
int16_t LayerProblemDialog(const char* layerName, int16_t dialogId);

struct LayerDialogCall {
  int16_t dialogId;
  std::string layerName;
  int16_t item;  // the answer given
};
// Queues the item that the next dialog ends with.
void QueueLayerDialogAnswer(int16_t item);
const std::vector<LayerDialogCall>& GetLayerDialogLog();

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

void ResetLayerDialogs();  // empties the answer queue and the logs
