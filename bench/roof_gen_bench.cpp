// Roof plane generation: a regular V-gon (every edge reaches the centre in one step) for V = 16,
// 128 and 1024, and L shapes (a split into rings and the steps after it) with one to three levels.
// The trial moves of a step check every vertex against every edge, so a step grows as V x E: the
// V-gon reports the growth with V.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/dyn_arrays.h"
#include "geom/roof_gen.h"

namespace {

struct Plan {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  void Add(const std::vector<Coord>& c) {
    coords.insert(coords.end(), c.begin(), c.end());
    coords.push_back(c[0]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
};

void Generate(benchmark::State& state, const Plan& p, const std::vector<double>& heights,
              const std::vector<double>& slopes) {
  RoofGenResult res{};
  InitDynArr(&res.pieces, 1000, sizeof(RoofPiece));
  InitDynArr(&res.flats, 1000, sizeof(RoofFlatPiece));
  int32_t pieces = 0;
  for (auto _ : state) {
    const int16_t err = RunRoofGen(p.coords.data(), p.ends.data(), static_cast<int32_t>(p.coords.size()) - 1,
                                   static_cast<int32_t>(p.ends.size()) - 1, static_cast<int32_t>(heights.size()),
                                   heights.data(), slopes.data(), 0.0, 1, &res);
    if (err != 0) {
      state.SkipWithError("the generation refused the polygon");
      break;
    }
    pieces = res.pieces.count;
    ClearRoofGenResult(&res);
  }
  state.counters["pieces"] = pieces;
  FreeDynArr(&res.pieces);
  FreeDynArr(&res.flats);
}

void BM_GenRoofPlanes(benchmark::State& state) {
  const int v = static_cast<int>(state.range(0));
  Plan p;
  std::vector<Coord> ring;
  for (int i = 0; i < v; ++i) ring.push_back({10.0 * std::cos(2 * M_PI * i / v), 10.0 * std::sin(2 * M_PI * i / v)});
  p.Add(ring);
  Generate(state, p, {0.0}, {30.0});
  state.SetComplexityN(v);
}
BENCHMARK(BM_GenRoofPlanes)->Arg(16)->Arg(128)->Arg(1024)->Complexity()->Unit(benchmark::kMillisecond);

void BM_GenRoofPlanesL(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  Plan p;
  p.Add({{0, 0}, {20, 0}, {20, 6}, {8, 6}, {8, 14}, {0, 14}});
  const std::vector<double> heights = {0.0, 1.0, 2.0};
  const std::vector<double> slopes = {30.0, 45.0, 20.0};
  Generate(state, p, std::vector<double>(heights.begin(), heights.begin() + levels),
           std::vector<double>(slopes.begin(), slopes.begin() + levels));
}
BENCHMARK(BM_GenRoofPlanesL)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
