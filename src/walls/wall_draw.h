// The wall geometry's drawing entry points that the plan drawing calls: loading a wall into the
// wall work area, drawing a wall plainly with both ends closed, the wall outline computed (and drawn
// on the current target), columns that stand in walls, and erasing a wall's area.
//
// A stand-in for the wall outline code: junctions are not resolved yet. A wall is drawn as its band
// (the four corners of CalcWallCorners, the two faces as arcs for a curved wall) in its pen, with its
// windows and doors drawn through the library-part symbol drawer; on screen it records a wall group
// (opcode 28) holding its segments (opcode 8) and registers its corners and edges for snapping.
// DrwColuInWalls answers that no wall touches the column.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Loads the wall into the work area. False (nothing to draw) for an index outside the table, a
// deleted wall when skipDeleted is set, or a wall on a hidden layer unless the target is 2 or 4;
// while a miniature is drawn (drawMode set) the wall goes to DrwWallMini and the result is false.
// The junction lists are not built: the outs become null.
bool LoadWallWork(int32_t wallInd, tb::Handle* begListOut, tb::Handle* endListOut, bool noLists, bool drawMode,
                  bool skipDeleted);
// The wall in the work area (valid after LoadWallWork answered true).
const Wall& WallWork();

// Draws the wall with both ends closed; pts[1..4] get the outline corners (first face begin, first
// face end, second face end, second face begin). Nothing for a wall LoadWallWork refuses.
void DrwWallPlain(int32_t wallInd, Coord pts[5]);

// The wall's outline into corners[1..4] (corners[0] is (0, 0)); drawn on the current target unless
// the target is 2. liveOnly refuses deleted walls. No column touches a wall here: the column outs
// become null and 0.
void CalcWallPoly(int32_t wallInd, Coord corners[5], tb::Handle* coluConnsOut, int32_t* coluConnCountOut,
                  uint8_t liveOnly);

// A column standing in walls drawn merged with them: false, the caller draws the column itself.
bool DrwColuInWalls(int32_t coluInd, void* drawCtx, int16_t key, int16_t pen, uint8_t* grouped);

// Erases to white the window area under the polygon of points 0 .. n - 1, grown by the pen's pixel
// width plus 2 pixels, and invalidates it.
void InvalWallArea(const Coord* points, int32_t n, int16_t pen);
