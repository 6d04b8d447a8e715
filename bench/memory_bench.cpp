// Handle allocation, resizing and disposal, and slot allocation in a growing element table.
#include <benchmark/benchmark.h>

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

}  // namespace
