// QuickDraw hot paths: filling the screen (against a plain memset of the same bytes), lines,
// polygons, region unions and text; short lines, small fills and a line of text at 32 and 8 bits
// beside plain loops that write the same pixels (a Bresenham loop, a row loop, cached glyph bitmaps
// blitted one by one); framed circles and arcs, and lines of a wide pen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/quickdraw_glyphs.h"
#include "platform/toolbox/quickdraw_rgncodec.h"
#include "platform/toolbox/quickdraw_spans.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/windows.h"
#include "program_setup.h"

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

// n InvalRect calls into one window's update region: one union each (Arg 0 of the pair) or inside
// a gather, united once at its end (Arg 1).
void BM_InvalRects(benchmark::State& state) {
  const std::vector<tb::Rect> rects = ScatteredRects(static_cast<size_t>(state.range(0)));
  const bool gather = state.range(1) != 0;
  tb::StartScreen(1280, 1024);
  tb::InitGraf(nullptr);
  tb::InitWindows();
  const tb::Rect bounds{40, 20, 1000, 1260};
  const unsigned char title[] = "\x01W";
  tb::WindowPtr w = tb::NewWindow(nullptr, &bounds, title, tb::kTrue, tb::documentProc, tb::kFrontmost, tb::kFalse, 0);
  tb::SetPort(w);
  for (auto _ : state) {
    tb::SetEmptyRgn(reinterpret_cast<tb::WindowPeek>(w)->updateRgn);
    if (gather) tb::BeginInvalGather();
    for (const tb::Rect& r : rects) tb::InvalRect(&r);
    if (gather) tb::EndInvalGather();
    benchmark::DoNotOptimize(**reinterpret_cast<tb::WindowPeek>(w)->updateRgn);
  }
  tb::DisposeWindow(w);
  tb::ResetWindowManager();
  tb::StopScreen();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rects.size()));
}
BENCHMARK(BM_InvalRects)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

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

// An offscreen world of 1024 x 768 at the given depth, made current, cleared to white.
struct Canvas {
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  explicit Canvas(int depth) {
    tb::StartScreen(640, 480);
    tb::InitGraf(nullptr);
    tb::GetGWorld(&savedPort, &savedDevice);
    const tb::Rect bounds{0, 0, 768, 1024};
    tb::NewGWorld(&world, static_cast<int16_t>(depth), &bounds, nullptr, nullptr, 0);
    tb::SetGWorld(world, nullptr);
    tb::EraseRect(&bounds);
    base = reinterpret_cast<uint8_t*>(Map().baseAddr);
    rowBytes = static_cast<size_t>(Map().rowBytes & 0x3FFF);
    depth = Map().pixelSize;
  }
  ~Canvas() {
    tb::SetGWorld(savedPort, savedDevice);
    tb::DisposeGWorld(world);
    tb::StopScreen();
  }
  const tb::PixMap& Map() const { return **tb::GetGWorldPixMap(world); }
  uint8_t* Row(int y) const { return base + static_cast<size_t>(y) * rowBytes; }
  int Depth() const { return depth; }
  uint8_t* base = nullptr;
  size_t rowBytes = 0;
  int depth = 0;
  // The pixel a plain loop writes: black.
  uint32_t Black() const { return Depth() == 8 ? 255 : 0; }
};

void Plot(const Canvas& c, int x, int y, uint32_t value) {
  uint8_t* row = c.Row(y);
  if (c.Depth() == 8) {
    row[x] = static_cast<uint8_t>(value);
  } else {
    std::memcpy(row + 4 * static_cast<size_t>(x), &value, 4);
  }
}

// 100-pixel lines (100 across, 37 down) through LineTo, and the same pixels from a Bresenham loop.
void BM_ShortLine(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  int y = 0;
  for (auto _ : state) {
    tb::MoveTo(100, static_cast<int16_t>(y));
    tb::LineTo(200, static_cast<int16_t>(y + 37));
    y = y >= 700 ? 0 : y + 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 101);
}
BENCHMARK(BM_ShortLine)->Arg(32)->Arg(8);

