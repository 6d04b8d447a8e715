// The surface generators on large inputs: a bevelled prism over a many-sided polygon (its faces share
// vertices and edges through the emitter's sorted tables), a rounded one, and a revolved body with
// and without the flush that stores it. Run
// single-threaded: bench_surf_gen_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "M/store/model_arrays.h"
#include "scripthost/body_builder.h"
#include "scripthost/fprism_body.h"
#include "scripthost/revolve_body.h"

namespace {

struct Circle {
  std::vector<double> x, y;
  explicit Circle(int n) {
    for (int i = 0; i < n; i++) x.push_back(std::cos(2 * M_PI * i / n)), y.push_back(std::sin(2 * M_PI * i / n));
  }
};

// Builds a bevelled prism over a circle of n points again and again into an emptied model.
void RunFPrism(benchmark::State& state, int n, double angle, int16_t levels) {
  Circle c(n);
  BodyBuildState st{};
  BeginBody3D(&st);
  for (auto _ : state) {
    ResetModel3D();
    ResetBody3D(&st);
    st.modelKind = 2;
    if (MakeFPrism(0, 1, 0, 0, 0, 0, static_cast<int32_t>(c.x.size()), c.x.data(), c.y.data(), nullptr, 1, angle, 0.05,
                   levels, nullptr, &st) != 0)
      state.SkipWithError("refused");
  }
  EndBody3D(&st);
  ResetModel3D();
}

void BM_FPrismBevel(benchmark::State& state) {
  RunFPrism(state, static_cast<int>(state.range(0)), 45, 8);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FPrismBevel)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_FPrismRounded(benchmark::State& state) { RunFPrism(state, 512, 0, static_cast<int16_t>(state.range(0))); }
BENCHMARK(BM_FPrismRounded)->Arg(4)->Arg(32);

void BM_Revolve(benchmark::State& state) {
  std::vector<double> x, r;
  std::vector<int16_t> s;
  // A bulb: a profile of 33 smooth points from x = 1 to x = -1, off the axis.
  for (int i = 0; i <= 32; i++) {
    const double t = 1 - i / 16.0;
    x.push_back(t), r.push_back(std::sqrt(1 - t * t) + 0.1), s.push_back(1);
  }
  BodyBuildState st{};
  BeginBody3D(&st);
  for (auto _ : state) {
    ResetModel3D();
    ResetBody3D(&st);
    st.modelKind = 2;
    if (MakeRevolve(0, 1, 0, static_cast<int32_t>(x.size()), x.data(), r.data(), s.data(), 2 * M_PI, 0x03,
                    static_cast<int16_t>(state.range(0)), nullptr, &st) != 0)
      state.SkipWithError("refused");
  }
  EndBody3D(&st);
  ResetModel3D();
}
BENCHMARK(BM_Revolve)->Arg(36)->Arg(360);

// RESOL 36 and REVOLVE n, 360, 3 of a profile of n points, then the flush that closes the body (its
// edges take their polygons, its status and box are worked out and it is stored): n = 100, 400 and
// 1600, with the growth reported.
void BM_RevolveAndFlush(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> x, r;
  std::vector<int16_t> s;
  for (int i = 0; i < n; i++) {
    const double t = 1 - 2.0 * i / (n - 1);
    x.push_back(t), r.push_back(std::sqrt(1 - t * t) + 0.1), s.push_back(0);
  }
  BodyBuildState st{};
  BeginBody3D(&st);
  for (auto _ : state) {
    ResetModel3D();
    ResetBody3D(&st);
    st.modelKind = 2;
    if (MakeRevolve(0, 1, 0, n, x.data(), r.data(), s.data(), 2 * M_PI, 0x03, 36, nullptr, &st) != 0) {
      state.SkipWithError("refused");
      break;
    }
    st.forceFlush = 1;
    if (FlushBody3D(&st, 0) != 0) {
      state.SkipWithError("flush refused");
      break;
    }
  }
  EndBody3D(&st);
  ResetModel3D();
  state.SetComplexityN(n);
}
BENCHMARK(BM_RevolveAndFlush)->Arg(100)->Arg(400)->Arg(1600)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
