// The plotter as plan drawing calls it: opening and closing a plot, the pen passes, the pen test
// every drawer makes while plotting, and the plot primitives in plotter units. The plotter drivers
// belong to the output layer above the drawing; drawing reaches them only through this table, which
// the program fills at start-up.
//
// Every entry starts at a default that serves drawing without an output layer: there is no plotter,
// so a plot cannot be opened, no pen pass starts and no pen is active (nothing is plotted); the
// plotter step is the usual 0.025 mm and primitives report no failure.
#pragma once

#include <cstdint>
#include <string>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

struct PlotSinks {
  // Opens a plot under the name (0 on success; askFile: a file chosen at plot time is asked for);
  // ends it (the output is dropped when deleteOutput is set or the plot failed).
  int16_t (*beginPlot)(const std::string& name, bool askFile);
  int16_t (*endPlot)(bool deleteOutput);
  // Pen passes: beginPenPasses, nextPenPass, then, until morePenPasses is false, the drawing between
  // beginPassDrawing (false: nothing to draw in this pass) and endPassDrawing; then endWholePlot.
  void (*beginPenPasses)();
  void (*nextPenPass)();
  bool (*beginPassDrawing)(const std::string& name, bool* doneFlag);
  bool (*endPassDrawing)();
  bool (*morePenPasses)(bool* nothingFlag);
  void (*endWholePlot)();
  // Gives every logical pen carousel 1 and the place ((pen - 1) mod n) + 1 for the plot only.
  void (*assignPlotPens)(int16_t n);
  // The pen count of a carousel (0 when it has no name).
  int16_t (*carouselPenCount)(int16_t carousel);
  // Whether the pen (of that width in millimetres) is plotted in the running pass.
  bool (*activePen)(int16_t pen, double widthMM);
  // The plotter's options 1 to 14, and its step in millimetres.
  bool (*pltOptions)(int16_t selector);
  void (*getPlotterStep)(double* length);
  // Primitives in plotter units; non-zero when the output failed. Polygon points (Coord from index 1)
  // and contour ends (int32, contourCount + 1 entries) are in handles.
  int16_t (*plotLine)(double x1, double y1, double x2, double y2);
  int16_t (*plotArc)(Coord centre, Coord begin, double sweep);
  int16_t (*plotCircle)(Coord centre, double radius);
  int16_t (*plotPolygon)(int32_t contourCount, tb::Handle points, tb::Handle contourEnds, int16_t style);
  // One line of text at pos (its baseline's start) in full-size millimetres: size its cap height
  // and penWidth the pen's width, both full-size millimetres; angle and slant radians (pi/2 upright).
  int16_t (*plotText)(const char* text, int16_t font, uint8_t face, Coord pos, double size, double angle,
                      double slant, double penWidth);
  // The colour of what follows (fills), and the plot's scale denominator.
  void (*setPlotColourOnly)(const uint16_t rgb[3]);
  double (*getPlotScale)();
};

// The table in use; entries never null.
const PlotSinks& GetPlotSinks();
// Installs a table; a null entry takes its default.
void SetPlotSinks(const PlotSinks& sinks);
// The defaults again.
void ResetPlotSinks();
