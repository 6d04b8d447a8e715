// One point of a wall's or Wall2's computed outline, as element reference points and dimensions ask
// for it.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The outline of the wall is computed (its ends fitted to the walls that meet it, nothing drawn):
// corner 1..4 first face begin, first face end, second face end, second face begin, numbered from
// the other face when the wall's reference side byte is 0 or 3; corner 5 on the points of the skin
// separators of a composite wall (two per separator, never renumbered). A wall whose outline is not
// computed (a deleted wall) answers corners 1..4 from the corners cached in its record. A corner the outline does not have, or an
// index outside the Wall table, leaves out unchanged.
void GetWallPolyCorner(int32_t wallInd, int16_t corner, Coord* out);
