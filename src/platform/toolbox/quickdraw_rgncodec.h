// The flat byte form of a region handle and its conversion to and from span sets.
//
// Layout (host byte order, no pointers, so a raw copy of the bytes is a valid region):
//   int16 rgnSize, Rect rgnBBox                      the 10-byte header
//   then, unless the region is empty or one rectangle (rgnSize 10):
//   repeated bands: int16 top, int16 bottom, int16 n, n pairs of int16 left, right
//   int16 0x7FFF                                     the end mark
// rgnSize holds the byte count; a region of more than 32767 bytes holds 32767 there and is read up
// to its end mark (the handle may be larger than the region, as when region bytes are copied into a
// bigger scratch handle).
#pragma once

#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/quickdraw_types.h"

namespace tb::qdraw {

constexpr int16_t kRgnEndMark = 0x7FFF;

// Reads a region handle. Returns false (and an empty set) when the bytes are not a valid region.
bool DecodeRgn(RgnHandle rgn, SpanSet* out);
// The same, but answers an empty set for nil or invalid regions.
SpanSet RgnSpans(RgnHandle rgn);
// Writes the set into the handle, resizing it. The set is cut to the 16-bit plane first. Returns
// noErr, or the memory error (the handle is then left as it was).
OSErr EncodeRgn(const SpanSet& s, RgnHandle rgn);
// The same for one rectangle (empty ones give the empty region), without building its set.
OSErr EncodeRectRgn(const IRect& r, RgnHandle rgn);

}  // namespace tb::qdraw
