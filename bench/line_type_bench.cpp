// Line-typed drawing against solid drawing of the same shapes: 10 000 segments of a plan drawn into an
// offscreen world, dashed through the line-type engine and solid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "plandraw/draw_target.h"
#include "plandraw/line_types.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"

namespace {

constexpr int kSegments = 10000;

// A screen with an offscreen world of 1000 x 800 pixels, a mapping of a centimetre a pixel and a
// dashed line type (index 2) of 0.5 m period with a 0.3 m dash.
class DashRig {
 public:
  DashRig() {
    tb::StartScreen(320, 240);
    tb::InitGraf(nullptr);
    const tb::Rect bounds{0, 0, 800, 1000};
    tb::NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0);
    tb::SetGWorld(world_, nullptr);
    ResetDrawTarget();
    SetScreenMapping(0.01, 0.01, 0.0, 8.0);
    InitAttrManager();
    tb::Handle empty = NewHdl(0);
    InstallAttrBlock(kAttrLineType, 0, &empty);
    AddLineType(1, {}, "solid");
    AddLineType(2, {0.0, 0.3}, "dash");
    // Segments of 0.5 to 3 m in every direction across the world.
    for (int i = 0; i < kSegments; ++i) {
      const double x = std::fmod(i * 0.731, 9.5) + 0.2, y = std::fmod(i * 0.377, 7.5) + 0.2;
      const double a = i * 0.61, len = 0.5 + std::fmod(i * 0.13, 2.5);
      segs_.push_back(Coord{x, y});
      segs_.push_back(Coord{x + len * std::cos(a), y + len * std::sin(a)});
    }
  }
  ~DashRig() {
    DisposeAttrManager();
    tb::DisposeGWorld(world_);
    tb::StopScreen();
  }
  void Draw(int16_t lineType) {
    const Box clip{0.0, 0.0, 10.0, 8.0};
    const LTPenCtx pen = MakeLTPen(1);
    for (size_t i = 0; i + 1 < segs_.size(); i += 2) {
      DrwLineTypeLine(segs_[i], segs_[i + 1], &clip, lineType, &pen, false, nullptr, nullptr, nullptr, nullptr);
    }
  }

 private:
  static void AddLineType(int16_t kind, const std::vector<double>& dash, const char* name) {
    std::vector<char> rec(sizeof(LineTypeRec) + (dash.empty() ? 0 : 8 + 8 * dash.size()), 0);
    LineTypeRec head{};
    head.head.length = static_cast<int32_t>(rec.size());
    head.defineScale = 100.0;
    head.linePeriod = 0.5;
    head.lineType = kind;
    if (!dash.empty()) {
      head.numberOfLItems = 1;
      head.longOffs[3] = sizeof(LineTypeRec);
      const LineItem item{0, 3, static_cast<int16_t>(dash.size())};
      std::memcpy(rec.data() + sizeof head, &item, sizeof item);
      std::memcpy(rec.data() + sizeof head + 8, dash.data(), 8 * dash.size());
    }
    std::memcpy(rec.data(), &head, sizeof head);
    AddAttrWith(kAttrLineType, name, 0, rec.data() + kAttrHeadSize,
                static_cast<int32_t>(rec.size()) - kAttrHeadSize, nullptr);
  }
  tb::GWorldPtr world_ = nullptr;
  std::vector<Coord> segs_;
};

void BM_LineTypeDash(benchmark::State& state) {
  DashRig rig;
  for (auto _ : state) rig.Draw(2);
  state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_LineTypeDash)->Unit(benchmark::kMillisecond);

// The same segments solid: the base the dashed drawing is measured against.
void BM_LineTypeSolid(benchmark::State& state) {
  DashRig rig;
  for (auto _ : state) rig.Draw(1);
  state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_LineTypeSolid)->Unit(benchmark::kMillisecond);

}  // namespace
