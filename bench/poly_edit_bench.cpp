// The polygon edge offset and the overlap removal, which the drag feedback of an edge offset runs
// per mouse move, for outlines of 100 to 5,000 edges: through the grid of the edges (as the program
// runs them) and by testing every pair of edges and every ray against every edge. Each reports how
// its time grows with the edge count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "edit/poly_edit_installs.h"
#include "tools/poly_edge_offset.h"
#include "tools/poly_overlap.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A comb of about n edges: a base 1 high with teeth 1 wide and 9 high standing on it, the gaps
// between them 1 wide.
PolyBufs Comb(int n) {
  const int teeth = std::max(2, (n - 2) / 4);
  const double w = 2.0 * teeth - 1.0;
  PolyBufs p;
  p.coords.push_back({0, 0});
  p.coords.push_back({w, 0});
  for (int t = teeth - 1; t >= 0; --t) {
    const double xl = 2.0 * t, xr = xl + 1.0;
    p.coords.push_back({xr, 10});
    p.coords.push_back({xl, 10});
    if (t > 0) {
      p.coords.push_back({xl, 1});
      p.coords.push_back({xl - 1.0, 1});
    }
  }
  p.coords.push_back({0, 0});
  p.ends.push_back(p.PointCount());
  return p;
}

// The star polygon that joins every second of n points on a circle (n made odd): each edge crosses
// its two neighbours' neighbours, about 2n crossings in all.
PolyBufs CrossingStar(int n) {
  if (n % 2 == 0) ++n;
  PolyBufs p;
  for (int i = 0; i < n; ++i) {
    double a = 2 * kPi * ((2 * i) % n) / n;
    p.coords.push_back({10.0 * std::cos(a), 10.0 * std::sin(a)});
  }
  p.coords.push_back(p.coords[1]);
  p.ends.push_back(p.PointCount());
  return p;
}

void BM_OffsetPolyEdge(benchmark::State& state, bool grid) {
  InstallPolyEditHooks();
  SetPolyCleanGrid(grid);
  const PolyBufs comb = Comb(static_cast<int>(state.range(0)));
  PolyEditStatus st = 0;
  for (auto _ : state) {
    // The base moved up past the gaps' floor, cutting the teeth apart: one drag step's offset.
    PolyBufs p = comb;
    PolySubRec d{};
    d.pointCount = p.PointCount();
    d.contourCount = p.ContourCount();
    st = OffsetContourEdge(&d, 1, true, -1.5, &p, true, false, nullptr, nullptr);
    benchmark::DoNotOptimize(st);
  }
  SetPolyCleanGrid(true);
  if (st != kPolyEditDone) state.SkipWithError("the offset was not accepted");
  state.SetComplexityN(comb.PointCount() - 1);
}

void BM_CleanPolySelfInters(benchmark::State& state, bool grid) {
  SetPolyCleanGrid(grid);
  const PolyBufs star = CrossingStar(static_cast<int>(state.range(0)));
  int32_t points = 0;
  for (auto _ : state) {
    PolyBufs p = star;
    std::vector<int32_t> map(p.coords.size()), n2o;
    for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<int32_t>(i);
    map[0] = p.PointCount();
    int16_t st = CleanPolySelfInters(nullptr, &p, false, true, &map, &n2o);
    benchmark::DoNotOptimize(st);
    points = p.PointCount();
  }
  SetPolyCleanGrid(true);
  state.counters["points_after"] = points;
  state.SetComplexityN(star.PointCount() - 1);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(1000)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_OffsetPolyEdge, grid, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OffsetPolyEdge, every_pair, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CleanPolySelfInters, grid, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_CleanPolySelfInters, every_pair, false)->Apply(Sizes);
