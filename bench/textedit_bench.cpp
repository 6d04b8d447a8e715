// TextEdit hot paths: laying out a full record (30000 characters) and one keystroke inside it, in
// the text windows' mode (lines break at returns only) and word wrapped. Goals: a layout under 20 ms,
// a keystroke (laid out from the changed line on and drawn) under 2 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"

namespace {

struct Record {
  tb::GrafPort port;
  tb::TEHandle te = nullptr;
  explicit Record(int16_t crOnly) {
    tb::StartScreen(1024, 768);
    tb::InitGraf(nullptr);
    tb::SetGDevice(tb::GetMainDevice());
    tb::OpenPort(&port);
    tb::TextFont(tb::applFont);
    tb::TextSize(12);
    const tb::Rect view{10, 10, 610, 810};
    tb::Rect dest = view;
    if (crOnly < 0) dest.right = static_cast<int16_t>(dest.left + 255 * 12);
    te = tb::TENew(&dest, &view);
    (*te)->crOnly = crOnly;
    // 30000 characters: lines of words, a return every 70 to 90 characters.
    std::string text;
    const char* words[] = {"wall ", "slab ", "roof ", "door ", "window ", "column ", "beam ", "zone "};
    int line = 0;
    for (int i = 0; text.size() < 30000; ++i) {
      text += words[(i * 7 + i / 3) % 8];
      if (static_cast<int>(text.size()) - line > 70 + (i % 20)) {
        text.back() = '\r';
        line = static_cast<int>(text.size());
      }
    }
    text.resize(30000);
    tb::TESetText(text.data(), static_cast<int32_t>(text.size()), te);
    tb::TEActivate(te);
  }
  ~Record() {
    tb::TEDispose(te);
    tb::ClosePort(&port);
    tb::StopScreen();
  }
};

void BM_TECalText30000(benchmark::State& state) {
  Record r(static_cast<int16_t>(state.range(0)));
  for (auto _ : state) {
    tb::TECalText(r.te);
    benchmark::DoNotOptimize((*r.te)->nLines);
  }
}
BENCHMARK(BM_TECalText30000)->Arg(-1)->Arg(0)->Unit(benchmark::kMillisecond);

// One key typed in the middle of the text (and taken back, so the text stays the same size).
void BM_TEKeyInside30000(benchmark::State& state) {
  Record r(static_cast<int16_t>(state.range(0)));
  tb::TESetSelect(15000, 15000, r.te);
  for (auto _ : state) {
    tb::TEKey('x', r.te);
    tb::TEKey(8, r.te);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TEKeyInside30000)->Arg(-1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
