// The hidden-line passes over building-like models: rooms in two rows along x, three stories, each
// room a wall along x, a wall along y and a slab (boxes of six faces), seen from the front and a
// little from the left and above, so that each body is overlapped by a bounded number of others; 1k,
// 10k and 100k faces, arrays in memory, projected once by the model processing.
// - BM_VectHidden: the vector pass (method 14) from scratch; items are faces. The time per face at
//   100k should stay within about three times that at 1k.
// - BM_BandHidden: the band passes (method 11) with 1, 5 and 50 bands.
// - BM_VectAddedWall: the vector pass after one wall was added behind the others (incremental): its
//   counter full_ratio is its time over a full run's, at most about a tenth at 10k faces.
// - BM_StackedBoxes: boxes standing one behind the other on one spot (each hides all behind it),
//   reported without a target.
// A run that leaves no visible piece fails. Run single-threaded:
// bench_hidden_line_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "geom/view_projections.h"
#include "views3d/passes/view_passes.h"
#include "views3d/view_methods.h"
#include "building_rows.h"

namespace {

using namespace m3d;
using namespace building_rows;

// One full run of a method; false when it failed or left nothing.
bool FullRun(int16_t method, int16_t bands) {
  SetModelSlot(7, 0);
  SetModelSlot(8, 0);
  SetBodyStart(1);
  return hline::RunViewPasses(method, bands, false, false, false) == method && GetHEdgeNum() > 0;
}

void Report(benchmark::State& state, double seconds) {
  const double faces = static_cast<double>(GetPgonNum());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
  state.counters["faces"] = faces;
  state.counters["pieces"] = GetHEdgeNum();
  if (state.iterations() > 0 && faces > 0) state.counters["ns_per_face"] = seconds * 1e9 / faces / state.iterations();
}

void BM_VectHidden(benchmark::State& state) {
  if (!MakeRows(state.range(0))) {
    state.SkipWithError("the model could not be made");
    Stop();
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!FullRun(14, 1)) {
      state.SkipWithError("the vector pass failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, seconds);
  Stop();
}

void BM_BandHidden(benchmark::State& state) {
  if (!MakeRows(state.range(0))) {
    state.SkipWithError("the model could not be made");
    Stop();
    return;
  }
  const auto bands = static_cast<int16_t>(state.range(1));
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!FullRun(11, bands)) {
      state.SkipWithError("the band passes failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, seconds);
  Stop();
}

void BM_VectAddedWall(benchmark::State& state) {
  if (!MakeRows(state.range(0))) {
    state.SkipWithError("the model could not be made");
    Stop();
    return;
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (!FullRun(14, 1)) {
    state.SkipWithError("the vector pass failed");
    Stop();
    return;
  }
  const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double seconds = 0;
  int added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetBodyStart(GetBodyNum() + 1);
    const double x = 4.0 * (added % 20);
    AddBox(x, 12.0 + 0.5 * added, 0, x + 4.0, 12.2 + 0.5 * added, 3.0);  // behind the rows
    ++added;
    if (ProcessModel3D(false, false) != 0) {
      state.SkipWithError("the added wall was not projected");
      break;
    }
    state.ResumeTiming();
    const auto t1 = std::chrono::steady_clock::now();
    if (hline::RunViewPasses(14, 1, false, false, false) != 14 || GetHEdgeNum() == 0) {
      state.SkipWithError("the vector pass failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
  }
  Report(state, seconds);
  if (state.iterations() > 0 && full > 0) state.counters["full_ratio"] = seconds / state.iterations() / full;
  Stop();
}

void BM_StackedBoxes(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("no store");
    Stop();
    return;
  }
  for (int64_t i = 0; i < state.range(0); i++) AddBox(0, 2.0 * i, 0, 4, 2.0 * i + 1, 3);
  const Coord3D eye{-10, -60, 30}, target{2, 0, 1.5};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  if (ProcessModel3D(false, false) != 0) {
    state.SkipWithError("not projected");
    Stop();
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!FullRun(14, 1)) {
      state.SkipWithError("the vector pass failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, seconds);
  Stop();
}

BENCHMARK(BM_VectHidden)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BandHidden)
    ->Args({1000, 1})
    ->Args({1000, 5})
    ->Args({1000, 50})
    ->Args({10000, 1})
    ->Args({10000, 5})
    ->Args({10000, 50})
    ->Args({100000, 1})
    ->Args({100000, 5})
    ->Args({100000, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_VectAddedWall)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StackedBoxes)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
