// Plotting's, printing's and fonts' part of the program's start: the digitizer and plotter drivers
// and the check for outline fonts.
//
// The digitizer driver is not built yet: its start succeeds and is recorded (see
// base/standin_calls.h). The plotter's start is InitPlotter (output/plot_run.h).
#pragma once

#include <cstdint>

// 0 when the driver started.
int16_t InitDigitizer();
// True when outline (TrueType) fonts are installed.
bool CheckOutlineFonts();
