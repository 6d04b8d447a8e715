// Settings and the pen and layer change through the virtual symbols of a section window: the change
// is made to the floor plan's elements that the selected symbols stand for, through their own apply
// functions, and the symbols are then renewed. After a settings change the changed elements' section
// is cut again for fresh images; where that fails (the section cutter is not built yet, so it always
// does) a renewed symbol keeps a copy of its old image patched by its type's comparison of the old
// and new element under the changed set: pens and fills substituted, the cut fill rebuilt, the symbol
// scaled and moved (a wall's openings' symbols moving with it), the layer copied. After a pen and
// layer change only the pens of the images are substituted and the new layer taken.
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
