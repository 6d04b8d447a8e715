// Triangulation by the sweep, from 10 to 100,000 vertices: a wavy star (few regions open at once),
// a spiky star (every other point the tip of a needle), a regular n-gon, a comb with its teeth
// pointing up (one region at a time) and one with its teeth across the sweep (one region per tooth
// open at once), and squares with grids of holes. Each reports how the time grows with n.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/support/polygon_shapes.h"
#include "base/memory_blocks.h"
#include "geom/polygon_decomp.h"

namespace {

using shapes::Poly;

template <Poly (*Make)(int)>
void BM_Triangulate(benchmark::State& state) {
  Poly p = Make(static_cast<int>(state.range(0)));
  int32_t tris = 0;
  for (auto _ : state) {
    Coord* out = nullptr;
    tris = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &out);
    if (out != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(out));
    benchmark::DoNotOptimize(tris);
  }
  if (tris < 0) state.SkipWithError("triangulation refused the polygon");
  state.counters["triangles"] = tris;
  state.SetComplexityN(p.nPoints());
}

Poly WavyStar(int n) { return shapes::WavyStar(n); }
Poly SpikyStar(int n) { return shapes::SpikyStar(n); }

BENCHMARK(BM_Triangulate<WavyStar>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<SpikyStar>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::RegularPolygon>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::Comb>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::CombAcross>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::Holes>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::SquareHoles>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();

}  // namespace
