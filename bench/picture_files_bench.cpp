// Picture files: the time per pixel of a TIFF written and read back (24 bits, LZW with predictor, in
// tiles) and of a GIF written, from 1 to 12 megapixels (the goal: flat per pixel), and the conversion
// of 32-bit pixels to a 256-colour bitmap with error diffusion against the nearest colour alone (the
// goal: at most 3 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/emulation/dib_convert.h"
#include "platform/toolbox/memory.h"
#include "render/gif_writer.h"
#include "render/tiff_pictures.h"

namespace {

// Width and height of a picture of about n megapixels (4 : 3).
void SizeOf(int64_t megapixels, int32_t* w, int32_t* h) {
  const int32_t unit = megapixels == 1 ? 288 : megapixels == 4 ? 577 : 1000;
  *w = 4 * unit;
  *h = 3 * unit;
}

// Screen pixels (pad, red, green, blue) of a photograph-like scene: ramps with a little noise.
std::vector<uint8_t> Scene(int32_t w, int32_t h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  uint32_t seed = 7;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
      p[1] = static_cast<uint8_t>(x * 255 / w + (seed >> 28));
      p[2] = static_cast<uint8_t>(y * 255 / h + (seed >> 24 & 7));
      p[3] = static_cast<uint8_t>((x + y) * 127 / (w + h) + 64);
    }
  }
  return px;
}

std::vector<uint8_t> Dib(const std::vector<uint8_t>& px, int32_t w, int32_t h, int32_t depth, bool dither) {
  std::vector<uint8_t> dib(static_cast<size_t>(emu::PackedDIBSize(w, h, depth)));
  emu::PixelsToPackedDIB(px.data(), int64_t{w} * 4, w, h, depth, dither, dib.data());
  return dib;
}

void BM_TiffWriteRead(benchmark::State& state) {
  int32_t w = 0, h = 0;
  SizeOf(state.range(0), &w, &h);
  const std::vector<uint8_t> dib = Dib(Scene(w, h), w, h, 24, false);
  for (auto _ : state) {
    tb::Handle tiff = nullptr, pict = nullptr;
    DIBToTIFFHdl(&tiff, dib.data());
    TIFFHdlToDIBPict(tiff, tb::GetHandleSize(tiff), &pict);
    benchmark::DoNotOptimize(pict);
    tb::DisposeHandle(pict);
    tb::DisposeHandle(tiff);
  }
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(w) * h, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TiffWriteRead)->Arg(1)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_GifWrite(benchmark::State& state) {
  int32_t w = 0, h = 0;
  SizeOf(state.range(0), &w, &h);
  const std::vector<uint8_t> dib = Dib(Scene(w, h), w, h, 8, false);
  // One byte an index, as the writer takes them, and the table as red, green, blue.
  std::vector<uint8_t> indexes(static_cast<size_t>(w) * h), table;
  const int64_t row = (int64_t{w} + 3) / 4 * 4;
  for (int32_t y = 0; y < h; ++y) std::memcpy(&indexes[static_cast<size_t>(y) * w], dib.data() + 40 + 1024 + (h - 1 - y) * row, static_cast<size_t>(w));
  for (int i = 0; i < 256; ++i) table.insert(table.end(), {dib[40 + 4 * i + 2], dib[40 + 4 * i + 1], dib[40 + 4 * i]});
  for (auto _ : state) {
    std::vector<uint8_t> out;
    WriteGIFFile(w, h, 8, 1, 256, table.data(), true, indexes.data(), w, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(w) * h, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GifWrite)->Arg(1)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);

// Both conversions of the same pixels, timed alike; the counter is the ratio of the dithered one.
void BM_DitherToNearestRatio(benchmark::State& state) {
  const int32_t w = 1024, h = 768;
  const std::vector<uint8_t> px = Scene(w, h);
  std::vector<uint8_t> dib(static_cast<size_t>(emu::PackedDIBSize(w, h, 8)));
  double plain = 0, dithered = 0;
  for (auto _ : state) {
    for (bool dither : {false, true}) {
      const auto start = std::chrono::steady_clock::now();
      emu::PixelsToPackedDIB(px.data(), int64_t{w} * 4, w, h, 8, dither, dib.data());
      benchmark::DoNotOptimize(dib.data());
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      (dither ? dithered : plain) += t;
    }
  }
  state.counters["dither_ratio"] = plain > 0 ? dithered / plain : 0;
}
BENCHMARK(BM_DitherToNearestRatio)->Unit(benchmark::kMillisecond);

}  // namespace
