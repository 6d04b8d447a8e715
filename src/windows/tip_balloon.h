// The tip balloon: a short text drawn over the screen at the cursor while the mouse button stays
// held where it was pressed, telling the user why a click does nothing (an element that cannot be
// changed). It is no window: the screen's pixels under it are kept and put back when it goes.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The balloon's place for the cursor point: above right of it, else below right, above left, below
// left, the first that lies wholly inside the screen (the last when none does).
tb::Rect PlaceTipRect(tb::Point at, int16_t width, int16_t height, const tb::Rect& screen);
// The balloon's size for a text: the text word-wrapped within 160 x 160 pixels in the tip font, 6
// pixels wider and 4 higher.
void MeasureTipText(const char* text, int16_t* width, int16_t* height);
// ShowTipText (windows/loop_windows.h) shows the balloon.
// The rectangle (global) and the text of the last balloon shown, and how many were shown.
tb::Rect LastTipRect();
const char* LastTipText();
int32_t TipsShown();