void BM_BresenhamLine(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  const uint32_t black = c.Black();
  int y = 0;
  for (auto _ : state) {
    const int dx = 100, dy = 37;
    int err = 2 * dy - dx, py = y;
    for (int x = 100; x <= 200; ++x) {
      Plot(c, x, py, black);
      if (err > 0) {
        ++py;
        err -= 2 * dx;
      }
      err += 2 * dy;
    }
    benchmark::ClobberMemory();
    y = y >= 700 ? 0 : y + 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 101);
}
BENCHMARK(BM_BresenhamLine)->Arg(32)->Arg(8);

// 16 x 16 rectangles through PaintRect, and the same rows filled by a loop.
void BM_SmallPaintRect(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  int x = 0;
  for (auto _ : state) {
    const tb::Rect r{100, static_cast<int16_t>(x), 116, static_cast<int16_t>(x + 16)};
    tb::PaintRect(&r);
    x = x >= 1000 ? 0 : x + 3;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SmallPaintRect)->Arg(32)->Arg(8);

void BM_RowLoopRect(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  const uint32_t black = c.Black();
  int x = 0;
  for (auto _ : state) {
    for (int y = 100; y < 116; ++y) {
      if (c.Depth() == 8) {
        std::memset(c.Row(y) + x, static_cast<int>(black), 16);
      } else {
        std::fill_n(reinterpret_cast<uint32_t*>(c.Row(y)) + x, 16, black);
      }
    }
    benchmark::ClobberMemory();
    x = x >= 1000 ? 0 : x + 3;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RowLoopRect)->Arg(32)->Arg(8);

// 60 characters through DrawString, and the cached glyph bitmaps of the same characters blitted
// one by one at the same places.
const unsigned char kLine60[] = "\x3CWall 2.40 x 0.30 m, storey 1, layer Structure: ok (edited)..";
static_assert(sizeof kLine60 == 62);

void BM_DrawString60(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  tb::TextFont(tb::applFont);
  tb::TextSize(12);
  int16_t v = 20;
  for (auto _ : state) {
    tb::MoveTo(10, v);
    tb::DrawString(kLine60);
    v = static_cast<int16_t>(v >= 740 ? 20 : v + 14);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 60);
}
BENCHMARK(BM_DrawString60)->Arg(32)->Arg(8);

void BM_GlyphBlitLoop60(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  const uint32_t black = c.Black();
  const tb::qdraw::StrikeSpec spec{tb::applFont, 12, 0};
  int v = 20;
  for (auto _ : state) {
    int x = 10 * 64;
    for (int i = 1; i <= 60; ++i) {
      const tb::qdraw::GlyphImage* g = tb::qdraw::GetGlyphImage(spec, kLine60[i]);
      if (g == nullptr) continue;
      const int gx = ((x + 32) >> 6) + g->left, gy = v - g->top;
      for (int yy = 0; yy < g->rows; ++yy) {
        const uint8_t* bits = g->bits.data() + static_cast<size_t>(yy) * g->width;
        for (int xx = 0; xx < g->width; ++xx) {
          if (bits[xx]) Plot(c, gx + xx, gy + yy, black);
        }
      }
      x += g->advance;
    }
    benchmark::ClobberMemory();
    v = v >= 740 ? 20 : v + 14;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 60);
}
BENCHMARK(BM_GlyphBlitLoop60)->Arg(32)->Arg(8);

// Framed circles 25 pixels across and 115-degree arcs of circles 31 across (a one-pixel pen),
// scattered over the canvas as the symbols of a plan draw them, and lines of a 3-pixel pen.
std::vector<tb::Rect> ScatteredBoxes(int16_t size) {
  std::mt19937 rng(3);
  std::vector<tb::Rect> boxes(1024);
  for (tb::Rect& r : boxes) {
    const auto h = static_cast<int16_t>(rng() % 990), v = static_cast<int16_t>(rng() % 730);
    r = tb::Rect{v, h, static_cast<int16_t>(v + size), static_cast<int16_t>(h + size)};
  }
  return boxes;
}

void BM_FrameOval(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  const std::vector<tb::Rect> boxes = ScatteredBoxes(25);
  size_t i = 0;
  for (auto _ : state) tb::FrameOval(&boxes[i++ % boxes.size()]);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FrameOval)->Arg(32)->Arg(8);

void BM_FrameArc(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  const std::vector<tb::Rect> boxes = ScatteredBoxes(31);
  size_t i = 0;
  for (auto _ : state) {
    const auto start = static_cast<int16_t>(i * 37 % 360);
    tb::FrameArc(&boxes[i++ % boxes.size()], start, 115);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FrameArc)->Arg(32)->Arg(8);

void BM_WidePenLine(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  tb::PenSize(3, 3);
  int y = 0;
  for (auto _ : state) {
    tb::MoveTo(100, static_cast<int16_t>(y));
    tb::LineTo(200, static_cast<int16_t>(y + 37));
    y = y >= 700 ? 0 : y + 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_WidePenLine)->Arg(32)->Arg(8);

}  // namespace

namespace {

// 10-pixel lines (9 across, 4 down, a different place each time) through LineTo beside the Bresenham
// loop that writes the same pixels, both timed by the thread's clock in one run: the counter ratio is
// LineTo / loop (goal 3). The lines' pixels are checked black afterwards.
void BM_ShortLineRatio(benchmark::State& state) {
  Canvas c(static_cast<int>(state.range(0)));
  const uint32_t black = c.Black();
  constexpr int kLines = 20000;
  auto place = [](int i, int* x, int* y) {
    *x = 10 + (i * 13) % 990;
    *y = 10 + (i * 7) % 740;
  };
  auto lines = [&] {
    for (int i = 0; i < kLines; ++i) {
      int x = 0, y = 0;
      place(i, &x, &y);
      tb::MoveTo(static_cast<int16_t>(x), static_cast<int16_t>(y));
      tb::LineTo(static_cast<int16_t>(x + 9), static_cast<int16_t>(y + 4));
    }
  };
  auto loop = [&] {
    for (int i = 0; i < kLines; ++i) {
      int x0 = 0, y0 = 0;
      place(i, &x0, &y0);
      const int dx = 9, dy = 4;
      int err = 2 * dy - dx, py = y0;
      for (int x = x0; x <= x0 + dx; ++x) {
        Plot(c, x, py, black);
        if (err > 0) {
          ++py;
          err -= 2 * dx;
        }
        err += 2 * dy;
      }
    }
    benchmark::ClobberMemory();
  };
  double qd = 0, ref = 0;
  for (auto _ : state) {
    qd += benchsetup::BestSeconds(3, lines);
    ref += benchsetup::BestSeconds(3, loop);
  }
  // Both ends of the last line and its middle are black.
  int x = 0, y = 0;
  place(kLines - 1, &x, &y);
  tb::EraseRect(&c.Map().bounds);
  tb::MoveTo(static_cast<int16_t>(x), static_cast<int16_t>(y));
  tb::LineTo(static_cast<int16_t>(x + 9), static_cast<int16_t>(y + 4));
  auto isBlack = [&](int px, int py) {
    if (c.Depth() == 8) return c.Row(py)[px] == 255;
    uint32_t p = 0;
    std::memcpy(&p, c.Row(py) + 4 * static_cast<size_t>(px), 4);
    return (p & 0x00FFFFFFu) == 0;
  };
  if (!isBlack(x, y) || !isBlack(x + 9, y + 4)) {
    state.SkipWithError("LineTo drew no line");
    return;
  }
  state.counters["ratio"] = ref > 0 ? qd / ref : 0;
  state.counters["ns_per_line"] = qd / static_cast<double>(state.iterations()) / kLines * 1e9;
}
BENCHMARK(BM_ShortLineRatio)->Arg(8)->Arg(32)->Iterations(5)->Unit(benchmark::kMillisecond);

// n rectangles, disjoint (one in each cell of a grid, in shuffled order) or scattered at random (and
// overlapping), united into one region the ways the program unites many: RectsRgn, and the InvalRect
// calls of a gathered redraw into a window's update region. Each way is timed at 1k and 10k
// rectangles in the same run; the counters give the growth of the time for ten times the rectangles
// (goal: at most 15, n log n). The disjoint union's area is checked against the rectangles' sum.
std::vector<tb::Rect> DisjointRects(int n) {
  std::mt19937 rng(4);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  std::vector<tb::Rect> rects;
  for (int i = 0; i < n; ++i) {
    const int cx = (i % side) * 30, cy = (i / side) * 30;
    const auto h = static_cast<int16_t>(cx + static_cast<int>(rng() % 8)), v = static_cast<int16_t>(cy + static_cast<int>(rng() % 8));
    rects.push_back(tb::Rect{v, h, static_cast<int16_t>(v + 4 + rng() % 18), static_cast<int16_t>(h + 4 + rng() % 18)});
  }
  std::shuffle(rects.begin(), rects.end(), rng);
  return rects;
}

// The pixels of a region, counted from its bands of spans.
int64_t RegionArea(tb::RgnHandle rgn) { return tb::qdraw::SpansArea(tb::qdraw::RgnSpans(rgn)); }

void BM_RegionUnionGrowth(benchmark::State& state) {
  const bool disjoint = state.range(0) == 0;
  const bool inval = state.range(1) != 0;
  tb::StartScreen(1280, 1024);
  tb::InitGraf(nullptr);
  tb::InitWindows();
  const tb::Rect bounds{40, 20, 1000, 1260};
  const unsigned char title[] = "\x01W";
  tb::WindowPtr w = tb::NewWindow(nullptr, &bounds, title, tb::kTrue, tb::documentProc, tb::kFrontmost, tb::kFalse, 0);
  tb::SetPort(w);
  tb::RgnHandle acc = tb::NewRgn();
  tb::RgnHandle upd = reinterpret_cast<tb::WindowPeek>(w)->updateRgn;
  auto unite = [&](const std::vector<tb::Rect>& rects) {
    if (inval) {
      tb::SetEmptyRgn(upd);
      tb::BeginInvalGather();
      for (const tb::Rect& r : rects) tb::InvalRect(&r);
      tb::EndInvalGather();
    } else {
      tb::RectsRgn(acc, rects.data(), static_cast<int32_t>(rects.size()));
    }
  };
  const std::vector<tb::Rect> small = disjoint ? DisjointRects(1000) : ScatteredRects(1000);
  const std::vector<tb::Rect> large = disjoint ? DisjointRects(10000) : ScatteredRects(10000);
  double t1 = 0, t10 = 0;
  for (auto _ : state) {
    t1 += benchsetup::BestSeconds(15, [&] { unite(small); });
    t10 += benchsetup::BestSeconds(7, [&] { unite(large); });
  }
  if (disjoint && !inval) {
    int64_t sum = 0;
    for (const tb::Rect& r : large) sum += int64_t{r.bottom - r.top} * (r.right - r.left);
    if (RegionArea(acc) != sum) state.SkipWithError("the union lost or added pixels");
  }
  if (tb::EmptyRgn(inval ? upd : acc)) state.SkipWithError("the union is empty");
  state.counters["ms_1k"] = t1 / static_cast<double>(state.iterations()) * 1e3;
  state.counters["ms_10k"] = t10 / static_cast<double>(state.iterations()) * 1e3;
  state.counters["growth_10x"] = t1 > 0 ? t10 / t1 : 0;
  tb::DisposeRgn(acc);
  tb::DisposeWindow(w);
  tb::ResetWindowManager();
  tb::StopScreen();
}
// Args: disjoint (0) or scattered (1); RectsRgn (0) or gathered InvalRect (1).
BENCHMARK(BM_RegionUnionGrowth)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
