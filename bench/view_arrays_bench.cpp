// The hidden-line work arrays on large views: appending projected edges in blocks (AppendHEdges) and
// a sweep that fetches every edge and its two vertices, for 10k, 100k and 1M edges, with the arrays in
// memory and paged to scratch files under a 64 MB memory ceiling (the items counter is edges, so the
// time per edge shows whether it stays flat with size and how far paging costs); and one memory
// release (ReleaseModelPages at every level of force) over a table of 20 models.
// Run single-threaded: bench_view_arrays_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "M/store/hidden_line_arrays.h"
#include "M/store/model_slots.h"
#include "M/store/model_store.h"
#include "base/dyn_arrays.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

using namespace m3d;

constexpr int64_t kCeiling = 64LL * 1024 * 1024;
constexpr int32_t kBlockEdges = 1000;
constexpr int32_t kSweepRun = 10000;

// A scratch folder for the paged runs, removed at the end.
struct Scratch {
  std::string root;
  bool Make() {
    char templ[] = "/tmp/mxviewbenchXXXXXX";
    if (mkdtemp(templ) == nullptr) return false;
    root = templ;
    int16_t vol = 0, dir = 0;
    int32_t dirId = 0;
    if (InitFileRefs() != 0 || InitScratchRefs() != 0) return false;
    if (tb::HostPathToDirID(root, &vol, &dirId) != tb::noErr || NewDirRef(vol, dirId, &dir) != 0) return false;
    SetScratchRef(0, dir);
    return true;
  }
  ~Scratch() {
    if (root.empty()) return;
    SetScratchRef(0, 0);
    DisposeFileRefs();
    emu::RemoveHostTree(root);
  }
};

// A block of edges along a polyline: edge k joins local vertices k and k + 1.
struct EdgeBlock {
  DynArr edges{}, verts{};
  bool Make() {
    if (InitDynArr(&edges, kBlockEdges, sizeof(HEdge)) != 0 || InitDynArr(&verts, kBlockEdges + 1, sizeof(HVert)) != 0) {
      return false;
    }
    for (int32_t k = 1; k <= kBlockEdges + 1; k++) {
      const HVert v{static_cast<double>(k), 0.5 * k, 1.0, k, 0};
      if (AppendDynArrItems(&verts, &v, 1) != 0) return false;
    }
    for (int32_t k = 1; k <= kBlockEdges; k++) {
      const HEdge e{1, 0, k, k + 1, k};
      if (AppendDynArrItems(&edges, &e, 1) != 0) return false;
    }
    return true;
  }
  ~EdgeBlock() {
    FreeDynArr(&edges);
    FreeDynArr(&verts);
  }
};

bool Start(bool inMemory, Scratch* scratch) {
  if (!inMemory && !scratch->Make()) return false;
  if (InitModelStore(nullptr, nullptr, inMemory) != 0) return false;
  InstallModelBigArrServices();
  InstallGrowZone();
  if (!inMemory) tb::SetMemoryCeiling(tb::GetMemoryInUse() + kCeiling);
  return true;
}

void Stop() {
  tb::SetMemoryCeiling(0);
  RemoveGrowZone();
  ReleaseModelStore();
}

bool AppendAll(const EdgeBlock& block, int64_t n) {
  if (SizeHEdges(static_cast<int32_t>(n), static_cast<int32_t>(n + n / kBlockEdges)) != 0) return false;
  for (int64_t done = 0; done < n; done += kBlockEdges) {
    int32_t fe = 0, fv = 0;
    if (AppendHEdges(kBlockEdges, &block.edges, &fe, kBlockEdges + 1, &block.verts, &fv) != 0) return false;
  }
  return true;
}

void RunAppend(benchmark::State& state, bool inMemory) {
  const int64_t n = state.range(0);
  Scratch scratch;
  EdgeBlock block;
  if (!block.Make() || !Start(inMemory, &scratch)) {
    state.SkipWithError("no model");
    return;
  }
  for (auto _ : state) {
    if (!AppendAll(block, n)) state.SkipWithError("append refused");
  }
  state.SetItemsProcessed(state.iterations() * n);
  Stop();
}

void RunSweep(benchmark::State& state, bool inMemory) {
  const int64_t n = state.range(0);
  Scratch scratch;
  EdgeBlock block;
  if (!block.Make() || !Start(inMemory, &scratch) || !AppendAll(block, n)) {
    state.SkipWithError("no model");
    Stop();
    return;
  }
  for (auto _ : state) {
    double sum = 0;
    // As a pass reads them: a run of edges at a time, with the run of vertices they use declared.
    const int32_t count = GetHEdgeNum();
    for (int32_t first = 1; first <= count; first += kSweepRun) {
      const int32_t last = std::min(count, first + kSweepRun - 1);
      HEdge* e;
      const int32_t v1 = GetHEdge(&e, first)->v1;
      const int32_t v2 = GetHEdge(&e, last)->v2;
      SetHEdgeRange(first, last, kBigArrRead);
      SetHVertRange(v1, v2, kBigArrRead);
      for (int32_t i = first; i <= last; i++) {
        const HEdge edge = *GetHEdge(&e, i);
        HVert* v;
        sum += GetHVert(&v, edge.v1)->x;
        sum -= GetHVert(&v, edge.v2)->y;
      }
    }
    CloseHEdgeFile();
    CloseHVertFile();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  Stop();
}

void BM_AppendHEdgesInMemory(benchmark::State& state) { RunAppend(state, true); }
void BM_AppendHEdgesPaged(benchmark::State& state) { RunAppend(state, false); }
void BM_FetchSweepInMemory(benchmark::State& state) { RunSweep(state, true); }
void BM_FetchSweepPaged(benchmark::State& state) { RunSweep(state, false); }

// Twenty paged models, each with a filled edge list; one round of the release routines over all of
// them (every model current in turn, as the memory-shortage procedure visits them).
void BM_ReleaseModelPages(benchmark::State& state) {
  Scratch scratch;
  EdgeBlock block;
  if (!block.Make() || !scratch.Make() || InitModelStore(nullptr, nullptr, false) != 0) {
    state.SkipWithError("no model");
    return;
  }
  for (int16_t m = 0; m < 20; m++) {
    if (SelectModel(m, true) != 0 || !AppendAll(block, 20000)) {
      state.SkipWithError("model refused");
      ReleaseModelStore();
      return;
    }
  }
  for (auto _ : state) {
    int32_t total = 0;
    for (int16_t m = 19; m >= 0; m--) {
      SelectModel(m, false);
      ReleaseModelPages(1 << 30, &total, false, false);
      ReleaseModelPages(1 << 30, &total, true, true);
      ReleaseModelPages(1 << 30, &total, true, false);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 20);
  ReleaseModelStore();
}

BENCHMARK(BM_AppendHEdgesInMemory)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendHEdgesPaged)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSweepInMemory)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSweepPaged)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseModelPages)->Unit(benchmark::kMillisecond);

}  // namespace
