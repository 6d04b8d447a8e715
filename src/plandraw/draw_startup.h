// The plan drawing's part of the program's start: the colour settings (the colour lists, window
// palettes and base colours are windows/color_palettes.h's; the selection mark shapes
// plandraw/selection_marks.h's).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

// The 3D model's materials brought up to date after the materials were edited, for the flagged
// indexes; true when the model changed (then the model palette was rebuilt).
bool UpdModelMaterials(const uint8_t* flags, int16_t count);
void ApplyColourSettings();
void ResetPenDefaults();
