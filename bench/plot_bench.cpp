// Plotting a plan of many lines to a port that is a plain file, through the reference driver: 10 000
// and 100 000 lines, with and without the pen-travel optimisation. The time per line should stay
// flat from 10k to 100k (the optimisation sorts within its buffer of 999 segments, so its cost per
// line does not grow with the plan). A run whose file stays empty fails.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "output/plot_models.h"
#include "output/plot_pens.h"
#include "output/plot_run.h"
#include "output/plotter_records.h"

namespace {

std::string PortFile() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/mx_plot_bench_" + std::to_string(getpid()) + ".plt";
}

void PlotLines(benchmark::State& state, bool optimise) {
  const int64_t lines = state.range(0);
  const std::string port = PortFile();
  if (FILE* f = std::fopen(port.c_str(), "w")) std::fclose(f);
  setenv("MX_PORT_COM1", port.c_str(), 1);
  if (InitPlotter() != 0 || !SetCurPlotter(0)) {
    state.SkipWithError("no plotter");
    return;
  }
  CurPldt().port = 1;
  CurPldt().handshake = 0;
  PlotOpts().outputMode = kPlotToPort;
  for (auto _ : state) {
    PlotOpts().flags = optimise ? (kPlotColour | kPlotOptimise) : kPlotColour;
    if (BeginPlot("Bench", false) != 0) {
      state.SkipWithError("the plot did not open");
      break;
    }
    PLTPenSelect(1);
    // Pieces of polylines in a 400 x 250 mm field, every fourth one starting somewhere new.
    double x = 0, y = 0;
    for (int64_t i = 0; i < lines; ++i) {
      double nx = std::fmod(x + 7.3 + (i % 5) * 1.1, 400.0), ny = std::fmod(y + 3.1 + (i % 7) * 0.9, 250.0);
      if (i % 4 == 0) x = std::fmod(i * 13.7, 400.0), y = std::fmod(i * 5.3, 250.0);
      benchmark::DoNotOptimize(PlotterLine(x, y, nx, ny));
      x = nx;
      y = ny;
    }
    if (EndPlot(false) != 0) {
      state.SkipWithError("the plot failed");
      break;
    }
  }
  struct stat st {};
  if (stat(port.c_str(), &st) != 0 || st.st_size < lines * 8) state.SkipWithError("the plot wrote too little");
  state.counters["s_per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ExitPlotter();
  std::remove(port.c_str());
}

void BM_PlotLines(benchmark::State& state) { PlotLines(state, false); }
void BM_PlotLinesOptimised(benchmark::State& state) { PlotLines(state, true); }

BENCHMARK(BM_PlotLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotLinesOptimised)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
