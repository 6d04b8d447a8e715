// The model store on large builds: 10,000 wall-like boxes and 2,000 repeated objects stored through
// ReserveModelSpace ... StoreBody (an identical following body shares the topology), with the arrays
// in memory and paged to scratch files; and one body of many triangles through AddTriangle3V and
// LinkEdgePgons, whose time per triangle must stay flat as the body grows (the per-triangle items
// counter shows it); and the surface and volume of such a body, linear in its triangles. The
// intersection lines over 5k, 10k and 20k boxes of which about 5 % of the pairs of neighbours overlap
// (the 5k -> 20k time ratio stays below 6: no test of every pair), and the projection pass over 10^5
// and 10^6 polygons (time per polygon flat). Run single-threaded: bench_model_store_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "M/intersection_lines.h"
#include "M/model_projection.h"
#include "M/store/body_build.h"
#include "M/store/body_measure.h"
#include "M/store/body_ops.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace {

using namespace m3d;

// A scratch folder for the paged runs, removed at the end.
struct Scratch {
  std::string root;
  bool Make() {
    char templ[] = "/tmp/mxstorebenchXXXXXX";
    if (mkdtemp(templ) == nullptr) return false;
    root = templ;
    int16_t vol = 0, dir = 0;
    int32_t dirId = 0;
    if (InitFileRefs() != 0 || InitScratchRefs() != 0) return false;
    if (tb::HostPathToDirID(root, &vol, &dirId) != tb::noErr || NewDirRef(vol, dirId, &dir) != 0) return false;
    SetScratchRef(0, dir);
    return true;
  }
  ~Scratch() {
    if (root.empty()) return;
    SetScratchRef(0, 0);
    DisposeFileRefs();
    emu::RemoveHostTree(root);
  }
};

