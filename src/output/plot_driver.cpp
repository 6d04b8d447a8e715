/*
 * Stands in for a plotter by writing each request as a line of text to an in-memory log and
 * answering with preset results. The settings decide what the calls return, while the pass number
 * and the last pen decide what the log says. Opening a plot restarts the pass number and pen but
 * keeps the log, so several plots read on from each other until ResetPlotDriver clears everything.
 */
#include "output/plot_driver.h"

namespace {

PlotDriverSetup gSetup;
std::vector<std::string> gLog;
int gPassNo = 0;
int16_t gLastPen = 0;

int16_t Output(const char* what) {
  gLog.emplace_back(what);
  return gSetup.outputResult;
}

}  // namespace

int16_t OpenPlot(const std::string& name, int16_t) {
  gLog.push_back("open " + name);
  gPassNo = 0;
  gLastPen = 0;
  return gSetup.openResult;
}

void ClosePlot(bool aborted) {
  gLog.push_back(aborted ? "close 1" : "close 0");
}

void ResetPenPasses() {
  gLog.emplace_back("reset");
  gPassNo = 0;
}

void SetupCarousels(int16_t) { gLog.emplace_back("carousels"); }

bool StartPenPass(const std::string&, bool* started) {
  if (started != nullptr) *started = true;
  ++gPassNo;
  gLog.push_back("pass " + std::to_string(gPassNo));
  return true;
}

// False here and from NextPlotSheet ends a caller's pass and sheet loops after one round.
bool NextPassPen() { return false; }
bool NextPlotSheet(int16_t* flags) {
  if (flags != nullptr) *flags = 0;
  return false;
}

void EndWholePlot(bool) { gLog.emplace_back("end"); }

int16_t CarouselPenCount(int16_t carousel) { return carousel == 1 ? gSetup.carouselPens : 0; }

bool ActivePen(int16_t pen, double) {
  if (pen <= 0) return false;
  // These two are accepted without becoming the last pen: 5, 123, 5 logs "pen 5" once.
  if (pen == 123 || pen == 124) return true;
  if (pen >= 100) return false;
  if (pen != gLastPen) {
    gLastPen = pen;
    gLog.push_back("pen " + std::to_string(pen));
  }
  return true;
}

bool PltOptions(int16_t selector) {
  if (selector < 1 || selector > 14) return false;
  // Selector 5 tests bit 4, the value 16; the range check above keeps the shift from going
  // negative.
  return (gSetup.options & (1u << (selector - 1))) != 0;
}

void GetPlotterStep(double* length) {
  if (length != nullptr) *length = gSetup.step;
}

int16_t PlotLine(double, double, double, double) { return Output("line"); }
int16_t PlotArc(Coord, Coord, double) { return Output("arc"); }
int16_t PlotCircle(Coord, double) { return Output("circle"); }

int16_t PlotPolygon(int32_t contourCount, tb::Handle, tb::Handle, int16_t style) {
  gLog.push_back("polygon " + std::to_string(contourCount) + " " + std::to_string(style));
  return gSetup.outputResult;
}

int16_t PlotVectorText(const char*, int16_t, Coord, double, double) { return Output("text"); }

const std::vector<std::string>& GetPlotLog() { return gLog; }
PlotDriverSetup& PlotDriverSettings() { return gSetup; }

void ResetPlotDriver() {
  gSetup = PlotDriverSetup{};
  gLog.clear();
  gPassNo = 0;
  gLastPen = 0;
}
