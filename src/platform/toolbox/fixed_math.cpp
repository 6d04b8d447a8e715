/*
 * Converts whole numbers to 16.16 fixed point by clamping and shifting, and sets single bits in a
 * caller's byte array.
 */
#include "platform/toolbox/fixed_math.h"

namespace tb {

Fixed Long2Fix(int32_t x) {
  if (x > 32767) return 0x7FFFFFFF;
  if (x < -32768) return static_cast<Fixed>(0x80000000u);
  return static_cast<Fixed>(static_cast<uint32_t>(x) << 16);
}

void BitSet(void* bytePtr, int32_t bitNum) {
  if (bytePtr == nullptr || bitNum < 0) return;
  static_cast<uint8_t*>(bytePtr)[bitNum >> 3] |= static_cast<uint8_t>(0x80u >> (bitNum & 7));
}

}  // namespace tb
