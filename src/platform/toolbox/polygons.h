// Polygons: recorded with OpenPoly / LineTo / ClosePoly and kept in a polygon handle (polySize,
// polyBBox, then the points). Painted polygons fill by the odd-even rule; framed polygons are drawn
// as lines with the pen, so a frame reaches one pen width further right and down than a fill.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv);

}  // namespace tb
