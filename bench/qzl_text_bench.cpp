// 3D text of 100 characters with the arcs of RESOL 36: every letter outlined from its TrueType glyph,
// its curves cut into chords, checked as a polygon and extruded (or bevelled) into a body of its own.
// Reported per text.
#include <benchmark/benchmark.h>

#include "M/store/model_arrays.h"
#include "output/font_registry.h"
#include "output/plot_text.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "scripthost/body_builder.h"
#include "scripthost/text_3d.h"

namespace {

const char kText[] =
    "Murvidax builds solid letters: each glyph of this text becomes a body of its own, 100 characters.";

// A port whose context the font code selects its faces into, the font registry and the outliner the
// program sets at start-up, and DejaVu Sans.
struct Port {
  Port() {
    tb::StartScreen(320, 240);
    tb::InitGraf(nullptr);
    const tb::Rect r{0, 0, 48, 64};
    tb::NewGWorld(&world, 32, &r, nullptr, nullptr, 0);
    tb::SetGWorld(world, nullptr);
    InitFonts();
    SetTextOutliner(TextToOutlinePolygons);
    tb::Str255 name;
    tb::CopyCStringToPascal("DejaVu Sans", name);
    tb::GetFNum(name, &font);
  }
  tb::GWorldPtr world = nullptr;
  int16_t font = 0;
};

void Text3D(benchmark::State& state, double bevel) {
  static Port port;
  const int16_t font = port.font;
  int64_t bodies = 0;
  for (auto _ : state) {
    ResetModel3D();
    BodyBuildState st{};
    BeginBody3D(&st);
    // RESOL 36 gives 36 segments to a circle.
    if (BuildText3D(1, 1, 1, font, 0, 1, kText, 1000.0, 0.1, bevel, 36, nullptr, &st) != 0) {
      state.SkipWithError("the text was not built");
      break;
    }
    st.forceFlush = 1;
    FlushBody3D(&st, 0);
    EndBody3D(&st);
    bodies = GetBodyNum();
  }
  state.counters["bodies"] = static_cast<double>(bodies);
}

void BM_Text3DExtruded(benchmark::State& state) { Text3D(state, 0.0); }
// A bevel of 5 mm on letters of 1 m: within the strokes of every letter.
void BM_Text3DBevelled(benchmark::State& state) { Text3D(state, 0.005); }

}  // namespace

BENCHMARK(BM_Text3DExtruded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text3DBevelled)->Unit(benchmark::kMillisecond);
