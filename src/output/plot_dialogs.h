// The plot dialog, shown before each plot: the destination, the colour mode, the copies and the plot
// scale, which may not go below the least scale at which the drawing fits the printable area.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// The least scale t at which a drawing of width x height millimetres fits a printable area of
// printWidth x printHeight millimetres: the integer part of (the larger ratio + 0.9999).
int32_t LeastPlotScale(double width, double height, double printWidth, double printHeight);
// Whether item (2 on) of the metric or imperial scale menu is offered at least scale t: items are
// offered from the first whose scale is not below t.
bool PlotScaleItemOffered(bool imperial, int16_t item, int32_t t);
// The preview of the plot dialog in the item's box: the paper fitted into it, the printable area at
// least a pixel inside the paper and the drawing of width x height millimetres at the scale,
// centred on the printable area (to be clipped to it). False when there is nothing to show.
struct PlotPreviewRects {
  tb::Rect paper, printable, drawing;
};
bool ComputePlotPreview(const tb::Rect& box, double paperW, double paperH, const double margins[4], double width,
                        double height, int32_t scale, PlotPreviewRects* out);
// Dialog 5104 for a drawing of width x height millimetres at its drawing scale; optionFlag and
// signedValue are the caller's and edited in place (valueFixed: the value is negative and fixed; a
// nil one is not shown).
// 1 on OK (the plot options and origin set), 2 on Cancel or without a plotter.
int16_t PlotDialog(int16_t drawingScale, bool imperial, double width, double height, bool* optionFlag,
                   int16_t* signedValue, bool valueFixed);