// A box of the given size at (x, y): 8 vertices, 6 normals, 12 edges, 6 quadrangles.
bool StoreBox(double x, double y, double sx, double sy, double sz, int16_t type) {
  BodyCtx ctx{};
  InitBodyCtx(&ctx);
  ctx.type = type;
  if (ReserveModelSpace(8, 6, 12, 24, 6) != 0) return false;
  for (int i = 0; i < 8; i++) AddPrimVert(&ctx, x + sx * (i & 1), y + sy * ((i >> 1) & 1), sz * ((i >> 2) & 1));
  static const int32_t ev[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                    {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (auto& e : ev) AddPrimEdge(1, e[0], e[1], -1, -1, 0, &ctx);
  static const double n[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (auto& v : n) AddPrimVect(&ctx, v[0], v[1], v[2]);
  static const int32_t faces[6][4] = {{5, 2, -6, -1}, {3, 8, -4, -7}, {1, 10, -3, -9},
                           {11, 4, -12, -2}, {9, 7, -11, -5}, {6, 12, -8, -10}};
  for (int f = 0; f < 6; f++) AddPrimPgon(1, 0, 0, f + 1, 4, faces[f], 0, &ctx);
  return StoreBody(&ctx, nullptr) > 0;
}

void RunBoxes(benchmark::State& state, bool inMemory) {
  Scratch scratch;
  if (!inMemory && !scratch.Make()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  for (auto _ : state) {
    if (InitModelStore(nullptr, nullptr, inMemory) != 0) {
      state.SkipWithError("no model");
      break;
    }
    // Walls: each of another length, so nothing is shared.
    for (int i = 0; i < 10000; i++) {
      if (!StoreBox(i * 0.3, 0, 0.2 + (i % 97) * 0.01, 0.3, 2.7, 1)) state.SkipWithError("wall refused");
    }
    // Objects: the same chair 2,000 times, sharing the first one's topology.
    for (int i = 0; i < 2000; i++) {
      if (!StoreBox(i * 1.0, 5, 0.5, 0.5, 0.9, 2)) state.SkipWithError("object refused");
    }
  }
  state.SetItemsProcessed(state.iterations() * 12000);
  ReleaseModelStore();
}

void BM_BoxesInMemory(benchmark::State& state) { RunBoxes(state, true); }
void BM_BoxesPaged(benchmark::State& state) { RunBoxes(state, false); }

// Builds a triangulated grid of side x side cells (two triangles each) into ctx; false when the store
// refused a triangle.
bool BuildTriangleGrid(BodyCtx* ctx, int side) {
  InitBodyCtx(ctx);
  ctx->buildMode = 2;
  for (int j = 0; j <= side; j++) {
    for (int i = 0; i <= side; i++) {
      // A gentle wave: many different normals, as a terrain mesh has.
      AddPrimVert(ctx, i, j, 0.3 * ((i * 7 + j * 3) % 5));
    }
  }
  int32_t edges = 0, vects = 0;
  for (int j = 0; j < side; j++) {
    for (int i = 0; i < side; i++) {
      const int32_t a = j * (side + 1) + i, b = a + 1, c = a + side + 1, d = c + 1;
      if (AddTriangle3V(1, a, b, d, &edges, &vects, ctx) != 0 || AddTriangle3V(1, a, d, c, &edges, &vects, ctx) != 0) {
        return false;
      }
    }
  }
  return true;
}

int GridSide(int64_t triangles) {
  int side = 1;
  while (2 * static_cast<int64_t>(side) * side < triangles) side++;
  return side;
}

// A triangulated grid of about n triangles in one body; items are triangles, so the time per item
// shows whether the lookups of shared sides and normals stay flat as the body grows.
void BM_TriangleBody(benchmark::State& state) {
  const int side = GridSide(state.range(0));
  for (auto _ : state) {
    InitModelStore(nullptr, nullptr, true);
    BodyCtx ctx{};
    if (!BuildTriangleGrid(&ctx, side)) state.SkipWithError("triangle refused");
    benchmark::DoNotOptimize(LinkEdgePgons(&ctx));
  }
  state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(side) * side);
  ReleaseModelStore();
}

// The surface and volume of one body of about n triangles: the time per triangle (items) stays flat
// from 10k to 100k. Fails when the measured surface is not the grid's.
void BM_BodySurfaceVolume(benchmark::State& state) {
  const int side = GridSide(state.range(0));
  InitModelStore(nullptr, nullptr, true);
  BodyCtx ctx{};
  int32_t body = 0;
  if (BuildTriangleGrid(&ctx, side)) {
    LinkEdgePgons(&ctx);  // the grid is open: its border edges keep one polygon
    body = StoreBody(&ctx, nullptr);
  }
  if (body <= 0) {
    state.SkipWithError("grid refused");
    ReleaseModelStore();
    return;
  }
  double area = 0.0, volume = 0.0;
  for (auto _ : state) {
    if (BodySurfaceVolume(body, &area, &volume) != 0) state.SkipWithError("measurement failed");
    benchmark::DoNotOptimize(area);
  }
  // The wave only tilts the cells: the surface is at least the grid's plan area.
  if (area < static_cast<double>(side) * side) state.SkipWithError("surface smaller than the grid");
  state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(side) * side);
  ReleaseModelStore();
}


// Boxes in rows along x; every twentieth one pushed into its neighbour, so that about 5 % of the
// neighbouring pairs overlap.
bool MakeBoxRows(int32_t n) {
  if (InitModelStore(nullptr, nullptr, true) != 0 || Init3DEnv() != 0) return false;
  ResetEnv3D();
  const int32_t perRow = std::max(1, n / 5);  // five rows: the same density at every size
  for (int32_t i = 0; i < n; i++) {
    const double x = 2.0 * (i % perRow) + (i % 20 == 0 ? 0.6 : 0.0), y = 3.0 * (i / perRow);
    if (!StoreBox(x, y, 1.5, 1, 1, 5)) return false;
  }
  SetModelSlot(16, kSlotDue);
  return true;
}

void BM_IntersectionLines(benchmark::State& state) {
  if (!MakeBoxRows(static_cast<int32_t>(state.range(0)))) {
    state.SkipWithError("the model could not be made");
    return;
  }
  for (auto _ : state) {
    SetModelSlot(16, kSlotDue);
    const int32_t first = GenerateIntersectionLines(false);
    if (first < 1) state.SkipWithError("the step failed");
    benchmark::DoNotOptimize(first);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ResetEnv3D();
  ReleaseModelStore();
}

void BM_ProjectModel(benchmark::State& state) {
  if (!MakeBoxRows(static_cast<int32_t>(state.range(0) / 6))) {
    state.SkipWithError("the model could not be made");
    return;
  }
  for (auto _ : state) {
    SetModelSlot(3, kSlotAbsent);
    if (ProjectModel3D(false, 0, false) != 0) state.SkipWithError("the pass failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ResetEnv3D();
  ReleaseModelStore();
}

BENCHMARK(BM_BoxesInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxesPaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangleBody)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodySurfaceVolume)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionLines)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectModel)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
