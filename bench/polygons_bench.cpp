// Triangulation by the sweep, from 10 to 100,000 vertices: a wavy star (few regions open at once),
// a spiky star (every other point the tip of a needle), a regular n-gon, a comb with its teeth
// pointing up (one region at a time) and one with its teeth across the sweep (one region per tooth
// open at once), and squares with grids of holes. Each reports how the time grows with n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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

// With MX_POLYGON_DUMP set to a folder, every shape and size the benchmarks run is also written
// there as SHAPE-N.json (flat vertex list without closing repeats, and the first vertex of each
// hole), so bench/earcut/compare.mjs can time another triangulator on the very same polygons.
void DumpShape(const char* dir, const char* name, int n, const Poly& p) {
  const std::string path = std::string(dir) + "/" + name + "-" + std::to_string(n) + ".json";
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "{\"vertices\":[");
  std::vector<int32_t> holes;
  int32_t written = 0;
  for (int32_t k = 0; k < p.nContours(); k++) {
    if (k > 0) holes.push_back(written);
    for (const Coord& q : p.Contour(k)) {
      std::fprintf(f, "%s%.17g,%.17g", written == 0 ? "" : ",", q.x, q.y);
      written++;
    }
  }
  std::fprintf(f, "],\"holes\":[");
  for (size_t i = 0; i < holes.size(); i++) std::fprintf(f, "%s%d", i == 0 ? "" : ",", holes[i]);
  std::fprintf(f, "]}\n");
  std::fclose(f);
}

const bool gDumped = [] {
  const char* dir = std::getenv("MX_POLYGON_DUMP");
  if (dir == nullptr || *dir == '\0') return false;
  for (int n = 10; n <= 100000; n *= 10) {
    DumpShape(dir, "WavyStar", n, WavyStar(n));
    DumpShape(dir, "SpikyStar", n, SpikyStar(n));
    DumpShape(dir, "shapes::RegularPolygon", n, shapes::RegularPolygon(n));
    DumpShape(dir, "shapes::Comb", n, shapes::Comb(n));
    DumpShape(dir, "shapes::CombAcross", n, shapes::CombAcross(n));
    DumpShape(dir, "shapes::Holes", n, shapes::Holes(n));
    DumpShape(dir, "shapes::SquareHoles", n, shapes::SquareHoles(n));
  }
  return true;
}();

BENCHMARK(BM_Triangulate<WavyStar>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<SpikyStar>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::RegularPolygon>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::Comb>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::CombAcross>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::Holes>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<shapes::SquareHoles>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();

}  // namespace
