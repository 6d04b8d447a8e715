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
  // Opens a plot under the name (0 on success); ends the output (dropped when aborted is set).
  int16_t (*openPlot)(const std::string& name, int16_t flag);
  void (*closePlot)(bool aborted);
  // Pen passes: reset, carousel set-up, then per sheet and pen startPenPass ... nextPassPen.
  void (*resetPenPasses)();
  void (*setupCarousels)(int16_t flag);
  bool (*startPenPass)(const std::string& name, bool* started);
  bool (*nextPassPen)();
  bool (*nextPlotSheet)(int16_t* flags);
  void (*endWholePlot)(bool flag);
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
  int16_t (*plotVectorText)(const char* text, int16_t pen, Coord pos, double size, double angle);
};

// The table in use; entries never null.
const PlotSinks& GetPlotSinks();
// Installs a table; a null entry takes its default.
void SetPlotSinks(const PlotSinks& sinks);
// The defaults again.
void ResetPlotSinks();
