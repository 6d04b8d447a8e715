// The frame of a wall for its 3D body and for the quantity listings: where the wall's own x axis
// starts (the begin of the first face's line), its direction, its bottom elevation and the positions
// along that axis of its four outline corners; for a curved wall the same as arc lengths on the
// first face's circle. Also the cutting planes of the wall's gables in that frame.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// The wall's bottom elevation (its story's level plus its bottom offset), plus its height when asked.
double GetWallBotTop(const Wall* wall, bool addHeight);

// A straight wall: outline[1..4] are its corners (first face begin, first face end, second face end,
// second face begin). origin and angle (0..2 pi) are the begin and direction of the first face's
// line; x1..x4 the corners' positions along it (x3, x4 measured on the second face).
void CalcWallFrame(const Wall* wall, const Coord* outline, double* angle, Coord* origin, double* x1, double* x2,
                   double* x3, double* x4, double* bottom);

// A curved wall's frame runs counter-clockwise about the arc's centre, from the wall's begin, or from
// its end when the wall runs clockwise (negative arc angle): then the frame's first face (x1, x2, the
// radius) is the wall's second face, corners 3 and 4, and the wall's first face is the frame's second.
bool ArcFrameFromWallEnd(const Wall* wall);

// A curved wall: the frame's first face's radius, the frame's start angle (the direction at the
// origin, the centre lying to its left), its origin on that face's circle, the corners' positions as
// arc lengths on that circle (all 0 for a radius below 0.0001), the bottom and the radius of the
// reference line.
void CalcArcWallFrame(const Wall* wall, const Coord* outline, double* radius, double* startAngle, Coord* origin,
                      double* x1, double* x2, double* x3, double* x4, double* bottom, double* lineRadius);

// The frame position (arc length on the circle of radius) of the point at fraction t of a curved
// wall's sweep from its begin node.
double ArcFramePos(const Wall* wall, double t, double radius);

// The planes (A, B, C, D; four doubles each) of the gable chain from firstGable, in the wall's frame
// moved across by offset; with transform, turned by angleDiff and moved by (dx, dy) into a curved
// wall's frame at angle. *count planes into a new handle (nil for none). The chain is followed at
// most as many steps as there are gables: a loop ends it with a report line. 1 on memory failure
// (count 0), else 0.
int16_t GetWallCutPlanes(int32_t firstGable, int32_t* count, double offset, tb::Handle* planes, bool transform,
                         double angle, double angleDiff, double dx, double dy);
