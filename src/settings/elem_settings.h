// The settings records filled from elements: what the settings dialog of a tool shows for a selected
// element, and what a picked-up element gives the tool's defaults. The routines copy values only;
// the element is never changed.
//
// full: every field the type has (a dialog primed for selected elements). Otherwise (pick-up) the
// layer is taken only when it may carry new elements (it exists, is neither hidden nor locked), and
// the fields that place the element itself keep the values the tool had.
#pragma once

#include "database/record_layouts.h"
#include "settings/default_settings.h"

void GetWallSettings(WallSettings* out, const Wall& wall, bool full);
