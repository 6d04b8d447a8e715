// Plotting's, printing's and fonts' part of the program's start: the digitizer and plotter drivers
// and the check for outline fonts.
//
// The drivers are not built yet: their start succeeds and is recorded (see base/standin_calls.h).
#pragma once

#include <cstdint>

// 0 when the driver started.
int16_t InitDigitizer();
int16_t InitPlotter();
// True when outline (TrueType) fonts are installed.
bool CheckOutlineFonts();
