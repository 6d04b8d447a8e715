// The 3D window's hotspot registration over 5,000 to 20,000 wall bodies, full and incremental (the
// point list is a pixel hash, so the time grows linearly); the collection of a slab of 2,000 vertices;
// and the stretch of 5,000 lines whose begins lie inside the marquee.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "M/store/body_elems.h"
#include "M/store/model_arrays.h"
#include "base/handle_utils.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/3d/hotspots_3d.h"
#include "edit/edit_xform.h"
#include "edit/stretch_command.h"
#include "windows/snap_grid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// In the order top, left, bottom, right: 400 wide and 300 high. The plan points below use negative
// y to fall inside it.
const tb::Rect kGrid{0, 0, 300, 400};

// An empty plan (the tables of the one before given back).
void FreshPlan() {
  DisposeElemTables();
  NewElemTables();
  InitMemoHeap();
  ResetUndoLog();
  SetUndoLogging(true);
  ClearMemFullFlag();
}

// Writes a node for each end, then a wall that refers to both by index, and returns the wall's
// index. The points must differ, because the direction is divided by their distance: (200, -150)
// to (201.5, -150) has length 1.5 and direction (1, 0).
int32_t AddWall(Coord a, Coord b) {
  Node n{};
  n.head.state = 1;
  n.useCount = 1;
  n.pos = a;
  const int32_t n1 = NewNodeInd();
  PutNodeRec(n1, &n);
  // The same record serves for the second node; only its position changes.
  n.pos = b;
  const int32_t n2 = NewNodeInd();
  PutNodeRec(n2, &n);
  Wall w;
  std::memset(&w, 0, sizeof w);
  w.head.state = 1;
  w.head.unId = GetNewUnId();
  w.begNode = n1;
  w.endNode = n2;
  w.thick = 0.3;
  w.height = 3;
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  w.dirX = (b.x - a.x) / len;
  w.dirY = (b.y - a.y) / len;
  const int32_t ind = NewWallInd();
  PutWallRec(ind, &w);
  return ind;
}

// The body gets a matching extension record and is tied to its wall by element index, which leads
// from the body back to the plan element. Its box of ±1000 encloses the whole grid.
void AddWallBody(int32_t wall) {
  ModelBody body{};
  body.type = 1;
  body.vertFirst = body.vertLast = 1;
  const float box[6] = {-1000, -1000, -1000, 1000, 1000, 1000};
  std::memcpy(body.box, box, sizeof box);
  const int32_t b = AddModelBody(false, &body);
  ModelBext ext{};
  AddModelBext(&ext);
  SetBodyElemIndex(b, wall);
}

// n short walls on a grid over the window, each with its body.
void BuildWallModel(int32_t n) {
  FreshPlan();
  ResetModel3D();
  ResetBodyElems();
  InitSnapGrid(&kGrid);
  for (int32_t k = 0; k < n; ++k) {
    // Rows hold 200 walls, 2 units apart, so walls 1.5 long do not touch. The row number is an
    // integer division, and the + 1 keeps the last row inside the window: for n = 5000 the step is
    // 300 / 26, about 11.5, and row 24 lies at about -277.
    const double x = 400.0 * (k % 200) / 200, y = -300.0 * (k / 200) / (n / 200 + 1);
    AddWallBody(AddWall(Coord{x, y}, Coord{x + 1.5, y}));
  }
}

