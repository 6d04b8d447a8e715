// The wall geometry's drawing entry points that the plan drawing calls: drawing a wall plainly with
// both ends closed, drawing the body of a wall whose outline was computed, columns that stand in
// walls, and erasing a wall's area.
//
// The wall outline itself (corners fitted at junctions) is computed by CalcWallPoly (walls/
// wall_outline.h), which calls DrwWallBody to draw it: its faces, open where joining walls meet them,
// and the end lines of its end resolution, all in the wall's pen; not yet with skins, fills or gaps
// for openings and columns. The plain drawing draws the unfitted band. Both draw the wall's windows
// and doors through the library-part symbol drawer. DrwColuInWalls answers that no wall touches the
// column.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "walls/wall_outline.h"

// Draws the wall with both ends closed; pts[1..4] get the outline corners (first face begin, first
// face end, second face end, second face begin). Nothing for an index outside the table, a deleted
// wall, a wall on a hidden layer (unless the target is 2 or 4); while a miniature is drawn the wall
// goes to DrwWallMini.
void DrwWallPlain(int32_t wallInd, Coord pts[5]);

// Draws the body of the wall loaded by the outline computation (walls/wall_outline.h), whose outline
// corners are corners[1..4]: its faces between the corners without the gaps joining walls opened (the
// face arcs of a curved wall), the collected end lines, its windows and doors; on screen a wall group
// (opcode 28) holding its segments (opcode 8), and its edges registered for snapping. Nothing on
// targets 2 and 6.
void DrwWallBody(int32_t wallInd, const Coord* corners);

// A column standing in walls drawn merged with them: false, the caller draws the column itself.
bool DrwColuInWalls(int32_t coluInd, void* drawCtx, int16_t key, int16_t pen, uint8_t* grouped);

// Erases to white the window area under the polygon of points 0 .. n - 1, grown by the pen's pixel
// width plus 2 pixels, and invalidates it.
void InvalWallArea(const Coord* points, int32_t n, int16_t pen);
