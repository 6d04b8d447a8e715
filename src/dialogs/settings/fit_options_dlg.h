// The element fitting options (dialog 1998, Edit > Fitting Options): how arcs, circles and splines
// are divided into straight pieces when walls, slabs and other elements are made along them, and
// whether arcs are divided at all. The values are the contour settings (settings/work_prefs.h) that
// the element contours read; they go into the preferences file.
#pragma once

#include <cstdint>

constexpr int16_t kFitOptionsDlg = 1998;

// Items of dialog 1998.
enum : int16_t {
  kFitPerArc = 5,        // radio: segments per arc
  kFitPerCircle = 6,     // radio: segments per full circle
  kFitSegCount = 8,      // the number of segments
  kFitByChordTol = 9,    // radio: by chord tolerance
  kFitChordTol = 10,     // the chord tolerance (a length)
  kFitByLength = 11,     // radio: by segment length
  kFitSegLength = 12,    // the segment length
  kFitArcsToSegs = 14,   // radio: arcs are divided into segments
  kFitKeepArcs = 15,     // radio: arcs are kept as arcs
};

// Loads the items from the contour settings, runs until OK or Cancel and stores the items back on
// OK only. True on OK.
bool DoFitOptionsDlg();
