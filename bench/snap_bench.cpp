// The snap grid over a 1920 x 1080 drawing rectangle: registration of points as a zoomed-out redraw
// makes it (time per point), and of 10k drawn lines, arcs, circles and polygon edges.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/screen_mapping.h"
#include "tools/cursor_snap.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "platform/toolbox/gworld.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr tb::Rect kScreen{0, 0, 1080, 1920};

void StartGrid() {
  ResetScreenMapping();  // one model unit a pixel: x = h, y = -v
  NewSnapGridMap();
  InitSnapGrid(&kScreen);
}

void StopGrid() {
  DisposeSnapGrid();
  DisposeSnapGridMap();
}

// Points spread over the screen with a dense patch, as the corners of a zoomed-out plan fall.
std::vector<tb::Point> PlanPoints(int32_t n) {
  std::mt19937 rng(7);
  std::vector<tb::Point> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (i % 3 == 0) {  // a third of them in one crowded block of about 4 x 3 cells
      pts.push_back(tb::Point{static_cast<int16_t>(500 + rng() % 160), static_cast<int16_t>(900 + rng() % 220)});
    } else {
      pts.push_back(tb::Point{static_cast<int16_t>(rng() % 1080), static_cast<int16_t>(rng() % 1920)});
    }
  }
  return pts;
}

void BM_SnapGridRegister(benchmark::State& state) {
  const auto pts = PlanPoints(static_cast<int32_t>(state.range(0)));
  StartGrid();
  for (auto _ : state) {
    ResetSnapGrid(&kScreen);
    int32_t index = 1;
    for (const tb::Point& p : pts) AddSnapPoint(p, SnapKey{1, 0, static_cast<int16_t>(index & 3)}, index++);
    benchmark::DoNotOptimize(SnapCellAt(0));  // the grid takes in what was logged
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  StopGrid();
}
BENCHMARK(BM_SnapGridRegister)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// 10k elements: a quarter each lines, arcs, circles and four-edged polygons.
void BM_SnapGridRegisterElements(benchmark::State& state) {
  std::mt19937 rng(11);
  auto rnd = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / static_cast<double>(rng.max())); };
  StartGrid();
  for (auto _ : state) {
    ResetSnapGrid(&kScreen);
    for (int32_t i = 1; i <= 10000; ++i) {
      const Coord c{rnd(0, 1919), -rnd(0, 1079)};
      const double r = rnd(2, 60);
      switch (i % 4) {
        case 0: {
          const Coord d{c.x + rnd(-200, 200), c.y + rnd(-200, 200)};
          AddSnapSegment(CoordToPt(c), CoordToPt(d), c, d, SnapRef{26, 0, 0, i});
          break;
        }
        case 1: {
          ElemEdge e{};
          e.centre = c;
          e.begPt = Coord{c.x + r, c.y};
          e.endPt = Coord{c.x, c.y + r};
          AddSnapArc(e, SnapRef{28, 0, 0, i});
          break;
        }
        case 2:
          AddSnapCircle(Circle{c, r}, SnapRef{30, 0, 0, i});
          break;
        default: {
          const Coord q[4] = {c, {c.x + r, c.y}, {c.x + r, c.y + r}, {c.x, c.y + r}};
          for (int k = 0; k < 4; ++k) {
            const Coord& a = q[k];
            const Coord& b = q[(k + 1) % 4];
            AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, SnapRef{12, 0, static_cast<int16_t>(k + 1), i});
            AddSnapPoint(CoordToPt(a), SnapKey{12, 0, static_cast<int16_t>(k + 1)}, i);
          }
        }
      }
    }
    benchmark::DoNotOptimize(SnapCellAt(0));  // the grid takes in what was logged
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  StopGrid();
}
BENCHMARK(BM_SnapGridRegisterElements)->Unit(benchmark::kMillisecond);

