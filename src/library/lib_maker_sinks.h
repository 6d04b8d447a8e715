// Saving the selection as a library part. The lines of draw target 7 go to the plan file of lines
// (planfile/line_plan_file.h, installed at start-up).
#pragma once

#include <cstdint>

// The error of a maker that is not built: the safe save deletes what was begun and reports it.
constexpr int16_t kLibMakerNotBuilt = -1;

// Saves the selection (option 1; 0 the whole plan) as a library part into the open file ref; flags
// as the Save special menu gives them. Not built: noted, and it fails so that no empty file takes
// the chosen name.
int16_t SaveSelAsLibPart(int16_t ref, int32_t flags, uint8_t option);
