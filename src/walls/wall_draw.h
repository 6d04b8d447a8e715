// The wall geometry's drawing entry points that the plan drawing calls: drawing a wall plainly with
// both ends closed, drawing the body of a wall whose outline was computed, columns that stand in
// walls, and erasing a wall's area.
//
// The wall outline itself (corners fitted at junctions) is computed by CalcWallPoly (walls/
// wall_outline.h), which calls DrwWallBody to draw it: its faces with gaps for openings, columns and
// joining walls, its body filled piece by piece (skin by skin for a composite, cut around columns),
// its windows and doors (walls/wall_openings.h) and its label. DrwColuInWalls answers that no wall
// touches the column.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"
#include "walls/wall_outline.h"

// Draws the wall with both ends closed and without looking at its neighbours (the fast drawing); pts
// [1..4] get the unfitted band corners (first face begin, first face end, second face end, second
// face begin). Its faces are drawn with the gaps of its openings and no fill, its reference line on
// top with a 2-pixel pen. Nothing for an index outside the table, a deleted wall, a wall on a hidden
// layer (unless the target is 2 or 4); while a miniature is drawn the wall goes to DrwWallMini.
void DrwWallPlain(int32_t wallInd, Coord pts[5]);

// Draws the body of the wall loaded by the outline computation (walls/wall_outline.h), whose outline
// corners are corners[1..4] (walls/wall_body.h), then its windows and doors and its label; while
// recording a wall group (opcode 28) holds its fills (opcode 12) and segments (opcode 8), and its
// outline edges are registered for snapping. While removing, the erase pass: the area the wall
// covered is wiped and invalidated and its openings erased.
void DrwWallBody(int32_t wallInd, const Coord* corners);
// The erase pass for the closed outline points[1..n - 1]: the wall's display-list group is dropped and
// the area, grown by the widest pen the wall draws with, is erased and invalidated.
void EraseWallArea(int32_t wallInd, const Coord* points, int32_t n);

// A column standing in walls drawn merged with them (walls/wall_colu_draw.h).
#include "walls/wall_colu_draw.h"

// Erases to white the window area under the polygon of points 0 .. n - 1, grown by the pen's pixel
// width plus 2 pixels, and invalidates it.
void InvalWallArea(const Coord* points, int32_t n, int16_t pen);
