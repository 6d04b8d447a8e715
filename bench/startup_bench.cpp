// The program's start, headless: from the entry to the first idle pass of the main event loop
// (menus, palettes' stand-ins, the floor plan window with its database), then the quit.
#include <benchmark/benchmark.h>

#include "shell/main_loop.h"
#include "shell/app/program_entry.h"

namespace {

void LeaveAtFirstIdlePass() { SetLeaveLoop(true); }

void BM_StartToFirstIdlePass(benchmark::State& state) {
  SetMainLoopIdleProc(LeaveAtFirstIdlePass);
  const char* argv[] = {"murvidax", "--headless"};
  for (auto _ : state) {
    const int status = ProgramMain(2, argv);
    if (status != 0) {
      state.SkipWithError("the start failed");
      break;
    }
  }
  SetMainLoopIdleProc(nullptr);
}
BENCHMARK(BM_StartToFirstIdlePass)->Unit(benchmark::kMillisecond);

}  // namespace
