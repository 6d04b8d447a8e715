// One point of a wall's or Wall2's computed outline, as element reference points and dimensions ask
// for it.
//
// A small stand-in for the wall outline code: junctions are not resolved yet, so a Wall answers from
// the outline corners cached in its record and a Wall2 from its stored work outline.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// corner 1..4: first face begin, first face end, second face end, second face begin, numbered from
// the other face when the wall's reference side byte is 0 or 3. Other corners leave out unchanged.
void GetWallPolyCorner(int32_t wallInd, int16_t corner, Coord* out);
// Point number corner (1-based) of the Wall2's work outline; out unchanged when there is none.
void GetWall2PolyCorner(int32_t wall2Ind, int16_t corner, Coord* out);
