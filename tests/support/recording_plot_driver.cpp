/*
 * Stands in for a plotter: the functions in the sink table write what they are sent into one log
 * and answer from the settings. Those are read at each call, so a test can change them between two
 * calls. ResetPlotDriver puts back the default settings before it installs the table, so a test
 * has to make its own settings after it.
 */
#include "support/recording_plot_driver.h"

#include "geom/geom_types.h"
#include "plandraw/plot_sinks.h"
#include "platform/toolbox/types.h"

namespace recording_plot_driver {

namespace {

PlotDriverSetup gSetup;
std::vector<std::string> gLog;
int gPassNo = 0;
int16_t gLastPen = 0;

int16_t Output(const char* what) {
  gLog.emplace_back(what);
  return gSetup.outputResult;
}

// Pass number and pen start afresh even when the settings make the opening fail, and the attempt
// is logged either way.
int16_t BeginPlot(const std::string& name, bool) {
  gLog.push_back("open " + name);
  gPassNo = 0;
  gLastPen = 0;
  return gSetup.openResult;
}

int16_t EndPlot(bool aborted) {
  gLog.push_back(aborted ? "close 1" : "close 0");
  return 0;
}

// The last pen is kept here, so a pen still in use from before is not logged again.
void BeginPenPasses() {
  gLog.emplace_back("reset");
  gPassNo = 0;
}
void NextPenPass() {}
// Reports itself done at once, and MorePenPasses answers false, which together make a single pass
// per plot.
bool BeginPassDrawing(const std::string&, bool* done) {
  if (done != nullptr) *done = true;
  ++gPassNo;
  gLog.push_back("pass " + std::to_string(gPassNo));
  return true;
}
bool EndPassDrawing() { return false; }
bool MorePenPasses(bool* nothing) {
  if (nothing != nullptr) *nothing = false;
  return false;
}
void EndWholePlot() { gLog.emplace_back("end"); }
void AssignPlotPens(int16_t n) { gLog.push_back("assign " + std::to_string(n)); }

int16_t CarouselPenCount(int16_t carousel) { return carousel == 1 ? gSetup.carouselPens : 0; }

// Logs a pen only when it changes. Pens 123 and 124 are accepted but neither logged nor
// remembered, so the calls 3, 3, 123, 3, 5 log "pen 3" and "pen 5". Other pens from 100 up, and
// those of 0 or less, are refused.
bool ActivePen(int16_t pen, double) {
  if (pen <= 0) return false;
  if (pen == 123 || pen == 124) return true;
  if (pen >= 100) return false;
  if (pen != gLastPen) {
    gLastPen = pen;
    gLog.push_back("pen " + std::to_string(pen));
  }
  return true;
}

bool PltOptions(int16_t selector) {
  // The range check keeps the shift between 0 and 13, inside the 16 option bits; selector 3 tests
  // the bit of value 4.
  if (selector < 1 || selector > 14) return false;
  return (gSetup.options & (1u << (selector - 1))) != 0;
}

void GetPlotterStep(double* length) {
  if (length != nullptr) *length = gSetup.step;
}

int16_t PlotLine(double, double, double, double) { return Output("line"); }
int16_t PlotArc(Coord, Coord, double) { return Output("arc"); }
int16_t PlotCircle(Coord, double) { return Output("circle"); }
// The handles are not looked at, so only the contour count and the style can be tested.
int16_t PlotPolygon(int32_t contourCount, tb::Handle, tb::Handle, int16_t style) {
  gLog.push_back("polygon " + std::to_string(contourCount) + " " + std::to_string(style));
  return gSetup.outputResult;
}
int16_t PlotTextLine(const char*, int16_t, uint8_t, Coord, double, double, double, double) { return Output("text"); }

}  // namespace

}  // namespace recording_plot_driver

const std::vector<std::string>& GetPlotLog() { return recording_plot_driver::gLog; }
PlotDriverSetup& PlotDriverSettings() { return recording_plot_driver::gSetup; }

void ResetPlotDriver() {
  using namespace recording_plot_driver;
  gSetup = PlotDriverSetup{};
  gLog.clear();
  gPassNo = 0;
  gLastPen = 0;
  PlotSinks sinks{};
  sinks.beginPlot = BeginPlot;
  sinks.endPlot = EndPlot;
  sinks.beginPenPasses = BeginPenPasses;
  sinks.nextPenPass = NextPenPass;
  sinks.beginPassDrawing = BeginPassDrawing;
  sinks.endPassDrawing = EndPassDrawing;
  sinks.morePenPasses = MorePenPasses;
  sinks.endWholePlot = EndWholePlot;
  sinks.assignPlotPens = AssignPlotPens;
  sinks.carouselPenCount = CarouselPenCount;
  sinks.activePen = ActivePen;
  sinks.pltOptions = PltOptions;
  sinks.getPlotterStep = GetPlotterStep;
  sinks.plotLine = PlotLine;
  sinks.plotArc = PlotArc;
  sinks.plotCircle = PlotCircle;
  sinks.plotPolygon = PlotPolygon;
  sinks.plotText = PlotTextLine;
  SetPlotSinks(sinks);
}
