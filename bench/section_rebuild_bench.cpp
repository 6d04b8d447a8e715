// The conversion that ends a section window's rebuild: a section across n walls, each cut square into
// four generated outline lines and one cut fill tagged with its wall's unique id, turned into one
// virtual symbol per wall (SectElemsToVirtSy) at 500, 2,000 and 5,000 walls. The counter "per_wall"
// is the time per wall in microseconds; a per-wall time that grows with n shows a conversion that
// walks every generated element once per source. A run that made fewer symbols than walls fails.
#include <benchmark/benchmark.h>

#include <cstring>

#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/window_services.h"
#include "program_setup.h"
#include "views3d/sections/sect_elems.h"

namespace {

constexpr int32_t kFirstUnId = 1000;

// The plan's walls 0.2 thick and 3 high, 1 m apart along the section, and their generated drawing.
bool BuildSection(int32_t walls) {
  if (!NewElemTables()) return false;
  std::memset(PlanDbCounts(), 0, sizeof(int32_t) * kElemCountWords);
  std::memset(PlanDbHdls(), 0, sizeof(tb::Handle) * kElemHdlSlots);
  SetDbWinKind(kFloorPlanWinKind);
  InitMemoHeap();
  for (int32_t w = 0; w < walls; ++w) {
    const int32_t unId = kFirstUnId + w;
    Wall wall{};
    wall.head.state = 1;
    wall.head.layer = 1;
    wall.head.unId = unId;
    PutWallRec(NewWallInd(), &wall);
    const double x = 1.0 * w;
    const Coord c[4] = {{x, 0}, {x + 0.2, 0}, {x + 0.2, 3}, {x, 3}};
    for (int k = 0; k < 4; ++k) {
      Line l{};
      l.head.state = 1;
      l.head.layer = 1;
      l.beg = c[k];
      l.end = c[(k + 1) % 4];
      l.lineType = 1;
      l.word104 = static_cast<uint32_t>(unId);
      PutLineRec(NewLineInd(), &l);
    }
    Hatch h{};
    h.head.state = 1;
    h.head.layer = 1;
    h.word172 = static_cast<uint32_t>(unId);
    h.poly.poly = NewPolyMemoInd();
    const Coord coords[6] = {{0, 0}, c[0], c[1], c[2], c[3], c[0]};
    const int32_t ends[2] = {0, 5};
    if (!WritePolyMemoFromPtrs(h.poly.poly, coords, ends, nullptr, 5, 1, 0)) return false;
    h.poly.pointCount = 5;
    h.poly.contourCount = 1;
    PutHatchRec(NewHatchInd(), &h);
  }
  return true;
}

int32_t LiveSymbols() {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const ElemHead* v = GetVirtSyRec(i);
    n += v != nullptr && v->state > 0 ? 1 : 0;
  }
  return n;
}

void BM_SectElemsToVirtSy(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  const auto walls = static_cast<int32_t>(state.range(0));
  int32_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool built = BuildSection(walls);
    state.ResumeTiming();
    if (!built) {
      state.SkipWithError("the section's drawing could not be made");
      break;
    }
    SectElemsToVirtSy();
    state.PauseTiming();
    made = LiveSymbols();
    DisposeElemTables();
    state.ResumeTiming();
    if (made != walls) {
      state.SkipWithError("not every wall became a virtual symbol");
      break;
    }
  }
  benchmark::DoNotOptimize(made);
  state.counters["per_wall"] =
      benchmark::Counter(static_cast<double>(walls), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["walls"] = walls;
}
BENCHMARK(BM_SectElemsToVirtSy)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
