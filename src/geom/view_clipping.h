// Clipping a segment to a box and fitting a box to the aspect of a window, for the 3D views.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Moves the ends of the segment onto the box; true when the segment lies wholly outside (nothing to
// draw).
bool ClipSegToBox(const Box* box, double* x1, double* y1, double* x2, double* y2);

// Widens the box symmetrically in x or y so that height / width equals h / w; w <= 0 does nothing.
void FitBoxToAspect(double* xMin, double* yMin, double* xMax, double* yMax, int16_t w, int16_t h);
