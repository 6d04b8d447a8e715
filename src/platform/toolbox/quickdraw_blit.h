// Writing pixel sets into pixel maps with a pattern and a transfer mode.
#pragma once

#include "platform/toolbox/quickdraw_pixels.h"
#include "platform/toolbox/quickdraw_spans.h"

namespace tb::qdraw {

// What a pattern or source bit does to a destination pixel, for the eight boolean modes (the mode
// number & 7): 0 copy, 1 or, 2 xor, 3 bic, 4-7 the same with the bit inverted.
//   copy: bit ? fore : back      or: bit ? fore : unchanged
//   xor:  bit ? inverted : unchanged (every colour bit of the pixel flips, so twice restores it)
//   bic:  bit ? back : unchanged
inline uint32_t ApplyMode(int32_t op, bool bit, uint32_t dst, uint32_t fore, uint32_t back, uint32_t mask) {
  if (op & 4) bit = !bit;
  switch (op & 3) {
    case 0: return bit ? fore : back;
    case 1: return bit ? fore : dst;
    case 2: return bit ? (dst ^ mask) : dst;
    default: return bit ? back : dst;
  }
}

// Fills the spans (local coordinates, already inside the map's bounds) with the pattern in the
// given mode (pattern modes 8-15; 0-7 are taken as the matching pattern mode). fore and back are
// pixel values of the map.
void FillSpans(const PixView& v, const SpanSet& spans, int16_t mode, const Pattern& pat, uint32_t fore,
               uint32_t back);

}  // namespace tb::qdraw
