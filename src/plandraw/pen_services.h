// The pen services of plan drawing that the system services call: the XOR gray pen, the white and
// black pen patterns, and the picture-capture flag. The foreground colour of a pen (SetPenFore) is
// the system services' own, in base/pen_colours.h.
#pragma once

#include <cstdint>

#include "base/pen_colours.h"

// Pen mode XOR with the gray pattern.
void PenXorGray();
void PenPatWhite();
void PenPatBlack();
// Set while drawing is recorded into a picture instead of shown.
bool IsPictureCapture();
void SetPictureCapture(bool on);

// Clears the capture flag and forgets the current foreground pen.
void ResetPenServices();