void BM_Register3DHotspotsFull(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  NewSnapGridMap();
  BuildWallModel(n);
  for (auto _ : state) benchmark::DoNotOptimize(Register3DHotspots(&kGrid, true));
  state.SetComplexityN(n);
}
BENCHMARK(BM_Register3DHotspotsFull)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Each pass adds one wall's body and registers what is new.
void BM_Register3DHotspotsIncremental(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  NewSnapGridMap();
  BuildWallModel(n);
  // A full registration before the timing leaves only the newly added body for the first timed
  // pass.
  Register3DHotspots(&kGrid, true);
  for (auto _ : state) {
    state.PauseTiming();
    // Walls are added at the same spot and never removed, so the model grows by one per pass while
    // the reported n stays at the starting count.
    AddWallBody(AddWall(Coord{200, -150}, Coord{201.5, -150}));
    state.ResumeTiming();
    benchmark::DoNotOptimize(Register3DHotspots(&kGrid, false));
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_Register3DHotspotsIncremental)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_CollectElem3DPointsSlab(benchmark::State& state) {
  FreshPlan();
  NewSnapGridMap();
  InitSnapGrid(&kGrid);
  const int32_t n = 2000;
  // Entry 0 is a filler, since points and contour ends count from 1. With the first vertex
  // repeated to close the outline, 2,000 vertices make 2,001 points, and the contour ends at index
  // 2001.
  std::vector<Coord> pts{{0, 0}};
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    // A circle of radius 140 about the window's middle, so x runs from 60 to 340 and y from -290
    // to -10, all within the grid.
    pts.push_back(Coord{200 + 140 * std::cos(a), -150 + 140 * std::sin(a)});
  }
  pts.push_back(pts[1]);
  const int32_t ends[2] = {0, n + 1};
  Ceil c;
  std::memset(&c, 0, sizeof c);
  c.head.state = 1;
  c.thick = 0.3;
  c.poly.poly = NewPolyMemoInd();
  WritePolyMemoFromPtrs(c.poly.poly, pts.data(), ends, nullptr, n + 1, 1, 0);
  c.poly.pointCount = n + 1;
  c.poly.contourCount = 1;
  const int32_t slab = NewCeilInd();
  PutCeilRec(slab, &c);
  for (auto _ : state) {
    // Without the reset, later passes would meet the points registered by earlier ones. Its cost
    // is part of the measured time.
    ResetSnapGrid(&kGrid);
    benchmark::DoNotOptimize(CollectElem3DPoints(kCeilType, slab, kCollectRegister));
  }
}
BENCHMARK(BM_CollectElem3DPointsSlab)->Unit(benchmark::kMicrosecond);

// 5,000 selected lines whose begins lie in the area: each stretched by copy in one undo step.
void BM_StretchSelection(benchmark::State& state) {
  const int32_t n = 5000;
  AreaShape area{};
  area.kind = 1;
  area.box = Box{-1, -1, 1, 1};
  for (auto _ : state) {
    state.PauseTiming();
    // The stretch changes the plan, so each pass rebuilds it, outside the timing.
    FreshPlan();
    for (int32_t k = 0; k < n; ++k) {
      Line l;
      std::memset(&l, 0, sizeof l);
      l.head.state = 1;
      l.head.unId = GetNewUnId();
      const double a = 2 * kPi * k / n;
      // Begins lie at radius 0.5, inside the ±1 box, and ends at radius 5, outside it, so only one
      // end of each line is caught.
      l.beg = Coord{0.5 * std::cos(a), 0.5 * std::sin(a)};
      l.end = Coord{5 * std::cos(a), 5 * std::sin(a)};
      PutLineRec(NewLineInd(), &l);
    }
    // Opened after the lines are made, so their creation is not part of this step. EndUndoStep
    // must be given the same number.
    BegUndoStep(1006);
    tb::Handle flags = GetSelFlagsOfType(kLineType, nullptr);
    // Flags are set by line index, counting from 1, which relies on the fresh tables holding just
    // these lines.
    for (int32_t k = 1; k <= n; ++k) SetFlag(flags, k, true);
    CurEditXform().kind = kXformStretch;
    CurEditXform().vector = Coord{0.25, 0};
    state.ResumeTiming();
    StretchSelection(&area);
    state.PauseTiming();
    EndUndoStep(1006);
    // The edit transformation is shared state, so it is cleared before the next pass sets it
    // again.
    ClearEditXform();
    state.ResumeTiming();
  }
  DisposeElemTables();
}
BENCHMARK(BM_StretchSelection)->Unit(benchmark::kMillisecond);

}  // namespace
