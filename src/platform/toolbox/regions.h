// Regions: arbitrary pixel sets kept in a flat region handle (see quickdraw_rgncodec.h for the
// bytes). All set operations are exact. A point lies in a region when the pixel to its lower right
// does, so the right and bottom edges of a region are outside it.
//
// Failures (memory) leave the destination unchanged and are reported by QDError; a region handle
// whose bytes are not a valid region is read as empty.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void OpenRgn();
void CloseRgn(RgnHandle dstRgn);
void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn);
void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom);
void RectRgn(RgnHandle rgn, const Rect* r);
void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
void SectRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void UnionRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void DiffRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void XorRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
Boolean PtInRgn(Point pt, RgnHandle rgn);
Boolean RectInRgn(const Rect* r, RgnHandle rgn);
Boolean EqualRgn(RgnHandle rgnA, RgnHandle rgnB);
Boolean EmptyRgn(RgnHandle rgn);
void GetRegionBounds(RgnHandle rgn, Rect* bounds);

// The layer's own calls for regions made of many pieces: the union of count regions (nil ones are
// left out) and of count rectangles, in dstRgn (which may be one of the regions). They give what
// UnionRgn piece by piece would, at about n log n cost instead of n^2.
void UnionRgns(const RgnHandle* rgns, int32_t count, RgnHandle dstRgn);
void RectsRgn(RgnHandle dstRgn, const Rect* rects, int32_t count);

}  // namespace tb
