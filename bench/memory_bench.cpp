// Handle allocation, resizing and disposal, and slot allocation in a growing element table; handle
// checks among many live handles, growth in small steps beside realloc, purging among many handles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "platform/toolbox/memory.h"

namespace {

void BM_HandleAllocResizeDispose(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    tb::Handle h = NewHdl(size);
    h = ReSizeHdl(h, size * 2);
    benchmark::DoNotOptimize(h);
    DisposeHdl(h);
  }
}
BENCHMARK(BM_HandleAllocResizeDispose)->Arg(16)->Arg(1024)->Arg(64 * 1024);

void BM_HandleGrowByAppends(benchmark::State& state) {
  for (auto _ : state) {
    tb::Handle h = NewHdl(0);
    for (int32_t i = 1; i <= 1000; ++i) SetHdlSize(h, i * 16);
    DisposeHdl(h);
  }
}
BENCHMARK(BM_HandleGrowByAppends);

void BM_NewElemIndOnGrowingTable(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    NewElemTables();
    for (int32_t i = 0; i < n; ++i) {
      int32_t ind = NewWallInd();
      GetWallRec(ind)->state = 1;
    }
    benchmark::DoNotOptimize(GetWallRec(n));
    DisposeElemTables();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NewElemIndOnGrowingTable)->Arg(1000)->Arg(20000);

void BM_RecordAccess(benchmark::State& state) {
  NewElemTables();
  for (int32_t i = 0; i < 1000; ++i) GetLineRec(NewLineInd())->state = 1;
  int64_t sum = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i <= 1001; ++i) sum += GetLineRec(i)->state;
  }
  benchmark::DoNotOptimize(sum);
  DisposeElemTables();
}
BENCHMARK(BM_RecordAccess);

// Every call checks its handle: GetHandleSize of the newest handle while n handles live.
void BM_CheckNewestHandle(benchmark::State& state) {
  std::vector<tb::Handle> many(static_cast<size_t>(state.range(0)));
  for (auto& h : many) h = tb::NewEmptyHandle();
  tb::Handle newest = tb::NewHandle(16);
  int64_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) sum += tb::GetHandleSize(newest);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 100);
  tb::DisposeHandle(newest);
  for (tb::Handle h : many) tb::DisposeHandle(h);
}
BENCHMARK(BM_CheckNewestHandle)->Arg(1000)->Arg(1000000);

// A handle grown to 4 MB in 4 KB steps, and the same growth through realloc.
void BM_HandleGrownInSteps(benchmark::State& state) {
  for (auto _ : state) {
    tb::Handle h = NewHdl(0);
    for (int32_t size = 4096; size <= 4 << 20; size += 4096) {
      SetHdlSize(h, size);
      (*h)[size - 1] = 1;
    }
    DisposeHdl(h);
  }
}
BENCHMARK(BM_HandleGrownInSteps)->Unit(benchmark::kMillisecond);

void BM_ReallocGrownInSteps(benchmark::State& state) {
  for (auto _ : state) {
    char* p = nullptr;
    for (size_t size = 4096; size <= 4 << 20; size += 4096) {
      p = static_cast<char*>(std::realloc(p, size));
      p[size - 1] = 1;
    }
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_ReallocGrownInSteps)->Unit(benchmark::kMillisecond);

// Purging when n handles live and ten of them are purgeable: the ten blocks are made again and
// purged each time.
void BM_PurgeAmongManyHandles(benchmark::State& state) {
  std::vector<tb::Handle> many(static_cast<size_t>(state.range(0)));
  for (auto& h : many) h = tb::NewEmptyHandle();
  std::vector<tb::Handle> purgeable(10);
  for (auto& h : purgeable) {
    h = tb::NewHandle(1024);
    tb::HPurge(h);
  }
  for (auto _ : state) {
    for (tb::Handle h : purgeable) {
      if (*h == nullptr) tb::ReallocateHandle(h, 1024);
    }
    tb::PurgeMem(0);
  }
  for (tb::Handle h : purgeable) tb::DisposeHandle(h);
  for (tb::Handle h : many) tb::DisposeHandle(h);
}
BENCHMARK(BM_PurgeAmongManyHandles)->Arg(1000)->Arg(1000000);

}  // namespace
