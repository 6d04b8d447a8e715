// The plotter driver as plan drawing calls it: opening and closing a plot, the pen passes, the pen
// test every drawer makes while plotting, and the plot primitives in plotter units.
//
// The plotter drivers themselves are not built yet. This driver runs the passes as a plotter without
// pen sorting does (one pass per plot, every pen of 1 to 99 accepted), keeps every primitive it is
// sent in a log, and lets tests set the plotter's pen count, options and failures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/geom_types.h"
#include "platform/toolbox/types.h"

// Opens a plot under the name; 0 on success.
int16_t OpenPlot(const std::string& name, int16_t flag);
// Ends the output; the plot is dropped when aborted is set or the driver failed.
void ClosePlot(bool aborted);

// Pen passes: reset, carousel set-up, then per sheet and pen StartPenPass ... NextPassPen.
void ResetPenPasses();
void SetupCarousels(int16_t flag);
bool StartPenPass(const std::string& name, bool* started);
bool NextPassPen();
bool NextPlotSheet(int16_t* flags);
void EndWholePlot(bool flag);
// The pen count of a carousel (0 when it has no name).
int16_t CarouselPenCount(int16_t carousel);

// False for pens of 0 or less and for pens of 100 and above but 123 and 124; pens 1 to 99 are
// selected (with their own width when width is below 0.0001) and accepted.
bool ActivePen(int16_t pen, double widthMM);
// Options 1 to 14 (1 one carousel, 5 area fills, 6 and 10 pen-pass options, 14 fill style 0).
bool PltOptions(int16_t selector);
void GetPlotterStep(double* length);

// Primitives in plotter units; non-zero when the output failed.
int16_t PlotLine(double x1, double y1, double x2, double y2);
int16_t PlotArc(Coord centre, Coord begin, double sweep);
int16_t PlotCircle(Coord centre, double radius);
// Points (Coord from index 1) and contour ends (int32, contourCount + 1 entries) in handles.
int16_t PlotPolygon(int32_t contourCount, tb::Handle points, tb::Handle contourEnds, int16_t style);
int16_t PlotVectorText(const char* text, int16_t pen, Coord pos, double size, double angle);

// What the driver was sent, in order: "open <name>", "close <0|1>", "reset", "carousels",
// "pass <n>", "pen <n>", "line", "arc", "circle", "polygon <contours> <style>", "text",
// "end".
const std::vector<std::string>& GetPlotLog();
struct PlotDriverSetup {
  int16_t carouselPens = 8;  // pens of carousel 1; 0: the carousel has no name
  int16_t openResult = 0;    // what OpenPlot answers
  int16_t outputResult = 0;  // what the primitives answer
  uint16_t options = 0;      // bit (selector - 1) set: PltOptions answers true
  double step = 0.025;       // the plotter step in millimetres
};
PlotDriverSetup& PlotDriverSettings();
// Default settings, empty log, no plot open.
void ResetPlotDriver();
