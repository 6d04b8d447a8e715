// The 3D model's part of the program's start: the 3D engine (the model store itself starts with
// M/store's InitModelStore, the 3D environment with M/store's Init3DEnv).
//
// The engine is not built yet: its start succeeds (tests may set another result) and the calls are
// recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

// 0 when the engine started (-108 when the polygon engine's working arrays cannot be had); the flag
// is the registry's choice of the engine's mode. Registers the engine's attribute operations
// (M/store/attr_bridge.h) and its texture services (texture pictures found among the loaded
// libraries' files, M/store/model_textures.h), and starts the polygon engine (geom/poly_ops.h).
int16_t Start3DEngine(bool flag);
void Set3DEngineStartResult(int16_t result);
