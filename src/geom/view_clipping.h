// Clipping a segment to a box (for the 3D views and the plan drawing) and fitting a box to the aspect
// of a window.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// Moves the ends of the segment onto the box; true when the segment lies wholly outside (nothing to
// draw).
bool ClipSegToBox(const Box* box, double* x1, double* y1, double* x2, double* y2);

// Widens the box symmetrically in x or y so that height / width equals h / w; w <= 0 does nothing.
void FitBoxToAspect(double* xMin, double* yMin, double* xMax, double* yMax, int16_t w, int16_t h);

// Cohen-Sutherland on doubles: true when part of a-b lies in the box (with shrink the box is first
// narrowed by 0.002 of its size on each side); with writeBack the clipped ends are stored back.
bool ClipSegToBox(Coord* a, Coord* b, const Box* box, bool shrink, bool writeBack);
