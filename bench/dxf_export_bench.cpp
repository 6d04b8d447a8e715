// The DXF add-on's text writer per entity: 10^4 and 10^5 LINE entities written as the add-on writes
// them (name, layer, colour, the two points, each group code with its value on lines of their own),
// against copying the same bytes raw: the counter "ratio" of the two, and "per_line_ns" whose growth
// from 10^4 to 10^5 shows the writer stays linear (its buffer grows amortised). A run whose text does
// not hold every line fails instead of reporting a time.
// Run: bench_dxf_export_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../addons/dxf/dxf_format.h"

namespace {

// The lines of a generated plan: a grid of 1 m lines, 0.5 m apart.
void WriteLines(dxf::Writer* w, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const double x = 0.5 * (i % 1000), y = 0.5 * (i / 1000);
    w->Str(0, "LINE");
    w->Str(8, "Drawing Lines");
    w->Int(62, 7);
    w->Point(10, x, y, 0.0);
    w->Point(11, x + 1.0, y, 0.0);
  }
}

int64_t Count(const std::string& text, const char* what) {
  int64_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void BM_DxfLineWriterAgainstRaw(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  double writeSeconds = 0, rawSeconds = 0;
  std::string raw;
  for (auto _ : state) {
    dxf::Writer w;
    const auto t0 = std::chrono::steady_clock::now();
    WriteLines(&w, n);
    const auto t1 = std::chrono::steady_clock::now();
    raw.assign(w.Text().size(), '\0');
    std::memcpy(raw.data(), w.Text().data(), w.Text().size());
    benchmark::DoNotOptimize(raw.data());
    const auto t2 = std::chrono::steady_clock::now();
    writeSeconds += std::chrono::duration<double>(t1 - t0).count();
    rawSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.PauseTiming();
    if (Count(w.Text(), "\nLINE\r\n") < n) {
      state.SkipWithError("the text does not hold every line");
    }
    state.ResumeTiming();
  }
  state.counters["ratio"] = rawSeconds > 0 ? writeSeconds / rawSeconds : 0;
  state.counters["per_line_ns"] = state.iterations() > 0 ? 1e9 * writeSeconds / state.iterations() / n : 0;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DxfLineWriterAgainstRaw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// The add-on's format module, compiled into the benchmark (the add-on itself is built apart).
#include "../addons/dxf/dxf_format.cc"
