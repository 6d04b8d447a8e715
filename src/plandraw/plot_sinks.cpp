#include "plandraw/plot_sinks.h"

namespace {

constexpr int16_t kNoPlotter = -1;

int16_t NoPlot(const std::string&, int16_t) { return kNoPlotter; }
void NoClose(bool) {}
void Nothing() {}
void NoCarousels(int16_t) {}
bool NoPass(const std::string&, bool* started) {
  if (started != nullptr) *started = false;
  return false;
}
bool No() { return false; }
bool NoSheet(int16_t*) { return false; }
int16_t NoPens(int16_t) { return 0; }
bool NoActivePen(int16_t, double) { return false; }
bool NoOption(int16_t) { return false; }
void UsualStep(double* length) {
  if (length != nullptr) *length = 0.025;
}
int16_t NoLine(double, double, double, double) { return 0; }
int16_t NoArc(Coord, Coord, double) { return 0; }
int16_t NoCircle(Coord, double) { return 0; }
int16_t NoPolygon(int32_t, tb::Handle, tb::Handle, int16_t) { return 0; }
int16_t NoText(const char*, int16_t, Coord, double, double) { return 0; }

constexpr PlotSinks kDefaults = {
    .openPlot = NoPlot,
    .closePlot = NoClose,
    .resetPenPasses = Nothing,
    .setupCarousels = NoCarousels,
    .startPenPass = NoPass,
    .nextPassPen = No,
    .nextPlotSheet = NoSheet,
    .endWholePlot = NoClose,
    .carouselPenCount = NoPens,
    .activePen = NoActivePen,
    .pltOptions = NoOption,
    .getPlotterStep = UsualStep,
    .plotLine = NoLine,
    .plotArc = NoArc,
    .plotCircle = NoCircle,
    .plotPolygon = NoPolygon,
    .plotVectorText = NoText,
};
PlotSinks gSinks = kDefaults;

template <typename F>
void Take(F& to, F from, F fallback) {
  to = from != nullptr ? from : fallback;
}

}  // namespace

const PlotSinks& GetPlotSinks() { return gSinks; }

void SetPlotSinks(const PlotSinks& sinks) {
  Take(gSinks.openPlot, sinks.openPlot, kDefaults.openPlot);
  Take(gSinks.closePlot, sinks.closePlot, kDefaults.closePlot);
  Take(gSinks.resetPenPasses, sinks.resetPenPasses, kDefaults.resetPenPasses);
  Take(gSinks.setupCarousels, sinks.setupCarousels, kDefaults.setupCarousels);
  Take(gSinks.startPenPass, sinks.startPenPass, kDefaults.startPenPass);
  Take(gSinks.nextPassPen, sinks.nextPassPen, kDefaults.nextPassPen);
  Take(gSinks.nextPlotSheet, sinks.nextPlotSheet, kDefaults.nextPlotSheet);
  Take(gSinks.endWholePlot, sinks.endWholePlot, kDefaults.endWholePlot);
  Take(gSinks.carouselPenCount, sinks.carouselPenCount, kDefaults.carouselPenCount);
  Take(gSinks.activePen, sinks.activePen, kDefaults.activePen);
  Take(gSinks.pltOptions, sinks.pltOptions, kDefaults.pltOptions);
  Take(gSinks.getPlotterStep, sinks.getPlotterStep, kDefaults.getPlotterStep);
  Take(gSinks.plotLine, sinks.plotLine, kDefaults.plotLine);
  Take(gSinks.plotArc, sinks.plotArc, kDefaults.plotArc);
  Take(gSinks.plotCircle, sinks.plotCircle, kDefaults.plotCircle);
  Take(gSinks.plotPolygon, sinks.plotPolygon, kDefaults.plotPolygon);
  Take(gSinks.plotVectorText, sinks.plotVectorText, kDefaults.plotVectorText);
}

void ResetPlotSinks() { gSinks = kDefaults; }
