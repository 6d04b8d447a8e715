// The library-part maker as the plan drawers call it while a library part is made from a window's
// contents (draw target 7): it receives every line and every polyline segment.
//
// The maker is not built yet: each call is noted in the stand-in log (base/standin_calls.h).
#pragma once

#include "database/record_layouts.h"

void LibMakerPutLine(const Line* line);

// The error of a maker that is not built: the safe save deletes what was begun and reports it.
constexpr int16_t kLibMakerNotBuilt = -1;

// Saves the selection (option 1; 0 the whole plan) as a library part into the open file ref; flags
// as the Save special menu gives them. Not built: noted, and it fails so that no empty file takes
// the chosen name.
int16_t SaveSelAsLibPart(int16_t ref, int32_t flags, uint8_t option);
