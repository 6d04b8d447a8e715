/*
 * Brackets long operations and polls for a user break inside them. BeginInterruptible sets the
 * clocks and the cursor, CheckInterrupt is called from the loop, and EndInterruptible closes the
 * bracket. Neither end of the bracket clears the interrupted flag, so a caller that wants a fresh
 * start must call ClearInterrupted.
 */
#include "base/user_break.h"

#include <algorithm>
#include <cstdint>

#include "base/core_hooks.h"
#include "base/cursors.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"

namespace {

constexpr int32_t kCursorFrameStep = 32;

bool gInterrupted = false;
int16_t gNesting = 0;
bool gAnimate = false;
uint32_t gLastPollTick = 0;
uint32_t gLastSpinTick = 0;

// Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFE to 5 it gives 7.
uint32_t TicksSince(uint32_t mark, uint32_t now) { return now - mark; }

}  // namespace

// Drops the nesting count without popping a cursor, so it must not run inside an open bracket.
void InitInterruptible() {
  gInterrupted = false;
  gNesting = 0;
  gAnimate = false;
  gLastPollTick = 0;
  gLastSpinTick = 0;
}

void QuitInterruptible() {}

bool IsInterrupted() { return gInterrupted; }
void SetInterrupted() { gInterrupted = true; }
void ClearInterrupted() { gInterrupted = false; }

void BeginInterruptible(bool animate) {
  // An inner bracket only counts; its animate argument is ignored.
  if (++gNesting > 1) return;
  gAnimate = animate;
  gLastPollTick = tb::TickCount();
  gLastSpinTick = gLastPollTick - 3;  // the first check spins at once
  if (animate) gLastPollTick -= static_cast<uint32_t>(GetBreakInterval());  // and polls at once
  PushCursor(animate ? kBusyCursorKind : kWatchCursorKind);
}

bool CheckInterrupt(bool forward) {
  uint32_t now = tb::TickCount();
  if (gAnimate && TicksSince(gLastSpinTick, now) > 1) {
    if (forward) {
      SpinCursorFwd();
    } else {
      SpinCursorBack();
    }
    gLastSpinTick = now;
  }
  if (static_cast<int64_t>(TicksSince(gLastPollTick, now)) < GetBreakInterval()) return gInterrupted;
  // Once set, the flag ends the check here, without another poll or progress update.
  if (gInterrupted) return true;
  if (gAnimate && PollUserBreak()) gInterrupted = true;
  GetCoreHooks().updateRemainingTime();
  // Reads the clock again so that time spent in the poll and the hook does not count towards the
  // next interval.
  gLastPollTick = gLastSpinTick = tb::TickCount();
  return gInterrupted;
}

void EndInterruptible(bool) {
  if (--gNesting > 0) return;
  PopCursor();
  // Undoes a count below zero, which would make the next two nested brackets both act as
  // outermost.
  gNesting = 0;
}

void SpinCursorFwd() {
  tb::RotateCursor(kCursorFrameStep);
  SetCursorKind(kBusyCursorKind);
}

void SpinCursorBack() {
  tb::RotateCursor(-kCursorFrameStep);
  SetCursorKind(kBusyCursorKind);
}

void SetMousePos(tb::Point where) { tb::SetMousePlace(where); }

void LongOpStart(int16_t titleIndex, int32_t totalSteps, int32_t delayTicks) {
  // Clamped before narrowing: 40000 steps become 32767 instead of a negative number.
  GetCoreHooks().startProgress(titleIndex, static_cast<int16_t>(std::clamp<int32_t>(totalSteps, 0, INT16_MAX)), delayTicks);
}
void LongOpBeginSub(int16_t textIndex, int32_t steps) { GetCoreHooks().beginProgressSub(textIndex, steps); }
void LongOpEndSub() { GetCoreHooks().endProgressSub(); }
void LongOpNextPhase(int16_t textIndex, int32_t steps) { GetCoreHooks().nextProgressPhase(textIndex, steps); }
void LongOpSetValue(int32_t value) { GetCoreHooks().stepProgress(value); }
void LongOpAddValue(int32_t steps) { GetCoreHooks().stepProgressBy(steps); }
void LongOpSkip(int32_t n) { GetCoreHooks().skipProgressPhases(static_cast<int16_t>(n)); }
bool LongOpIsShown() { return GetCoreHooks().isProgressRunning(); }
void LongOpStop() { GetCoreHooks().stopProgress(); }

int16_t GetInterruptibleNesting() { return gNesting; }
