// The renderer's hot paths.
// - The scanline pass: a grid of boxes of 1k, 10k and 100k polygons seen from above, rendered at
//   300 x 200 and 1024 x 768 with 1 and 2 x 2 samples a pixel (the camera and scene set-up, the
//   counting of edges and the scan of every row into the output band), reporting pixels per
//   second and the peaks of active polygons and layers. Growth goals (read, not timed tests):
//   1024 x 768 at most 20x 300 x 200 at 10k polygons; 100k at most 12x 10k at one size.
// - The shadow volumes: the sun's volume of every box of a model of 1,000 and 10,000 boxes
//   (MakeShadowBody with the model box's six bounding planes), the model cut back after each round.
//   The time per caster (items per second) must stay flat as the model grows.
// - The panorama: the full turn of a camera standing in the grid of 10k and 100k polygons, H = 300
//   (a turn of L = 960 rows with the 90 degree cone), where every row gathers its edges from the whole
//   model: the time per row must grow at most linearly with the model.
// - The sun's own view of the model: the caster and receiver flags of a grid of 1k and 10k
//   polygons from the sun's light view (ShadowLights with flags only, the model projected along the
//   rays, scanned one sample a pixel, and projected back for the view): the time per polygon must
//   stay about flat.
// Run single-threaded: bench_render_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <stdlib.h>

#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "M/store/env_record.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "geom/light_views.h"
#include "geom/view_projections.h"
#include "platform/toolbox/files.h"
#include "render/engine/render_pano.h"
#include "render/engine/render_run.h"
#include "render/engine/render_scan.h"
#include "render/engine/render_scene.h"
#include "render/engine/shadow_body.h"
#include "render/engine/shadows.h"
#include "render/pano_output.h"
#include "render/render_output.h"
#include "render/render_pixels.h"
#include "views3d/view_xforms.h"
#include "windows/window_create.h"

