// Appending a second model to a plan, as a merge does: a plan of n walls, each with its two nodes
// and a window, and a second model of the same size appended behind it (references shifted, unique
// ids renewed, tables and heap appended, the undo step logged element by element) for about 1k, 10k
// and 50k walls. The time should grow close to linearly with n.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "planfile/model_append.h"
#include "platform/toolbox/memory.h"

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

// n walls in a row in the tables in use, each on two nodes of its own with a window in it.
void BuildWallsWithWindows(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = NewRec(kNodeType), b = NewRec(kNodeType);
    reinterpret_cast<Node*>(GetElemRec(kNodeType, a))->pos = Coord{3.0 * i, 0};
    reinterpret_cast<Node*>(GetElemRec(kNodeType, a))->useCount = 1;
    reinterpret_cast<Node*>(GetElemRec(kNodeType, b))->pos = Coord{3.0 * i + 2, 0};
    reinterpret_cast<Node*>(GetElemRec(kNodeType, b))->useCount = 1;
    const int32_t w = NewRec(kWallType);
    const int32_t o = NewRec(kWindType);
    Wall* wall = reinterpret_cast<Wall*>(GetElemRec(kWallType, w));
    wall->begNode = a;
    wall->endNode = b;
    wall->thick = 0.25;
    wall->height = 3.0;
    wall->firstWind = o;
    Wind* wind = reinterpret_cast<Wind*>(GetElemRec(kWindType, o));
    wind->kind = 2;
    wind->ownerLink = -w;
  }
}

void OneStory() {
  StoryInfo& info = CurStoryInfo();
  KillHandle(&info.entries);
  info = StoryInfo{};
  info.entries = tb::NewHandleClear(2 * kStoryEntrySize);
  StoryEntry top{};
  top.level = 3;
  top.key = kNoStory;
  PutStoryEntry(info, 1, top);
  info.lastKey = 1;
}

void BM_AppendModel(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    NewElemTables();
    InitMemoHeap();
    OneStory();
    BuildWallsWithWindows(n);
    ModelBuf plan{};
    StoreModel(&plan, true, true);
    InitMemoHeap();
    BuildWallsWithWindows(n);
    state.ResumeTiming();
    const int16_t result = AppendModel(0, 0, false, &plan, nullptr, false, false);
    state.PauseTiming();
    if (result != 0 || GetElemCount(kWallType, nullptr, false) != 2 * n) state.SkipWithError("the append failed");
    ClearUndoLog();
    DisposeElemTables();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_AppendModel)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
