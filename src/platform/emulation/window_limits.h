// The emulation's size limit of the window being tracked, and its conversion of numbers.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

namespace emu {

// The size limits the program asks for while a window is grown (top: least height, left: least
// width, bottom and right: the largest size plus one); all 0 while none is set.
extern tb::Rect minMaxRect;

// A double rounded half away from zero to a 32-bit integer, clamped to the range first (NaN: 0).
int32_t DoubleToLong(double value);

}  // namespace emu