namespace {

// A closed unit box at (x, y), its faces counter-clockwise about their outward normals.
void StoreShadowBox(double x, double y) {
  const int32_t loops[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  std::vector<ModelEdge> edges;
  std::vector<int32_t> lists[6];
  for (int f = 0; f < 6; f++) {
    for (int i = 0; i < 4; i++) {
      const int32_t a = loops[f][i], b = loops[f][(i + 1) % 4];
      int32_t found = 0;
      for (size_t e = 0; e < edges.size() && found == 0; e++) {
        if (edges[e].v1 == a && edges[e].v2 == b) found = static_cast<int32_t>(e) + 1;
        if (edges[e].v1 == b && edges[e].v2 == a) found = -(static_cast<int32_t>(e) + 1);
      }
      if (found == 0) {
        edges.push_back(ModelEdge{0, 1, a, b, -1, -1});
        found = static_cast<int32_t>(edges.size());
      }
      (found > 0 ? edges[static_cast<size_t>(found - 1)].pgon1 : edges[static_cast<size_t>(-found - 1)].pgon2) = f;
      lists[f].push_back(found);
    }
  }
  ModelBody b{};
  b.status = 0x0011;  // closed, casting
  b.type = 5;
  b.color = 1;
  b.iumat = 1;
  const float box[6] = {static_cast<float>(x), static_cast<float>(y), 0, static_cast<float>(x + 1),
                        static_cast<float>(y + 1), 1};
  for (int k = 0; k < 6; k++) b.box[k] = box[k];
  b.vertFirst = GetVertNum() + 1;
  for (int i = 0; i < 8; i++) AddModelVert(false, x + (i & 1), y + ((i >> 1) & 1), (i >> 2) & 1);
  b.vertLast = GetVertNum();
  b.edgeFirst = GetEdgeNum() + 1;
  for (const ModelEdge& e : edges) AddModelEdge(false, &e);
  b.edgeLast = GetEdgeNum();
  b.vectFirst = GetVectNum() + 1;
  for (const auto& n : normals) AddModelVect(false, n[0], n[1], n[2]);
  b.vectLast = GetVectNum();
  b.pgonFirst = GetPgonNum() + 1;
  b.pedgFirst = GetPedgNum() + 1;
  for (int f = 0; f < 6; f++) {
    ModelPgon p{};
    p.iumat = 1;
    p.ivect = f + 1;
    p.pedgFirst = 4 * f;
    p.pedgLast = 4 * f + 3;
    for (int32_t v : lists[f]) AddModelPedg(false, v);
    AddModelPgon(false, &p);
  }
  b.pgonLast = GetPgonNum();
  b.pedgLast = GetPedgNum();
  AddModelBody(false, &b);
  const ModelBext x0{};
  AddModelBext(&x0);
  const ModelVoca a{};
  AddModelVoca(&a);
}

void BM_SunShadowBodies(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  m3d::InitModelStore(nullptr, nullptr, true);
  // Boxes on a grid 100 wide, two units apart.
  for (int32_t i = 0; i < n; i++) StoreShadowBox(2.0 * (i % 100), 2.0 * (i / 100));
  const double rows = std::ceil(n / 100.0);
  const double box[6] = {0, 199, 0, 2 * rows - 1, -1, 1};
  Plane3D planes[6];
  LightViewBox(box, planes);
  const double diagonal = std::sqrt(199.0 * 199.0 + (2 * rows) * (2 * rows) + 4);
  const double s = std::sqrt(1.0 / 3);
  const double dir[3] = {s, s, -s}, point[3] = {100 - 1000 * s, rows - 1000 * s, 1000 * s};
  m3d::MarkModelState();
  int64_t casters = 0, made = 0;
  for (auto _ : state) {
    for (int32_t b = 1; b <= n; b++)
      made += MakeShadowBody(b, 0, diagonal, 1, kParallelLight, point, dir, 0.001, 6, planes) > 0;
    casters += n;
    state.PauseTiming();
    m3d::RestoreModelState();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(casters);
  state.counters["made"] = casters > 0 ? static_cast<double>(made) / static_cast<double>(casters) : 0.0;
  m3d::ReleaseModelStore();
}
BENCHMARK(BM_SunShadowBodies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- The scanline pass ----

// The file layer with a scratch folder for the picture's image file and the factory environment,
// once.
bool ScanSetUpOnce() {
  static bool ready = false, tried = false;
  if (tried) return ready;
  tried = true;
  char dir[] = "/tmp/mxrenderscanXXXXXX";
  if (mkdtemp(dir) == nullptr || InitFileRefs() != 0 || InitScratchRefs() != 0) return false;
  int16_t vol = 0, ref = 0;
  int32_t id = 0;
  if (tb::HostPathToDirID(dir, &vol, &id) != tb::noErr || NewDirRef(vol, id, &ref) != 0) return false;
  SetScratchRef(0, ref);
  if (Init3DEnv() != 0) return false;
  ResetEnv3D();
  ready = true;
  return true;
}

// A model of about `polygons` polygons: unit boxes (six polygons each) on a square grid two units
// apart, of one grey material; the grid's side in units.
double BuildBoxGrid(int32_t polygons) {
  m3d::InitModelStore(nullptr, nullptr, true);
  m3d::UmatRec m{};
  m.red = m.green = m.blue = 40000;
  m.ka = 50;
  m.kd = 80;
  m3d::AddUMAT(&m);
  const int32_t boxes = std::max(polygons / 6, 1);
  const int32_t side = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(boxes))));
  for (int32_t i = 0; i < boxes; i++) StoreShadowBox(2.0 * (i % side), 2.0 * (i / side));
  m3d::RecalcModelBox();
  return 2.0 * side;
}

const int32_t kPolygons[] = {1000, 10000, 100000};
const int16_t kPictureSizes[][2] = {{300, 200}, {1024, 768}};

void BM_RenderScanlines(benchmark::State& state) {
  if (!ScanSetUpOnce()) return state.SkipWithError("no scratch folder");
  const int32_t polygons = kPolygons[state.range(0)];
  const int16_t w = kPictureSizes[state.range(1)][0], h = kPictureSizes[state.range(1)][1];
  const int16_t o = static_cast<int16_t>(state.range(2));
  const double side = BuildBoxGrid(polygons);
  RenderSettings& s = CurEnv3D()->render;
  s.picWidth = w;
  s.picHeight = h;
  s.oversample = o;
  s.lightFlags = 0x1;  // the sun
  s.hazeOn = 0;
  s.scanMode = 1;
  s.auxFlag = 0;
  s.colourCacheRun = 1;
  // Seen from above, the grid filling the picture's height.
  const Coord3D eye{side / 2, side / 2, 100}, target{side / 2, side / 2, 0};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  const float scale = static_cast<float>(h / side);
  CurView3DState()->xform = ViewXform{scale, scale, w / 2.0f, -h / 2.0f};
  PutViewXform();
  SetMappingFromTopXform();
  if (ProjectModel3D(false, 0, false) != 0) return state.SkipWithError("the model was not projected");
  const uint16_t plain[3] = {0x8000, 0x8000, 0x8000};
  int64_t pixels = 0;
  int32_t peakActive = 0, peakLayers = 0;
  for (auto _ : state) {
    bool failed = false;
    int16_t result = PrepareCamera(0);
    if (OpenRenderBands(1022, true, plain, 0, 0, 0, w, h, &failed) <= 0 || NewSampleAccum(w - 1, result) != 0) {
      return state.SkipWithError("the band could not be opened");
    }
    ResetRowRect(w);
    SetRenderGrid(w, h, 1, h, 1, 1, w, 1, o);
    result = PrepareScene(result);
    int32_t lastRow = -1;
    if (result == 0) result = RenderScanlines(false, &lastRow, result);
    peakActive = Engine().peakActivePolys;
    peakLayers = Engine().peakLayers;
    result = FinishRenderPass(result);
    PageBand(false, true);
    DisposeSampleAccum();
    DisposeRenderBand();
    if (result != 0) return state.SkipWithError("the pass failed");
    pixels += int64_t{w} * h;
  }
  state.SetItemsProcessed(pixels);
  state.counters["pixels_per_s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
  state.counters["polygons"] = GetPgonNum();
  state.counters["peak_active"] = peakActive;
  state.counters["peak_layers"] = peakLayers;
  if (peakActive <= 0) state.SkipWithError("no polygon was scanned");
  m3d::ReleaseModelStore();
}
BENCHMARK(BM_RenderScanlines)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_RenderPanorama(benchmark::State& state) {
  if (!ScanSetUpOnce()) return state.SkipWithError("no scratch folder");
  const int32_t polygons = static_cast<int32_t>(state.range(0));
  const double side = BuildBoxGrid(polygons);
  RenderSettings& s = CurEnv3D()->render;
  s.oversample = 1;
  s.lightFlags = 0x1;
  s.hazeOn = 0;
  s.shadowOn = 0;
  s.bkgPict = 0;
  s.bkgFlags = 0;
  // The camera in the middle of the grid at eye height, between boxes.
  const Coord3D eye{side / 2 - 0.5, side / 2 - 0.5, 1.6}, target{side / 2 - 0.5, side / 2 + 0.5, 1.6};
  SetViewProj(kProjPersp, &eye, 0.0f, &target, 0.0f, 90.0, nullptr);
  if (ProjectModel3D(false, 0, false) != 0) return state.SkipWithError("the model was not projected");
  int64_t rows = 0;
  for (auto _ : state) {
    int16_t width = 0, height = 300;
    const int16_t result = RenderPanorama(&width, &height, 1, 24, 1, 1);
    EndPanoramaRender(width, height, result);
    DisposeRenderBand();
    if (result != 0) return state.SkipWithError("the panorama failed");
    rows += height;
  }
  state.SetItemsProcessed(rows);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["polygons"] = GetPgonNum();
  // The picture window the turn was shown in goes with the run.
  if (RenderOut().renderWin != nullptr) {
    DisposeWin(RenderOut().renderWin);
    RenderOut().renderWin = nullptr;
  }
  m3d::ReleaseModelStore();
}
BENCHMARK(BM_RenderPanorama)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SunLightView(benchmark::State& state) {
  if (!ScanSetUpOnce()) return state.SkipWithError("no scratch folder");
  const double side = BuildBoxGrid(static_cast<int32_t>(state.range(0)));
  RenderSettings& s = CurEnv3D()->render;
  s.picWidth = 300;
  s.picHeight = 200;
  s.oversample = 1;
  s.lightFlags = 0x1 | 0x2;  // the sun and its shadows
  s.shadowOn = 1;
  s.shadowMode = 2;  // from the sun's own view
  s.hazeOn = 0;
  View3DState* view = CurView3DState();
  const float sun[3] = {0.5f, 0.3f, 0.81f};
  for (int k = 0; k < 3; ++k) view->lightDir[k] = sun[k];
  const Coord3D eye{side / 2, side / 2, 100}, target{side / 2, side / 2, 0};
  SetViewProj(kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  if (ProjectModel3D(false, 0, false) != 0) return state.SkipWithError("the model was not projected");
  const int32_t bodies = GetBodyNum();
  int64_t polygons = 0;
  for (auto _ : state) {
    if (ShadowLights(0, 0, true, nullptr) != 0) return state.SkipWithError("the light view failed");
    polygons += GetPgonNum();
  }
  if (GetBodyNum() != bodies) state.SkipWithError("flags only added bodies");
  state.SetItemsProcessed(polygons);
  state.counters["polygons"] = GetPgonNum();
  m3d::ReleaseModelStore();
}
BENCHMARK(BM_SunLightView)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
