// Plotting's, printing's and fonts' part of the program's start: the check for outline fonts. The
// digitizer's start is InitDigitizer (output/digitizer.h), the plotter's InitPlotter
// (output/plot_run.h).
#pragma once

#include <cstdint>

// True when outline (TrueType) fonts are installed.
bool CheckOutlineFonts();
