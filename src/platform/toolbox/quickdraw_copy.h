// The pixel copy under CopyBits, StdBits and text drawing.
#pragma once

#include "platform/toolbox/quickdraw_pixels.h"
#include "platform/toolbox/quickdraw_spans.h"

namespace tb::qdraw {

// Copies srcRect of src (source local coordinates) scaled onto dstRect of dst (destination local
// coordinates), limited to dst's bounds and to clip when given (destination coordinates). fore and
// back are the colours of one-bit sources and of the boolean modes.
void CopyPixels(const PixView& src, const IRect& srcRect, const PixView& dst, const IRect& dstRect, int16_t mode,
                const SpanSet* clip, const RGBColor& fore, const RGBColor& back);

}  // namespace tb::qdraw
