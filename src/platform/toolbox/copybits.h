// CopyBits: copying pixels between maps of any depth, with scaling, transfer modes and a mask region.
//
// The source rectangle (in the source map's coordinates) is scaled to the destination rectangle (in
// the destination's), each destination pixel taking the source pixel under its centre, so scaling by
// two doubles every pixel. Colours cross depths through RGB: a direct colour becomes the closest
// entry of an indexed map's colour table, an index becomes its table colour. A one-bit source draws
// its set bits in the port's foreground colour and its clear bits in the background colour.
// Transfer modes: srcCopy copies colours; srcOr, srcXor, srcBic and the not- forms treat every
// non-white source pixel as a set bit; transparent skips source pixels of the background colour;
// ditherCopy and the arithmetic modes copy as srcCopy.
//
// When the destination is the current port's pixel map, the copy goes through the port's bits
// bottleneck and is clipped to the port's visible and clip regions; otherwise only to the
// destination's bounds. maskRgn, in destination coordinates, limits the copy further.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn);

}  // namespace tb
