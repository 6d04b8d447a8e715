// The settings of selected walls written back: every wall of a plan (each with a door and a window)
// selected and one field group changed through the settings command's write-back, with undo logging
// on. The time per wall should stay flat as the plan grows: each wall is copied, written and replaced
// once, and nothing walks the whole plan per wall. The Info box's override carries no pen, so the
// field group changed is the layer, which the write-back treats exactly as the pen (one field, no
// geometry, no window dimensions).
#include <benchmark/benchmark.h>

#include <cstring>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/toolbox/memory.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/dialogs/apply/wall_apply.h"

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

int32_t NewOpening(int32_t wall, int16_t kind) {
  Wind o;
  std::memset(&o, 0, sizeof o);
  o.head.state = 1;
  o.head.layer = 1;
  o.kind = static_cast<uint8_t>(kind);
  o.ownerLink = -wall;
  o.pos = kind == 2 ? 0.6 : 0.3;
  o.width = 0.2;
  const int32_t ind = kind == 2 ? NewWindInd() : NewDoorInd();
  PutWindDoorRec(ind, &o, kind);
  return ind;
}

// Two layers, n separate walls with a door and a window each, all selected.
bool BuildPlan(int32_t n) {
  DisposeAttrManager();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = tb::NewHandle(0);
    InstallAttrBlock(k, 0, &empty);
  }
  int16_t layer = 0;
  if (AddAttrWith(kAttrLayer, "Layer 1", 0, nullptr, 0, &layer) != 0) return false;
  if (AddAttrWith(kAttrLayer, "Layer 2", 0, nullptr, 0, &layer) != 0) return false;
  if (!NewElemTables()) return false;
  InitMemoHeap();
  ResetUndoLog();
  SetUndoLogging(true);
  if (ClearSelList() != 0) return false;
  for (int32_t i = 0; i < n; ++i) {
    Wall w;
    std::memset(&w, 0, sizeof w);
    w.head.state = 1;
    w.head.layer = 1;
    w.head.unId = GetNewUnId();
    w.begNode = NewNodeAt(Coord{0, 2.0 * i});
    w.endNode = NewNodeAt(Coord{5, 2.0 * i});
    w.thick = 0.2;
    w.height = 3;
    w.dirX = 1;
    const int32_t ind = NewWallInd();
    w.firstDoor = NewOpening(ind, 1);
    w.firstWind = NewOpening(ind, 2);
    PutWallRec(ind, &w);
    if (AppendSelEntry(1, ind, 1) != 0) return false;
  }
  return true;
}

void BM_ChWallElemOneFieldGroup(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (!BuildPlan(n)) {
      state.SkipWithError("the plan could not be built");
      break;
    }
    SettingsOverride ovr{};
    ovr.setLayer = true;
    ovr.layer = 2;
    state.ResumeTiming();
    BegUndoStep(503);
    ChWall_Elem(n, n, n, &ovr, nullptr);
    EndUndoStep(503);
    state.PauseTiming();
    SetUndoLogging(false);
    ResetUndoLog();
    ClearSelList();
    DisposeElemTables();
    DisposeAttrManager();
    ClearMemFullFlag();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ChWallElemOneFieldGroup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
