// 2D script commands through the engine into the plan symbol's slots: 10000 LINE2 and 1000 CIRCLE2
// under a non-uniform MUL2, so that every circle is drawn as chords (RESOL 360: up to 360 each).
// Each iteration compiles the short script from memory and runs it whole. Reported per command (11000 a run), with
// the segments the receivers got as a counter.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "script/engine.h"
#include "script/interpreter.h"
#include "script/run_block.h"
#include "scripthost/part_receivers.h"
#include "scripthost/symbol_2d.h"

namespace {

const char kScript[] =
    "RESOL 360\n"
    "MUL2 1, 2\n"
    "FOR I = 1 TO 10000\n"
    "LINE2 0, 0, I, 1\n"
    "NEXT I\n"
    "FOR I = 1 TO 1000\n"
    "CIRCLE2 0, 0, I\n"
    "NEXT I\n";
constexpr int64_t kCommands = 11000;

int64_t gSegments = 0;

int16_t CountLine(int16_t, int16_t, int32_t, Coord, Coord) {
  gSegments++;
  return 0;
}
int16_t CountArc(int16_t, int16_t, int16_t, Coord, Coord, Coord) {
  gSegments++;
  return 0;
}
int16_t CountCircle(int16_t, int16_t, int16_t, Coord, double) {
  gSegments++;
  return 0;
}

void BM_Qzl2DLinesAndCircles(benchmark::State& state) {
  if (!IsQZLEngineStarted() && StartQZLEngine(HostGetStrfText) != 0) {
    state.SkipWithError("the engine did not start");
    return;
  }
  QZLHostEnv env;
  InitTextHostEnv(&env, kScript2D);
  Fill2DSymbolSlots(&env.callbacks);
  SetRunEnv(0, &env);
  PartReceivers counting{};
  counting.AddLine2D = CountLine;
  counting.AddArc2D = CountArc;
  counting.AddCircle2D = CountCircle;
  const PartReceivers before = SetPartReceivers(&counting);
  tb::Handle text = NewHdl(static_cast<int32_t>(std::strlen(kScript)));
  std::memcpy(*text, kScript, std::strlen(kScript));
  double letters[52] = {};
  int64_t segments = 0;
  for (auto _ : state) {
    gSegments = 0;
    if (QZLRun(nullptr, text, nullptr, 1, letters, nullptr, 0, nullptr, 1, 1, false) != 0) {
      state.SkipWithError("the script failed");
      break;
    }
    segments = gSegments;
  }
  DisposeHdl(text);
  SetPartReceivers(&before);
  state.counters["segments"] = static_cast<double>(segments);
  state.SetItemsProcessed(state.iterations() * kCommands);
  state.counters["per_command"] =
      benchmark::Counter(static_cast<double>(kCommands), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Qzl2DLinesAndCircles)->Unit(benchmark::kMillisecond);
