// Storing and reading element records, and the record heap under allocation churn and compaction.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"

namespace {

// Stores n walls, then reads them all back and checks their checksums.
void BM_PutAndReadWalls(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    NewElemTables();
    Wall rec;
    std::memset(&rec, 0, sizeof rec);
    rec.head.state = 1;
    for (int32_t i = 0; i < n; ++i) {
      rec.head.index = 0;
      rec.height = i;
      PutWallRec(NewWallInd(), &rec);
    }
    double sum = 0;
    int32_t ok = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const Wall* w = reinterpret_cast<const Wall*>(GetWallRec(i));
      sum += w->height;
      ok += IsElemCheckSumOK(w);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(ok);
    DisposeElemTables();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PutAndReadWalls)->Arg(100)->Arg(5000);

// Field changes in place, each refreshing the checksum and time stamp.
void BM_SetFieldChurn(benchmark::State& state) {
  NewElemTables();
  for (int i = 0; i < 1000; ++i) NewLineInd();
  int32_t v = 0;
  for (auto _ : state) {
    for (int32_t i = 1; i <= 1000; ++i) {
      ++v;
      SetLineField(i, 1201, &v);
    }
  }
  DisposeElemTables();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SetFieldChurn);

// Polygons written, freed at random and rewritten, with a compaction every round.
void BM_HeapChurnAndCompaction(benchmark::State& state) {
  const auto live = static_cast<int32_t>(state.range(0));
  std::vector<Coord> pts(33);
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = {double(i), double(i % 7)};
  for (auto _ : state) {
    NewElemTables();
    InitMemoHeap();
    std::vector<int32_t> inds;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < live; ++i) {
      const int32_t ind = NewPolyMemoInd();
      const int32_t n = 1 + i % 32;
      const int32_t ends[2] = {0, n};
      WritePolyMemoFromPtrs(ind, pts.data(), ends, nullptr, n, 1, 0);
      inds.push_back(ind);
    }
    for (int round = 0; round < 4; ++round) {
      for (int32_t k = 0; k < live / 2; ++k) {
        seed = seed * 1103515245u + 12345u;
        const int32_t ind = inds[(seed >> 8) % inds.size()];
        SetMemoOwner(ind, 0);
        const int32_t fresh = NewPolyMemoInd();
        const int32_t n = 1 + static_cast<int32_t>(seed % 32);
        const int32_t ends[2] = {0, n};
        WritePolyMemoFromPtrs(fresh, pts.data(), ends, nullptr, n, 1, 0);
        inds[(seed >> 8) % inds.size()] = fresh;
      }
      CompactMemoHeap(MemoHeapHdl());
    }
    int64_t points = 0;
    for (int32_t ind : inds) points += GetPolyPointCount(ind);
    benchmark::DoNotOptimize(points);
    DisposeElemTables();
  }
  state.SetItemsProcessed(state.iterations() * live * 3);
}
BENCHMARK(BM_HeapChurnAndCompaction)->Arg(200)->Arg(2000);

}  // namespace
