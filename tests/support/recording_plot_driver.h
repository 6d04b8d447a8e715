// A plotter for the drawing tests: it runs the passes as a plotter without pen sorting does (one
// pass per plot, every pen of 1 to 99 accepted), keeps every primitive it is sent in a log, and lets
// tests set the plotter's pen count, options and failures. ResetPlotDriver installs it in the plot
// sinks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the plotter was sent, in order: "open <name>", "close <0|1>", "reset", "pass <n>",
// "assign <n>", "pen <n>", "line", "arc", "circle", "polygon <contours> <style>", "text", "end".
const std::vector<std::string>& GetPlotLog();
struct PlotDriverSetup {
  int16_t carouselPens = 8;  // pens of carousel 1; 0: the carousel has no name
  int16_t openResult = 0;    // what opening a plot answers
  int16_t outputResult = 0;  // what the primitives answer
  uint16_t options = 0;      // bit (selector - 1) set: the option question answers true
  double step = 0.025;       // the plotter step in millimetres
};
PlotDriverSetup& PlotDriverSettings();
// Default settings, empty log, no plot open; the recording plotter installed in the plot sinks.
void ResetPlotDriver();
