// The hot calls of plan geometry: line and arc intersections and the transformation of point arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geom/intersections.h"
#include "geom/transformations.h"

namespace {

// The endpoints run round two circles of radius 10, centred on (0, 0) and (1, -1), with unequal
// angle steps of 0.37 and 0.91, so lengths and directions vary but are the same on each run. For i
// = 0 the segment goes from (10, 0) to (11, -1).
std::vector<LineSeg> MakeSegs(int n) {
  std::vector<LineSeg> segs(n);
  for (int i = 0; i < n; i++) {
    double a = i * 0.37, b = i * 0.91;
    segs[i] = {{std::cos(a) * 10, std::sin(a) * 10}, {std::cos(b) * 10 + 1, std::sin(b) * 10 - 1}};
  }
  return segs;
}

void BM_SegSegInters(benchmark::State& state) {
  std::vector<LineSeg> segs = MakeSegs(256);
  for (auto _ : state) {
    int hits = 0;
    Coord out;
    // Each segment is paired with the one before it, so 256 segments give the 255 items counted
    // below.
    for (size_t i = 1; i < segs.size(); i++) hits += SegSegInters(&segs[i - 1], &segs[i], &out);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(BM_SegSegInters);

void BM_SegArcInters(benchmark::State& state) {
  std::vector<LineSeg> segs = MakeSegs(256);
  ElemEdge edge;
  // Clearing comes first, so fields not set here, clockwise among them, are zero.
  std::memset(&edge, 0, sizeof edge);
  edge.centre = {0.5, -0.5};
  edge.radius = 6.0;
  // Both ends must stay on the circle: 0.5 + 6 = 6.5 and -0.5 + 6 = 5.5. Change them together with
  // the radius.
  edge.begPt = {6.5, -0.5};
  edge.endPt = {0.5, 5.5};
  for (auto _ : state) {
    int bits = 0;
    LineSeg out;
    for (const LineSeg& s : segs) bits += SegArcInters(&edge, &s, &out);
    benchmark::DoNotOptimize(bits);
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SegArcInters);

void BM_ArcArcInters(benchmark::State& state) {
  ElemEdge a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  // Two unit circles one apart, which cross at x = 0.5, y = ±0.866.
  a.centre = {0, 0};
  a.radius = 1;
  a.begPt = {1, 0};
  a.endPt = {-1, 0};
  b.centre = {1, 0};
  b.radius = 1;
  b.begPt = {1, -1};
  b.endPt = {1, 1};
  b.clockwise = 1;
  for (auto _ : state) {
    LineSeg out;
    benchmark::DoNotOptimize(ArcArcInters(&a, &b, &out));
  }
}
BENCHMARK(BM_ArcArcInters);

void BM_TransfPointArray(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Coord3D> pts(n);
  for (int i = 0; i < n; i++) pts[i] = {i * 0.1, i * 0.2, i * 0.05};
  Transf r, t, tr;
  MakeRotZTransf(&r, 0.3);
  MakeTranslTransf(&t, 1, 2, 3);
  MulTransf(&tr, &t, &r);
  CalcTransfStatus3D(&tr);
  for (auto _ : state) {
    // Points are transformed in place, so each pass starts from the last one's result; z climbs by
    // 3 a pass.
    for (Coord3D& p : pts) TransfCoord3D(&tr, &p.x, &p.y, &p.z);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransfPointArray)->Arg(1024)->Arg(65536);

}  // namespace
