// The 3D model's entries that the 3D menu and the 3D window update call: returning the model to the
// uncut state, the cut of the 3D cutting planes, the preparation of the model for a drawing method
// and the drawing layer's view-changed flag.
//
// These are not built yet: each call is recorded (base/standin_calls.h). The cut state of the 3D
// menu's item 6 lives in the view flag word of the 3D environment (M/store/view3d_access.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// Bit of the 3D view flags word: the model is shown cut by the 3D cutting planes.
constexpr uint16_t kView3DCutFlag = 0x400;

// Returns the model to its state before the cutting planes cut it (which: -1 every cut).
void RestoreUncutModel(int16_t which);
// Cuts the current model with n planes of the cutter (M/cutting_planes.h).
struct ModelCutPlane;
void CutModelWithPlanes(const ModelCutPlane* planes, int16_t n, bool flag);
// The planes that cut the model along a section marker's cut line (entries: running lengths along
// the base line and signed distances from it), within its depth (-1 none) and its two limits (1 and
// -1: none); the number of planes written to out (room planes).
int16_t SectionCutToPlanes(int16_t entries, const double* lengths, double ox, double oy, double dx, double dy,
                           const double* offsets, double depth, double limit1, double limit2, ModelCutPlane* out,
                           int16_t room);
void PrepareModelForMethod();
// The drawing layer redraws the whole projection at its next drawing.
void SetViewChangedFlag();

