// The 3D drawing pass's pieces mode over building-like models (three stories of a grid of rooms:
// walls 4 m long along x and y, joined end to end along their lines, and a slab per room; boxes of
// six faces) of 1k, 10k and 100k faces, projected by the model processing in the view state's
// axonometric view, the arrays in memory:
// - BM_WirePieces: WirePiecesToProc for every body into a counting sink, the edge mask made and freed
//   per run as the drawing pass does;
// - BM_HLinePieces: HLinePiecesToProc over hidden-line arrays that hold every projected edge.
// Items are model edges: the time per edge at 100k should stay within about three times that at 1k
// (near bodies come from a grid of the body boxes, not a scan). Each run also times the plain
// edge-by-edge output of the same edges into the same sink and reports the ratio (ratio_to_lines).
// A run that outputs nothing, or joins nothing, fails.
// Run single-threaded: bench_view3d_wire_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "M/store/view3d_access.h"
#include "M/store/view_arrays.h"
#include "views3d/edge_pieces.h"

namespace {

using namespace m3d;

// A closed box with outward faces and hard edges.
void AddWireBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  ModelBody b{};
  b.type = 5;
  b.status = 0x0001;
  b.color = 1;
  b.box[0] = static_cast<float>(x0);
  b.box[1] = static_cast<float>(y0);
  b.box[2] = static_cast<float>(z0);
  b.box[3] = static_cast<float>(x1);
  b.box[4] = static_cast<float>(y1);
  b.box[5] = static_cast<float>(z1);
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

// Three stories of side x side rooms of 4 m: per room a wall along x, a wall along y and a slab.
bool MakeBuilding(int64_t faces) {
  if (InitModelStore(nullptr, nullptr, true) != 0 || Init3DEnv() != 0) return false;
  ResetEnv3D();
  const int64_t boxes = faces / 6;
  int32_t side = 1;
  while (static_cast<int64_t>(side) * side * 9 < boxes) side++;
  int64_t made = 0;
  for (int story = 0; story < 3 && made < boxes; story++) {
    const double z = 3.2 * story;
    for (int32_t j = 0; j < side && made < boxes; j++) {
      for (int32_t i = 0; i < side && made < boxes; i++) {
        const double x = 4.0 * i, y = 4.0 * j;
        AddWireBox(x, y, z, x + 4.0, y + 0.2, z + 3.0);
        AddWireBox(x, y + 0.2, z, x + 0.2, y + 4.0, z + 3.0);
        AddWireBox(x + 0.2, y + 0.2, z + 2.8, x + 4.0, y + 4.0, z + 3.0);
        made += 3;
      }
    }
  }
  return ProcessModel3D(false, false) == 0 && GetUBodyNum() == GetBodyNum();
}

// Every projected edge of every body as a hidden-line edge of its own, as the hidden-line result
// would hold the edges that stay visible.
bool FillHiddenLineEdges() {
  if (SizeHEdges(GetEdgeNum(), 2 * GetEdgeNum()) != 0) return false;
  for (int32_t body = 1; body <= GetBodyNum(); body++) {
    ModelBody* bp;
    const ModelBody b = *GetCurBody(&bp, body);
    UBodyRec* up;
    const UBodyRec u = *GetUBody(&up, body);
    int32_t firstVert = 0, firstEdge = 0, lastEdge = 0;
    for (int32_t e = b.edgeFirst; e <= b.edgeLast; e++) {
      ModelEdge* ep;
      const ModelEdge me = *GetCurEdge(&ep, e);
      UVertRec* vp;
      const UVertRec p = *GetUVert(&vp, b.vertFirst + me.v1 + u.vertOffset);
      const UVertRec q = *GetUVert(&vp, b.vertFirst + me.v2 + u.vertOffset);
      int32_t v = 0, he = 0;
      if (AddHEdge(me.color, body, p.x, p.y, p.z, q.x, q.y, q.z, e, &v, &he) != 0) return false;
      if (e == b.edgeFirst) firstVert = v, firstEdge = he;
      lastEdge = he;
    }
    GetUBody(&up, body);
    up->hEdgeFirst = firstEdge;
    up->hEdgeLast = lastEdge;
    up->hVertFirst = firstVert;
    up->hVertLast = firstVert + 2 * (lastEdge - firstEdge) + 1;
  }
  return true;
}

struct Counts {
  int64_t lines = 0;
  int64_t pieces = 0;
  double checksum = 0;
};

int16_t CountPieces(void* ctx, const PieceLineAttrs*, int16_t count, double x1, double y1, double x2, double y2,
                    const double*, const double* tEnd) {
  Counts* c = static_cast<Counts*>(ctx);
  c->lines++;
  c->pieces += count;
  c->checksum += x1 + y1 + x2 + y2 + tEnd[count - 1];
  return 0;
}

// The same edges drawn one by one into the sink: the reference the pieces mode is measured against.
void PlainLines(bool hidden, Counts* c) {
  const double t0 = 0, t1 = 1;
  const PieceLineAttrs attrs{1, 0, -1};
  for (int32_t body = 1; body <= GetBodyNum(); body++) {
    UBodyRec* up;
    const UBodyRec u = *GetUBody(&up, body);
    if (hidden) {
      for (int32_t e = u.hEdgeFirst; e <= u.hEdgeLast; e++) {
        HEdge* hp;
        const HEdge h = *GetHEdge(&hp, e);
        HVert* vp;
        const HVert a = *GetHVert(&vp, h.v1);
        const HVert b = *GetHVert(&vp, h.v2);
        CountPieces(c, &attrs, 1, a.x, a.y, b.x, b.y, &t0, &t1);
      }
      continue;
    }
    ModelBody* bp;
    const ModelBody b = *GetCurBody(&bp, body);
    for (int32_t e = b.edgeFirst; e <= b.edgeLast; e++) {
      ModelEdge* ep;
      const ModelEdge me = *GetCurEdge(&ep, e);
      UVertRec* vp;
      const UVertRec p = *GetUVert(&vp, b.vertFirst + me.v1 + u.vertOffset);
      const UVertRec q = *GetUVert(&vp, b.vertFirst + me.v2 + u.vertOffset);
      CountPieces(c, &attrs, 1, p.x, p.y, q.x, q.y, &t0, &t1);
    }
  }
}

void RunPieces(benchmark::State& state, bool hidden) {
  if (!MakeBuilding(state.range(0)) || (hidden && !FillHiddenLineEdges())) {
    state.SkipWithError("the model could not be made");
    ReleaseModelStore();
    return;
  }
  const int32_t bodies = GetBodyNum();
  const int32_t edges = GetEdgeNum();
  Counts counts;
  const EdgePiecesSink sink{&counts, CountPieces, nullptr, nullptr, nullptr, nullptr};
  double piecesSeconds = 0;
  for (auto _ : state) {
    counts = Counts{};
    const auto start = std::chrono::steady_clock::now();
    if (NewEdgeMask(hidden ? GetHEdgeNum() : GetUEdgeNum()) != 0) {
      state.SkipWithError("no edge mask");
      break;
    }
    for (int32_t body = 1; body <= bodies; body++) {
      if (hidden) {
        HLinePiecesToProc(body, bodies, 5, false, false, 0, 0, nullptr, 0, sink, false, false);
      } else {
        WirePiecesToProc(body, bodies, 5, false, false, 0, 0, nullptr, 0, sink, false, false, false);
      }
    }
    FreeEdgeMask();
    piecesSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(counts.checksum);
  }
  if (counts.lines == 0 || counts.lines >= edges) {
    state.SkipWithError("the pieces mode drew nothing or joined nothing");
  }
  // The reference: the same edges one by one, timed outside the measured loop.
  Counts plain;
  const auto start = std::chrono::steady_clock::now();
  const int kReps = 3;
  for (int r = 0; r < kReps; r++) PlainLines(hidden, &plain);
  const double plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kReps;
  benchmark::DoNotOptimize(plain.checksum);
  const double perRun = state.iterations() > 0 ? piecesSeconds / static_cast<double>(state.iterations()) : 0;
  state.SetItemsProcessed(state.iterations() * edges);
  state.counters["bodies"] = bodies;
  state.counters["lines_out"] = static_cast<double>(counts.lines);
  state.counters["ratio_to_lines"] = plainSeconds > 0 ? perRun / plainSeconds : 0;
  state.counters["ns_per_edge"] = edges > 0 ? perRun * 1e9 / edges : 0;
  ResetEnv3D();
  ReleaseModelStore();
}

void BM_WirePieces(benchmark::State& state) { RunPieces(state, false); }
void BM_HLinePieces(benchmark::State& state) { RunPieces(state, true); }

BENCHMARK(BM_WirePieces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HLinePieces)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
