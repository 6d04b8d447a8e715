// What the benchmarks share: the hooks the program installs at start-up, installed once as the program
// installs them (the core's and every layer's services, the drawers, then the editor's hooks), so that
// a benchmark runs the code the program runs (plan drawing, for one, reads the shown box through the
// core's hooks and culls everything without them); the inked pixels of an offscreen world, which a
// drawing benchmark checks so that one that drew nothing fails instead of reporting a time; and the
// growth of a figure over a tenfold size.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/app/editor_installs.h"
#include "shell/app/service_installs.h"

namespace benchsetup {

inline void InstallProgramServices() {
  static const bool installed = [] {
    InstallLayerServices();
    InstallEditorHooks();
    return true;
  }();
  (void)installed;
}

// The pixels of a 32-bit world that are not white.
inline int64_t InkedPixels(tb::GWorldPtr world) {
  if (world == nullptr) return 0;
  const tb::PixMap& map = **tb::GetGWorldPixMap(world);
  if (map.pixelSize != 32 || map.baseAddr == nullptr) return 0;
  const auto rowBytes = static_cast<size_t>(map.rowBytes & 0x3FFF);
  const int32_t rows = map.bounds.bottom - map.bounds.top, cols = map.bounds.right - map.bounds.left;
  int64_t inked = 0;
  for (int32_t y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(map.baseAddr) + static_cast<size_t>(y) * rowBytes;
    // A pixel is x, red, green, blue in memory order.
    for (int32_t x = 0; x < cols; ++x) {
      const uint8_t* p = row + 4 * static_cast<size_t>(x);
      if ((p[1] & p[2] & p[3]) != 0xFF) ++inked;
    }
  }
  return inked;
}

// The CPU time of the calling thread in seconds: on a shared machine two cases timed side by side by
// it compare where wall times of separate runs do not.
inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The seconds of the fastest of `rounds` calls of work (at least one): the least disturbed figure.
template <class Work>
double BestSeconds(int rounds, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < (rounds < 1 ? 1 : rounds); ++i) {
    const double t0 = ThreadSeconds();
    work();
    const double t = ThreadSeconds() - t0;
    if (t < best) best = t;
  }
  return best;
}

}  // namespace benchsetup
