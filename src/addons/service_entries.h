// The entries of the add-on service table served by the system services: the layer list and the
// font pop-up of a dialog, the font of a font menu item, and building the 3D model of the floor plan
// for an add-on. The service table (addon_services.h) puts them in their slots.
#pragma once

#include <cstdint>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw_types.h"

constexpr int16_t kAddOnModelEntry = 4;  // the environment entry that add-on models are built into

// A layer list in a dialog user item, filtered by layer flags (list kind 8).
void SvcLayerListInDlg(tb::GrafPtr dialog, int16_t item, int16_t selLayer, void** list);
// The font pop-up of a dialog control: three fixed items, then the fonts; item gets the font's item.
void SvcFontPopup(tb::MenuHandle menu, int16_t font, int16_t* item);
int16_t SvcFontMenuToId(int16_t item);
// Builds the 3D model of the floor plan into environment entry 4 with the add-on's option: 0 when
// built; -2222 when the user broke off (the entry's model released); -1111 when there is no floor
// plan window or the entry cannot be selected (nothing converted).
int16_t SvcBuildPlanModel(int16_t option);
// Ends the add-on's use of the model: the progress stops, the entry's model is released and the
// model buffers are reset. 0.
int16_t SvcEndPlanModel();
