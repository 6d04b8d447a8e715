// The shaded views' polygon passes over building-like models (bench/building_rows.h) of 1k, 10k and
// 100k faces, arrays in memory, projected once by the model processing.
// - BM_VisiblePgons: the painter's-order pass (method 16) from scratch; items are faces. The time per
//   face at 100k should stay within about three times that at 1k.
// - BM_MergedPgons: the painter's-order pass and the merge pass after it (method 18), the same goal
//   (the merge finds the farther polygons a polygon can cover through a grid of their boxes).
// - BM_FillHPgonsWindow: the painter alone (the visible polygons of method 16 made once before),
//   every polygon filled in its shade and its edges drawn into a 1600 x 1000 image: linear in the
//   faces. A run that paints nothing fails.
// - BM_VisiblePgonsAreaUpdate / BM_MergedPgonsAreaUpdate: one wall in the middle of the model moved
//   a little by a build that keeps the other bodies (the projection redone outside the timing), then
//   the painter's-order pass (and the merge after it) updates the area the wall left and took.
//   Counters: the update's time per face, and share_of_full, its time against a full run of the same
//   passes over the same model (which should fall as the model grows: only the area's polygons are
//   collected and ordered again). A run that does not take the area path fails.
// A run that leaves no polygon fails. Run single-threaded: bench_shaded_pgons_bench
// --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "base/user_break.h"
#include "plandraw/draw_procs.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/shaded_pgons.h"
#include "views3d/view_xforms.h"

#include "M/model_steps.h"
#include "M/store/body_ranges.h"
#include "M/store/hidden_line_arrays.h"
#include "building_rows.h"
#include "views3d/passes/merge_pgons.h"
#include "views3d/passes/view_passes.h"
#include "views3d/passes/vis_pgons.h"

