// Frames of 640 x 480 written into movies: AVI (Video 1), QuickTime-format (Cinepak, through the
// movie front end) and FLC (8 bits). Each case first writes 50 or 1500 frames untimed, then times
// the frames after them: the time per frame should stay flat from frame 50 to frame 1500 (the QT
// writer's tables growing by 1000 entries, the FLC writer's walk over its frames and its reads of
// the scratch file). Cinepak takes about a second a frame at this size, so the QuickTime-format
// case reaches its 1500 samples with 50 frames written 30 times each (the tables grow by samples).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/memory.h"
#include "platform/video/avi_file.h"
#include "platform/video/compressor.h"
#include "platform/win32/dib_types.h"
#include "render/flc_movies.h"
#include "render/movie_writers.h"

namespace {

constexpr int32_t kW = 640, kH = 480;

std::string TempFolder() {
  char templ[] = "/tmp/mxmoviebenchXXXXXX";
  return mkdtemp(templ) != nullptr ? templ : "/tmp";
}

// A packed bitmap of the frame size at bits (8 or 32): a gradient with a block moving with k.
std::vector<uint8_t> FrameDib(int bits, int k) {
  const int entries = bits == 8 ? 256 : 0;
  const int32_t rowLen = (kW * bits + 31) / 32 * 4;
  std::vector<uint8_t> d(40 + 4 * entries + static_cast<size_t>(rowLen) * kH);
  const w32::BITMAPINFOHEADER info{40, kW, kH, 1, static_cast<uint16_t>(bits), 0, 0, 0, 0, 0, 0};
  std::memcpy(d.data(), &info, 40);
  for (int i = 0; i < entries; ++i) d[40 + 4 * i] = d[41 + 4 * i] = d[42 + 4 * i] = static_cast<uint8_t>(i);
  uint8_t* px = d.data() + 40 + 4 * entries;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const bool block = x / 16 == k % 40 && y / 16 == 5;
      const auto v = static_cast<uint8_t>(block ? 255 : (x + y) / 5);
      if (bits == 8) {
        px[static_cast<size_t>(y) * rowLen + x] = v;
      } else {
        uint8_t* p = px + static_cast<size_t>(y) * rowLen + 4 * x;
        p[0] = v;
        p[1] = static_cast<uint8_t>(x);
        p[2] = static_cast<uint8_t>(y);
      }
    }
  }
  return d;
}

// The 32-bit frame as a bitmap picture (what the drawing side hands the front end).
tb::Handle FramePict(int k) {
  const std::vector<uint8_t> dib = FrameDib(32, k);
  tb::Handle p = tb::NewHandleClear(static_cast<tb::Size>(emu::kPictHeaderSize + dib.size()));
  std::memcpy(*p + emu::kPictHeaderSize, dib.data(), dib.size());
  emu::SetDIBPictureHeader(p, emu::kDIBPictValue);
  return p;
}

void BM_QTFrames(benchmark::State& state) {
  InitFileRefs();
  const std::string folder = TempFolder();
  int16_t dirRef = 0;
  PathToRef(emu::HostPathToWin(folder).c_str(), true, &dirRef);
  SelectMovieSettings(1);
  InitMovieWriters(1);
  SetMovieKind(kQTMovieKind);
  const tb::Rect r{0, 0, kH, kW};
  SetMovieFrameRect(&r);
  StartMovieRecording(24, 0);
  OpenMovie(dirRef, "bench.mov", 0, 0, "");
  std::vector<tb::Handle> picts;
  for (int k = 0; k < 40; ++k) picts.push_back(FramePict(k));
  int k = 0;
  SetMovieOptions(0, static_cast<int16_t>(state.range(0) / 50), 0);
  for (int64_t i = 0; i < 50; ++i) AddMovieFrame(picts[static_cast<size_t>(k++ % 40)]);
  SetMovieOptions(0, 1, 0);
  for (auto _ : state) benchmark::DoNotOptimize(AddMovieFrame(picts[static_cast<size_t>(k++ % 40)]));
  CloseMovie();
  StopMovieRecording();
  for (tb::Handle p : picts) tb::DisposeHandle(p);
  FreeDirRef(dirRef);
  DisposeFileRefs();
  emu::RemoveHostTree(folder);
}
BENCHMARK(BM_QTFrames)->Arg(50)->Arg(1500)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AVIFrames(benchmark::State& state) {
  const std::string folder = TempFolder();
  vfw::AVIFileInit();
  vfw::PAVIFILE file = nullptr;
  vfw::PAVISTREAM stream = nullptr, compressed = nullptr;
  vfw::AVIFileOpenA(&file, (folder + "/bench.avi").c_str(), vfw::OF_WRITE | vfw::OF_CREATE, nullptr);
  vfw::AVISTREAMINFO info{};
  info.fccType = vfw::kFccVids;
  info.dwScale = 1;
  info.dwRate = 10;
  vfw::AVIFileCreateStreamA(file, &stream, &info);
  vfw::AVICOMPRESSOPTIONS options{};
  options.fccType = vfw::kFccVids;
  options.fccHandler = vfw::kFccMsvc;
  options.dwKeyFrameEvery = 7;
  vfw::AVIMakeCompressedStream(&compressed, stream, &options, nullptr);
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < 40; ++k) frames.push_back(FrameDib(32, k));
  vfw::AVIStreamSetFormat(compressed, 0, frames[0].data(), 40);
  int32_t n = 0;
  auto write = [&]() {
    const std::vector<uint8_t>& f = frames[static_cast<size_t>(n % 40)];
    const uint32_t flag = n % 7 == 0 ? vfw::AVIIF_KEYFRAME : 0;
    const int32_t r = vfw::AVIStreamWrite(compressed, n, 1, f.data() + 40, static_cast<int32_t>(f.size() - 40), flag,
                                          nullptr, nullptr);
    ++n;
    return r;
  };
  for (int64_t i = 0; i < state.range(0); ++i) write();
  for (auto _ : state) benchmark::DoNotOptimize(write());
  vfw::AVIStreamRelease(stream);
  vfw::AVIStreamRelease(compressed);
  vfw::AVIFileRelease(file);
  vfw::AVIFileExit();
  emu::RemoveHostTree(folder);
}
BENCHMARK(BM_AVIFrames)->Arg(50)->Arg(1500)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_FLCFrames(benchmark::State& state) {
  const std::string folder = TempFolder();
  int16_t vol = 0;
  int32_t dir = 0;
  emu::InsertDirectory(emu::HostPathToWin(folder).c_str(), &vol, nullptr, &dir);
  const uint8_t name[] = "\x09" "bench.flc";
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < 40; ++k) frames.push_back(FrameDib(8, k));
  int16_t n = 0;
  auto write = [&]() {
    const std::vector<uint8_t>& f = frames[static_cast<size_t>(n % 40)];
    const bool ok = WriteFLCMovie(name, vol, dir, vol, dir, f.data(), static_cast<int32_t>(f.size()), n, 0, 3998);
    ++n;
    return ok;
  };
  for (int64_t i = 0; i < state.range(0); ++i) write();
  for (auto _ : state) benchmark::DoNotOptimize(write());
  emu::RemoveHostTree(folder);
}
BENCHMARK(BM_FLCFrames)->Arg(50)->Arg(1500)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
