// Sun shadows and the view cut over growing models built through the model store's builder:
// ShadowsOnModel for grids of 25, 100 and 400 boxes standing on a slab under a sun at azimuth 270 and
// altitude 35 (the box tests along the rays spare most caster and receiver pairs: the time for 400
// boxes stays well under 16 times the time for 100, the growth of testing every pair; the growth
// benchmark fails when it does not), and BuildSection cutting 10,000 and 100,000 boxes by one plane
// (the time per body, items per second, stays flat). A run that makes no shadow body or cuts nothing
// fails. Run single-threaded: bench_sun_shadow_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstdint>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ops.h"
#include "M/store/body_ranges.h"
#include "M/store/cut_records.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/temp_arrays.h"
#include "M/sun_shadows.h"
#include "M/view_cut.h"
#include "geom/poly_ops.h"

namespace {

using namespace m3d;

constexpr uint16_t kClosedInShadows = 0x0011;

// A closed box through the builder: vertices, edges (each once, between its two faces), normals and
// the six faces; the body takes part in sun shadows.
int32_t AddBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  if (ReserveModelSpace(8, 6, 12, 24, 6) != 0) return -1;
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  ctx.status = kClosedInShadows;
  ctx.type = 5;
  ctx.color = 1;
  ctx.iumat = 1;
  for (int i = 0; i < 8; ++i) AddPrimVert(&ctx, (i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
  struct FaceDef {
    int v[4];
    double n[3];
  };
  static const FaceDef kFaces[6] = {{{0, 2, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}}, {{0, 1, 5, 4}, {0, -1, 0}},
                                    {{2, 6, 7, 3}, {0, 1, 0}},  {{0, 4, 6, 2}, {-1, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0}}};
  std::vector<std::pair<int, int>> edges;
  auto edgeOf = [&](int a, int b) -> int32_t {
    for (size_t i = 0; i < edges.size(); ++i) {
      if (edges[i].first == a && edges[i].second == b) return static_cast<int32_t>(i) + 1;
      if (edges[i].first == b && edges[i].second == a) return -(static_cast<int32_t>(i) + 1);
    }
    edges.emplace_back(a, b);
    AddPrimEdge(1, a, b, -2, -2, 0, &ctx);
    return static_cast<int32_t>(edges.size());
  };
  for (int f = 0; f < 6; ++f) {
    const FaceDef& d = kFaces[f];
    AddPrimVect(&ctx, d.n[0], d.n[1], d.n[2]);
    int32_t refs[4];
    for (int k = 0; k < 4; ++k) refs[k] = edgeOf(d.v[k], d.v[(k + 1) % 4]);
    const int32_t p = AddPrimPgon(1, 0, 0, f + 1, 4, refs, 0, &ctx);
    SetEdgePgons(p, ctx.edge.first - 1, 4, refs, GetEdge);
  }
  ResetEdgePgons(GetEdge, &ctx);
  return StoreBody(&ctx, nullptr);
}

// A fresh model: a slab and a grid of n boxes standing on it, 1 m wide, 3 m high, 3 m apart.
void BuildGrid(int32_t n) {
  ResetModel3D();
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
  AddBox(-2, -2, -0.3, side * 3.0 + 1, side * 3.0 + 1, 0);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) AddBox(i * 3.0, j * 3.0, 0, i * 3.0 + 1, j * 3.0 + 1, 3);
  }
}

void StartStore() {
  static bool started = false;
  if (started) return;
  started = true;
  InitModelStore(nullptr, nullptr, true);
  Init3DEnv();
  InitPolyOps();
}

// The rays of a sun at azimuth 270 and altitude 35 degrees (from the south, the rays run north and
// down).
void SunRays(double ray[3]) {
  const double az = 270.0 * M_PI / 180.0, alt = 35.0 * M_PI / 180.0;
  ray[0] = -std::cos(az) * std::cos(alt);
  ray[1] = -std::sin(az) * std::cos(alt);
  ray[2] = -std::sin(alt);
}

// One pass over the current model; the number of shadow bodies made (the model is put back after).
int32_t ShadowPassOnce(double* seconds) {
  double ray[3];
  SunRays(ray);
  const int32_t bodies = GetBodyNum();
  int32_t first = 0, last = -1;
  // Processor time: the machine's other load does not count.
  const std::clock_t t0 = std::clock();
  const int16_t rc = ShadowsOnModel(52, ray, &first, &last);
  const std::clock_t t1 = std::clock();
  if (seconds != nullptr) *seconds = static_cast<double>(t1 - t0) / CLOCKS_PER_SEC;
  const int32_t made = rc == 0 && first > 0 ? last - first + 1 : 0;
  if (GetBodyNum() > bodies) TruncateFromBody(bodies + 1);
  return made;
}

void BM_ShadowsOnModel(benchmark::State& state) {
  StartStore();
  BuildGrid(static_cast<int32_t>(state.range(0)));
  int32_t made = 0;
  for (auto _ : state) {
    made = ShadowPassOnce(nullptr);
    benchmark::DoNotOptimize(made);
  }
  if (made < 1) state.SkipWithError("no shadow body was made");
  state.counters["boxes"] = static_cast<double>(state.range(0));
  state.counters["shadow_bodies"] = made;
}
BENCHMARK(BM_ShadowsOnModel)->Arg(25)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// The growth from 100 to 400 boxes in one process, each the best of three passes.
void BM_ShadowGrowth(benchmark::State& state) {
  StartStore();
  double ratio = 0;
  for (auto _ : state) {
    double best[2] = {1e30, 1e30};
    const int32_t sizes[2] = {100, 400};
    for (int k = 0; k < 2; ++k) {
      BuildGrid(sizes[k]);
      for (int r = 0; r < 3; ++r) {
        double t = 0;
        if (ShadowPassOnce(&t) < 1) {
          state.SkipWithError("no shadow body was made");
          return;
        }
        best[k] = std::min(best[k], t);
      }
    }
    ratio = best[1] / best[0];
  }
  state.counters["ratio_400_to_100"] = ratio;
  if (!(ratio < 16.0)) state.SkipWithError("shadow time grows like every pair of polygons");
}
BENCHMARK(BM_ShadowGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildSection(benchmark::State& state) {
  StartStore();
  const int32_t n = static_cast<int32_t>(state.range(0));
  ResetModel3D();
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  for (int32_t i = 0; i < n; ++i) AddBox((i % side) * 2.0, (i / side) * 2.0, 0, (i % side) * 2.0 + 1.5, (i / side) * 2.0 + 1, 1);
  // A vertical plane through the middle column of boxes: a few are cut, the west half kept whole, the
  // east half removed.
  CutRec plane;
  InitCutRec(&plane, 1, 0, 0, side + 0.7);
  SetCutRecAttrs(&plane, true, 1, 1, 1);
  int32_t kept = 0;
  for (auto _ : state) {
    DisposeSecondary(false);
    SetBodyStart(1);
    if (BuildSection(1, 1, 0, &plane, true, false) != 0) {
      state.SkipWithError("the cut failed");
      return;
    }
    kept = 0;
    for (int32_t i = 1; i <= GetCurBodyNum(); ++i) {
      ModelBody* b = nullptr;
      kept += (GetCurBody(&b, i)->status & kBodyDeleted) == 0 ? 1 : 0;
    }
  }
  if (kept < 1 || kept >= n) state.SkipWithError("the plane cut nothing or everything");
  state.counters["kept"] = kept;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BuildSection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
