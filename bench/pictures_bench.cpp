// Drawing a bitmap picture of the screen's size against CopyBits of the same pixels from an
// offscreen world (the goal: at most 1.5 times the CopyBits time), at its size and doubled.
// And the 3D window saved as a plan of lines (Save3DViewAsPlanFile, what File > Save As of that kind
// runs) for wall-box models of about 10^4 and 10^5 lines into a real file: the time per line should
// stay flat from 10^4 to 10^5 (the lines buffered and written a section at a time, not flushed per
// record); a save that fails or writes fewer lines than the model's edges fails the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "planfile/line_plan_file.h"
#include "platform/backend/framebuffer.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "program_setup.h"
#include "views3d/output/view_plan_file.h"
#include "wall_box_rows.h"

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

// A scratch folder of the file layer for the saved plans, removed at the end.
struct PlanFolder {
  std::string root;
  int16_t dirRef = 0;
  bool ok = false;
  PlanFolder() {
    char templ[] = "/tmp/mxlinesavebenchXXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    root = templ;
    InitFileRefs();
    int16_t vol = 0;
    int32_t id = 0;
    tb::HostPathToDirID(root, &vol, &id);
    ok = NewDirRef(vol, id, &dirRef) == 0;
  }
  ~PlanFolder() {
    DisposeFileRefs();
    if (!root.empty()) emu::RemoveHostTree(root);
  }
  // The 3D view saved into a new file: the save's answer and its thread seconds; lines, the lines
  // the file took.
  int16_t Save(double* seconds, int32_t* lines) {
    std::remove((root + "/lines.mpl").c_str());
    char name[] = "lines.mpl";
    int16_t ref = 0;
    if (CreateFileRef(dirRef, name, tb::FourCC("MPLN"), tb::FourCC("MVDX"), &ref) != 0) return -1;
    const double t0 = benchsetup::ThreadSeconds();
    const int16_t err = Save3DViewAsPlanFile(ref);
    *seconds = benchsetup::ThreadSeconds() - t0;
    *lines = LinePlanLineCount();
    FreeFileRef(&ref);
    return err;
  }
};

// Both sizes in one run, each the best of a few saves: microseconds per line at each and their ratio
// (flat: about 1).
void BM_PlanOfLinesSaveGrowth(benchmark::State& state) {
  benchsetup::InstallProgramServices();
  PlanFolder folder;
  if (!folder.ok) {
    state.SkipWithError("no scratch folder");
    return;
  }
  // Faces of the wall-box models: two edges a face, so about 10^4 and 10^5 edges.
  const int64_t faces[2] = {5000, 50000};
  double perLine[2] = {0, 0};
  int32_t lines[2] = {0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const int64_t edges = wall_box_rows::BuildModel(faces[k]);
      double best = 1e300;
      for (int round = 0; round < (k == 0 ? 5 : 3); ++round) {
        double seconds = 0;
        const int16_t err = folder.Save(&seconds, &lines[k]);
        if (err != 0) {
          state.SkipWithError("the save failed");
          return;
        }
        best = std::min(best, seconds);
      }
      // The models are drawn in the wireframe method in the fitted view: every edge is a line.
      if (lines[k] < edges) {
        state.SkipWithError("the file took fewer lines than the view shows");
        return;
      }
      perLine[k] = best / lines[k] * 1e6;
    }
  }
  state.counters["lines_small"] = lines[0];
  state.counters["lines_large"] = lines[1];
  state.counters["us_per_line_small"] = perLine[0];
  state.counters["us_per_line_large"] = perLine[1];
  state.counters["per_line_growth"] = perLine[0] > 0 ? perLine[1] / perLine[0] : 0;
}
BENCHMARK(BM_PlanOfLinesSaveGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
