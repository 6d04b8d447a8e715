// Storing and reading element records, and the record heap under allocation churn and compaction.
// The heap cases come in pairs with the same work done by malloc/free (BM_Malloc...), so that the
// ratio of the two is visible in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "platform/toolbox/memory.h"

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

// Payload sizes of the heap cases: 8 to 512 bytes in steps of 8 from a fixed sequence.
std::vector<int32_t> PayloadSizes(size_t n, uint32_t seed) {
  std::vector<int32_t> out(n);
  for (auto& s : out) {
    seed = seed * 1103515245u + 12345u;
    s = 8 + static_cast<int32_t>((seed >> 9) % 64) * 8;
  }
  return out;
}

const char* SourceBytes() {
  static std::vector<char> bytes(4096, 'm');
  return bytes.data();
}

// Random picks of the churn cases.
std::vector<uint32_t> Picks(size_t n, uint32_t live) {
  std::vector<uint32_t> out(n);
  uint32_t seed = 777;
  for (auto& p : out) {
    seed = seed * 1664525u + 1013904223u;
    p = (seed >> 8) % live;
  }
  return out;
}

int32_t NewPictBlock(int32_t bytes) {
  const int32_t ind = NewPictMemoInd();
  PutPictMemoFrom(ind, SourceBytes(), bytes);
  return ind;
}

// n blocks written into a fresh heap (grown from its first 4000 bytes).
void BM_MemoBuild(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const std::vector<int32_t> sizes = PayloadSizes(n, 1);
  for (auto _ : state) {
    NewElemTables();
    InitMemoHeap();
    for (int32_t s : sizes) benchmark::DoNotOptimize(NewPictBlock(s));
    DisposeElemTables();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_MemoBuild)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MallocBuild(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const std::vector<int32_t> sizes = PayloadSizes(n, 1);
  std::vector<char*> blocks(n);
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      blocks[i] = static_cast<char*>(std::malloc(static_cast<size_t>(sizes[i]) + 16));
      std::memcpy(blocks[i] + 16, SourceBytes(), static_cast<size_t>(sizes[i]));
    }
    benchmark::DoNotOptimize(blocks.data());
    for (char* b : blocks) std::free(b);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_MallocBuild)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// n blocks written, then 2n times a block picked at random freed and a new one written, with the
// heap compacted after every n of them; building is part of the measured work. The same work by
// malloc/free follows, and BM_ChurnRatio runs both in one process and reports heap / malloc.
struct ChurnCase {
  std::vector<int32_t> sizes, later;
  std::vector<uint32_t> picks;
  explicit ChurnCase(size_t n)
      : sizes(PayloadSizes(n, 1)), later(PayloadSizes(2 * n, 2)), picks(Picks(2 * n, static_cast<uint32_t>(n))) {}
};

// With verify, returns whether every live block still holds its bytes at the end (the check is no part
// of the work timed).
bool MemoChurnOnce(const ChurnCase& c, std::vector<int32_t>& inds, bool verify = false) {
  const size_t n = c.sizes.size();
  inds.resize(n);
  NewElemTables();
  InitMemoHeap();
  for (size_t i = 0; i < n; ++i) inds[i] = NewPictBlock(c.sizes[i]);
  for (size_t k = 0; k < 2 * n; ++k) {
    int32_t& ind = inds[c.picks[k]];
    SetMemoOwner(ind, 0);
    ind = NewPictBlock(c.later[k]);
    if ((k + 1) % n == 0) CompactMemoHeap(MemoHeapHdl());
  }
  bool ok = true;
  for (size_t i = 0; verify && i < inds.size(); ++i) {
    const int32_t ind = inds[i];
    tb::Handle h = nullptr;
    ok = ok && GetPictMemo(ind, &h) && h != nullptr && tb::GetHandleSize(h) >= 8 && (*h)[0] == 'm' && (*h)[7] == 'm';
    if (h != nullptr) tb::DisposeHandle(h);
  }
  DisposeElemTables();
  return ok;
}

void MallocChurnOnce(const ChurnCase& c, std::vector<char*>& blocks) {
  const size_t n = c.sizes.size();
  blocks.resize(n);
  auto fill = [](int32_t size) {
    char* b = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 16));
    std::memcpy(b + 16, SourceBytes(), static_cast<size_t>(size));
    return b;
  };
  for (size_t i = 0; i < n; ++i) blocks[i] = fill(c.sizes[i]);
  for (size_t k = 0; k < 2 * n; ++k) {
    char*& b = blocks[c.picks[k]];
    std::free(b);
    b = fill(c.later[k]);
  }
  benchmark::DoNotOptimize(blocks.data());
  for (char* b : blocks) std::free(b);
}

void BM_MemoChurn(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const ChurnCase c(n);
  std::vector<int32_t> inds;
  for (auto _ : state) MemoChurnOnce(c, inds);
  if (!MemoChurnOnce(c, inds, true)) state.SkipWithError("a block lost its bytes");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(3 * n));
}
BENCHMARK(BM_MemoChurn)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MallocChurn(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const ChurnCase c(n);
  std::vector<char*> blocks;
  for (auto _ : state) MallocChurnOnce(c, blocks);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(3 * n));
}
BENCHMARK(BM_MallocChurn)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Both churns in turn in every iteration, each timed by the thread's CPU clock (the machine is
// shared, so wall times of separate runs do not compare): the counter ratio is heap / malloc.
void BM_ChurnRatio(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const ChurnCase c(n);
  std::vector<int32_t> inds;
  std::vector<char*> blocks;
  double memo = 0.0, plain = 0.0;
  for (auto _ : state) {
    const double t0 = ThreadCpuSeconds();
    MemoChurnOnce(c, inds);
    const double t1 = ThreadCpuSeconds();
    MallocChurnOnce(c, blocks);
    memo += t1 - t0;
    plain += ThreadCpuSeconds() - t1;
  }
  state.counters["ratio"] = plain > 0.0 ? memo / plain : 0.0;
  if (!MemoChurnOnce(c, inds, true)) state.SkipWithError("a block lost its bytes");
}
BENCHMARK(BM_ChurnRatio)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Compaction of a heap of 40k blocks (about 6.5 MB) in which every other block was freed; the
// reference is one memmove of the heap's bytes.
void BM_CompactHeapWithHoles(benchmark::State& state) {
  const std::vector<int32_t> sizes = PayloadSizes(40000, 3);
  for (auto _ : state) {
    state.PauseTiming();
    NewElemTables();
    InitMemoHeap();
    std::vector<int32_t> inds;
    for (int32_t s : sizes) inds.push_back(NewPictBlock(s));
    for (size_t i = 0; i < inds.size(); i += 2) SetMemoOwner(inds[i], 0);
    state.ResumeTiming();
    CompactMemoHeap(MemoHeapHdl());
    state.PauseTiming();
    DisposeElemTables();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CompactHeapWithHoles)->Unit(benchmark::kMillisecond);

void BM_MemmoveHeapBytes(benchmark::State& state) {
  const std::vector<int32_t> sizes = PayloadSizes(40000, 3);
  size_t total = 0;
  for (int32_t s : sizes) total += static_cast<size_t>(s) + 16;
  std::vector<char> heap(total + 64, 'h');
  for (auto _ : state) {
    std::memmove(heap.data(), heap.data() + 64, total);
    benchmark::DoNotOptimize(heap.data());
  }
}
BENCHMARK(BM_MemmoveHeapBytes)->Unit(benchmark::kMillisecond);

}  // namespace
