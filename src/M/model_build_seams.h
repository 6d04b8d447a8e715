// The 3D model's entries that the 3D menu and the 3D window update call: the preparation of the model
// for a drawing method and the drawing layer's view-changed flag.
//
// These are not built yet: each call is recorded (base/standin_calls.h). The cut state of the 3D
// menu's item 6 lives in the view flag word of the 3D environment (M/store/view3d_access.h); the cut
// itself is the model-building facades' (M/model_facades.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// Bit of the 3D view flags word: the model is shown cut by the 3D cutting planes.
constexpr uint16_t kView3DCutFlag = 0x400;

void PrepareModelForMethod();
// The drawing layer redraws the whole projection at its next drawing.
void SetViewChangedFlag();
