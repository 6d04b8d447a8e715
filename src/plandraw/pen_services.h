// The pen services of plan drawing: the picture-capture flag (IsPictureCapture, kept with the other
// drawing-mode bytes in base/draw_modes.h) and the foreground colour of a pen (SetPenFore,
// base/pen_colours.h). The pen and fill helpers are plandraw/draw_procs.h's.
#pragma once

#include <cstdint>

#include "base/draw_modes.h"
#include "base/pen_colours.h"

// Clears the capture flag and forgets the current foreground pen.
void ResetPenServices();
