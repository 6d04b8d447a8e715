// The plot fonts dialog of the plotter setup: how every installed font is reproduced on the
// plotter (by the plotter's font, a vector font or as outline text), shown and edited as the rows of
// the font substitution table (output/font_registry.h).
#pragma once

#include <cstdint>

// Dialog 5115 over the substitution table: OK with "Default" clears the table (the default
// substitution), with "As listed" stores every row. 1 on OK, 2 on Cancel (the table unchanged).
int16_t PlotFontDialog();

// What a row of the dialog shows for a font: its substitution kind (a vector font kind whose
// vector font cannot be drawn shows as outline text), the vector font, threshold and smoothing.
struct PlotFontRow {
  int16_t font;
  int16_t fontKind;  // 'T', 'P' or 'B'
  int16_t kind;
  int16_t substFont;
  double fillThreshold;
  bool smooth;
};
PlotFontRow PlotFontRowOf(int16_t font);
