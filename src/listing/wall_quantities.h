// The net surfaces of a wall's two faces (side A and side B) and its volume for the quantity
// listings: door and window openings (by their nominal sizes), the columns standing in the wall and
// the wall's gable cuts taken off.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// outline: the wall's corners 1..4 as the outline computation gives them. Openings whose width x
// height lies below areaLimit stay. columnPieces: the column records of the outline computation
// (records 1..pieceCount of the handle; nil: none), each column making a hole over its stretch of the
// wall. range (nil: none): the positions of corners 1, 2 (side A) and 3, 4 (side B) that replace the
// wall's face ends. Every output may be nil; holeCount receives the column holes made. False, every
// output 0, when the hole list cannot be had.
bool CalcWallQty(const Wall* wall, const Coord* outline, double areaLimit, double* surfaceA, double* surfaceB,
                 double* volume, int32_t pieceCount, tb::Handle columnPieces, const double* range, int32_t* holeCount);
