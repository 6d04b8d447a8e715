// The colours of the 3D materials as the plan drawing asks for them.
//
// The 3D materials follow the material attributes (kind 6) of the same index, so their colours are
// the attributes' surface colours.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The index (1 to 99) of the material whose surface colour is closest to colour, the distance being
// the largest of the three absolute component differences; the first wins a tie. 1 when no material
// of 1 to 99 exists.
int16_t FindNearestMat(const tb::RGBColor& colour);
