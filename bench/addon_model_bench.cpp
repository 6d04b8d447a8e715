// The 3D model interface of file add-ons on large models: 100,000 and 1,000,000 polygons (boxes of 6
// quadrangles, 200 materials) written through an add-on whose functions do nothing, grouped by
// material (each polygon bucketed in one walk: the time per polygon must stay flat from 10^5 to 10^6,
// the items counter shows it) and body by body (the add-on pulls every polygon, polygon edge and
// vertex through the model table); and the STL add-on's cut and encoding of the same polygons as a
// ratio to writing the same bytes raw. Run: bench_addon_model_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "M/store/body_build.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "../addons/stl/stl_mesh.h"
#include "addons/model_interface.h"

namespace {

using namespace m3d;

constexpr int32_t kMaterials = 200;

bool StoreBox(double x, double y, int16_t material) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  if (ReserveModelSpace(8, 6, 12, 24, 6) != 0) return false;
  for (int i = 0; i < 8; i++) AddPrimVert(&ctx, x + (i & 1), y + ((i >> 1) & 1), (i >> 2) & 1);
  static const int32_t ev[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                    {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (auto& e : ev) AddPrimEdge(1, e[0], e[1], -1, -1, 0, &ctx);
  static const double n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (auto& v : n) AddPrimVect(&ctx, v[0], v[1], v[2]);
  static const int32_t faces[6][4] = {{5, 2, -6, -1}, {3, 8, -4, -7}, {1, 10, -3, -9},
                                      {11, 4, -12, -2}, {9, 7, -11, -5}, {6, 12, -8, -10}};
  for (int f = 0; f < 6; f++) AddPrimPgon(material, 0, 0, f + 1, 4, faces[f], 0, &ctx);
  return StoreBody(&ctx, nullptr) > 0;
}

bool MakeModel(int32_t polygons) {
  if (InitModelStore(nullptr, nullptr, true) != 0) return false;
  for (int32_t m = 1; m <= kMaterials; ++m) {
    UmatRec rec{};
    std::snprintf(rec.name, sizeof rec.name, "Material %d", m);
    if (AddUMAT(&rec) != m) return false;
  }
  for (int32_t b = 0; b < polygons / 6; ++b) {
    if (!StoreBox(2.0 * (b % 1000), 2.0 * (b / 1000), static_cast<int16_t>(1 + b % kMaterials))) return false;
  }
  return true;
}

// ---- The add-on that does nothing, but pulls each body's items ----

int32_t gOptions = 0;
const AddOnModelTable* gTable = nullptr;
int64_t gPulled = 0;

int16_t NullOptions(const FileAddOnCall*, int32_t* o, int16_t* item, const void*) {
  *o = gOptions;
  *item = 1;
  return 0;
}
int16_t NullPgon(int16_t, int32_t, int32_t, int32_t, int32_t, const int32_t* list) {
  gPulled += list[0];
  return 0;
}
int16_t NullBody(const ApiBody* b, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*) {
  for (int32_t p = 1; p <= b->pgons; ++p) {
    ApiPgon pg;
    gTable->GetApiPgon(&pg, p);
    for (int32_t e = pg.firstPedg; e <= pg.lastPedg; ++e) {
      int32_t edge = 0;
      gTable->GetApiPedg(&edge, e);
      ApiVert v;
      gTable->GetApiVert(&v, gTable->EdgeStartVert(edge));
      ++gPulled;
    }
  }
  return 0;
}
int16_t NullExported(void* p) {
  auto* f = static_cast<FileAddOnFuncs*>(p);
  f->AddOnOptions = NullOptions;
  f->AddOnPutGroupPgon = NullPgon;
  f->AddOnPutBody = NullBody;
  return 0;
}
int16_t NullImported(const void* t) {
  gTable = static_cast<const AddOnModelTable*>(t);
  return 0;
}

void WriteModel(benchmark::State& state, int32_t options) {
  const auto polygons = static_cast<int32_t>(state.range(0));
  if (!MakeModel(polygons)) {
    state.SkipWithError("no model");
    return;
  }
  gOptions = options;
  for (auto _ : state) {
    FileAddOnCall call;
    std::memset(&call, 0, sizeof call);
    call.getExported = NullExported;
    call.setImported = NullImported;
    call.operation = 1;
    gPulled = 0;
    if (RunFileAddOn(&call) != 0) state.SkipWithError("the write failed");
    benchmark::DoNotOptimize(gPulled);
  }
  state.SetItemsProcessed(state.iterations() * polygons);
  ReleaseModelStore();
}

void BM_GroupedByMaterial(benchmark::State& state) { WriteModel(state, MX_OPT_BY_MATERIAL); }
void BM_BodyByBody(benchmark::State& state) { WriteModel(state, MX_OPT_BODIES); }
BENCHMARK(BM_GroupedByMaterial)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyByBody)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The STL add-on's work per polygon (the cut into triangles and their 50-byte records) against
// copying the same bytes raw: the counter "ratio" of the two.
void BM_StlEncodeAgainstRaw(benchmark::State& state) {
  const auto faces = static_cast<int32_t>(state.range(0));
  const std::vector<stl::Vec3> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const std::vector<int32_t> ends = {4};
  std::vector<uint8_t> out(static_cast<size_t>(faces) * 2 * 50), raw(out.size());
  double encodeSeconds = 0, rawSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    size_t at = 0;
    for (int32_t f = 0; f < faces; ++f) {
      std::vector<int32_t> tris;
      stl::Triangulate(quad, ends, &tris);
      for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        stl::Triangle tri{};
        stl::TriangleNormal(quad[tris[t]], quad[tris[t + 1]], quad[tris[t + 2]], tri.normal);
        stl::PutBinaryTriangle(tri, out.data() + at);
        at += 50;
      }
    }
    auto t1 = std::chrono::steady_clock::now();
    std::memcpy(raw.data(), out.data(), out.size());
    benchmark::DoNotOptimize(raw.data());
    auto t2 = std::chrono::steady_clock::now();
    encodeSeconds += std::chrono::duration<double>(t1 - t0).count();
    rawSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = rawSeconds > 0 ? encodeSeconds / rawSeconds : 0;
  state.SetItemsProcessed(state.iterations() * faces);
}
BENCHMARK(BM_StlEncodeAgainstRaw)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// The add-on's geometry, compiled into the benchmark (the add-on itself is built apart).
#include "../addons/stl/stl_mesh.cc"
