// The element-editing entries that the event loop and point input call. The element commands are
// not built yet: each call is recorded (base/standin_calls.h).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Polygon editing (1 add, 0 remove points), the line transforms and the arrangement of the
// selection, each under its command-name id.
void PolyEditCmd(int16_t mode);
void LineTransformCmd(int16_t cmdId);
void ArrangeSelCmd(int16_t cmdId);
// Fits one wall, Wall2 or column (the others 0) to the roofs whose selected flags are set, with the
// overlap test (TrimElemToRoofs); mode 1 the fitting of the Element fitting menu, flag its item 2
// (keep the part below the roofs).
void FitElemToRoofs(int32_t wall, int32_t wall2, int32_t column, int16_t mode, bool flag);
