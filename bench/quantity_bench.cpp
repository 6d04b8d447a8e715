// The listing's quantity calculators. AddWallValQty over a plan of about 1,000, 4,000 and 16,000
// walls: rows of long walls, each with a short wall abutting its middle (a T-junction), every long
// wall added as a listing adds it, the walls joined to each wall gathered once per pass. Reported
// per wall: flat across the sizes, since no wall scans the wall table. CalcPolyQty of polygons of
// 100 to 10,000 vertices with a hole: linear.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "listing/list_run.h"
#include "listing/list_val_arrays.h"
#include "listing/poly_quantities.h"
#include "listing/wall_val_qty.h"
#include "plandraw/draw_target.h"
#include "platform/toolbox/memory.h"

namespace {

int32_t NewQtyRec(ElemTypeCode type) {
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

int32_t QtyNode(Coord p) {
  const int32_t i = NewQtyRec(kNodeType);
  reinterpret_cast<Node*>(GetElemRec(kNodeType, i))->pos = p;
  return i;
}

int32_t QtyWall(Coord a, Coord b, double thick) {
  const int32_t i = NewQtyRec(kWallType);
  Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, i));
  w->begNode = QtyNode(a);
  w->endNode = QtyNode(b);
  w->thick = thick;
  w->height = 3.0;
  w->fillInd = 1;
  w->fillPen = 1;
  UpdWallDir(w);
  return i;
}

// n / 2 long walls in rows of 20, each with a stub abutting its top face; the long walls' indexes.
std::vector<int32_t> BuildTees(int32_t n) {
  NewElemTables();
  InitMemoHeap();
  std::vector<int32_t> longWalls;
  for (int32_t i = 0; i < n / 2; ++i) {
    const double x = 6.0 * (i % 20), y = 6.0 * (i / 20);
    const int32_t w = QtyWall({x, y}, {x + 4, y}, 0.3);
    const int32_t stub = QtyWall({x + 2, y + 0.3}, {x + 2, y + 3}, 0.2);
    reinterpret_cast<Wall*>(GetElemRec(kWallType, stub))->conWall1 = w;
    longWalls.push_back(w);
  }
  return longWalls;
}

void BM_AddWallValQty(benchmark::State& state) {
  const std::vector<int32_t> walls = BuildTees(static_cast<int32_t>(state.range(0)));
  ResetDrawTarget();
  SetScreenMapping(0.001, 0.001, 0.0, 0.0);
  ListRun run{};
  SetCurListRun(&run);
  NewListValArrays();
  tb::SetHandleSize(run.vals[kWallValArr].data, static_cast<tb::Size>(sizeof(WallVals)));
  run.vals[kWallValArr].count = 1;
  run.vals[kWallValArr].capacity = 1;
  double total = 0.0;
  for (auto _ : state) {
    std::memset(*run.vals[kWallValArr].data, 0, sizeof(WallVals));
    EmptyListValArrays();  // a story pass: the junctions are gathered again
    run.vals[kWallValArr].count = 1;
    for (int32_t w : walls) {
      Wall rec;
      std::memcpy(&rec, GetElemRec(kWallType, w), sizeof rec);
      AddWallValQty(w, 0, &rec);
    }
    total = reinterpret_cast<const WallVals*>(*run.vals[kWallValArr].data)->surfaceA;
    benchmark::DoNotOptimize(total);
  }
  DisposeListValArrays();
  SetCurListRun(nullptr);
  ResetScreenMapping();
  state.counters["surface A"] = total;
  state.counters["per wall"] = benchmark::Counter(static_cast<double>(walls.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(static_cast<int64_t>(walls.size()));
}

void BM_CalcPolyQty(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  NewElemTables();
  InitMemoHeap();
  // An n-gon of radius 10 with a square hole; slot 0 unused, contours closed.
  std::vector<Coord> pts{{0, 0}};
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / n;
    pts.push_back({10 * std::cos(a), 10 * std::sin(a)});
  }
  pts.push_back(pts[1]);
  const int32_t outer = static_cast<int32_t>(pts.size()) - 1;
  for (Coord c : {Coord{-1, -1}, Coord{-1, 1}, Coord{1, 1}, Coord{1, -1}, Coord{-1, -1}}) pts.push_back(c);
  const int32_t ends[] = {0, outer, static_cast<int32_t>(pts.size()) - 1};
  PolySubRec poly{};
  poly.poly = NewPolyMemoInd();
  if (poly.poly == 0 || !WritePolyMemoFromPtrs(poly.poly, pts.data(), ends, nullptr, ends[2], 2, 0)) {
    state.SkipWithError("the polygon could not be made");
    return;
  }
  double area = 0.0;
  for (auto _ : state) {
    double perimeter = 0, volume = 0, holesArea = 0, holesPerimeter = 0;
    int32_t edges = 0;
    CalcPolyQty(&poly, nullptr, 0.2, 122, &perimeter, &area, &volume, &holesArea, &edges, &holesPerimeter);
    benchmark::DoNotOptimize(area);
  }
  state.counters["area"] = area;
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_AddWallValQty)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CalcPolyQty)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();
