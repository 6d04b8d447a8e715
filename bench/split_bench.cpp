// The splitting commands' hot paths: the polygon cut of a slab with 500 holes (about 16,000 points)
// into its pieces on both sides of a line; the fillet of one vertex of a 10,000-point polygon; and
// the trim of a line among 1,000 and 10,000 lines on screen, whose intersection search reads only the
// snap-grid cells near the click, so that its time does not grow with the number of lines.
// Each runs a fixed number of times: its setup, untimed, costs far more than the work timed, and a
// run timed to a least total would repeat the setup for minutes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/elem_index_maps.h"
#include "edit/poly_fillet.h"
#include "edit/split_command.h"
#include "edit/trim_command.h"
#include "windows/snap_grid.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_startup.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void FreshPlan() {
  NewElemTables();
  InitMemoHeap();
  ResetUndoLog();
  SetUndoLogging(true);
  ClearMemFullFlag();
}

// An outline of 60 x 50 with 500 holes of 31 points each (16,505 points in all).
int32_t BuildHoledSlab() {
  std::vector<Coord> pts{{0, 0}, {0, 0}, {60, 0}, {60, 50}, {0, 50}, {0, 0}};
  std::vector<int32_t> ends{0, 5};
  for (int32_t k = 0; k < 500; ++k) {
    const double cx = 1.2 + 2.4 * (k % 25), cy = 1.2 + 2.4 * (k / 25);
    const int32_t first = static_cast<int32_t>(pts.size());
    for (int32_t i = 0; i < 30; ++i) {
      const double a = -2 * kPi * i / 30;  // clockwise, as holes are
      pts.push_back(Coord{cx + 0.5 * std::cos(a), cy + 0.5 * std::sin(a)});
    }
    pts.push_back(pts[first]);
    ends.push_back(static_cast<int32_t>(pts.size()) - 1);
  }
  const int32_t n = static_cast<int32_t>(pts.size()) - 1;
  const int32_t block = NewPolyMemoInd();
  WritePolyMemoFromPtrs(block, pts.data(), ends.data(), nullptr, n, static_cast<int32_t>(ends.size()) - 1, 0);
  Ceil c;
  std::memset(&c, 0, sizeof c);
  c.head.state = 1;
  c.head.unId = GetNewUnId();
  c.poly.poly = block;
  c.poly.pointCount = n;
  c.poly.contourCount = static_cast<int32_t>(ends.size()) - 1;
  const int32_t ind = NewCeilInd();
  PutCeilRec(ind, &c);
  return ind;
}

void BM_SplitPolyElemSlabWithHoles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FreshPlan();
    const int32_t slab = BuildHoledSlab();
    BegUndoStep(1039);
    state.ResumeTiming();
    const bool split = SplitPolyElem(11, slab, LineSeg{{-1, 25.3}, {61, 25.3}}, Coord{30, 40});
    benchmark::DoNotOptimize(split);
    state.PauseTiming();
    EndUndoStep(1039);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SplitPolyElemSlabWithHoles)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_FilletPolyVertex(benchmark::State& state) {
  const int32_t n = 10000;
  std::vector<Coord> pts{{0, 0}};
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    const double r = i % 2 == 0 ? 100.0 : 99.0;  // a star: every vertex is a corner
    pts.push_back(Coord{r * std::cos(a), r * std::sin(a)});
  }
  pts.push_back(pts[1]);
  const int32_t ends[2] = {0, n + 1};
  FreshPlan();
  for (auto _ : state) {
    state.PauseTiming();
    PolySubRec sub{};
    sub.poly = NewPolyMemoInd();
    WritePolyMemoFromPtrs(sub.poly, pts.data(), ends, nullptr, n + 1, 1, 0);
    sub.pointCount = n + 1;
    sub.contourCount = 1;
    FilletRadius() = 0.5 * MaxFilletRadius(&sub, n / 2);
    state.ResumeTiming();
    benchmark::DoNotOptimize(FilletPolyVertex(&sub, n / 2));
    state.PauseTiming();
    DisposePolyMemo(sub.poly);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FilletPolyVertex)->Iterations(500)->Unit(benchmark::kMicrosecond);

// n lines scattered over a 400 x 300 pixel window (one model unit a pixel), all registered in the
// snap grid, and the trimmed line across the middle crossed by two near the click.
void BM_DoTrimCmd(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  NewSnapGridMap();
  const tb::Rect grid{0, 0, 300, 400};
  for (auto _ : state) {
    state.PauseTiming();
    FreshPlan();
    InitSnapGrid(&grid);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, 400), y(-300, 0);
    auto add = [](Coord a, Coord b) {
      Line l;
      std::memset(&l, 0, sizeof l);
      l.head.state = 1;
      l.head.unId = GetNewUnId();
      l.beg = a;
      l.end = b;
      const int32_t ind = NewLineInd();
      PutLineRec(ind, &l);
      AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, SnapRef{26, 0, 0, ind});
      return ind;
    };
    const int32_t own = add({10, -150}, {390, -150});
    add({190, -100}, {190, -200});
    add({210, -100}, {210, -200});
    for (int32_t i = 0; i < n; ++i) {
      const Coord a{x(rng), y(rng)};
      add(a, Coord{a.x + 5, a.y + 5});
    }
    CursorHit() = SelItem{26, 0, 1, own};
    state.ResumeTiming();
    DoTrimCmd(true, Coord{200, -150});
  }
  DisposeSnapGrid();
  DisposeSnapGridMap();
}
BENCHMARK(BM_DoTrimCmd)->Arg(1000)->Arg(10000)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace
