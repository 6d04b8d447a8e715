// The build state the model keeps for the next build of the plan's 3D model: a record of at most 200
// bytes that the build that made the model stored (how it was built: whole, by selection, by marquee,
// interrupted, with which 3D filter), and the model's change stamp taken when it was stored.
#pragma once

#include <cstdint>

constexpr int32_t kModelBuildStateMax = 200;

// Copies the stored record into buffer (*length in: its room, out: the bytes copied, at most 200) and
// returns the model's change stamp (0 when nothing was stored since the model was cleared; else
// milliseconds of the monotonic clock, GetMsClock64).
int64_t GetModelBuildState(void* buffer, int32_t* length);
// Stores length bytes (at most 200 are kept) of state, stamps the model with the millisecond clock
// and makes firstBody the first body number of the next generation step.
void SetModelBuildState(const void* state, int32_t length, int32_t firstBody);
// Forgets the stored record (a cleared model).
void ClearModelBuildState();
