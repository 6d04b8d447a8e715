// The renderer's output path: samples of a picture delivered through PutRenderSample and
// EndSampleRow (averaged, encoded, and paged through the image file band by band) and the tone
// mapping of a band, from 300 x 200 to 4000 x 3000 pixels at 1 and 2 x 2 samples a pixel. The
// goal: the time per pixel stays flat across sizes, paging included.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "M/store/env_record.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "plandraw/pixmap32.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "render/render_output.h"
#include "render/render_pixels.h"

namespace {

const int32_t kSizes[][2] = {{300, 200}, {1000, 750}, {4000, 3000}};

// The file layer with a scratch folder of its own and the factory environment, once.
bool SetUpOnce() {
  static bool ready = false, tried = false;
  if (tried) return ready;
  tried = true;
  char dir[] = "/tmp/mxrenderbenchXXXXXX";
  if (mkdtemp(dir) == nullptr || InitFileRefs() != 0 || InitScratchRefs() != 0) return false;
  int16_t vol = 0, ref = 0;
  int32_t id = 0;
  if (tb::HostPathToDirID(dir, &vol, &id) != tb::noErr || NewDirRef(vol, id, &ref) != 0) return false;
  SetScratchRef(0, ref);
  if (Init3DEnv() != 0) return false;
  ResetEnv3D();
  ready = true;
  return true;
}

void BM_RenderSamples(benchmark::State& state) {
  if (!SetUpOnce()) return state.SkipWithError("no scratch folder");
  const int16_t w = static_cast<int16_t>(kSizes[state.range(0)][0]);
  const int16_t h = static_cast<int16_t>(kSizes[state.range(0)][1]);
  const int16_t o = static_cast<int16_t>(state.range(1));
  CurEnv3D()->render.oversample = o;
  CurEnv3D()->render.auxFlag = 0;
  const uint16_t plain[3] = {0x8000, 0x8000, 0x8000};
  int32_t rows = 0;
  for (auto _ : state) {
    bool failed = false;
    if (OpenRenderBands(1022, true, plain, 0, 0, 0, w, h, &failed) <= 0 || NewSampleAccum(w - 1, 0) != 0) {
      return state.SkipWithError("the band could not be opened");
    }
    ResetRowRect(w);
    const int32_t sw = int32_t{w} * o, sh = int32_t{h} * o;
    float c[3];
    for (int32_t s = 0; s < sh; ++s) {
      for (int32_t x = 0; x < sw; ++x) {
        c[0] = static_cast<float>(x & 255) / 128.0f;
        c[1] = static_cast<float>(s & 127) / 127.0f;
        c[2] = 0.5f;
        PutRenderSample(x, 0, s, c);
      }
      EndSampleRow(s, sw - 1, false);
    }
    PageBand(false, true);
    rows = RenderOut().renderBand != nullptr ? (*RenderOut().renderBand)->bounds.top : 0;
    DisposeSampleAccum();
    DisposeRenderBand();
  }
  // The band ended at the picture's last band: every row was paged through.
  if (rows + RenderOut().bandRows < h) return state.SkipWithError("rows were lost");
  state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(w) * h,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["band_rows"] = RenderOut().bandRows;
}
BENCHMARK(BM_RenderSamples)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ToneMapBand(benchmark::State& state) {
  const int16_t w = static_cast<int16_t>(kSizes[state.range(0)][0]);
  const int16_t h = static_cast<int16_t>(kSizes[state.range(0)][1]);
  tb::PixMapHandle band = NewPixMap32(w, h, static_cast<int16_t>(w * 4), 72);
  if (band == nullptr) return state.SkipWithError("no band");
  const uint16_t clip[3] = {65535, 0, 65535};
  for (auto _ : state) {
    state.PauseTiming();
    auto* p = reinterpret_cast<uint8_t*>((*band)->baseAddr);
    for (int64_t i = 0; i < int64_t{w} * h; ++i) EncodeRenderPixel(p + i * 4, (i & 511) / 200.0f, 0.4f, 1.2f);
    state.ResumeTiming();
    ToneMapBand(band, 255 * 4 + 3, clip, false);
    benchmark::DoNotOptimize(p);
  }
  if ((*band)->baseAddr[0] != static_cast<char>(255)) state.SkipWithError("the band was not tone-mapped");
  DisposePixMap32(band);
  state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(w) * h,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToneMapBand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
