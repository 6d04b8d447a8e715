// The roof tool's method 4: a roof of several planes over a contour. The user enters a closed
// contour (vertices, or the outline of an element with the tracing key); the levels dialog (1209)
// asks for the levels, slopes, thickness, overhang and eave cut, and the roof plane generation makes
// one roof plane per plane. The generation settings persist between uses; the roof settings'
// thickness holds the thickness across the roof only while the planes are made.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// 0 when the generator ran (whatever it gave) or the contour input was cancelled; -1 when the dialog
// was cancelled or the contour's block could not be read.
int16_t InputMultiPlaneRoof(Coord click);

// The top heights handed to the generation for n levels (the last one flat): h[0] the base height,
// h[k] the level heights, a[k] the slopes in degrees, t the thickness across the roof. The top of a
// level boundary lies t above the boundary measured across the two planes that meet there.
void RoofTopHeights(const double* h, const double* a, int32_t n, double t, double* p);
