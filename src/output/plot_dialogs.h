// The plot dialog, shown before each plot: the destination, the colour mode, the copies and the plot
// scale, which may not go below the least scale at which the drawing fits the printable area.
#pragma once

#include <cstdint>

// The least scale t at which a drawing of width x height millimetres fits a printable area of
// printWidth x printHeight millimetres: the integer part of (the larger ratio + 0.9999).
int32_t LeastPlotScale(double width, double height, double printWidth, double printHeight);
// Whether item (2 on) of the metric or imperial scale menu is offered at least scale t: items are
// offered from the first whose scale is not below t.
bool PlotScaleItemOffered(bool imperial, int16_t item, int32_t t);
// Dialog 5104 for a drawing of width x height millimetres at its drawing scale; optionFlag and
// signedValue are the caller's and edited in place (valueFixed: the value is negative and fixed; a
// nil one is not shown).
// 1 on OK (the plot options and origin set), 2 on Cancel or without a plotter.
int16_t PlotDialog(int16_t drawingScale, bool imperial, double width, double height, bool* optionFlag,
                   int16_t* signedValue, bool valueFixed);
