// Fixed-point and bit utilities of the Toolbox.
//
// Long2Fix is the 16.16 value of a whole number, clamped to the 16.16 range as the Toolbox does
// (0x7FFFFFFF and 0x80000000 for values past it). BitSet sets bit bitNum counted from the most
// significant bit of the first byte (bit 0 is 0x80 of bytePtr[0]).
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

Fixed Long2Fix(int32_t x);
void BitSet(void* bytePtr, int32_t bitNum);

}  // namespace tb
