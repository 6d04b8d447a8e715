// The plain outline of a wall, or of an opening cut into it, as a polygon in the shared coordinate
// buffer (base/handle_utils.h) for element editing: the body band as stored, without junctions.
#pragma once

#include <cstdint>

// opening: the index of a door (kind 1) or window (kind 2) in its table, or null for the wall's own
// band. A straight outline gives its four corners (first face begin, first face end, second face end,
// second face begin); a curved one the first face as a polyline from its begin to its end, then the
// second face from its end back to its begin, at the output's chord tolerance. False, with the
// buffer left as it was, for a wall or opening index outside its table or nodes outside the Node
// table; false, the buffer not filled, when it cannot be resized (the out-of-memory flag is set).
bool WallOutlineToBuf(int32_t wallInd, const int32_t* opening, int16_t kind);
