// The fill polygons of the 3D view's vector output on two targets: painted on the current port (the
// 3D window's picture drawn from its vectors) and written into a layout drawing (the layout drawing
// writer's fill records). Start-up hands them to the vector output (InstallViewFillReceivers).
//
// Both take polygons as the drawing pass gives them: coords 1-based (coords[0] unused), contour ends
// from ends[0] = 0 to ends[nContours], the last point index. A polygon whose counts or ends do not
// agree is skipped (answer -1111), never read past its arrays.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// Paints the polygon on the current port: nothing without a colour or when hidden is set. The fore
// colour becomes colour; the contours are traced in pixels through the view transform (each contour
// after the first closed back to the first point, so holes stay holes); shade 0 fills it solid, 1, 2
// and 3 paint it in pattern-or mode with the dark grey, grey and light grey patterns, 4 paints
// nothing. In line mode 3 every edge also goes out as a line record in the pass's output line, drawn
// after the area so that the area does not cover it. Pen and colour are put back.
int16_t DrawViewPolygon(int32_t nContours, const int32_t* ends, const Coord* coords, int16_t hidden,
                        const tb::RGBColor* colour, int16_t shade);
// The polygon as a fill of the layout drawing being captured: fill index 0 is the solid fill (its
// index looked up once per output) in the polygon's colour; any other index is that fill without a
// colour. The hatch pen goes along only while the vector output's hatch option is on. originX and
// originY are the fill's origin.
int16_t ViewPolyToLayoutFill(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords,
                             int16_t pen, int16_t fillPen, int16_t fillInd, int16_t layer, double originX,
                             double originY, const tb::RGBColor* colour);
// Forgets the looked-up solid fill: called at the start of every 3D view output, as the fills may
// have changed between two outputs.
void ResetViewFillCache();

// Fills the vector output's receiver table with the three above.
void InstallViewFillReceivers();
