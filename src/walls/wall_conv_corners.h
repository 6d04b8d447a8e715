// A wall's four outline corners with both ends fitted to the walls that meet it, computed without
// drawing, end lines or columns: for the conversion of walls into model primitives and for editing.
//
// During a model conversion (draw target 3) whose filter flag is clear, the walls in play are the
// selected ones (every live wall on a shown layer of every story when no selection flags exist): a
// neighbour or a T-linked wall outside them is ignored, so an end resting on it is free.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// out[1..4]: first face begin, first face end, second face end, second face begin (out[0] unused).
// False, out untouched, for a deleted wall or an index outside the table. Loads the wall into the
// outline's work state.
bool CalcWallCorners4(int32_t wallInd, Coord out[5]);
// The same from inside another wall computation, computing only (draw target 2): the work state of
// the computation that runs is kept whole and put back afterwards.
bool CalcWallCorners4Nested(int32_t wallInd, Coord out[5]);
