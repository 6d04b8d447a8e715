// Snapping a point to the construction grid of the current window: the regular grid (its steps from
// the grid origin and offset) and the pattern grid (periods of main and small steps per axis).
#pragma once

#include "geom/geom_types.h"

// The point is then clamped into the view box unless an input of kind 1 to 5 runs.
void SnapToGrid(Coord* pt);
void SnapToPatternGrid(Coord* pt);
