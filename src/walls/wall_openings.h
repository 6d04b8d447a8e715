// The windows and doors of the loaded wall, drawn on top of its body: the lines that the opening
// draws across it on the wall's faces (its jamb lines), its library-part symbol, its window dimension
// and its label, with its snap points and its display-list item (opcode 17 window, 18 door: a wall
// record carrying the two lines, the symbol's records following it). In the erase pass the same
// pieces are erased instead.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Windows first (from firstWind), then doors (from firstDoor); the erase variant while removing.
void DrwWallOpenings(int32_t wallInd);
// kind 2 window, 1 door.
void DrwWallOpening(int32_t wallInd, const Wall* wall, int32_t openingInd, int16_t kind);
void EraseWallOpening(int32_t wallInd, const Wall* wall, int32_t openingInd, int16_t kind);
// The jamb lines' points from the opening's corners: with count 8 entries 0, 4, 7 and 3 of the second
// corner set, else entries 0 to 3 of the first. The lines run from point 0 to 1 and from 2 to 3.
void GetJambPoints(const Coord corners[4], int16_t count, const Coord secondCorners[8], Coord out[4]);
