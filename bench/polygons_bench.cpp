// Triangulation by the sweep, from 10 to 100,000 vertices: a wavy star (few regions open at once),
// a spiky star (every other point the tip of a needle), a regular n-gon, a comb with its teeth
// pointing up (one region at a time) and one with its teeth across the sweep (one region per tooth
// open at once), and squares with grids of holes. Each reports how the time grows with n. And the
// clipping of a comb to a strip across every tooth, whose time must grow about as n log n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/polygon_shapes.h"
#include "base/memory_blocks.h"
#include "geom/poly_line_clip.h"
#include "geom/polygon_decomp.h"
#include "program_setup.h"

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

namespace {

// A regular n-gon of 1k, 10k and 100k points triangulated in one run, each timed by the thread's
// clock (the best of a few runs): the counters give the growth of the time for ten times the points
// (goal: at most 15, about n log n). Every size must give triangles that cover the polygon: their
// areas add up to its own (points the clean-up drops as lying on a line change it by far less).
double TrianglesArea(const Coord* t, int32_t count) {
  double a = 0;
  for (int32_t k = 0; k < count; ++k, t += 3) {
    a += std::fabs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
  }
  return a;
}

void BM_RegularPolygonGrowth(benchmark::State& state) {
  const int sizes[3] = {1000, 10000, 100000};
  Poly polys[3] = {shapes::RegularPolygon(sizes[0]), shapes::RegularPolygon(sizes[1]), shapes::RegularPolygon(sizes[2])};
  double t[3] = {0, 0, 0};
  double covered[3] = {0, 0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const Poly& p = polys[k];
      Coord* out = nullptr;
      int32_t tris = 0;
      t[k] += benchsetup::BestSeconds(k == 2 ? 9 : 15, [&] {
        if (out != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(out));
        out = nullptr;
        tris = TriangulatePoly(p.nContours(), p.ends.data(), p.nPoints(), p.coords.data(), &out);
      });
      covered[k] = out != nullptr && tris > 0 ? TrianglesArea(out, tris) : 0;
      if (out != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(out));
    }
  }
  for (int k = 0; k < 3; ++k) {
    const double area = shapes::CoveredArea(polys[k]);
    if (!(std::fabs(covered[k] - area) <= 1e-9 * area)) {
      state.SkipWithError("the triangles do not cover the polygon");
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_1k"] = t[0] / n * 1e3;
  state.counters["ms_10k"] = t[1] / n * 1e3;
  state.counters["ms_100k"] = t[2] / n * 1e3;
  state.counters["growth_1k_10k"] = t[0] > 0 ? t[1] / t[0] : 0;
  state.counters["growth_10k_100k"] = t[1] > 0 ? t[2] / t[1] : 0;
}
BENCHMARK(BM_RegularPolygonGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A comb of 1k, 4k and 16k points clipped to the strip 1.5 <= y <= 1.8, which cuts every tooth: the
// counters give the growth for four times the points (goal: below 5, about n log n). Every size must
// leave one piece per tooth.
void BM_StripClipGrowth(benchmark::State& state) {
  const int sizes[3] = {1000, 4000, 16000};
  double t[3] = {0, 0, 0};
  int32_t pieces[3] = {0, 0, 0};
  Poly polys[3] = {shapes::Comb(sizes[0]), shapes::Comb(sizes[1]), shapes::Comb(sizes[2])};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const Poly& p = polys[k];
      t[k] += benchsetup::BestSeconds(k == 2 ? 5 : 9, [&] {
        PolyList in;
        in.AddContour(p.Contour(0), true);
        PolyList out;
        ClipPolyToStrip(std::move(in), 0, 1, 1.8, -1.5, &out);
        pieces[k] = out.PolyCount();
      });
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (pieces[k] != std::max(2, sizes[k] / 4)) {
      state.SkipWithError("the strip does not leave one piece per tooth");
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_1k"] = t[0] / n * 1e3;
  state.counters["ms_4k"] = t[1] / n * 1e3;
  state.counters["ms_16k"] = t[2] / n * 1e3;
  state.counters["growth_1k_4k"] = t[0] > 0 ? t[1] / t[0] : 0;
  state.counters["growth_4k_16k"] = t[1] > 0 ? t[2] / t[1] : 0;
}
BENCHMARK(BM_StripClipGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
