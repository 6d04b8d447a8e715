// The conversion of walls into the 3D model: a grid of about 1k and 10k walls joined at their nodes,
// each with two windows, converted wall by wall through the 3D-build driver into a fresh model (the
// windows' parts are not loaded, so each cuts its nominal hole); the time per wall should stay flat
// from 1k to 10k. And one wall with 1 or 300 openings: the hole step of 300 openings should cost no
// more than 300 times that of one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "M/store/model_arrays.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "primitives/model_build_driver.h"
#include "primitives/prim_driver.h"
#include "primitives/wall_conversion.h"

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

// Appends n windows along the wall, evenly spaced over its length.
void AddWindows(int32_t wallInd, double length, int32_t n) {
  int32_t prev = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t o = NewRec(kWindType);
    Wind* op = reinterpret_cast<Wind*>(GetElemRec(kWindType, o));
    op->kind = 2;
    op->width = length / (2.0 * n + 1);
    op->pos = (2.0 * k + 1.5) * op->width;
    op->height = 1.2;
    op->sillHeight = 0.9;
    op->libInd = 1;
    Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, wallInd));
    if (prev == 0) {
      w->firstWind = o;
      op->ownerLink = -wallInd;
    } else {
      reinterpret_cast<Wind*>(GetElemRec(kWindType, prev))->nextLink = o;
      op->ownerLink = prev;
    }
    prev = o;
  }
}

int32_t AddWall(int32_t a, int32_t b) {
  const int32_t i = NewRec(kWallType);
  Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, i));
  w->begNode = a;
  w->endNode = b;
  w->thick = 0.25;
  w->height = 3.0;
  w->fillInd = 1;
  w->fillPen = 1;
  UpdWallDir(w);
  return i;
}

// A k x k grid of 4 m rooms (about n walls), two windows in each wall; the number of walls.
int32_t BuildGrid(int32_t n) {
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
  int32_t walls = 0;
  for (int32_t y = 0; y <= k; ++y) {
    for (int32_t x = 0; x <= k; ++x) {
      const int32_t here = node[static_cast<size_t>(y * (k + 1) + x)];
      if (x < k) {
        AddWindows(AddWall(here, node[static_cast<size_t>(y * (k + 1) + x + 1)]), 4.0, 2);
        ++walls;
      }
      if (y < k) {
        AddWindows(AddWall(here, node[static_cast<size_t>((y + 1) * (k + 1) + x)]), 4.0, 2);
        ++walls;
      }
    }
  }
  return walls;
}

// One 40 m wall with n openings.
void BuildOneWall(int32_t n) {
  NewElemTables();
  InitMemoHeap();
  const int32_t a = NewRec(kNodeType), b = NewRec(kNodeType);
  reinterpret_cast<Node*>(GetElemRec(kNodeType, a))->pos = Coord{0, 0};
  reinterpret_cast<Node*>(GetElemRec(kNodeType, b))->pos = Coord{40, 0};
  AddWindows(AddWall(a, b), 40.0, n);
}

void ConvertWalls(int32_t walls) {
  ResetModel3D();
  InstallPrimDriver(Make3DBuildDriver(), nullptr);
  const PrimDriver d = CurPrimDriver();
  d.PrimBegin(0, 0);
  BeginWallLines();
  for (int32_t i = 1; i <= walls; ++i) ConvWall(i);
  EndWallLines();
  d.PrimEnd();
}

void BM_WallGrid(benchmark::State& state) {
  const int32_t walls = BuildGrid(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    ConvertWalls(walls);
    benchmark::DoNotOptimize(GetBodyNum());
  }
  state.SetItemsProcessed(state.iterations() * walls);
  state.counters["bodies"] = GetBodyNum();
}
BENCHMARK(BM_WallGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WallOpenings(benchmark::State& state) {
  BuildOneWall(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    ConvertWalls(1);
    benchmark::DoNotOptimize(GetBodyNum());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["verts"] = GetVertNum();
}
BENCHMARK(BM_WallOpenings)->Arg(1)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
