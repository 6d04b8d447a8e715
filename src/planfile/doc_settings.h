// Bringing the user interface into line with the settings of the document now in force: after a
// plan is opened, a new plan is made or a settings file is loaded.
#pragma once

#include "platform/toolbox/windows.h"

// The settings' bytes that drive the check marks of items 3 and 4 of menu 154 (section 459).
constexpr int32_t kMarkOptionItem3 = 215;
constexpr int32_t kMarkOptionItem4 = 216;

// The scale factor of unit texts for a length unit: 10 to the power of the decimal count for units
// below 5; the inch-fraction denominator times the inches in a metre for the imperial units.
double UnitTextFactor(int16_t lengthUnit, int16_t decimals, int16_t fracDenom);

// For the plan window window (nil: the plan window, when there is one): the missing-part list is
// emptied, the room tool's part checked, the dialogs take the working units, the snap directions,
// the zoom history (the document's stored one when it has one, each box fitted to the window's
// drawing rectangle), the grid mode, the palettes, the menu marks, the display type set, the tool
// menu, the marquee and cursors, the unit-text factor and the drawing scale of the plan windows
// follow the settings.
void ApplyDocSettings(tb::WindowPtr window);
