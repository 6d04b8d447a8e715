// The roof tool (tool 11): roofs of the new kind, each an inclined plane over a polygon turning about
// a pivot line. Methods 1 to 3 make one plane (its polygon as free vertices, a rectangle, or a
// rectangle along the pivot line), method 4 a roof of several planes over a contour (roof_multi),
// 5 a dome and 6 a roof along a profile (roof_curved). Whatever one click makes is one undo step and,
// with automatic grouping on, one group.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// The roof tool's routine.
void InputNewRoof(Coord click);

// One roof plane. With coords null: the interactive plane from the click (pivot line, side point,
// polygon). With coords: the plane from the given pivot line, side (+1 / -1), slope and polygon
// handles, which are written into a new POLY block (or disposed when that fails). The new roof's
// index, or 0.
int32_t InputRoofPlane(Coord click, const Coord* pivotBeg, const Coord* pivotEnd, int16_t side, double slope,
                       tb::Handle* coords, tb::Handle* ends, tb::Handle* arcs, int32_t nPoints, int32_t nContours,
                       int32_t nArcs);

// The pivot line, side and polygon of a plane entered into rec; true when all were entered.
bool InputRoofPlaneShape(Coord click, NewRoof* rec);

// The pivot line from the click, the side point and the polygon's first point. True when entered;
// the pivot line then stays drawn.
bool InputPivotLine(Coord click, Coord pivot[2], int16_t* side, Coord* firstPoint);

// The rising side of a plane: +1 when side lies left of the pivot line's direction, else -1 (also
// exactly on the line).
int16_t RoofSideOf(Coord beg, Coord end, Coord side);

// Hands the roof tool's routine to the tool dispatcher and the roof plane maker to the roof
// generation.
void InstallRoofTool();
