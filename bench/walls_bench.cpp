// The outlines of all walls of a plan: a square grid of k x k rooms (2 k (k + 1) walls joined at
// their nodes) with about 1k, 5k and 20k walls, every outline computed as the outline refresh does
// it. Within a pass the neighbours of each wall come from an index of the walls by node; without
// one every wall is looked at for every wall. The growth of both is reported.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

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

// The grid for about n walls; the number of walls.
int32_t BuildWallGrid(int32_t n) {
  int32_t k = 1;
  while (2 * k * (k + 1) < n) ++k;
  NewElemTables();
  InitMemoHeap();
  std::vector<int32_t> node;
  for (int32_t y = 0; y <= k; ++y) {
    for (int32_t x = 0; x <= k; ++x) {
      const int32_t i = NewRec(kNodeType);
      reinterpret_cast<Node*>(GetElemRec(kNodeType, i))->pos = Coord{4.0 * x, 4.0 * y};
      node.push_back(i);
    }
  }
  auto wall = [](int32_t a, int32_t b) {
    const int32_t i = NewRec(kWallType);
    Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, i));
    w->begNode = a;
    w->endNode = b;
    w->thick = 0.25;
    w->height = 3.0;
    w->fillInd = 1;
    w->fillPen = 1;
    UpdWallDir(w);
  };
  for (int32_t y = 0; y <= k; ++y) {
    for (int32_t x = 0; x <= k; ++x) {
      const int32_t here = node[static_cast<size_t>(y * (k + 1) + x)];
      if (x < k) wall(here, node[static_cast<size_t>(y * (k + 1) + x + 1)]);
      if (y < k) wall(here, node[static_cast<size_t>((y + 1) * (k + 1) + x)]);
    }
  }
  return GetElemCount(kWallType, nullptr, false);
}

void RunOutlines(benchmark::State& state, bool pass) {
  const int32_t count = BuildWallGrid(static_cast<int32_t>(state.range(0)));
  ResetDrawTarget();
  gDrawTarget() = kTargetWallOutline;
  SetScreenMapping(0.001, 0.001, 0.0, 0.0);
  Coord corners[5];
  for (auto _ : state) {
    auto all = [&] {
      for (int32_t i = 1; i <= count; ++i) CalcWallPoly(i, corners, nullptr, nullptr, 1, 5);
    };
    if (pass) {
      WallNeighbourPass p;
      all();
    } else {
      all();
    }
    benchmark::DoNotOptimize(corners);
  }
  state.SetComplexityN(count);
  state.counters["walls"] = count;
  ResetDrawTarget();
  ResetScreenMapping();
  DisposeElemTables();
}

void BM_AllWallOutlines(benchmark::State& state) { RunOutlines(state, true); }
BENCHMARK(BM_AllWallOutlines)->Arg(1000)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_AllWallOutlinesScanningEveryWall(benchmark::State& state) { RunOutlines(state, false); }
BENCHMARK(BM_AllWallOutlinesScanningEveryWall)->Arg(1000)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
