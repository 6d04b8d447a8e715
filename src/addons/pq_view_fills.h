// The fill polygons of the 3D view's vector output written into the layout drawing being captured
// (addons/pq_capture.h), and the start-up step that hands the vector output its fill receivers.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// The polygon as a fill of the layout drawing being captured: fill index 0 is the solid fill (its
// index looked up once per output) in the polygon's colour; any other index is that fill without a
// colour. The hatch pen goes along only while the vector output's hatch option is on. originX and
// originY are the fill's origin. Coords 1-based, contour ends from ends[0] = 0; a polygon
// whose ends do not agree with nPoints is skipped (-1111), as is one outside a capture.
int16_t ViewPolyToLayoutFill(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                             int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX,
                             double originY, const tb::RGBColor* colour);
// Forgets the looked-up solid fill: called at the start of every 3D view output, as the fills may
// have changed between two outputs.
void ResetViewFillCache();

// Fills the vector output's receiver table: DrawViewPolygon (views3d/output/view_fills.h) and the
// two above.
void InstallViewFillReceivers();
