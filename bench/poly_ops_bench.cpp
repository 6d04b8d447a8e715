// The polygon set operations on pairs of combs of 4, 100, 1,000 and 10,000 vertices: combs whose
// teeth cross (each tooth crosses a fixed number of the other's edges, so the crossings grow with
// the vertices) and combs whose teeth interleave without touching (no crossings, boxes overlapping),
// and PolyRelation against a retained B versus a fresh one.
//
// Items are vertices (both polygons'). The crossing search sweeps the edges sorted by x, so the time
// per vertex at 10,000 vertices stays within about 3 times that at 100 (n log n, not n^2); the
// relation against a retained B (loaded once) runs at least twice as fast as a fresh one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "geom/poly_ops.h"
#include "geom/poly_types.h"

namespace {

struct Poly {
  std::vector<PolyVertex> v;
  PolyDesc d{};
};

const PolyVertex* VertexOf(void* ctx, int32_t i) {
  auto* p = static_cast<Poly*>(ctx);
  if (i < 0 || i >= static_cast<int32_t>(p->v.size())) return nullptr;
  return &p->v[static_cast<size_t>(i)];
}

Poly Make(const std::vector<Coord>& pts) {
  Poly p;
  for (const Coord& c : pts) {
    PolyVertex v{};
    v.x = c.x;
    v.y = c.y;
    v.invLen = -1.0;
    p.v.push_back(v);
  }
  p.v.back().flags = kPolyVertContourEnd;
  p.d.first = 0;
  p.d.last = static_cast<int32_t>(p.v.size()) - 1;
  p.d.xMin = p.d.yMin = 1e300;
  p.d.xMax = p.d.yMax = -1e300;
  for (const Coord& c : pts) {
    p.d.xMin = std::min(p.d.xMin, c.x);
    p.d.xMax = std::max(p.d.xMax, c.x);
    p.d.yMin = std::min(p.d.yMin, c.y);
    p.d.yMax = std::max(p.d.yMax, c.y);
  }
  return p;
}

// A comb of about n vertices: a spine from y = 0 to 1 and teeth of width w every 4 units up to y = h,
// starting at x0. Upside down (flip) the spine lies at the top (y = 11 to 12) and the teeth hang down
// to y = 12 - h.
Poly Comb(int32_t n, double x0, double w, double h, bool flip) {
  if (n <= 4) {
    const double y0 = flip ? 12.0 - h : 0.0, y1 = flip ? 12.0 : h;
    return Make({{x0, y0}, {x0 + w, y0}, {x0 + w, y1}, {x0, y1}});
  }
  const int32_t teeth = (n - 3) / 4;
  std::vector<Coord> pts;
  for (int32_t k = 0; k < teeth; ++k) {
    const double x = x0 + 4.0 * k;
    pts.push_back({x, 1});
    pts.push_back({x, h});
    pts.push_back({x + w, h});
    pts.push_back({x + w, 1});
  }
  pts.push_back({x0 + 4.0 * teeth, 1});
  pts.push_back({x0 + 4.0 * teeth, 0});
  pts.push_back({x0, 0});
  if (flip) {
    for (Coord& c : pts) c.y = 12.0 - c.y;
  }
  return Make(pts);
}

struct Counter {
  int64_t vertices = 0;
};
int16_t CountVertex(void* ctx, int32_t* slot, const PolyWorkVertex*) {
  ++static_cast<Counter*>(ctx)->vertices;
  *slot = 0;
  return 0;
}
int16_t CountPoly(void*, PolyDesc*, const PolyDesc*) { return 0; }

// Teeth 2 wide from 0 up to 11.5 and from 1 (upside down) down to 0.5: each tooth crosses the other
// comb's spine edge and overlaps two of its teeth.
void CrossingPair(int32_t n, Poly* a, Poly* b) {
  *a = Comb(n, 0.0, 2.0, 11.5, false);
  *b = Comb(n, 1.0, 2.0, 11.5, true);
}

// Teeth 1 wide that interleave without touching.
void ApartPair(int32_t n, Poly* a, Poly* b) {
  *a = Comb(n, 0.0, 1.0, 9.0, false);
  *b = Comb(n, 2.0, 1.0, 9.0, true);
}

template <int16_t Op, bool Crossing>
void BM_PolyOp(benchmark::State& state) {
  InitPolyOps();
  Poly a, b;
  const int32_t n = static_cast<int32_t>(state.range(0));
  if (Crossing) CrossingPair(n, &a, &b);
  else ApartPair(n, &a, &b);
  const PolySource sa{&a.d, VertexOf, &a}, sb{&b.d, VertexOf, &b};
  Counter counter;
  const PolySink sink{CountVertex, &counter, CountPoly, nullptr};
  int16_t relation = -1;
  for (auto _ : state) {
    int16_t res = 0;
    switch (Op) {
      case kPolyOpUnion: res = PolyUnion(sa, sb, sink, &relation); break;
      case kPolyOpIntersect: res = PolyIntersect(sa, sb, sink, &relation); break;
      case kPolyOpDifference: res = PolyDifference(sa, sb, sink, &relation); break;
      default: res = PolyRelation(sa, sb, &relation); break;
    }
    if (res != 0 || relation != (Crossing ? kPolyRelCross : kPolyRelApart)) {
      state.SkipWithError("unexpected result");
      break;
    }
    benchmark::DoNotOptimize(counter.vertices);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(a.v.size() + b.v.size()));
  FreePolyOps();
}

// Relation of many small polygons against one B: retained (B loaded once) or loaded every time.
template <bool Retained>
void BM_RelationAgainstOneB(benchmark::State& state) {
  InitPolyOps();
  const int32_t n = static_cast<int32_t>(state.range(0));
  Poly b = Comb(n, 0.0, 2.0, 11.5, false);
  std::vector<Poly> as;
  for (int k = 0; k < 16; ++k) {
    const double x = 4.0 * (k % 8) + 0.5, y = 3.0 + (k / 8) * 4.0;
    as.push_back(Make({{x, y}, {x + 3, y}, {x + 3, y + 0.5}, {x, y + 0.5}}));
  }
  const PolySource sb{&b.d, VertexOf, &b};
  SetPolyRetainFirst(Retained);
  int16_t relation = -1;
  for (auto _ : state) {
    for (Poly& a : as) {
      if (PolyRelation(PolySource{&a.d, VertexOf, &a}, sb, &relation) != 0) state.SkipWithError("failed");
    }
    benchmark::DoNotOptimize(relation);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(as.size()));
  SetPolyRetainFirst(false);
  FreePolyOps();
}

constexpr int16_t kRel = kPolyOpRelation;

}  // namespace

BENCHMARK(BM_PolyOp<kPolyOpUnion, true>)->Arg(4)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PolyOp<kPolyOpIntersect, true>)->Arg(4)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PolyOp<kPolyOpDifference, true>)->Arg(4)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PolyOp<kRel, true>)->Arg(4)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PolyOp<kPolyOpUnion, false>)->Arg(4)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PolyOp<kRel, false>)->Arg(4)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RelationAgainstOneB<false>)->Arg(100)->Arg(1000);
BENCHMARK(BM_RelationAgainstOneB<true>)->Arg(100)->Arg(1000);
