// The pen services of plan drawing that the system services call: the XOR gray pen, the white and
// black pen patterns, the foreground of a pen attribute, and the picture-capture flag.
//
// Pen colours: pens 1 to 99 take the colour of their pen attribute (black when the pen has no
// record); pens above 99 are drawn black. The full pen-colour rules come with plan drawing.
#pragma once

#include <cstdint>

// Pen mode XOR with the gray pattern.
void PenXorGray();
void PenPatWhite();
void PenPatBlack();
// Makes a pen's colour the port's foreground; nothing for pens below 1.
void SetPenFore(int16_t pen);
// The pen last set by SetPenFore (0 after a reset).
int16_t GetCurPenFore();

// Set while drawing is recorded into a picture instead of shown.
bool IsPictureCapture();
void SetPictureCapture(bool on);

void ResetPenServices();
