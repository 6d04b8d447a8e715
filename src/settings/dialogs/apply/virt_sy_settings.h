// Settings and the pen and layer change through the virtual symbols of a section window: the change
// is made to the floor plan's elements that the selected symbols stand for, through their own apply
// functions, and the symbols are then renewed. The section cannot be cut again yet, so a renewed
// symbol keeps a patched copy of its old image: pens and fills substituted, a wall's symbol scaled to
// its new height and moved by its new bottom, a slab's scaled to its thickness and moved with its
// underside, the layer copied.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "settings/dialogs/apply/sel_settings.h"

// The pens of a symbol image substituted (a symbol image is 2D symbol data, database/sym2d_layout.h):
// in every line, arc, text, spline and picture record a pen above 0 equal to oldPen (any pen when
// oldPen is 0) becomes newPen; in a fill record the fill pen likewise from oldFillPen to newFillPen,
// the frame pen by the pen rule, and a fill index above 0 equal to oldFill (any when 0) becomes
// newFill. -1 as an old value changes nothing of that kind. The walk stops at a record of kind 0, at
// a length below 8 or past the data's end; a fill record shorter than its fixed part is left alone.
struct SymbImPens {
  int16_t oldPen = -1, oldFillPen = -1, oldFill = -1;
  int16_t newPen = 0, newFillPen = 0, newFill = 0;
};
void ReplSymbImPens(char* data, int32_t size, const SymbImPens& pens);

// The apply function of the virtual symbols (change code 406), with the protocol of the other apply
// functions: mode > 0 the settings of the prime symbol's kind (a dialog, or the override) written into
// the plan elements behind the selected symbols of that kind; mode < 0 the pen and layer change
// (SelPenLayerChange) of the plan elements behind every selected symbol; mode 0 beeps.
bool ChVirtSySettings(int32_t mode, int32_t editable, int32_t prime, const SettingsOverride* ovr, tb::Handle list);
