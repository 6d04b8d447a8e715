#include "platform/toolbox/misc.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace tb {
namespace {

bool gVirtual = false;
uint32_t gVirtualTicks = 0;
int32_t gBeeps = 0;

// Milliseconds of the monotonic clock. The coarse clock (a few milliseconds a step, well under a
// tick) is read without a trip through the clock hardware, which matters to the loops that poll
// for a user break after every element they draw.
int64_t MonotonicMs() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

uint32_t RealTicks() {
  static const int64_t start = MonotonicMs();
  const int64_t ms = MonotonicMs() - start;
  // Start well above zero so that "0 at load" marks of the callers are already in the past.
  return static_cast<uint32_t>(600 + ms * 60 / 1000);
}

}  // namespace

uint32_t TickCount() { return gVirtual ? gVirtualTicks : RealTicks(); }

void Delay(int32_t numTicks, uint32_t* finalTicks) {
  if (numTicks > 0) {
    if (gVirtual) {
      gVirtualTicks += static_cast<uint32_t>(numTicks);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(int64_t{numTicks} * 1000 / 60));
    }
  }
  if (finalTicks) *finalTicks = TickCount();
}

void SysBeep(int16_t) { ++gBeeps; }

void SetVirtualTicks(bool on, uint32_t start) {
  gVirtual = on;
  gVirtualTicks = start;
}
void AdvanceTicks(uint32_t ticks) { gVirtualTicks += ticks; }
bool IsVirtualTicks() { return gVirtual; }
int32_t GetSysBeepCount() { return gBeeps; }
void ResetSysBeepCount() { gBeeps = 0; }

}  // namespace tb
