// The plan drawing's part of the program's start: the colour lists and window palettes, the
// selection feedback regions, the base colours and the colour settings.
//
// Colour lists and palettes are not built yet: these calls are recorded (see base/standin_calls.h);
// the base colours are kept.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

void InitColorLists();
void InitWinPalettes();
void InitSelFeedbackRgns();
void DisposeSelFeedbackRgns();
void SetBaseColor1(const tb::RGBColor& colour);
void SetBaseColor2(const tb::RGBColor& colour);
const tb::RGBColor& GetBaseColor1();
const tb::RGBColor& GetBaseColor2();
void ApplyColourSettings();
void ResetPenDefaults();
