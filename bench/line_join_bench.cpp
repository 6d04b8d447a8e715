// The fillet of a chain of selected lines: a zigzag of n lines selected in a shuffled order is walked
// from its free end and every corner rounded. The neighbour search reads an index of the lines' end
// points, so that the time grows about linearly with n (Complexity reports the fit).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/line_join.h"
#include "edit/poly_fillet.h"

namespace {

int16_t gLayer = 1;

// An attribute store with one usable layer, which the lines are put on (a missing layer counts as
// locked, and locked lines are no part of the chain).
void OneLayer() {
  static bool done = false;
  if (done) return;
  done = true;
  DisposeAttrManager();
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
    tb::Handle empty = NewHdl(0);
    InstallAttrBlock(k, 0, &empty);
  }
  AddAttrWith(kAttrLayer, "Lines", 0, nullptr, 0, &gLayer);
}

void FreshPlan() {
  OneLayer();
  NewElemTables();
  InitMemoHeap();
  ResetUndoLog();
  SetUndoLogging(true);
  ClearMemFullFlag();
  ClearSelList();
}

// A zigzag of n lines, each 4 long, turning by a right angle at every corner, selected shuffled.
void BuildChain(int32_t n) {
  std::vector<int32_t> lines;
  Coord p{0, 0};
  for (int32_t i = 0; i < n; ++i) {
    const Coord q = i % 2 == 0 ? Coord{p.x + 4, p.y} : Coord{p.x, p.y + 4};
    Line l;
    std::memset(&l, 0, sizeof l);
    l.head.state = 1;
    l.head.layer = gLayer;
    l.head.unId = GetNewUnId();
    l.beg = p;
    l.end = q;
    const int32_t ind = NewLineInd();
    PutLineRec(ind, &l);
    lines.push_back(ind);
    p = q;
  }
  std::mt19937 rng(7);
  std::shuffle(lines.begin(), lines.end(), rng);
  for (int32_t ind : lines) AppendSelElem(kLineType, ind, 1);
}

void BM_JoinLineChain(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  FilletRadius() = 1.0;
  for (auto _ : state) {
    state.PauseTiming();
    FreshPlan();
    BuildChain(n);
    BegUndoStep(kFilletCmd);
    state.ResumeTiming();
    JoinLineChain(kFilletCmd);
    state.PauseTiming();
    EndUndoStep(kFilletCmd);
    state.ResumeTiming();
  }
  // Every corner got its arc: a run that refused the chain would measure nothing.
  int32_t arcs = 0;
  for (int32_t i = 1; i <= GetElemCount(kArcType, nullptr, false); ++i) arcs += GetElemRec(kArcType, i)->state > 0;
  state.counters["arcs"] = arcs;
  if (arcs != n - 1) state.SkipWithError("the chain was not rounded at every corner");
  state.SetComplexityN(n);
}
BENCHMARK(BM_JoinLineChain)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
