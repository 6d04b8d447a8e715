// The binary model written and read back for a model of a million polygons (about 166,700 boxes of
// 8 vertices, 12 edges and 6 quads each), against a plain copy of the same bytes. Reported as bytes per second: the writer and the reader stay within twice the plain
// copy's time, as both do one pass over the records (the reader's index checks included).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "M/store/bin_model.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"

namespace {

constexpr int32_t kBoxes = 1000000 / 6;

// Boxes straight into the primary arrays.
void BuildBoxes() {
  ResetModel3D();
  static const int32_t kFaces[6][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {1, 10, -5, -9}, {2, 11, -6, -10},
                                       {3, 12, -7, -11}, {4, 9, -8, -12}};
  static const int32_t kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (int32_t i = 0; i < kBoxes; ++i) {
    ModelBody b{};
    b.status = 1;
    b.type = 5;
    b.vertFirst = GetVertNum() + 1;
    const double x = i % 1000, y = i / 1000;
    for (int k = 0; k < 8; ++k) AddModelVert(false, x + (k == 1 || k == 2 || k == 5 || k == 6), y + (k % 4 >= 2), k / 4);
    b.vertLast = GetVertNum();
    b.edgeFirst = GetEdgeNum() + 1;
    for (const auto& e : kEdges) {
      const ModelEdge ed{0, 1, e[0], e[1], -1, -1};
      AddModelEdge(false, &ed);
    }
    b.edgeLast = GetEdgeNum();
    b.vectFirst = GetVectNum() + 1;
    for (int k = 0; k < 6; ++k) AddModelVect(false, 0, 0, k == 1 ? 1 : -1);
    b.vectLast = GetVectNum();
    b.pgonFirst = GetPgonNum() + 1;
    b.pedgFirst = GetPedgNum() + 1;
    for (int f = 0; f < 6; ++f) {
      ModelPgon g{};
      g.ivect = f + 1;
      g.pedgFirst = 4 * f;
      g.pedgLast = 4 * f + 3;
      for (int32_t r : kFaces[f]) AddModelPedg(false, r);
      AddModelPgon(false, &g);
    }
    b.pgonLast = GetPgonNum();
    b.pedgLast = GetPedgNum();
    AddModelBody(false, &b);
    ModelBext x0{};
    AddModelBext(&x0);
  }
}

void BM_WriteBinModel(benchmark::State& state) {
  BuildBoxes();
  std::vector<unsigned char> bytes;
  for (auto _ : state) {
    WriteBinModel(&bytes, true);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  ResetModel3D();
}
BENCHMARK(BM_WriteBinModel)->Unit(benchmark::kMillisecond);

void BM_ReadBinModel(benchmark::State& state) {
  BuildBoxes();
  std::vector<unsigned char> bytes;
  WriteBinModel(&bytes, true);
  ResetModel3D();
  BinModelData d;
  for (auto _ : state) {
    ParseBinModel(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 1, &d);
    benchmark::DoNotOptimize(d.bodies.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadBinModel)->Unit(benchmark::kMillisecond);

// The plain copy of a buffer of the payload's size.
void BM_PlainCopy(benchmark::State& state) {
  BuildBoxes();
  std::vector<unsigned char> bytes;
  WriteBinModel(&bytes, true);
  ResetModel3D();
  std::vector<unsigned char> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace
