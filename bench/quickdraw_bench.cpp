// QuickDraw hot paths: filling the screen (against a plain memset of the same bytes), lines,
// polygons, region unions and text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

struct Screen {
  tb::GrafPort port;
  Screen() {
    tb::StartScreen(1280, 1024);
    tb::InitGraf(nullptr);
    tb::SetGDevice(tb::GetMainDevice());
    tb::OpenPort(&port);
  }
  ~Screen() {
    tb::ClosePort(&port);
    tb::StopScreen();
  }
  size_t Bytes() const {
    const tb::PixMap& pm = **port.portPixMap;
    return static_cast<size_t>(pm.rowBytes & 0x3FFF) * static_cast<size_t>(pm.bounds.bottom - pm.bounds.top);
  }
};

void BM_PaintRectWholeScreen(benchmark::State& state) {
  Screen s;
  const tb::Rect r = s.port.portRect;
  for (auto _ : state) {
    tb::PaintRect(&r);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.Bytes()));
}
BENCHMARK(BM_PaintRectWholeScreen);

void BM_MemsetWholeScreen(benchmark::State& state) {
  Screen s;
  char* base = (*s.port.portPixMap)->baseAddr;
  for (auto _ : state) {
    std::memset(base, 0, s.Bytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.Bytes()));
}
BENCHMARK(BM_MemsetWholeScreen);

// Both in one run, with the ratio of their times as a counter (1.0 would be memset speed).
void BM_FillToMemsetRatio(benchmark::State& state) {
  Screen s;
  const tb::Rect r = s.port.portRect;
  char* base = (*s.port.portPixMap)->baseAddr;
  double fillTime = 0, memsetTime = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    tb::PaintRect(&r);
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    std::memset(base, 0, s.Bytes());
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    fillTime += std::chrono::duration<double>(t1 - t0).count();
    memsetTime += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["fill/memset"] = memsetTime > 0 ? fillTime / memsetTime : 0;
}
BENCHMARK(BM_FillToMemsetRatio);

void BM_Lines(benchmark::State& state) {
  Screen s;
  tb::PenSize(static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(0)));
  std::mt19937 rng(1);
  std::vector<tb::Point> pts(1024);
  for (tb::Point& p : pts) p = tb::Point{static_cast<int16_t>(rng() % 1024), static_cast<int16_t>(rng() % 1280)};
  size_t i = 0;
  for (auto _ : state) {
    const tb::Point& a = pts[i++ % pts.size()];
    const tb::Point& b = pts[i++ % pts.size()];
    tb::MoveTo(a.h, a.v);
    tb::LineTo(b.h, b.v);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Lines)->Arg(1)->Arg(3);

void BM_PaintPolygon(benchmark::State& state) {
  Screen s;
  std::mt19937 rng(2);
  tb::PolyHandle poly = tb::OpenPoly();
  tb::MoveTo(640, 512);
  for (int i = 0; i < state.range(0); ++i) tb::LineTo(static_cast<int16_t>(rng() % 1280), static_cast<int16_t>(rng() % 1024));
  tb::LineTo(640, 512);
  tb::ClosePoly();
  for (auto _ : state) tb::PaintPoly(poly);
  tb::KillPoly(poly);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PaintPolygon)->Arg(8)->Arg(64);

std::vector<tb::Rect> ScatteredRects(size_t n) {
  std::mt19937 rng(3);
  std::vector<tb::Rect> rects(n);
  for (tb::Rect& r : rects) {
    const auto h = static_cast<int16_t>(rng() % 1200), v = static_cast<int16_t>(rng() % 1000);
    r = tb::Rect{v, h, static_cast<int16_t>(v + 1 + rng() % 60), static_cast<int16_t>(h + 1 + rng() % 80)};
  }
  return rects;
}

// n rectangles gathered by one UnionRgn each, and the same union through RectsRgn (a balanced tree).
void BM_UnionOfManyRects(benchmark::State& state) {
  const std::vector<tb::Rect> rects = ScatteredRects(static_cast<size_t>(state.range(0)));
  tb::RgnHandle acc = tb::NewRgn(), one = tb::NewRgn();
  for (auto _ : state) {
    tb::SetEmptyRgn(acc);
    for (const tb::Rect& r : rects) {
      tb::RectRgn(one, &r);
      tb::UnionRgn(acc, one, acc);
    }
    benchmark::DoNotOptimize(**acc);
  }
  tb::DisposeRgn(acc);
  tb::DisposeRgn(one);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rects.size()));
}
BENCHMARK(BM_UnionOfManyRects)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RectsRgn(benchmark::State& state) {
  const std::vector<tb::Rect> rects = ScatteredRects(static_cast<size_t>(state.range(0)));
  tb::RgnHandle acc = tb::NewRgn();
  for (auto _ : state) {
    tb::RectsRgn(acc, rects.data(), static_cast<int32_t>(rects.size()));
    benchmark::DoNotOptimize(**acc);
  }
  tb::DisposeRgn(acc);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rects.size()));
}
BENCHMARK(BM_RectsRgn)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DrawString(benchmark::State& state) {
  Screen s;
  tb::TextFont(tb::applFont);
  tb::TextSize(12);
  const unsigned char text[] = "\x20Wall 2.40 x 0.30 m, storey 1 ok";
  int16_t v = 20;
  for (auto _ : state) {
    tb::MoveTo(10, v);
    tb::DrawString(text);
    v = static_cast<int16_t>(v >= 1000 ? 20 : v + 14);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DrawString);

}  // namespace
