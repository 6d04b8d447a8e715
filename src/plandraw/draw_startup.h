// The plan drawing's part of the program's start: the colour lists and window palettes, the base
// colours and the colour settings (the selection mark shapes are plandraw/selection_marks.h's).
//
// Colour lists and palettes are not built yet: these calls are recorded (see base/standin_calls.h);
// the base colours are kept.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

void InitColorLists();
void InitWinPalettes();
// The window palettes rebuilt after the attributes they show changed: the pen palette (base and pen
// colours), the material palette (base and material colours) and the model palette (base, pen and
// material colours). The 3D model's materials brought up to date after the materials were edited,
// for the flagged indexes; true when the model changed (then the model palette was rebuilt). The
// model palette given to a window.
void UpdPenPalette();
void UpdMatPalette();
void UpdModelPalette();
bool UpdModelMaterials(const uint8_t* flags, int16_t count);
void SetWinModelPalette(tb::WindowPtr window);
void SetBaseColor1(const tb::RGBColor& colour);
void SetBaseColor2(const tb::RGBColor& colour);
const tb::RGBColor& GetBaseColor1();
const tb::RGBColor& GetBaseColor2();
void ApplyColourSettings();
void ResetPenDefaults();
