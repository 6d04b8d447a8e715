// The model buffers of the script host that are reset before a model is built.
//
// The script host is not built yet: each reset is counted.
#pragma once

#include <cstdint>

// Checks that 2 MB can still be allocated, flushes the model arrays and resets the body index.
void ClearModelForBuild();
int32_t GetModelClearCount();
void ResetModelClearCount();
