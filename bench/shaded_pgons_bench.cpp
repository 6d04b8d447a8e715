// The shaded views' polygon passes over building-like models (bench/building_rows.h) of 1k, 10k and
// 100k faces, arrays in memory, projected once by the model processing.
// - BM_VisiblePgons: the painter's-order pass (method 16) from scratch; items are faces. The time per
//   face at 100k should stay within about three times that at 1k.
// - BM_MergedPgons: the painter's-order pass and the merge pass after it (method 18), the same goal
//   (the merge finds the farther polygons a polygon can cover through a grid of their boxes).
// A run that leaves no polygon fails. Run single-threaded: bench_shaded_pgons_bench
// --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "M/store/hidden_line_arrays.h"
#include "building_rows.h"
#include "views3d/passes/merge_pgons.h"
#include "views3d/passes/view_passes.h"
#include "views3d/passes/vis_pgons.h"

namespace {

using namespace building_rows;

bool RunMethod(int16_t method) {
  static const hline::PgonPassProcs kPasses{hline::RunVisiblePgonPass, hline::RunMergePgonPass};
  hline::SetPgonPassProcs(&kPasses);
  SetModelSlot(kVisiblePgonSlot, 0);
  SetModelSlot(kMergePgonSlot, 0);
  if (hline::RunViewPasses(method, 1, false, false, false) != method) return false;
  return method == 18 ? GetCHPgonNum() > 0 : GetOHPgonNum() > 0;
}

void RunCase(benchmark::State& state, int16_t method) {
  if (!MakeRows(state.range(0))) {
    state.SkipWithError("the model could not be made");
    Stop();
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!RunMethod(method)) {
      state.SkipWithError("the polygon passes failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double faces = static_cast<double>(GetPgonNum());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
  state.counters["faces"] = faces;
  state.counters["polygons"] = GetOHPgonNum();
  if (state.iterations() > 0 && faces > 0) state.counters["ns_per_face"] = seconds * 1e9 / faces / state.iterations();
  hline::SetPgonPassProcs(nullptr);
  Stop();
}

void BM_VisiblePgons(benchmark::State& state) { RunCase(state, 16); }
void BM_MergedPgons(benchmark::State& state) { RunCase(state, 18); }

BENCHMARK(BM_VisiblePgons)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergedPgons)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
