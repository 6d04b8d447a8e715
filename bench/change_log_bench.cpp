// Incremental builds of the plan's 3D model through the change log: in a generated plan of 10,000
// walls (none touching another), a full build of the plan window's model, and a build after one wall
// moved, which keeps the other walls' bodies and converts that wall alone; the counter "ratio" is the
// incremental build's time over the full build's (goal: below 0.05). And the log's mode query over
// 10,000 and 100,000 logged elements, which sorts and compacts the log: its time should grow as
// n log n.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "M/store/model_arrays.h"
#include "M/store/model_build_state.h"
#include "M/store/model_store.h"
#include "addons/elem_change_log.h"
#include "program_setup.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/gworld.h"
#include "primitives/model_build_driver.h"
#include "primitives/model_prims.h"
#include "primitives/prim_driver.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kPlanKind = 20;

int32_t NewRec(ElemTypeCode type, int32_t unId) {
  const ElemTableInfo* info = GetElemTableInfo(type);
  const int32_t ind = NewElemIndOfType(type);
  if (info == nullptr || ind == 0) return 0;
  ElemHead head{};
  head.state = 1;
  head.tag = info->tag;
  head.recSize = info->recSize;
  head.index = ind;
  head.layer = 1;
  head.unId = unId;
  std::memcpy(GetElemRec(type, ind), &head, sizeof head);
  return ind;
}

// Walls of 4 m in rows of 100, 6 m apart along a row and 3 m between rows.
void BuildWalls(int32_t n) {
  NewElemTables();
  InitMemoHeap();
  for (int32_t i = 0; i < n; ++i) {
    const double x = 6.0 * (i % 100), y = 3.0 * (i / 100);
    const int32_t a = NewRec(kNodeType, 0), b = NewRec(kNodeType, 0);
    reinterpret_cast<Node*>(GetElemRec(kNodeType, a))->pos = Coord{x, y};
    reinterpret_cast<Node*>(GetElemRec(kNodeType, b))->pos = Coord{x + 4.0, y};
    const int32_t w = NewRec(kWallType, 100 + i);
    Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
    wall->begNode = a;
    wall->endNode = b;
    wall->thick = 0.25;
    wall->height = 3.0;
    wall->fillInd = 1;
    wall->fillPen = 1;
    UpdWallDir(wall);
  }
}

// The plan window the generator converts from: an offscreen world entered as a plan window.
tb::WindowPtr PlanWindow() {
  static tb::WindowPtr window = [] {
    tb::GWorldPtr world = nullptr;
    const tb::Rect r{0, 0, 200, 300};
    if (tb::NewGWorld(&world, 32, &r, nullptr, nullptr, 0) != tb::noErr) return static_cast<tb::WindowPtr>(nullptr);
    tb::WindowPtr w = reinterpret_cast<tb::WindowPtr>(world);
    AddToWinList(w, kPlanKind, 0, GetWinClass(kPlanKind), tb::kFrontmost);
    SetCurWin(w);
    return w;
  }();
  return window;
}

void MoveWall(int32_t wallInd, double dy) {
  Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, wallInd));
  for (int32_t node : {wall->begNode, wall->endNode}) reinterpret_cast<Node*>(GetElemRec(kNodeType, node))->pos.y += dy;
}

double BuildMs() {
  const auto t0 = std::chrono::steady_clock::now();
  BuildPlanWinModelPrims(PlanWindow(), 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FullAndIncrementalBuild(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  const int32_t walls = static_cast<int32_t>(state.range(0));
  BuildWalls(walls);
  ResetModel3D();
  if (PlanWindow() == nullptr) return state.SkipWithError("no plan window");
  StopChangeLog();
  const double fullMs = BuildMs();
  if (GetPrimBuildStats().walls != walls) return state.SkipWithError("the full build did not convert every wall");
  double incrementalMs = 0;
  int64_t builds = 0;
  double dy = 0.5;
  for (auto _ : state) {
    MoveWall(1, dy);
    dy = -dy;
    LogModelChange(1, kWallType, 0, true, 0);
    incrementalMs += BuildMs();
    ++builds;
    if (GetPrimBuildStats().walls != 1) return state.SkipWithError("the build after a move was not incremental");
  }
  state.counters["full_ms"] = fullMs;
  state.counters["incremental_ms"] = builds > 0 ? incrementalMs / static_cast<double>(builds) : 0;
  state.counters["ratio"] = builds > 0 ? incrementalMs / static_cast<double>(builds) / fullMs : 0;
  state.counters["bodies"] = GetBodyNum();
  StopChangeLog();
  DisposeElemTables();
}
BENCHMARK(BM_FullAndIncrementalBuild)->Arg(10000)->Unit(benchmark::kMillisecond);

// n objects, each logged as changed, in a shuffled order; the mode query sorts and compacts them.
void BM_ChangeLogMode(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  const int32_t n = static_cast<int32_t>(state.range(0));
  NewElemTables();
  InitMemoHeap();
  for (int32_t i = 0; i < n; ++i) NewRec(kSymbType, 1000 + i);
  ResetModel3D();
  // A model with a build stamp, so that the log is asked to sort and compact.
  ModelBody body{};
  AddModelBody(false, &body);
  const int32_t stored[4] = {};
  SetModelBuildState(stored, sizeof stored, 2);
  std::vector<int32_t> order(static_cast<size_t>(n));
  uint32_t seed = 12345;
  for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
  for (int32_t i = n - 1; i > 0; --i) {
    seed = seed * 1103515245u + 12345u;
    std::swap(order[static_cast<size_t>(i)], order[seed % static_cast<uint32_t>(i + 1)]);
  }
  for (auto _ : state) {
    state.PauseTiming();
    ResetChangeLog(false);
    for (int32_t ind : order) LogModelChange(ind, kSymbType, 0, true, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(GetChangeLogMode());
  }
  if (static_cast<int32_t>(GetChangeLogEntries().size()) != n) state.SkipWithError("the log lost entries");
  state.SetComplexityN(n);
  StopChangeLog();
  DisposeElemTables();
}
BENCHMARK(BM_ChangeLogMode)->Arg(10000)->Arg(100000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

}  // namespace
