// The element tables of a plan of n walls, each on two nodes with a window, written and read in the
// previous version's record layouts against the current layouts, through the memory stream, for 10k
// and 100k walls. What counts is the ratio (counters read_ratio and write_ratio: previous layout time
// over current layout time), which should stay a small constant: the previous layouts cost one extra
// pass over the records each way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/plan_stream.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "planfile/plan_save.h"
#include "planfile/prev_layout.h"
#include "planfile/section_readers.h"
#include "platform/toolbox/memory.h"

namespace {

int32_t NewRec(ElemTypeCode type) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  const int32_t ind = NewElemIndOfType(type);
  if (info == nullptr || ind == 0) return 0;
  ElemHead head{};
  head.state = 1;
  head.tag = info->tag;
  head.recSize = info->recSize;
  head.index = ind;
  head.layer = 1;
  std::memcpy(GetElemRec(type, ind), &head, sizeof head);
  return ind;
}

void BuildWallsWithWindows(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = NewRec(kNodeType), b = NewRec(kNodeType);
    reinterpret_cast<Node*>(GetElemRec(kNodeType, a))->pos = Coord{3.0 * i, 0};
    reinterpret_cast<Node*>(GetElemRec(kNodeType, b))->pos = Coord{3.0 * i + 2, 0};
    const int32_t w = NewRec(kWallType);
    const int32_t o = NewRec(kWindType);
    Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
    wall->begNode = a;
    wall->endNode = b;
    wall->firstWind = o;
    reinterpret_cast<Wind*>(GetElemRec(kWindType, o))->ownerLink = -w;
  }
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Writes the tables to a new memory block in one layout; the block.
tb::Handle WriteTables(bool prev, double* seconds) {
  tb::Handle block = tb::NewHandle(0);
  BeginPlanMemWrite(block);
  const auto t0 = std::chrono::steady_clock::now();
  if (prev) WritePrevElemTables();
  else WriteElemTables(false);
  *seconds += Seconds(t0);
  EndPlanMemWrite();
  return block;
}

// Reads the block's sections into empty tables.
void ReadTables(tb::Handle block, bool prev, double* seconds) {
  NewElemTables();
  BeginPlanMemRead(block);
  const auto t0 = std::chrono::steady_clock::now();
  for (;;) {
    int16_t id = 0;
    int32_t length = 0;
    if (GetSectHead(&id, &length) != 0) break;
    if ((prev ? ReadOldBlockSect(id, length) : ReadElemTableSect(id, length)) != 0) break;
  }
  *seconds += Seconds(t0);
  EndPlanMemRead();
}

void BM_PrevLayoutAgainstCurrent(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  double writePrev = 0, writeCur = 0, readPrev = 0, readCur = 0;
  for (auto _ : state) {
    NewElemTables();
    InitMemoHeap();
    BuildWallsWithWindows(n);
    tb::Handle cur = WriteTables(false, &writeCur);
    tb::Handle prev = WriteTables(true, &writePrev);
    ReadTables(cur, false, &readCur);
    ReadTables(prev, true, &readPrev);
    benchmark::DoNotOptimize(GetElemCount(kWallType, nullptr, false));
    tb::DisposeHandle(cur);
    tb::DisposeHandle(prev);
  }
  state.counters["write_ratio"] = writeCur > 0 ? writePrev / writeCur : 0;
  state.counters["read_ratio"] = readCur > 0 ? readPrev / readCur : 0;
  DisposeElemTables();
}
BENCHMARK(BM_PrevLayoutAgainstCurrent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
