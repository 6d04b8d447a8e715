// The colour index nearest to a colour, as the plan drawing and the exchange conversions ask for it
// (a fill pen, a converted element's pen).
//
// The model's colours are its pens: the answer is the pen (1 to 99) whose colour is nearest.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The pen (1 to 99) whose colour is closest to colour, the distance being the largest of the three
// absolute component differences; the lower pen wins a tie. A missing pen counts as white.
int16_t FindNearestMat(const tb::RGBColor& colour);
