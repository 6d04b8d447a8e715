// The picture-capture flag of plan drawing (gDrawToPicture: set while drawing is recorded into a
// picture instead of shown), which the system services read. The pen and fill helpers are
// plandraw/draw_procs.h's; the foreground colour of a pen (SetPenFore) is base/pen_colours.h's.
#pragma once

#include <cstdint>

#include "base/pen_colours.h"

bool IsPictureCapture();
void SetPictureCapture(bool on);

// Clears the capture flag and forgets the current foreground pen.
void ResetPenServices();