namespace {

using namespace building_rows;

bool RunMethod(int16_t method) {
  static const hline::PgonPassProcs kPasses{hline::RunVisiblePgonPass, hline::RunMergePgonPass, hline::CanMergeInArea};
  hline::SetPgonPassProcs(&kPasses);
  SetModelSlot(kVisiblePgonSlot, 0);
  SetModelSlot(kMergePgonSlot, 0);
  // Without its list the painter's-order pass runs in full: over the unchanged model it would find
  // nothing changed since its last run and keep the list.
  EmptyOHPgons();
  if (hline::RunViewPasses(method, 1, false, false, false) != method) return false;
  return method == 18 ? GetCHPgonNum() > 0 : GetOHPgonNum() > 0;
}

void RunCase(benchmark::State& state, int16_t method) {
  if (!MakeRows(state.range(0))) {
    state.SkipWithError("the model could not be made");
    Stop();
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!RunMethod(method)) {
      state.SkipWithError("the polygon passes failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double faces = static_cast<double>(GetPgonNum());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
  state.counters["faces"] = faces;
  state.counters["polygons"] = GetOHPgonNum();
  if (state.iterations() > 0 && faces > 0) state.counters["ns_per_face"] = seconds * 1e9 / faces / state.iterations();
  hline::SetPgonPassProcs(nullptr);
  Stop();
}

void BM_VisiblePgons(benchmark::State& state) { RunCase(state, 16); }
void BM_MergedPgons(benchmark::State& state) { RunCase(state, 18); }

// The passes run straight (not through the method's plan): the painter's-order pass, then the merge
// when asked. False when one fails or leaves no polygon.
bool RunPgonPasses(bool merged) {
  if (hline::RunVisiblePgonPass(12, false) != 0 || GetOHPgonNum() < 1) return false;
  return !merged || (hline::RunMergePgonPass(12, false) == 0 && GetCHPgonNum() > 0);
}

// A build that keeps every body but one: body dropped and its box made again dx along x, appended
// after the kept bodies; the model processed again (the view stays). Gives the new body.
int32_t MoveBody(int32_t body, double dx) {
  ModelBody* bp = nullptr;
  const ModelBody b = *GetBody(&bp, body);
  const int32_t kept = GetBodyNum();
  BeginModelGen("", 0, kept + 1);
  DeleteBody(body, body, false, 1);
  AddBox(b.box[0] + dx, b.box[1], b.box[2], b.box[3] + dx, b.box[4], b.box[5]);
  if (ProcessModel3D(false, false) != 0) return 0;
  return GetBodyNum();
}

void RunAreaCase(benchmark::State& state, bool merged) {
  if (!MakeRows(state.range(0)) || !RunPgonPasses(merged)) {
    state.SkipWithError("the model or its polygons could not be made");
    Stop();
    return;
  }
  const double faces = static_cast<double>(GetPgonNum());
  // A full run of the same passes over the same model, for the share.
  const auto f0 = std::chrono::steady_clock::now();
  SetModelSlot(kVisiblePgonSlot, 0);
  EmptyOHPgons();
  const bool fullRan = RunPgonPasses(merged) && hline::GetLastVisPgonUpdate().kind == hline::kVisFullUpdate;
  const double fullSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count();
  if (!fullRan) {
    state.SkipWithError("the full run failed");
    Stop();
    return;
  }
  // A wall along y in the middle of the rows: moved back and forth by 0.3 m.
  int32_t body = (GetBodyNum() / 2) / 3 * 3 + 2;
  double dx = 0.3, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    body = MoveBody(body, dx);
    dx = -dx;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (body < 1 || !RunPgonPasses(merged)) {
      state.SkipWithError("the polygon passes failed");
      break;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (hline::GetLastVisPgonUpdate().kind != hline::kVisAreaUpdate || (merged && !hline::GetLastMergeRun().inBox)) {
      state.SkipWithError("the update did not take the area path");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
  state.counters["faces"] = faces;
  state.counters["collected"] = hline::GetLastVisPgonUpdate().collected;
  if (state.iterations() > 0 && faces > 0) {
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["ns_per_face"] = perRun * 1e9 / faces;
    if (fullSeconds > 0) state.counters["share_of_full"] = perRun / fullSeconds;
  }
  Stop();
}

void BM_VisiblePgonsAreaUpdate(benchmark::State& state) { RunAreaCase(state, false); }
void BM_MergedPgonsAreaUpdate(benchmark::State& state) { RunAreaCase(state, true); }

constexpr int16_t kFillW = 1600, kFillH = 1000;

// The pixels of every fourth row that are not white.
int64_t ImageInk(tb::GWorldPtr world) {
  const tb::PixMap& pm = **tb::GetGWorldPixMap(world);
  int64_t n = 0;
  for (int v = 0; v < kFillH; v += 4) {
    const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
    for (int h = 0; h < kFillW; ++h) n += row[4 * h + 1] != 0xFF || row[4 * h + 2] != 0xFF || row[4 * h + 3] != 0xFF;
  }
  return n;
}

void BM_FillHPgonsWindow(benchmark::State& state) {
  if (!MakeRows(state.range(0)) || !RunMethod(16)) {
    state.SkipWithError("the model or its visible polygons could not be made");
    hline::SetPgonPassProcs(nullptr);
    Stop();
    return;
  }
  SetView3DImageRect(0, 0, kFillH, kFillW);
  SetUpModelView(kFillW, kFillH, true, false, false);
  UseOHPgons();
  tb::StartScreen(320, 240);
  tb::InitGraf(nullptr);
  tb::CGrafPtr saved = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&saved, &device);
  const tb::Rect bounds{0, 0, kFillH, kFillW};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr) world = nullptr;
  if (world != nullptr) {
    // Without an image world of the window's the painter draws into the current port.
    tb::SetGWorld(world, nullptr);
    InitDrawProcs();
    ClearInterrupted();
    for (auto _ : state) {
      state.PauseTiming();
      tb::EraseRect(&bounds);
      state.ResumeTiming();
      benchmark::DoNotOptimize(FillHPgonsWindow(true, true, nullptr));
    }
    if (ImageInk(world) == 0) state.SkipWithError("nothing was painted");
    tb::SetGWorld(saved, device);
    tb::DisposeGWorld(world);
  } else {
    state.SkipWithError("no offscreen image");
  }
  tb::StopScreen();
  const double faces = static_cast<double>(GetPgonNum());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
  state.counters["faces"] = faces;
  state.counters["polygons"] = GetOHPgonNum();
  hline::SetPgonPassProcs(nullptr);
  Stop();
}

BENCHMARK(BM_VisiblePgons)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergedPgons)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VisiblePgonsAreaUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergedPgonsAreaUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillHPgonsWindow)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
