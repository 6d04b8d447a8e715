// The element-editing entries that the menus call: the fitting of walls, Wall2s and columns to roofs.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Fits one wall, Wall2 or column (the others 0) to the roofs whose selected flags are set, with the
// overlap test (TrimElemToRoofs); mode 1 the fitting of the Element fitting menu, flag its item 2
// (keep the part below the roofs).
void FitElemToRoofs(int32_t wall, int32_t wall2, int32_t column, int16_t mode, bool flag);
