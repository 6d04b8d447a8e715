// A fill of 200 vertices at 1:100 drawn into a 1024 x 768 port: with a hatch of three line families
// (one of them dashed) against the solid pattern fill of the same polygon. The ratio of the two is the
// price of the vector hatch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/screen_mapping.h"
#include "database/plan_db.h"
#include "plandraw/draw_procs.h"
#include "plandraw/draw_target.h"
#include "plandraw/poly_fill.h"
#include "platform/backend/framebuffer.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "windows/view_contexts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rig {
  tb::GWorldPtr world = nullptr;
  int16_t hatch = 0;
  std::vector<Coord> pts{{0, 0}};
  std::vector<int32_t> ends{0};

  Rig() {
    tb::StartScreen(1024, 768);
    tb::InitGraf(nullptr);
    const tb::Rect b{0, 0, 768, 1024};
    tb::NewGWorld(&world, 32, &b, nullptr, nullptr, 0);
    tb::SetGWorld(world, nullptr);
    InitDrawProcs();
    ResetDrawTarget();
    DisposeAttrManager();
    for (AttrKind k = 1; k <= kAttrKindCount; ++k) {
      tb::Handle empty = NewHdl(0);
      InstallAttrBlock(k, 0, &empty);
    }
    // 1:100, 2 cm of model a pixel: the 20 m polygon fills most of the port.
    CurDrawScale().denom = 100;
    CurDrawScale().factor = 0.1;
    SetScreenMapping(0.02, 0.02, 0.0, 15.36);
    SetShownRect(Box{0.0, 0.0, 20.48, 15.36});
    // Three families of a 2 mm hatch: horizontal, at 45 degrees dashed, and at 135 degrees.
    std::vector<char> body;
    FillRec r{};
    std::memset(r.bitPattern, 0xAA, 8);
    r.hSpac = 0.002;
    r.hLineNumb = 3;
    body.insert(body.end(), reinterpret_cast<const char*>(&r) + sizeof(AttrRecHeader),
                reinterpret_cast<const char*>(&r) + sizeof r);
    const double dirs[3] = {0.0, kPi / 4, 3 * kPi / 4};
    for (int f = 0; f < 3; ++f) {
      HatchLine l{};
      l.lFreq = 1.5;
      l.lDir = dirs[f];
      l.lPartNumb = f == 1 ? 2 : 0;
      body.insert(body.end(), reinterpret_cast<const char*>(&l), reinterpret_cast<const char*>(&l) + sizeof l);
      if (f == 1) {
        const double parts[2] = {2.0, 1.0};
        body.insert(body.end(), reinterpret_cast<const char*>(parts), reinterpret_cast<const char*>(parts) + 16);
      }
    }
    AddAttrWith(kAttrFill, "three families", 0, body.data(), static_cast<int32_t>(body.size()), &hatch);
    // A star of 200 vertices round (10, 7.5).
    for (int i = 0; i < 200; ++i) {
      const double a = 2 * kPi * i / 200, rad = i % 2 == 0 ? 7.0 : 5.5;
      pts.push_back(Coord{10.0 + rad * std::cos(a), 7.5 + rad * std::sin(a)});
    }
    pts.push_back(pts[1]);
    ends.push_back(static_cast<int32_t>(pts.size()) - 1);
  }
  ~Rig() {
    DisposeAttrManager();
    tb::DisposeGWorld(world);
    tb::StopScreen();
  }
  void Draw(int16_t fillInd, int16_t mode) {
    GetFillDisplayOptions().fillDisplay = mode;
    GetFillDisplayOptions().transparentHatch = 1;
    const FillDesc d{0, 0, 1, 1, fillInd, static_cast<int32_t>(pts.size()) - 1, 1, 0};
    DrwPolyFill(d, pts.data(), ends.data(), nullptr, PolyFillArgs{});
  }
};

void BM_HatchFill(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) rig.Draw(rig.hatch, 3);
}
BENCHMARK(BM_HatchFill)->Unit(benchmark::kMicrosecond);

void BM_HatchFillSolid(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) rig.Draw(rig.hatch, 2);
}
BENCHMARK(BM_HatchFillSolid)->Unit(benchmark::kMicrosecond);

}  // namespace
