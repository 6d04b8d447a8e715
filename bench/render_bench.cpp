// The renderer's shadow volumes: the sun's volume of every box of a model of 1,000 and 10,000 boxes
// (MakeShadowBody with the model box's six bounding planes), the model cut back after each round.
// The time per caster (items per second) must stay flat as the model grows. Run single-threaded:
// bench_render_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "geom/light_views.h"
#include "render/engine/shadow_body.h"

namespace {

// A closed unit box at (x, y), its faces counter-clockwise about their outward normals.
void StoreShadowBox(double x, double y) {
  const int32_t loops[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  std::vector<ModelEdge> edges;
  std::vector<int32_t> lists[6];
  for (int f = 0; f < 6; f++) {
    for (int i = 0; i < 4; i++) {
      const int32_t a = loops[f][i], b = loops[f][(i + 1) % 4];
      int32_t found = 0;
      for (size_t e = 0; e < edges.size() && found == 0; e++) {
        if (edges[e].v1 == a && edges[e].v2 == b) found = static_cast<int32_t>(e) + 1;
        if (edges[e].v1 == b && edges[e].v2 == a) found = -(static_cast<int32_t>(e) + 1);
      }
      if (found == 0) {
        edges.push_back(ModelEdge{0, 1, a, b, -1, -1});
        found = static_cast<int32_t>(edges.size());
      }
      (found > 0 ? edges[static_cast<size_t>(found - 1)].pgon1 : edges[static_cast<size_t>(-found - 1)].pgon2) = f;
      lists[f].push_back(found);
    }
  }
  ModelBody b{};
  b.status = 0x0011;  // closed, casting
  b.type = 5;
  b.color = 1;
  b.iumat = 1;
  const float box[6] = {static_cast<float>(x), static_cast<float>(y), 0, static_cast<float>(x + 1),
                        static_cast<float>(y + 1), 1};
  for (int k = 0; k < 6; k++) b.box[k] = box[k];
  b.vertFirst = GetVertNum() + 1;
  for (int i = 0; i < 8; i++) AddModelVert(false, x + (i & 1), y + ((i >> 1) & 1), (i >> 2) & 1);
  b.vertLast = GetVertNum();
  b.edgeFirst = GetEdgeNum() + 1;
  for (const ModelEdge& e : edges) AddModelEdge(false, &e);
  b.edgeLast = GetEdgeNum();
  b.vectFirst = GetVectNum() + 1;
  for (const auto& n : normals) AddModelVect(false, n[0], n[1], n[2]);
  b.vectLast = GetVectNum();
  b.pgonFirst = GetPgonNum() + 1;
  b.pedgFirst = GetPedgNum() + 1;
  for (int f = 0; f < 6; f++) {
    ModelPgon p{};
    p.iumat = 1;
    p.ivect = f + 1;
    p.pedgFirst = 4 * f;
    p.pedgLast = 4 * f + 3;
    for (int32_t v : lists[f]) AddModelPedg(false, v);
    AddModelPgon(false, &p);
  }
  b.pgonLast = GetPgonNum();
  b.pedgLast = GetPedgNum();
  AddModelBody(false, &b);
  const ModelBext x0{};
  AddModelBext(&x0);
  const ModelVoca a{};
  AddModelVoca(&a);
}

void BM_SunShadowBodies(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  m3d::InitModelStore(nullptr, nullptr, true);
  // Boxes on a grid 100 wide, two units apart.
  for (int32_t i = 0; i < n; i++) StoreShadowBox(2.0 * (i % 100), 2.0 * (i / 100));
  const double rows = std::ceil(n / 100.0);
  const double box[6] = {0, 199, 0, 2 * rows - 1, -1, 1};
  Plane3D planes[6];
  LightViewBox(box, planes);
  const double diagonal = std::sqrt(199.0 * 199.0 + (2 * rows) * (2 * rows) + 4);
  const double s = std::sqrt(1.0 / 3);
  const double dir[3] = {s, s, -s}, point[3] = {100 - 1000 * s, rows - 1000 * s, 1000 * s};
  m3d::MarkModelState();
  int64_t casters = 0, made = 0;
  for (auto _ : state) {
    for (int32_t b = 1; b <= n; b++)
      made += MakeShadowBody(b, 0, diagonal, 1, kParallelLight, point, dir, 0.001, 6, planes) > 0;
    casters += n;
    state.PauseTiming();
    m3d::RestoreModelState();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(casters);
  state.counters["made"] = casters > 0 ? static_cast<double>(made) / static_cast<double>(casters) : 0.0;
  m3d::ReleaseModelStore();
}
BENCHMARK(BM_SunShadowBodies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
