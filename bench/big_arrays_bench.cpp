// Big arrays: sequential and random element access, in memory and paged to a scratch file with a
// block much smaller than the array. The scratch files take their names from the resources: run
// with MX_RESOURCE_DIR naming the build's resources folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/big_arrays.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

// A scratch folder of its own for the run.
struct ScratchFolder {
  std::string root;
  ScratchFolder() {
    char templ[] = "/tmp/mxbenchXXXXXX";
    if (mkdtemp(templ) == nullptr) std::abort();
    root = templ;
    InitFileRefs();
    InitScratchRefs();
    int16_t vol = 0, dir = 0;
    int32_t id = 0;
    tb::HostPathToDirID(root, &vol, &id);
    NewDirRef(vol, id, &dir);
    SetScratchRef(0, dir);
  }
  ~ScratchFolder() {
    DisposeFileRefs();
    emu::RemoveHostTree(root);
  }
};

constexpr int32_t kElems = 200000;

// An array of kElems int64 elements; paged ones keep a block of 2000 elements (the ceiling stops
// the block from growing to hold everything).
bool MakeArray(BigArray* a, bool inMemory) {
  if (InitTempBigArr(a, 2000, 8, 6, inMemory) != 0) return false;
  if (!inMemory) tb::SetMemoryCeiling(tb::GetMemoryInUse() + 64 * 1024);
  int32_t first = 0;
  bool ok = AddBigArrItems(a, kElems, &first) == 0;
  SetBigArrRange(a, 1, kElems, kBigArrSeqWrite);
  for (int32_t i = 1; ok && i <= kElems; i++) *static_cast<int64_t*>(GetBigArrElem(a, i)) = i;
  SetBigArrRange(a, -1, -2, kBigArrRead);
  return ok;
}

void Sequential(benchmark::State& state) {
  ScratchFolder folder;
  BigArray a;
  if (!MakeArray(&a, state.range(0) != 0)) state.SkipWithError("array not made");
  int64_t sum = 0;
  for (auto _ : state) {
    SetBigArrRange(&a, 1, kElems, kBigArrRead);
    for (int32_t i = 1; i <= kElems; i++) sum += *static_cast<int64_t*>(GetBigArrElem(&a, i));
    SetBigArrRange(&a, -1, -2, kBigArrRead);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kElems);
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
}

void Random(benchmark::State& state) {
  ScratchFolder folder;
  // Other live handles (the second argument): paging must not cost more with many of them.
  std::vector<tb::Handle> others(static_cast<size_t>(state.range(1)));
  for (auto& h : others) h = tb::NewEmptyHandle();
  BigArray a;
  if (!MakeArray(&a, state.range(0) != 0)) state.SkipWithError("array not made");
  std::mt19937 rng(1);
  std::uniform_int_distribution<int32_t> pick(1, kElems);
  int64_t sum = 0;
  const int32_t reads = 2000;
  SetBigArrRange(&a, 1, kElems, kBigArrRead);  // keeps the scratch file open between reads
  for (auto _ : state) {
    for (int32_t k = 0; k < reads; k++) sum += *static_cast<int64_t*>(GetBigArrElem(&a, pick(rng)));
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * reads);
  tb::SetMemoryCeiling(0);
  DisposeBigArr(&a);
  for (tb::Handle h : others) tb::DisposeHandle(h);
}

BENCHMARK(Sequential)->Arg(1)->Arg(0)->ArgName("inMemory")->Unit(benchmark::kMillisecond);
BENCHMARK(Random)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({0, 100000})
    ->Args({0, 1000000})
    ->ArgNames({"inMemory", "otherHandles"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
