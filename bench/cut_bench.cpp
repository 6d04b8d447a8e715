// Cutting the model: a 12-step section line over 1,000 to 10,000 boxes through CutModelBody, where
// the box test spares most bodies (the "spared" counter is their share; the per-body time, items per
// second, must stay flat as the model grows), and one square prism through a slab of about 100,000
// polygons. Run single-threaded: bench_cut_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "M/store/CP/prism_cutter.h"
#include "M/store/cut_build_area.h"
#include "M/store/cut_dispatch.h"
#include "M/store/cut_records.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"

namespace {

using namespace m3d;

// A body appended from vertex loops (each counter-clockwise about its outward normal); edges shared
// by two loops are made once, with their two polygons.
struct Builder {
  std::vector<Coord3D> verts;
  std::vector<ModelEdge> edges;
  // Maps an undirected vertex pair to its edge's number, counted from 1 so that the sign of a
  // reference can carry the direction.
  std::unordered_map<int64_t, int32_t> edgeAt;
  // One list per face of signed edge numbers in loop order; normals runs parallel to it.
  std::vector<std::vector<int32_t>> lists;
  std::vector<Coord3D> normals;

  int32_t Edge(int32_t a, int32_t b) {
    // The smaller vertex comes first, so both directions find one edge: 3-7 and 7-3 both give
    // 12000007. Keys stay distinct while vertex indices are below 4,000,000.
    const int64_t key = static_cast<int64_t>(std::min(a, b)) * 4000000 + std::max(a, b);
    auto it = edgeAt.find(key);
    if (it == edgeAt.end()) {
      edges.push_back(ModelEdge{0, 1, a, b, -1, -1});
      const int32_t n = static_cast<int32_t>(edges.size());
      edgeAt.emplace(key, n);
      return n;
    }
    // Negative when the loop runs against the stored direction. In StoreBox the first loop stores
    // 1-0 as edge 4, so the third loop, going 0 to 1, gets -4.
    return edges[static_cast<size_t>(it->second - 1)].v1 == a ? it->second : -it->second;
  }
  void Face(std::initializer_list<int32_t> loop, Coord3D n) {
    std::vector<int32_t> l;
    const std::vector<int32_t> v(loop);
    for (size_t i = 0; i < v.size(); i++) l.push_back(Edge(v[i], v[(i + 1) % v.size()]));
    const int32_t p = static_cast<int32_t>(lists.size());
    // The forward user of an edge becomes pgon1 and the backward one pgon2, as face indices from
    // 0. This relies on neighbouring loops turning consistently: two forward uses would overwrite
    // pgon1 and leave pgon2 at -1.
    for (int32_t e : l) (e > 0 ? edges[static_cast<size_t>(e - 1)].pgon1 : edges[static_cast<size_t>(-e - 1)].pgon2) = p;
    lists.push_back(l);
    normals.push_back(n);
  }
  // Appends the collected body to the model arrays and returns what AddModelBody gives for it. The
  // body record goes in after its vertices, edges, normals and polygons, because it holds their
  // first and last numbers, read from the array counts before and after each group.
  int32_t Store() {
    ModelBody b{};
    b.status = 0x0001;
    b.type = 5;
    b.color = 1;
    b.iumat = 1;
    for (int k = 0; k < 3; k++) {
      // The box starts inside out, so the first vertex sets both its low and high sides.
      b.box[k] = 1e30f;
      b.box[k + 3] = -1e30f;
    }
    b.vertFirst = GetVertNum() + 1;
    for (const Coord3D& v : verts) {
      AddModelVert(false, v.x, v.y, v.z);
      const double c[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; k++) {
        b.box[k] = std::fmin(b.box[k], static_cast<float>(c[k]));
        b.box[k + 3] = std::fmax(b.box[k + 3], static_cast<float>(c[k]));
      }
    }
    b.vertLast = GetVertNum();
    b.edgeFirst = GetEdgeNum() + 1;
    for (const ModelEdge& e : edges) AddModelEdge(false, &e);
    b.edgeLast = GetEdgeNum();
    b.vectFirst = GetVectNum() + 1;
    for (const Coord3D& n : normals) AddModelVect(false, n.x, n.y, n.z);
    b.vectLast = GetVectNum();
    b.pgonFirst = GetPgonNum() + 1;
    b.pedgFirst = GetPedgNum() + 1;
    int32_t pedg = 0;
    for (size_t f = 0; f < lists.size(); f++) {
      ModelPgon p{};
      p.iumat = 1;
      // The normal's index counts from 1 within the body, but the polygon edge range counts from 0
      // and includes its last: with quadrangles, face 1 has normal 2 and edges 4 to 7.
      p.ivect = static_cast<int32_t>(f) + 1;
      p.pedgFirst = pedg;
      for (int32_t v : lists[f]) AddModelPedg(false, v);
      pedg += static_cast<int32_t>(lists[f].size());
      p.pedgLast = pedg - 1;
      AddModelPgon(false, &p);
    }
    b.pgonLast = GetPgonNum();
    b.pedgLast = GetPedgNum();
    const int32_t ind = AddModelBody(false, &b);
    const ModelBext x{};
    AddModelBext(&x);
    const ModelVoca a{};
    AddModelVoca(&a);
    return ind;
  }
};

// A slab of k x k quadrangles on its top and bottom and k quadrangles along each side, size k.
int32_t StoreGridSlab(int32_t k) {
  Builder b;
  // Vertices go in with x fastest, then y, then z, and the lambda at must follow the same order.
  // For k = 224, row is 225 and layer 50625, so at(2, 1, 1) is 50852.
  const int32_t row = k + 1, layer = row * row;
  for (int z = 0; z < 2; z++) {
    for (int j = 0; j <= k; j++) {
      for (int i = 0; i <= k; i++) b.verts.push_back(Coord3D{static_cast<double>(i), static_cast<double>(j), z * 1.0});
    }
  }
  auto at = [&](int i, int j, int z) { return z * layer + j * row + i; };
  for (int j = 0; j < k; j++) {
    for (int i = 0; i < k; i++) {
      b.Face({at(i, j, 1), at(i + 1, j, 1), at(i + 1, j + 1, 1), at(i, j + 1, 1)}, Coord3D{0, 0, 1});
      // The bottom loop turns the other way from the top one, to be counter-clockwise seen from
      // below.
      b.Face({at(i, j, 0), at(i, j + 1, 0), at(i + 1, j + 1, 0), at(i + 1, j, 0)}, Coord3D{0, 0, -1});
    }
  }
  // The boundary counter-clockwise from above: each step gets an upright quadrangle.
  std::vector<std::pair<int, int>> ring;
  // Each of the four runs leaves out its end corner, which the next run starts with, so the ring
  // holds 4k distinct points.
  for (int i = 0; i < k; i++) ring.push_back({i, 0});
  for (int j = 0; j < k; j++) ring.push_back({k, j});
  for (int i = k; i > 0; i--) ring.push_back({i, k});
  for (int j = k; j > 0; j--) ring.push_back({0, j});
  for (size_t s = 0; s < ring.size(); s++) {
    const auto [i0, j0] = ring[s];
    const auto [i1, j1] = ring[(s + 1) % ring.size()];
    const double dx = i1 - i0, dy = j1 - j0;
    // The outward normal is the step turned right: a step (1, 0) along y = 0 gives (0, -1).
    b.Face({at(i0, j0, 0), at(i1, j1, 0), at(i1, j1, 1), at(i0, j0, 1)}, Coord3D{dy, -dx, 0});
  }
  return b.Store();
}

int32_t StoreBox(double x, double y) {
  Builder b;
  // Bits 0, 1 and 2 of the vertex number choose the x, y and z side, so vertex 5 is (x + 1, y, 1).
  for (int i = 0; i < 8; i++) b.verts.push_back(Coord3D{x + (i & 1), y + ((i >> 1) & 1), static_cast<double>((i >> 2) & 1)});
  b.Face({0, 2, 3, 1}, Coord3D{0, 0, -1});
  b.Face({4, 5, 7, 6}, Coord3D{0, 0, 1});
  b.Face({0, 1, 5, 4}, Coord3D{0, -1, 0});
  b.Face({2, 6, 7, 3}, Coord3D{0, 1, 0});
  b.Face({0, 4, 6, 2}, Coord3D{-1, 0, 0});
  b.Face({1, 3, 7, 5}, Coord3D{1, 0, 0});
  return b.Store();
}

void BM_SectionLineOverBodies(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  InitModelStore(nullptr, nullptr, true);
  // Boxes on a grid 100 wide; the section line runs along y = 10 with steps of depth 0 .. 1.5.
  for (int32_t i = 0; i < n; i++) StoreBox(2.0 * (i % 100), 2.0 * (i / 100));
  std::vector<CutRec> recs(12 + 5);
  double pos[12], depths[12];
  for (int i = 0; i < 12; i++) {
    pos[i] = (i + 1) * 200.0 / 12;
    depths[i] = (i % 4) * 0.5;
  }
  int16_t count = 0;
  MakeSectionCutRecs(12, pos, -1, 10.5, 1, 0, depths, 2000, 0, 0, false, true, 1, 1, &count, recs.data());
  int64_t spared = 0, bodies = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetSecondaryArrays(false);
    SetSecondaryArrays(true);
    state.ResumeTiming();
    bool unchanged = true;
    for (int32_t b = 1; b <= n; b++) {
      bool removed = false, kept = false;
      // This call only feeds the "spared" counter; its answers are not handed to CutModelBody, and
      // its time is part of the measurement.
      PreclassifyBox(b, count, recs.data(), &removed, &kept);
      spared += (removed || kept) ? 1 : 0;
      CutModelBody(b, false, false, true, count, count, recs.data(), &unchanged);
    }
    bodies += n;
  }
  state.SetItemsProcessed(bodies);
  state.counters["spared"] = bodies > 0 ? static_cast<double>(spared) / static_cast<double>(bodies) : 0.0;
  SetSecondaryArrays(false);
  ReleaseModelStore();
}
// 1,000 boxes fill 10 rows of the grid and 10,000 fill 100, at the same width.
BENCHMARK(BM_SectionLineOverBodies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PrismThroughManyPolygons(benchmark::State& state) {
  const int32_t k = static_cast<int32_t>(state.range(0));
  InitModelStore(nullptr, nullptr, true);
  const int32_t body = StoreGridSlab(k);
  ModelBody* bp;
  const int32_t pgons = GetBody(&bp, body)->pgonLast - GetBody(&bp, body)->pgonFirst + 1;
  // For k = 224 the square runs from 55.5 to 168.5 both ways, so its sides pass through the middle
  // of quadrangles instead of along grid lines.
  const double c = k / 2.0, h = k / 4.0 + 0.5;
  const Coord3D pts[4] = {{c - h, c - h, 0}, {c + h, c - h, 0}, {c + h, c + h, 0}, {c - h, c + h, 0}};
  CutRec prism;
  InitPrismCutRec(&prism, 4, 0, 0, 1, 0, pts, Coord3D{0, 0, 1});
  for (auto _ : state) {
    state.PauseTiming();
    InitBuildArea();
    state.ResumeTiming();
    // Set anew on each pass, since the cutter gets a pointer to it.
    uint8_t cap = 1;
    CutterEnv env;
    env.body = body;
    env.rec = &prism;
    env.colour = 1;
    env.material = 1;
    env.capRequest = &cap;
    env.src = PrimaryCutSource();
    env.dst = StaticCutTarget();
    benchmark::DoNotOptimize(CutBodyByPrism(env));
  }
  FreeBuildArea();
  // Items are the slab's polygons, 2k² + 4k: 101,248 for k = 224.
  state.SetItemsProcessed(state.iterations() * pgons);
  state.counters["polygons"] = pgons;
  ReleaseModelStore();
}
BENCHMARK(BM_PrismThroughManyPolygons)->Arg(224)->Unit(benchmark::kMillisecond);

}  // namespace
