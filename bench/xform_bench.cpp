// The selection transform: every wall of a plan (each joined to the next, each with a door and a
// window) moved in place with undo logging on. The time per wall should stay flat as the plan grows:
// the walls that name a moved wall as their neighbour, and those it joins with, are found through the
// wall index, not by a walk over every wall for each one.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/elem_index_maps.h"
#include "edit/edit_xform.h"
#include "edit/xform_selection.h"

namespace {

int32_t NewNodeAt(Coord p) {
  Node n;
  std::memset(&n, 0, sizeof n);
  n.head.state = 1;
  n.useCount = 1;
  n.pos = p;
  const int32_t ind = NewNodeInd();
  PutNodeRec(ind, &n);
  return ind;
}

int32_t NewOpening(int32_t wall, int16_t kind, int32_t prev) {
  Wind o;
  std::memset(&o, 0, sizeof o);
  o.head.state = 1;
  o.kind = static_cast<uint8_t>(kind);
  o.ownerLink = prev != 0 ? prev : -wall;
  o.pos = kind == 2 ? 0.6 : 0.3;
  o.width = 0.2;
  const int32_t ind = kind == 2 ? NewWindInd() : NewDoorInd();
  PutWindDoorRec(ind, &o, kind);
  return ind;
}

// n walls one after the other along the x axis, each resting on the one before.
void BuildWalls(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    Wall w;
    std::memset(&w, 0, sizeof w);
    w.head.state = 1;
    w.head.unId = GetNewUnId();
    w.begNode = NewNodeAt(Coord{double(i), 0});
    w.endNode = NewNodeAt(Coord{double(i) + 1, double(i % 3)});
    w.conWall1 = i > 0 ? i : 0;
    w.thick = 0.2;
    w.height = 3;
    w.dirX = 1;
    const int32_t ind = NewWallInd();
    w.firstDoor = NewOpening(ind, 1, 0);
    w.firstWind = NewOpening(ind, 2, 0);
    PutWallRec(ind, &w);
  }
}

void BM_XformSelectionMoveWalls(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    NewElemTables();
    InitMemoHeap();
    ResetUndoLog();
    SetUndoLogging(true);
    BuildWalls(n);
    NewSelFlags();
    NewElemIndexMaps();
    for (int32_t i = 1; i <= n; ++i) SetElemSelFlag(kWallType, i, true);
    SetMoveXform(Coord{1, 0});
    state.ResumeTiming();
    XformSelection(kXformMove, 1, true, false, 0, kXformOpGeneral, true);
    state.PauseTiming();
    ClearEditXform();
    DisposeElemIndexMaps();
    DisposeSelFlags();
    SetUndoLogging(false);
    ResetUndoLog();
    DisposeElemTables();
    ClearMemFullFlag();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_XformSelectionMoveWalls)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
