// The view-space data of a model's bodies: the polygons' view records (CalcUPgon), the contour marks
// of the edges (MarkContourEdges) and the body boxes (CalcUBodyBox) over models of 10k, 100k and 1M
// polygons (boxes of six faces with soft edges, the arrays in memory), in a parallel and in a
// perspective view. The items counter is polygons: the time per polygon should stay flat with size.
// Run single-threaded: bench_view_data_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdint>

#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "M/store/view_data.h"
#include "geom/view_projections.h"

namespace {

using namespace m3d;

// Appends a unit box at (x, y, 0) with outward faces and soft edges.
void AddBox(double x, double y) {
  ModelBody b{};
  b.type = 5;
  b.status = 0x0001;
  b.vertFirst = GetVertNum() + 1;
  for (int i = 0; i < 8; i++) AddModelVert(false, x + (i & 1), y + ((i >> 1) & 1), (i >> 2) & 1);
  b.vertLast = GetVertNum();
  // Faces as vertex loops, counter-clockwise seen from outside, and their normals.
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
  for (int32_t e = 0; e < 12; e++) edges[e] = ModelEdge{kEdgeSmooth, 1, edgeVerts[e][0], edgeVerts[e][1], -1, -1};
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
    p.ivect = f + 1;
    p.pedgFirst = f * 4;
    p.pedgLast = f * 4 + 3;
    for (int k = 0; k < 4; k++) AddModelPedg(false, refs[f][k]);
    AddModelPgon(false, &p);
  }
  b.pgonLast = GetPgonNum();
  b.pedgLast = GetPedgNum();
  AddModelBody(false, &b);
}

// A model of about pgons polygons with its vertices projected and the view records laid out.
bool MakeModel(int64_t pgons, bool perspective) {
  if (InitModelStore(nullptr, nullptr, true) != 0 || Init3DEnv() != 0) return false;
  ResetEnv3D();
  const int32_t boxes = static_cast<int32_t>(pgons / 6);
  int32_t side = 1;
  while (side * side < boxes) side++;
  for (int32_t i = 0; i < boxes; i++) AddBox(2.0 * (i % side), 2.0 * (i / side));
  const double mid = side;
  const Coord3D eye{-mid, -mid, mid}, target{mid, mid, 0};
  SetViewProj(perspective ? kProjPersp : kProjParallel, &eye, 0.0f, &target, 0.0f, 60.0, nullptr);
  if (PrepareViewArrays(true) != 0) return false;
  for (int32_t body = 1; body <= GetBodyNum(); body++) {
    ModelBody* bp;
    const ModelBody b = *GetBody(&bp, body);
    int32_t fp = 0, fe = 0, fv = 0;
    if (AddViewItems(6, &fp, 12, &fe, 8, &fv) != 0) return false;
    UBodyRec* u;
    GetUBody(&u, body);
    *u = UBodyRec{};
    u->pgonOffset = fp - b.pgonFirst;
    u->edgeOffset = fe - b.edgeFirst;
    u->vertOffset = fv - b.vertFirst;
    for (int32_t v = 0; v < 8; v++) {
      ModelVert* mv;
      GetVert(&mv, b.vertFirst + v);
      UVertRec p{mv->x, mv->y, mv->z};
      ProjCoord3DVis(&p.x, &p.y, &p.z);
      UVertRec* uv;
      *GetUVert(&uv, fv + v) = p;
    }
  }
  return true;
}

void BM_ViewData(benchmark::State& state) {
  const bool perspective = state.range(1) != 0;
  if (!MakeModel(state.range(0), perspective)) {
    state.SkipWithError("the model could not be made");
    return;
  }
  const int32_t bodies = GetBodyNum();
  for (auto _ : state) {
    for (int32_t body = 1; body <= bodies; body++) {
      ModelBody* bp;
      const ModelBody b = *GetBody(&bp, body);
      UBodyRec* u;
      const UBodyRec off = *GetUBody(&u, body);
      for (int32_t p = b.pgonFirst; p <= b.pgonLast; p++) {
        CalcUPgon(p, b.vectFirst, b.vertFirst, b.edgeFirst, b.edgeLast, b.pedgFirst, off.vertOffset, off.pgonOffset);
      }
      MarkContourEdges(body, off.pgonOffset, off.edgeOffset);
      CalcUBodyBox(body);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * GetPgonNum());
  state.SetLabel(perspective ? "perspective" : "parallel");
  ResetEnv3D();
  ReleaseModelStore();
}
BENCHMARK(BM_ViewData)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
