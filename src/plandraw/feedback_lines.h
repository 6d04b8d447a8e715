// Feedback the inputs draw over the plan: a gray XOR frame, and the temporary line in its pen (the
// pen is kept with the screen mapping, base/screen_mapping.h).
#pragma once

#include "geom/geom_types.h"
#include "platform/toolbox/quickdraw_types.h"

// A 1 x 1 gray XOR frame in black on white; the port's colours and pen are kept.
void FrameRectBW(const tb::Rect* rect);
// Draws the temporary line in its pen's colour, or erases it (white pattern; the pen becomes 0).
void DrawTempLine(bool erase, const Coord* a, const Coord* b);
