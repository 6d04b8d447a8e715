// Lines of an imported drawing into a plan, as the import add-on hands them over: each line through
// the output collector of an import in element mode (a new Line element each), for 1k, 10k and 100k
// lines. The time per line should stay flat: the
// element table grows amortised.
#include <benchmark/benchmark.h>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "library/drawing_import.h"
#include "library/out2d_collector.h"
#include "platform/toolbox/memory.h"

namespace {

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

void BM_ImportLines(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    NewElemTables();
    InitMemoHeap();
    OneStory();
    if (PushOut2DContext(false, true, 60, "bench", 3) != 0 || BeginDrawingImport() != 0) {
      state.SkipWithError("no import context");
      break;
    }
    state.ResumeTiming();
    int16_t err = 0;
    for (int32_t i = 0; i < n && err == 0; ++i) err = Out2DLine(1, 1, 1, 0.01 * i, 0.0, 0.01 * i, 1.0);
    state.PauseTiming();
    if (err != 0 || GetElemCount(kLineType, nullptr, false) < n) state.SkipWithError("a line was not made");
    EndDrawingImport();
    PopOut2DContext();
    ClearUndoLog();
    DisposeElemTables();
    KillHandle(&CurStoryInfo().entries);
    CurStoryInfo() = StoryInfo{};
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ImportLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
