// The plan drawing's part of the program's start: the colour lists and window palettes, the base
// colours and the colour settings (the selection mark shapes are plandraw/selection_marks.h's).
//
// Colour lists and palettes are not built yet: these calls are recorded (see base/standin_calls.h);
// the base colours are kept.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

void InitColorLists();
void InitWinPalettes();
void SetBaseColor1(const tb::RGBColor& colour);
void SetBaseColor2(const tb::RGBColor& colour);
const tb::RGBColor& GetBaseColor1();
const tb::RGBColor& GetBaseColor2();
void ApplyColourSettings();
void ResetPenDefaults();
