// The 3D window's wireframe and the drawing pass over building-like models: rows of wall boxes, each
// row on a slab, of about 1k, 10k and 100k faces, projected in the default view and fitted to a
// 1600 x 1000 image. UpdateView3DWindow draws into an offscreen image (the run fails unless the image
// got ink); DrawView3D hands every edge to a counting sink (the run fails unless every edge came out).
// The items counter is edges: the time per edge should stay flat from 1k to 100k faces.
// Run single-threaded: bench_view3d_draw_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdint>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "base/user_break.h"
#include "plandraw/draw_procs.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/view3d_draw.h"
#include "views3d/view_xforms.h"

#include "wall_box_rows.h"

namespace {

using wall_box_rows::BuildModel;
using wall_box_rows::kImageH;
using wall_box_rows::kImageW;

int64_t gSinkLines = 0;
int16_t CountLineBench(void*, Line*, double, double, double, double) {
  ++gSinkLines;
  return 0;
}

struct ImageWorld {
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr saved = nullptr;
  tb::GDHandle device = nullptr;
  ImageWorld() {
    tb::StartScreen(320, 240);
    tb::InitGraf(nullptr);
    tb::GetGWorld(&saved, &device);
    const tb::Rect bounds{0, 0, kImageH, kImageW};
    if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr) world = nullptr;
    if (world != nullptr) tb::SetGWorld(world, nullptr);
    InitDrawProcs();
  }
  ~ImageWorld() {
    tb::SetGWorld(saved, device);
    if (world != nullptr) tb::DisposeGWorld(world);
    tb::StopScreen();
  }
  void Erase() {
    const tb::Rect bounds{0, 0, kImageH, kImageW};
    tb::EraseRect(&bounds);
  }
  int64_t Ink() const {
    const tb::PixMap& pm = **tb::GetGWorldPixMap(world);
    int64_t n = 0;
    for (int v = 0; v < kImageH; v += 4) {
      const auto* row = reinterpret_cast<const uint8_t*>(pm.baseAddr) + static_cast<size_t>(v) * (pm.rowBytes & 0x3FFF);
      for (int h = 0; h < kImageW; ++h) n += row[4 * h + 1] != 0xFF || row[4 * h + 2] != 0xFF || row[4 * h + 3] != 0xFF;
    }
    return n;
  }
};

void BM_UpdateWindowWireframe(benchmark::State& state) {
  const int64_t edges = BuildModel(state.range(0));
  ImageWorld image;
  if (image.world == nullptr) {
    state.SkipWithError("no offscreen image");
    return;
  }
  ClearInterrupted();
  for (auto _ : state) {
    state.PauseTiming();
    image.Erase();
    state.ResumeTiming();
    benchmark::DoNotOptimize(UpdateView3DWindow(32, false, true));
  }
  if (image.Ink() == 0) state.SkipWithError("nothing was drawn");
  state.SetItemsProcessed(state.iterations() * edges);
}
BENCHMARK(BM_UpdateWindowWireframe)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DrawPassLines(benchmark::State& state) {
  const int64_t edges = BuildModel(state.range(0));
  ClearInterrupted();
  for (auto _ : state) {
    gSinkLines = 0;
    benchmark::DoNotOptimize(DrawView3D(nullptr, false, 0, 0, false, 1, 0, CountLineBench, nullptr, nullptr, false,
                                        false, false, false, false));
  }
  if (gSinkLines != edges) state.SkipWithError("not every edge reached the sink");
  state.SetItemsProcessed(state.iterations() * edges);
}
BENCHMARK(BM_DrawPassLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
