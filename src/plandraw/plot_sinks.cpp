#include "plandraw/plot_sinks.h"

namespace {

// Non-zero, because beginPlot reports success as 0.
constexpr int16_t kNoPlotter = -1;

int16_t NoPlot(const std::string&, bool) { return kNoPlotter; }
int16_t NoEnd(bool) { return 0; }
void Nothing() {}
bool NoPass(const std::string&, bool*) { return false; }
bool No() { return false; }
// Returning false ends a pass loop at its first check; the flag is optional.
bool NoMorePasses(bool* nothing) {
  if (nothing != nullptr) *nothing = true;
  return false;
}
void NoAssign(int16_t) {}
void NoColour(const uint16_t*) {}
double UnitScale() { return 1.0; }
int16_t NoPens(int16_t) { return 0; }
// False makes PlotFilledPoly skip plotPolygon and still return true.
bool NoActivePen(int16_t, double) { return false; }
bool NoOption(int16_t) { return false; }
void UsualStep(double* length) {
  if (length != nullptr) *length = 0.025;
}
// Zero matters for the primitives: PlotFilledPoly takes any other result as failure and sets
// gOpAborted.
int16_t NoLine(double, double, double, double) { return 0; }
int16_t NoArc(Coord, Coord, double) { return 0; }
int16_t NoCircle(Coord, double) { return 0; }
int16_t NoPolygon(int32_t, tb::Handle, tb::Handle, int16_t) { return 0; }
int16_t NoText(const char*, int16_t, uint8_t, Coord, double, double, double, double) { return 0; }

// A member left out here would be null, and Take would then have no usable fallback.
constexpr PlotSinks kDefaults = {
    .beginPlot = NoPlot,
    .endPlot = NoEnd,
    .beginPenPasses = Nothing,
    .nextPenPass = Nothing,
    .beginPassDrawing = NoPass,
    .endPassDrawing = No,
    .morePenPasses = NoMorePasses,
    .endWholePlot = Nothing,
    .assignPlotPens = NoAssign,
    .carouselPenCount = NoPens,
    .activePen = NoActivePen,
    .pltOptions = NoOption,
    .getPlotterStep = UsualStep,
    .plotLine = NoLine,
    .plotArc = NoArc,
    .plotCircle = NoCircle,
    .plotPolygon = NoPolygon,
    .plotText = NoText,
    .setPlotColourOnly = NoColour,
    .getPlotScale = UnitScale,
};
PlotSinks gSinks = kDefaults;

template <typename F>
void Take(F& to, F from, F fallback) {
  to = from != nullptr ? from : fallback;
}

}  // namespace

// The reference is to the live table, so later installs show through it.
const PlotSinks& GetPlotSinks() { return gSinks; }

// Null restores the default, not the entry installed before. To change one entry, copy the current
// table, edit the copy and install that. A new member needs its own line here, or installs would
// leave it unchanged.
void SetPlotSinks(const PlotSinks& sinks) {
  Take(gSinks.beginPlot, sinks.beginPlot, kDefaults.beginPlot);
  Take(gSinks.endPlot, sinks.endPlot, kDefaults.endPlot);
  Take(gSinks.beginPenPasses, sinks.beginPenPasses, kDefaults.beginPenPasses);
  Take(gSinks.nextPenPass, sinks.nextPenPass, kDefaults.nextPenPass);
  Take(gSinks.beginPassDrawing, sinks.beginPassDrawing, kDefaults.beginPassDrawing);
  Take(gSinks.endPassDrawing, sinks.endPassDrawing, kDefaults.endPassDrawing);
  Take(gSinks.morePenPasses, sinks.morePenPasses, kDefaults.morePenPasses);
  Take(gSinks.endWholePlot, sinks.endWholePlot, kDefaults.endWholePlot);
  Take(gSinks.assignPlotPens, sinks.assignPlotPens, kDefaults.assignPlotPens);
  Take(gSinks.carouselPenCount, sinks.carouselPenCount, kDefaults.carouselPenCount);
  Take(gSinks.activePen, sinks.activePen, kDefaults.activePen);
  Take(gSinks.pltOptions, sinks.pltOptions, kDefaults.pltOptions);
  Take(gSinks.getPlotterStep, sinks.getPlotterStep, kDefaults.getPlotterStep);
  Take(gSinks.plotLine, sinks.plotLine, kDefaults.plotLine);
  Take(gSinks.plotArc, sinks.plotArc, kDefaults.plotArc);
  Take(gSinks.plotCircle, sinks.plotCircle, kDefaults.plotCircle);
  Take(gSinks.plotPolygon, sinks.plotPolygon, kDefaults.plotPolygon);
  Take(gSinks.plotText, sinks.plotText, kDefaults.plotText);
  Take(gSinks.setPlotColourOnly, sinks.setPlotColourOnly, kDefaults.setPlotColourOnly);
  Take(gSinks.getPlotScale, sinks.getPlotScale, kDefaults.getPlotScale);
}

void ResetPlotSinks() { gSinks = kDefaults; }
