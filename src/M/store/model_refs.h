// The byte that marks the 3D model's element references as stale: the model keeps element indexes,
// and a compaction renumbers the elements, so the model code tests the byte before reusing a model.
#pragma once

#include <cstdint>

uint8_t ModelRefsStale();
void SetModelRefsStale(uint8_t on);
