// Drawing a bitmap picture of the screen's size against CopyBits of the same pixels from an
// offscreen world (the goal: at most 1.5 times the CopyBits time), at its size and doubled.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "platform/backend/framebuffer.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"

namespace {

constexpr int16_t kWidth = 1280;
constexpr int16_t kHeight = 1024;

struct Scene {
  tb::GrafPort port;
  tb::GWorldPtr world = nullptr;
  tb::PicHandle pict = nullptr;
  Scene() {
    tb::StartScreen(kWidth, kHeight);
    tb::InitGraf(nullptr);
    tb::SetGDevice(tb::GetMainDevice());
    const tb::Rect r{0, 0, kHeight, kWidth};
    tb::NewGWorld(&world, 32, &r, nullptr, nullptr, 0);
    // Pixels that vary, in the world and in the picture made of it.
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    auto* base = reinterpret_cast<uint8_t*>((*pm)->baseAddr);
    const int32_t rowBytes = (*pm)->rowBytes & tb::kRowBytesMask;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = base + static_cast<size_t>(y) * rowBytes + 4 * static_cast<size_t>(x);
        p[1] = static_cast<uint8_t>(x);
        p[2] = static_cast<uint8_t>(y);
        p[3] = static_cast<uint8_t>(x ^ y);
      }
    }
    pict = reinterpret_cast<tb::PicHandle>(emu::PixMapToDIBPict(pm, &r, emu::kDIBPictValue, 0));
    tb::OpenPort(&port);
  }
  ~Scene() {
    tb::ClosePort(&port);
    tb::KillPicture(pict);
    tb::DisposeGWorld(world);
    tb::StopScreen();
  }
  void Copy(const tb::Rect& dst) {
    tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*tb::GetGWorldPixMap(world)), tb::GetPortBitMapForCopyBits(&port),
                 &(**tb::GetGWorldPixMap(world)).bounds, &dst, tb::srcCopy, nullptr);
  }
};

void BM_DrawPicture(benchmark::State& state) {
  Scene s;
  const tb::Rect dst{0, 0, kHeight, kWidth};
  for (auto _ : state) {
    tb::DrawPicture(s.pict, &dst);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_DrawPicture)->Unit(benchmark::kMillisecond);

void BM_CopyBitsSamePixels(benchmark::State& state) {
  Scene s;
  const tb::Rect dst{0, 0, kHeight, kWidth};
  for (auto _ : state) {
    s.Copy(dst);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_CopyBitsSamePixels)->Unit(benchmark::kMillisecond);

// Both in one run, at the picture's size (arg 1) and doubled (arg 2, the screen shows a quarter),
// with the ratio of their times as a counter.
void BM_DrawPictureToCopyBitsRatio(benchmark::State& state) {
  Scene s;
  const int16_t scale = static_cast<int16_t>(state.range(0));
  const tb::Rect dst{0, 0, static_cast<int16_t>(kHeight * scale), static_cast<int16_t>(kWidth * scale)};
  double drawTime = 0, copyTime = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    tb::DrawPicture(s.pict, &dst);
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    s.Copy(dst);
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    drawTime += std::chrono::duration<double>(t1 - t0).count();
    copyTime += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["draw/copybits"] = copyTime > 0 ? drawTime / copyTime : 0;
}
BENCHMARK(BM_DrawPictureToCopyBitsRatio)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
