// Plotted text to a driver that keeps nothing: 1 000 and 10 000 texts of 20 characters as outline
// text (DejaVu Sans, filled as polygons and as contour lines) and in the plotter's font. The time
// per character should stay flat from 1k to 10k texts: every character's glyph is fetched, placed
// and sent on its own, so nothing grows with the number of texts. A run that sends no stroke fails.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "output/font_registry.h"
#include "output/plot_text.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"

namespace {

int64_t gStrokes = 0;
int16_t NullLine(double, double, double, double) {
  ++gStrokes;
  return 0;
}
int16_t NullPolygon(int32_t, tb::Handle, tb::Handle, int16_t) {
  ++gStrokes;
  return 0;
}
int16_t NullAttr(double, double, double, double) { return 0; }
int16_t NullLabel(const char*, double, double) {
  ++gStrokes;
  return 0;
}

constexpr const char* kText = "Living room 24.50 m2";  // 20 characters

// kind: the substitution; fill: the text is tall against the pen (filled), else drawn as contours.
void PlotTexts(benchmark::State& state, int16_t kind, bool fill) {
  const int64_t texts = state.range(0);
  if (!tb::StartScreen(320, 240)) {
    state.SkipWithError("no screen");
    return;
  }
  tb::InitGraf(nullptr);
  tb::GWorldPtr world = nullptr;
  const tb::Rect bounds{0, 0, 48, 64};
  tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  tb::SetGWorld(world, nullptr);
  InitFonts();
  tb::Str255 name;
  tb::CopyCStringToPascal("DejaVu Sans", name);
  int16_t font = 0;
  tb::GetFNum(name, &font);
  SetFontSubst(font, kind, kDefaultFontId, 5.0, false);
  SetTextStrokeOut({NullLine, nullptr, NullPolygon, NullAttr, NullLabel});
  gStrokes = 0;
  const double pen = fill ? 0.25 : 2.0;
  for (auto _ : state) {
    for (int64_t i = 0; i < texts; ++i) {
      const double x = std::fmod(i * 37.0, 40000.0), y = std::fmod(i * 11.0, 25000.0);
      PlotText(kText, 0, x, y, font, 0, true, 2.5, 0.0, 0.0, 0.0, 1.5707963267948966, 1.0, pen);
    }
  }
  if (gStrokes == 0) state.SkipWithError("no strokes were sent");
  state.counters["s_per_char"] = benchmark::Counter(static_cast<double>(texts * 20),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ResetTextStrokeOut();
  DisposeFonts();
  tb::DisposeGWorld(world);
  tb::StopScreen();
}

void BM_OutlineTextFilled(benchmark::State& state) { PlotTexts(state, kSubstOutlineText, true); }
void BM_OutlineTextContours(benchmark::State& state) { PlotTexts(state, kSubstOutlineText, false); }
void BM_PlotterFontText(benchmark::State& state) { PlotTexts(state, kSubstPlotterFont, false); }

BENCHMARK(BM_OutlineTextFilled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlineTextContours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotterFontText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
