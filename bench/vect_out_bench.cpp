// The 3D view as vectors over building-like models (rows of wall boxes on slabs, about 1k, 10k and
// 100k faces, projected in the default view), and the section polygon collection's flush.
// - BM_PictTargetLines: PutView3DToPict into the clipboard's picture recording, whole lines; the run
//   fails unless every line the drawing pass hands out was recorded.
// - BM_PictTargetPieces: the same with the visible stretches of edges (PictPieces3D).
// The items counter is edges: lines per second should stay flat from 1k to 100k faces.
// - BM_FlushSectPolys: walls cut in two pieces stacked on a horizontal seam (so the seam merge has
//   work), 5 segments a piece; 1k and 10k pieces are 5k and 50k segments. Items are segments: the
//   time per segment at 50k should stay within about twice that at 5k (the merges are sorts). The
//   run fails unless every piece came out as a fill.
// Run single-threaded: bench_vect_out_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "base/user_break.h"
#include "planfile/clip_commands.h"
#include "views3d/output/sect_polys.h"
#include "views3d/output/vect_out.h"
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

int64_t gRefCount = 0;
int16_t RefLine(void*, Line*, double, double, double, double) {
  ++gRefCount;
  return 0;
}
int16_t RefPieces(void*, Line*, int16_t* count, double, double, double, double, double*, double*) {
  gRefCount += *count > 0 ? *count : 0;
  return 0;
}

void RunPictTarget(benchmark::State& state, bool pieces) {
  const int64_t edges = BuildModel(state.range(0));
  ClearInterrupted();
  Box box{};
  GetImageModelBox(&box);
  // What the drawing pass hands out (the lines or stretches), for the check.
  gRefCount = 0;
  DrawView3D(&box, false, 0, 0, false, 1, 0, RefLine, RefPieces, nullptr, pieces, false, false, false, false);
  int32_t recorded = 0;
  for (auto _ : state) {
    StartVectPictRecording();
    benchmark::DoNotOptimize(PutView3DToPict(45, 100, &box, pieces));
    recorded = StopVectPictRecording();
  }
  if (recorded == 0 || recorded != gRefCount) state.SkipWithError("not every line of the pass was recorded");
  state.SetItemsProcessed(state.iterations() * edges);
}

void BM_PictTargetLines(benchmark::State& state) { RunPictTarget(state, false); }
BENCHMARK(BM_PictTargetLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PictTargetPieces(benchmark::State& state) { RunPictTarget(state, true); }
BENCHMARK(BM_PictTargetPieces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int64_t gFills = 0;
int16_t CountSectFill(void*, const SectFillOut*) {
  ++gFills;
  return 0;
}
int16_t CountSectLine(void*, Line*, double, double, double, double) { return 0; }

void BM_FlushSectPolys(benchmark::State& state) {
  const int32_t pieces = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FreeSectPolys();
    if (InitSectPolys() != 0) {
      state.SkipWithError("no arrays");
      return;
    }
    // Piece i: wall i / 2, lower (even) or upper (odd) half; walls side by side 0.5 apart.
    for (int32_t i = 0; i < pieces; ++i) {
      const double x0 = (i / 2) * 0.5, x1 = x0 + 0.3, y0 = (i % 2) * 1.5, y1 = y0 + 1.5;
      const Coord pts[6] = {{0, 0}, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
      const int32_t ends[2] = {0, 5};
      SectPolyInput in;
      in.pen = 3;
      in.defaultEdgePen = 2;
      in.layer = 1;
      in.elemId = i / 2 + 1;
      in.nContours = 1;
      in.ends = ends;
      in.nPoints = 5;
      in.coords = pts;
      AddSectPoly(in);
    }
    gFills = 0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(FlushSectPolys(1, CountSectFill, CountSectLine, nullptr));
  }
  FreeSectPolys();
  if (gFills != pieces) state.SkipWithError("not every piece came out");
  state.SetItemsProcessed(state.iterations() * pieces * 5);
}
BENCHMARK(BM_FlushSectPolys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
