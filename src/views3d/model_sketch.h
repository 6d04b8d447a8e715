// The 3D window's drawing as vectors for a copy to the clipboard (the 3D vector output's drawer of
// redraw_seams.h): the drawing pass's lines of the window's model, on the view plane in model units.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "plandraw/redraw_seams.h"
#include "platform/toolbox/quickdraw_types.h"

// Every line of the drawing pass as a Line record on the view plane (model units); box: the part of
// the plane under area (pixels of the current port, the 3D window), the drawing's extent without one;
// pixPerUnit: the pixels a unit takes there. 0; -1 when the line sink refused a line.
int16_t SketchVectors(int16_t sinkKind, double scale, const tb::Rect* area, Box* box, double* pixPerUnit,
                      const VectOutSinks& sinks);
