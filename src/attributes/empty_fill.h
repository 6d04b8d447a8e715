// The empty fill: the fill whose pattern is empty (all eight pattern bytes 0) and that has no hatch
// lines. Slabs and roofs of old plans get it.
#pragma once

#include <cstdint>

// The index of the empty fill; one is appended to the fills when there is none (1 when even that
// fails).
int16_t FindEmptyFill();
