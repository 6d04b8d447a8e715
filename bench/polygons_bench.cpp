// Triangulation by the sweep, from 10 to 100,000 vertices: a wavy star (few regions open at once),
// a comb (one region per tooth open across the sweep) and a square with a grid of holes. Each reports
// how the time grows with n.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/memory_blocks.h"
#include "geom/geom_tolerances.h"
#include "geom/polygon_decomp.h"

namespace {

struct Poly {
  std::vector<int32_t> ends{0};
  std::vector<Coord> coords{{0, 0}};
  void Add(const std::vector<Coord>& c) {
    for (const Coord& p : c) coords.push_back(p);
    coords.push_back(c[0]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
};

Poly WavyStar(int n) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> jitter(-0.002, 0.002);
  std::vector<Coord> c;
  for (int i = 0; i < n; i++) {
    double a = kTwoPi * i / n;
    double r = 1.0 + 0.3 * std::sin(7.0 * a) + jitter(rng);
    c.push_back({r * std::cos(a), r * std::sin(a)});
  }
  Poly p;
  p.Add(c);
  return p;
}

// Teeth pointing up from a base strip: n / 4 teeth.
Poly Comb(int n) {
  int teeth = std::max(2, n / 4);
  std::vector<Coord> c = {{0, 0}, {2.0 * teeth, 0}};
  for (int t = teeth - 1; t >= 0; t--) {
    double h = 2.0 + (t * 7919 % 13) * 0.1;
    c.push_back({2.0 * t + 2, h});
    c.push_back({2.0 * t + 1.2, h});
    c.push_back({2.0 * t + 1.2, 1});
    c.push_back({2.0 * t + 0.4, 1});
  }
  c.pop_back();
  c.push_back({0, 1});
  Poly p;
  p.Add(c);
  return p;
}

// A square with k x k square holes, about 4 k^2 points.
Poly Holes(int n) {
  int k = std::max(1, static_cast<int>(std::sqrt(n / 4.0)));
  Poly p;
  p.Add({{0, 0}, {3.0 * k + 1, 0}, {3.0 * k + 1, 3.0 * k + 1}, {0, 3.0 * k + 1}});
  for (int i = 0; i < k; i++) {
    for (int j = 0; j < k; j++) {
      double x = 1 + 3 * i + 0.1 * (j % 3), y = 1 + 3 * j + 0.1 * (i % 3);
      p.Add({{x, y}, {x, y + 1.7}, {x + 1.9, y + 1.6}, {x + 2, y}});
    }
  }
  return p;
}

template <Poly (*Make)(int)>
void BM_Triangulate(benchmark::State& state) {
  Poly p = Make(static_cast<int>(state.range(0)));
  int32_t nContours = static_cast<int32_t>(p.ends.size()) - 1;
  int32_t nPoints = static_cast<int32_t>(p.coords.size()) - 1;
  int32_t tris = 0;
  for (auto _ : state) {
    Coord* out = nullptr;
    tris = TriangulatePoly(nContours, p.ends.data(), nPoints, p.coords.data(), &out);
    if (out != nullptr) DisposeBlock(reinterpret_cast<tb::Ptr>(out));
    benchmark::DoNotOptimize(tris);
  }
  if (tris < 0) state.SkipWithError("triangulation refused the polygon");
  state.counters["triangles"] = tris;
  state.SetComplexityN(nPoints);
}

BENCHMARK(BM_Triangulate<WavyStar>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<Comb>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();
BENCHMARK(BM_Triangulate<Holes>)->RangeMultiplier(10)->Range(10, 100000)->Complexity();

}  // namespace
