// The bodies of placed parts through their cache: n bodies of 100 polygons each (a cylinder of 98
// sides, a 3D script's bodies) written into a cache stream and appended again from it, for n = 250,
// 500 and 1000. The time per body (items per second) must stay flat as n grows: loading is linear.
// Run: bench_instance_cache_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "M/store/model_arrays.h"
#include "base/memory_blocks.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "scripthost/instance_bodies.h"
#include "scripthost/run_drivers.h"

namespace {

std::string gStream;

int16_t Write(const void* bytes, int32_t size) {
  gStream.append(static_cast<const char*>(bytes), static_cast<size_t>(size));
  return 0;
}

const void* DataAt(int32_t offset, int32_t size) {
  if (offset < 0 || size < 0 || static_cast<size_t>(offset) + static_cast<size_t>(size) > gStream.size()) return nullptr;
  return gStream.data() + offset;
}

// n cylinders of 100 polygons each, one body each, side by side.
bool Build(int32_t n) {
  ResetModel3D();
  if (!IsQZLEngineStarted() && StartQZLEngine(HostGetStrfText) != 0) return false;
  const std::string script =
      "RESOL 98\nFOR I = 1 TO " + std::to_string(n) + "\nCYLIND 1, 0.5\nBODY -1\nADDX 1.5\nNEXT I\n";
  tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
  std::memcpy(*h, script.data(), script.size());
  double letters[64] = {};
  const int16_t r = RunQZL3D(nullptr, h, tb::FourCC("TEXT"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1,
                             false, nullptr);
  DisposeHdl(h);
  return r == 0 && GetBodyNum() == n;
}

void BM_StoreInstanceBodies(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  if (!Build(n)) return state.SkipWithError("the bodies were not built");
  InstanceCacheHooks hooks{Write, DataAt};
  SetInstanceCacheHooks(&hooks);
  for (auto _ : state) {
    gStream.clear();
    InstanceCounts counts{};
    if (StoreInstanceBodies(1, n, nullptr, false, &counts) != 0) return state.SkipWithError("store failed");
    benchmark::DoNotOptimize(gStream.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
  SetInstanceCacheHooks(nullptr);
}

void BM_LoadInstanceBodies(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  if (!Build(n)) return state.SkipWithError("the bodies were not built");
  InstanceCacheHooks hooks{Write, DataAt};
  SetInstanceCacheHooks(&hooks);
  gStream.clear();
  InstanceCounts counts{};
  if (StoreInstanceBodies(1, n, nullptr, false, &counts) != 0) return state.SkipWithError("store failed");
  Transf tr{};
  MakeTranslTransf(&tr, 3, 4, 0);
  for (auto _ : state) {
    state.PauseTiming();
    TruncateModel(0, 0, 0, 0, 0, 0);
    state.ResumeTiming();
    if (LoadInstanceBodies(counts, &tr) != 0) return state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
  SetInstanceCacheHooks(nullptr);
}

}  // namespace

BENCHMARK(BM_StoreInstanceBodies)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInstanceBodies)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
