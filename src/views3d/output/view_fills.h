// The fill polygons of the 3D view's vector output painted on the current port, and the 3D window's
// picture drawn from its vectors; addons/pq_view_fills.h writes them into layout drawings and hands
// both receivers to the vector output at start-up.
//
// The receivers take polygons as the drawing pass gives them: coords 1-based (coords[0] unused), contour ends
// from ends[0] = 0 to ends[nContours], the last point index. A polygon whose counts or ends do not
// agree is skipped (answer -1111), never read past its arrays.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// Paints the polygon on the current port: nothing without a colour or when hidden is set. The fore
// colour becomes colour; the contours are traced in pixels through the view transform (each contour
// after the first closed back to the first point, so holes stay holes); shade 0 fills it solid, 1, 2
// and 3 paint it in pattern-or mode with the dark grey, grey and light grey patterns, 4 paints
// nothing. In line mode 3 every edge also goes out as a line record in the pass's output line, drawn
// after the area so that the area does not cover it. Pen and colour are put back.
int16_t DrawViewPolygon(int32_t nContours, const int32_t* ends, const Coord* coords, int16_t hidden,
                        const tb::RGBColor* colour, int16_t shade);
// Whether the contour ends make a polygon: at least one contour, ends rising from ends[0] = 0, the
// last within maxPoint (negative: no bound known).
bool SoundViewContours(int32_t nContours, const int32_t* ends, const Coord* coords, int32_t maxPoint);

// The picture a 3D window is saved as: its stored image as it is (*made false) when the pixel-image
// method drew it or the vector line mode is 1, else its view drawn from its vectors (lines and fill
// polygons) into an offscreen image of the window's size on the view's background (*made true: the
// caller disposes of it). Nil when neither can be had.
// In vector line mode 3 the view is fitted to the model for the drawing and the picture is the
// window's content enlarged to the paper size of the model at the plan window's scale
// (VectorPaperFrame), drawn once more at that size.
tb::Handle Get3DWindowPictureToSave(tb::WindowPtr window, bool* made);

// The paper size of a vector picture of a width x height pixel 3D window at the plan's scale
// 1:scaleDen with the view's model length per pixel across and down (metres): each side in points
// (72 per inch), rounded, {0, 0, height, width}; a side that cannot be had (a length or scale that
// is not positive and finite, a size past 32767) is 0.
tb::Rect VectorPaperFrame(int32_t width, int32_t height, double scaleDen, double hPerPixel, double vPerPixel);