// A redraw's lines (ends and middle, then the segment) registered in one call each (argument 0) or
// in the batches of a line run as the line drawer registers them (argument 1), and the first look at
// a cell afterwards, which writes what was kept per cell into the point array: time per redraw of
// 50k lines of 60 x 40 pixels.
void BM_SnapGridLinesThenQuery(benchmark::State& state) {
  std::mt19937 rng(3);
  struct LineCase {
    tb::Point pts[3];
    Coord c1, c2;
  };
  std::vector<LineCase> lines(50000);
  for (LineCase& l : lines) {
    const tb::Point a{static_cast<int16_t>(rng() % 1040), static_cast<int16_t>(rng() % 1860)};
    const tb::Point b{static_cast<int16_t>(a.v + 40), static_cast<int16_t>(a.h + 60)};
    l = LineCase{{a, b, {static_cast<int16_t>(a.v + 20), static_cast<int16_t>(a.h + 30)}}, PtToCoord(a), PtToCoord(b)};
  }
  const SnapKey keys[3] = {{25, 0, 1}, {25, 0, 2}, {25, 0, 3}};
  StartGrid();
  for (auto _ : state) {
    ResetSnapGrid(&kScreen);
    if (state.range(0) == 0) {
      int32_t index = 1;
      for (const LineCase& l : lines) {
        AddSnapLine(l.pts, keys, 3, index, l.pts[0], l.pts[1], l.c1, l.c2, SnapRef{26, 0, 0, index});
        ++index;
      }
    } else {
      SnapLineBatch run;
      int32_t index = 1;
      for (const LineCase& l : lines) {
        run.Add(l.pts, keys, index, l.c1, l.c2, SnapRef{26, 0, 0, index});
        ++index;
      }
    }
    int32_t pos = 0;
    benchmark::DoNotOptimize(NextSnapPoint(10, 18, nullptr, &pos, false));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
  StopGrid();
}
BENCHMARK(BM_SnapGridLinesThenQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A mouse move over every cell of a grid filled as a zoomed-out redraw fills it (10k elements: their
// points and the references of their edges), the densest cell included; time per move.
void BM_SnapCursorPt(benchmark::State& state) {
  StartGrid();
  std::mt19937 rng(5);
  const auto pts = PlanPoints(40000);
  int32_t index = 1;
  for (const tb::Point& p : pts) {
    // Points of the input's own kind (live without a database) so that every one is looked at.
    AddSnapPoint(p, SnapKey{34, 0, static_cast<int16_t>(index & 3)}, index);
    ++index;
  }
  for (int32_t i = 1; i <= 10000; ++i) {
    const tb::Point a = pts[static_cast<size_t>(i)];
    const tb::Point b{static_cast<int16_t>(a.v + rng() % 200), static_cast<int16_t>(a.h + rng() % 200)};
    AddSnapSegment(a, b, PtToCoord(a), PtToCoord(b), SnapRef{26, 0, 0, i});
  }
  // Snapping follows the current window: a floor plan window (an offscreen port in the window list,
  // made current as its activation does).
  tb::GWorldPtr planWin = nullptr;
  const tb::Rect local{0, 0, 200, 300};
  tb::NewGWorld(&planWin, 32, &local, nullptr, nullptr, 0);
  AddToWinList(reinterpret_cast<tb::GrafPtr>(planWin), 20, 0, GetWinClass(20), tb::kFrontmost);
  SetCurWin(reinterpret_cast<tb::GrafPtr>(planWin));
  SnapInputs().gravity = 1;  // tight: most points are looked at and passed over
  TypeSet kinds;
  FullTypeSet(&kinds);
  int32_t cell = 0;
  for (auto _ : state) {
    const int32_t row = cell / kSnapCols;
    const int32_t col = cell % kSnapCols;
    tb::Point pt{static_cast<int16_t>(row * 54 + 27), static_cast<int16_t>(col * 53 + 26)};
    Coord coord{};
    SnapRef hit{};
    SnapInputs().modelPtValid = false;
    benchmark::DoNotOptimize(SnapCursorPt(&pt, &coord, nullptr, &kinds, &hit, false, false));
    cell = (cell + 1) % kSnapCells;
  }
  ResetSnapInputs();
  RemoveFromWinList(reinterpret_cast<tb::GrafPtr>(planWin));
  SetCurWin(nullptr);
  tb::DisposeGWorld(planWin);
  StopGrid();
}
BENCHMARK(BM_SnapCursorPt)->Unit(benchmark::kMicrosecond);

}  // namespace
