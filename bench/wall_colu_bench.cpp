// Columns standing in walls, drawn merged with them: a square grid of rooms of about 2000 walls
// (outlines computed once, as the redraw leaves them cached) with 50 to 400 columns on the walls'
// middles, every column's merged outline drawn on target 1 into a 1920 x 1080 world. Each column
// looks for the walls it stands in and draws its outline broken inside them; the time per column must stay flat
// as the columns grow (the search is linear in the columns, not in their pairs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "plandraw/draw_target.h"
#include "plandraw/pen_table.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "walls/wall_colu_draw.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace {

constexpr tb::Rect kWorld{0, 0, 1080, 1920};
constexpr int32_t kGrid = 31;  // 2 k (k + 1) = 1984 walls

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

// The grid of walls 4 m apart, their outlines cached; columns of 0.4 m on the middles of the first
// columnCount walls along x.
void BuildPlan(int32_t columnCount) {
  NewElemTables();
  InitMemoHeap();
  std::vector<int32_t> node;
  for (int32_t y = 0; y <= kGrid; ++y) {
    for (int32_t x = 0; x <= kGrid; ++x) {
      const int32_t i = NewRec(kNodeType);
      reinterpret_cast<Node*>(GetElemRec(kNodeType, i))->pos = Coord{4.0 * x, 4.0 * y};
      node.push_back(i);
    }
  }
  auto wall = [](int32_t a, int32_t b) {
    Wall* w = reinterpret_cast<Wall*>(GetElemRec(kWallType, NewRec(kWallType)));
    w->begNode = a;
    w->endNode = b;
    w->thick = 0.25;
    w->height = 3.0;
    w->fillInd = 1;
    w->fillPen = 1;
    UpdWallDir(w);
  };
  for (int32_t y = 0; y <= kGrid; ++y) {
    for (int32_t x = 0; x <= kGrid; ++x) {
      const int32_t here = node[static_cast<size_t>(y * (kGrid + 1) + x)];
      if (x < kGrid) wall(here, node[static_cast<size_t>(y * (kGrid + 1) + x + 1)]);
      if (y < kGrid) wall(here, node[static_cast<size_t>((y + 1) * (kGrid + 1) + x)]);
    }
  }
  ResetDrawTarget();
  gDrawTarget() = kTargetWallOutline;
  Coord corners[5];
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) CalcWallPoly(i, corners, nullptr, nullptr, 1, 5);
  for (int32_t c = 0; c < columnCount; ++c) {
    Colu* colu = reinterpret_cast<Colu*>(GetElemRec(kColuType, NewRec(kColuType)));
    colu->centre = Coord{4.0 * (c % kGrid) + 2.0, 4.0 * ((c / kGrid) % (kGrid + 1)) + 0.125};
    colu->coreSizeX = 0.4;
    colu->coreSizeY = 0.4;
    colu->rotCos = 1.0;
    colu->height = 3.0;
    colu->coreFill = 1;
    colu->coreFillPen = 1;
  }
}

void BM_ColumnsInWallsRedraw(benchmark::State& state) {
  const int32_t columns = static_cast<int32_t>(state.range(0));
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &kWorld, nullptr, nullptr, 0) != tb::noErr) {
    state.SkipWithError("no world");
    return;
  }
  tb::SetGWorld(world, nullptr);
  BuildPlan(columns);
  int32_t merged = 0;
  gDrawTarget() = kTargetScreenAlt;
  // The whole grid (128 m) across the world's width.
  SetScreenMapping(128.0 / 1900.0, 128.0 / 1900.0, 0.0, 0.0);
  {
    PenTableScope pens;
    Line line{};
    line.head.state = 1;
    line.head.layer = 1;
    for (auto _ : state) {
      merged = 0;
      for (int32_t i = 1; i <= columns; ++i) merged += DrwColuInWalls(i, &line, 1, 1, nullptr) ? 1 : 0;
      benchmark::ClobberMemory();
    }
  }
  if (merged != columns) state.SkipWithError("a column was not drawn merged with its wall");
  state.SetComplexityN(columns);
  state.counters["per column"] =
      benchmark::Counter(static_cast<double>(columns), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ResetDrawTarget();
  ResetScreenMapping();
  FreeWallJunctions();
  DisposeElemTables();
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
}
BENCHMARK(BM_ColumnsInWallsRedraw)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
