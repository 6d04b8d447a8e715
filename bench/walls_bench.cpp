// The outlines of all walls of a plan: a square grid of k x k rooms (2 k (k + 1) walls joined at
// their nodes) with about 1k, 5k and 20k walls, every outline computed as the outline refresh does
// it. Within a pass the neighbours of each wall come from an index of the walls by node; without
// one every wall is looked at for every wall. The growth of both is reported.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "wall_grid.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

using benchgrid::BuildWallGrid;

void RunOutlines(benchmark::State& state, bool pass) {
  const int32_t count = BuildWallGrid(static_cast<int32_t>(state.range(0)));
  ResetDrawTarget();
  gDrawTarget() = kTargetWallOutline;
  SetScreenMapping(0.001, 0.001, 0.0, 0.0);
  Coord corners[5];
  for (auto _ : state) {
    auto all = [&] {
      for (int32_t i = 1; i <= count; ++i) CalcWallPoly(i, corners, nullptr, nullptr, 1, 5);
    };
    if (pass) {
      WallNeighbourPass p;
      all();
    } else {
      all();
    }
    benchmark::DoNotOptimize(corners);
  }
  state.SetComplexityN(count);
  state.counters["walls"] = count;
  ResetDrawTarget();
  ResetScreenMapping();
  DisposeElemTables();
}

void BM_AllWallOutlines(benchmark::State& state) { RunOutlines(state, true); }
BENCHMARK(BM_AllWallOutlines)->Arg(1000)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_AllWallOutlinesScanningEveryWall(benchmark::State& state) { RunOutlines(state, false); }
BENCHMARK(BM_AllWallOutlinesScanningEveryWall)->Arg(1000)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
