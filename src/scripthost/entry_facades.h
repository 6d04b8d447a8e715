// Thin entries through which other subsystems reach the 3D model and the stored code of library parts
// without knowing their owners.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"

// The placeholder procedure of callback tables: does nothing, 0.
int16_t NullProc3D();
// The placeholder hook: does nothing.
void NullHook3D();
// The number of bodies of the current model.
int32_t GetModelBodyCount();
// True when the current model has at least one body.
bool HasModelBodies();
// The horizontal extent of the model: minimum x, minimum y, maximum x, maximum y.
void GetModelLimits3D(double* xmin, double* ymin, double* xmax, double* ymax);
// Drops the part's compiled code of every script kind from the per-user code cache (never the part
// file); 0, or -1111 when the code cannot be dropped.
int16_t DropStoredCode(const tb::FSSpec* part);
