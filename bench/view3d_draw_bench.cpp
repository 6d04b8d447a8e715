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

namespace {

constexpr int16_t kImageW = 1600, kImageH = 1000;

// Appends a closed box (x0..x1, y0..y1, z0..z1) with outward faces: 6 faces, 12 edges, 8 vertices.
void AddBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  ModelBody b{};
  b.type = 1;
  b.status = 0x0001;
  b.color = 1;
  b.vertFirst = GetVertNum() + 1;
  for (int i = 0; i < 8; i++) AddModelVert(false, (i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0);
  b.vertLast = GetVertNum();
  static const int kLoops[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  static const double kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  int32_t edgeVerts[12][2];
  int32_t nEdges = 0;
  int32_t refs[6][4];
  for (int f = 0; f < 6; f++) {
    for (int k = 0; k < 4; k++) {
      const int32_t a = kLoops[f][k], c = kLoops[f][(k + 1) % 4];
      int32_t ref = 0;
      for (int32_t e = 0; e < nEdges && ref == 0; e++) {
        if (edgeVerts[e][0] == a && edgeVerts[e][1] == c) ref = e + 1;
        if (edgeVerts[e][0] == c && edgeVerts[e][1] == a) ref = -(e + 1);
      }
      if (ref == 0) {
        edgeVerts[nEdges][0] = a;
        edgeVerts[nEdges][1] = c;
        ref = ++nEdges;
      }
      refs[f][k] = ref;
    }
  }
  ModelEdge edges[12];
  for (int32_t e = 0; e < 12; e++) edges[e] = ModelEdge{0, 1, edgeVerts[e][0], edgeVerts[e][1], -1, -1};
  for (int f = 0; f < 6; f++) {
    for (int k = 0; k < 4; k++) {
      const int32_t r = refs[f][k];
      (r > 0 ? edges[r - 1].pgon1 : edges[-r - 1].pgon2) = f;
    }
  }
  b.edgeFirst = GetEdgeNum() + 1;
  for (const ModelEdge& e : edges) AddModelEdge(false, &e);
  b.edgeLast = GetEdgeNum();
  b.vectFirst = GetVectNum() + 1;
  for (const auto& n : kNormals) AddModelVect(false, n[0], n[1], n[2]);
  b.vectLast = GetVectNum();
  b.pgonFirst = GetPgonNum() + 1;
  b.pedgFirst = GetPedgNum() + 1;
  for (int f = 0; f < 6; f++) {
    ModelPgon p{};
    p.iumat = 1;
    p.ivect = f + 1;
    p.pedgFirst = f * 4;
    p.pedgLast = f * 4 + 3;
    for (int k = 0; k < 4; k++) AddModelPedg(false, refs[f][k]);
    AddModelPgon(false, &p);
  }
  b.pgonLast = GetPgonNum();
  b.pedgLast = GetPedgNum();
  AddModelBody(false, &b);
  ModelBext x{};
  AddModelBext(&x);
  ModelVoca v{};
  AddModelVoca(&v);
}

// Rows of ten 4 m walls, each row on a slab, until the model has about faces faces; projected and
// fitted. The number of edges.
int64_t BuildModel(int64_t faces) {
  m3d::ReleaseModelStore();
  m3d::InitModelStore(nullptr, nullptr, true);
  Init3DEnv();
  ResetEnv3D();
  ResetVectOut3D();
  SetView3DMethod(10);
  SetView3DImageRect(0, 0, kImageH, kImageW);
  int64_t boxes = 0;
  for (int row = 0; boxes * 6 < faces; ++row) {
    const double y = row * 5.0;
    AddBox(0, y - 0.5, -0.3, 50, y + 4.5, 0);
    ++boxes;
    for (int k = 0; k < 10 && boxes * 6 < faces; ++k, ++boxes) AddBox(k * 5.0, y, 0, k * 5.0 + 4, y + 0.3, 3);
  }
  ProcessModel3D(false, false);
  SetUpModelView(kImageW, kImageH, true, false, false);
  return boxes * 12;
}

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
