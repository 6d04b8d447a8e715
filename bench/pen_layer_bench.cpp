// The pen and layer change of a selection of mixed drafting elements (lines, arcs, circles,
// hotspots and fills, all selected), with undo logging on: the command after its dialog. The time
// per element should stay flat as the plan grows: each element is copied, written and replaced once,
// and the phases renumber the selection and grow the index maps once each, never per element.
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
#include "settings/dialogs/apply/pen_layer_change.h"
#include "settings/dialogs/pict_pen_dlgs.h"

namespace {

template <class T>
bool AddSelected(ElemTypeCode type, int32_t (*reserve)(), T* (*put)(int32_t, T*), uint8_t kind, void (*fill)(T*)) {
  T rec;
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = 1;
  rec.head.layer = 1;
  rec.head.unId = GetNewUnId();
  fill(&rec);
  const int32_t ind = reserve();
  if (ind == 0) return false;
  put(ind, &rec);
  (void)type;
  return AppendSelEntry(kind, ind, 1) == 0;
}

// Two layers and n elements, a fifth of each kind, all selected.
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
    bool ok = true;
    switch (i % 5) {
      case 0:
        ok = AddSelected<Line>(kLineType, NewLineInd, PutLineRec, 25, [](Line* r) { r->end = Coord{1, 0}; });
        break;
      case 1:
        ok = AddSelected<Arc>(kArcType, NewArcInd, PutArcRec, 27, [](Arc* r) { r->radius = 1; });
        break;
      case 2:
        ok = AddSelected<Circ>(kCircType, NewCircInd, PutCircRec, 29, [](Circ* r) { r->radius = 2; });
        break;
      case 3:
        ok = AddSelected<Hot>(kHotType, NewHotInd, PutHotRec, 32, [](Hot* r) { r->pt = Coord{1, 1}; });
        break;
      default:
        ok = AddSelected<Hatch>(kHatchType, NewHatchInd, PutHatchRec, 22, [](Hatch* r) { r->poly.pen = 1; });
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void BM_PenLayerChangeOfMixedElements(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (!BuildPlan(n)) {
      state.SkipWithError("the plan could not be built");
      break;
    }
    state.ResumeTiming();
    ApplyPenLayerChange(5, 2, false, false, kPenChanged | kLayerChanged);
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
BENCHMARK(BM_PenLayerChangeOfMixedElements)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
