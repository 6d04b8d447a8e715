/*
 * Throttles the test for a user break and keeps track of which cursor is shown. CheckUserBreak and
 * CheckLongOper share one poll stamp and interval, so a poll by either postpones the next for
 * both. SetCursorKind records the current kind, which PushCursor saves on the stack and PopCursor
 * brings back. A long operation runs StartLongOper, then repeated CheckLongOper calls, then
 * EndLongOper.
 */
#include "base/cursors.h"

#include "base/user_break.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/misc.h"
#include "database/shell_services.h"

namespace {

constexpr int16_t kFirstProgramCursor = 3;
constexpr int16_t kLastProgramCursor = 32;
constexpr int16_t kProgramCursorBase = 300;
constexpr uint32_t kBusySpinTicks = 15;  // a frame at most every 16 ticks

uint32_t gLastPollTick = 0;
int32_t gBreakInterval = 0;
int16_t gCursorKind = kNoCursorKind;
int16_t gStack[kCursorStackDepth + 1] = {};  // [0] depth, [1] oldest
uint32_t gLastSpinTick = 0;

struct LongOper {
  uint32_t startTick;
  int32_t delay;
  bool pollBreaks;
  // True once CheckLongOper has pushed the busy cursor, which tells EndLongOper that it owes a
  // pop.
  bool shown;
  bool active;
};
LongOper gLongOper = {0, 0, false, false, false};

bool Passed(uint32_t since, int64_t ticks) {
  // The difference wraps in 32 bits: a stamp of 0xFFFFFFF0 and a count of 5 give 21 ticks.
  // Widening it afterwards keeps a negative limit negative, so such a limit has passed at once.
  return static_cast<int64_t>(static_cast<uint32_t>(tb::TickCount() - since)) > ticks;
}

void ShowSystemCursor(int16_t id) {
  tb::CursHandle h = tb::GetCursor(id);
  if (h != nullptr && *h != nullptr) {
    tb::SetCursor(*h);
  } else {
    tb::SetCursor(&tb::GetQDArrow());
  }
}

}  // namespace

void Beep(int16_t duration) { tb::SysBeep(duration); }

void StartBreakTimer() { gLastPollTick = tb::TickCount(); }
void SetBreakInterval(int32_t ticks) { gBreakInterval = ticks; }
int32_t GetBreakInterval() { return gBreakInterval; }

bool PollUserBreak() { return TestUserBreak(); }

bool CheckUserBreak() {
  if (!Passed(gLastPollTick, gBreakInterval)) return false;
  // On a break the old stamp stays, so the next call tests again without waiting.
  if (PollUserBreak()) return true;
  gLastPollTick = tb::TickCount();
  return false;
}

void InitCursorStack() {
  for (int16_t& slot : gStack) slot = 0;
}

void SetCursorKind(int16_t kind) {
  if (kind == kBusyCursorKind) {
    gCursorKind = kBusyCursorKind;
    return;
  }
  if (kind == kWatchCursorKind) {
    ShowSystemCursor(tb::watchCursor);
    gCursorKind = kWatchCursorKind;
    return;
  }
  if (kind >= kFirstProgramCursor && kind <= kLastProgramCursor) {
    // Kind 5 loads cursor 305. If it cannot be had, control drops to the arrow below, and the
    // arrow is then what gets recorded.
    tb::CursHandle h = tb::GetCursor(static_cast<int16_t>(kProgramCursorBase + kind));
    if (h != nullptr && *h != nullptr) {
      tb::SetCursor(*h);
      gCursorKind = kind;
      return;
    }
  }
  tb::SetCursor(&tb::GetQDArrow());
  gCursorKind = kArrowCursorKind;
}

// Leaves the recorded kind alone, so RestoreCursor can bring back the cursor that was shown
// before.
void SetArrowCursor() { tb::SetCursor(&tb::GetQDArrow()); }
void SetIBeamCursor() { ShowSystemCursor(tb::iBeamCursor); }

void PushCursor(int16_t kind) {
  if (gCursorKind != kNoCursorKind) {
    if (gStack[0] >= kCursorStackDepth) {
      // A full stack drops its oldest entry: slots 2 to 10 move down to 1 to 9, and the current
      // kind goes into slot 10.
      for (int i = 1; i < kCursorStackDepth; ++i) gStack[i] = gStack[i + 1];
      gStack[0] = kCursorStackDepth;
    } else {
      ++gStack[0];
    }
    // A busy cursor is saved as the arrow: popping never resumes an animation nobody drives.
    gStack[gStack[0]] = gCursorKind == kBusyCursorKind ? kArrowCursorKind : gCursorKind;
  }
  SetCursorKind(kind);
}

void PopCursor() {
  int16_t kind = kArrowCursorKind;
  if (gStack[0] > 0) {
    kind = gStack[gStack[0]];
    --gStack[0];
  }
  SetCursorKind(kind);
  if (gCursorKind == kBusyCursorKind) SpinBusyCursor();
}

void ResetCursor(int16_t kind) {
  SetCursorKind(kind);
  gStack[0] = 0;
}

void RestoreCursor() {
  SetCursorKind(gCursorKind);
  if (gCursorKind == kBusyCursorKind) SpinBusyCursor();
}

void SpinBusyCursor() {
  if (!Passed(gLastSpinTick, kBusySpinTicks)) return;
  gLastSpinTick = tb::TickCount();
  SpinCursorFwd();
}

void StartLongOper(int32_t delayTicks, bool pollBreaks) {
  gLongOper = LongOper{tb::TickCount(), delayTicks, pollBreaks, false, true};
}

bool CheckLongOper() {
  uint32_t now = tb::TickCount();
  // Without an active operation the poll does not depend on pollBreaks; an active one polls only
  // if it asked to.
  if ((gLongOper.pollBreaks || !gLongOper.active) && Passed(gLastPollTick, gBreakInterval)) {
    if (PollUserBreak()) return true;
    gLastPollTick = now;
  }
  if (gLongOper.active && Passed(gLongOper.startTick, gLongOper.delay)) {
    if (gLongOper.shown) {
      SpinBusyCursor();
    } else {
      // Pushing only records the busy kind; frames are drawn by later checks through
      // SpinBusyCursor.
      PushCursor(kBusyCursorKind);
      gLongOper.shown = true;
    }
  }
  return false;
}

void EndLongOper() {
  if (gLongOper.active && gLongOper.shown) PopCursor();
  // With the flags cleared, a second call pops nothing.
  gLongOper.shown = false;
  gLongOper.pollBreaks = false;
  gLongOper.active = false;
}

int16_t GetCursorKind() { return gCursorKind; }
int GetCursorStackDepth() { return gStack[0]; }
void ForgetCursorKind() { gCursorKind = kNoCursorKind; }

void ResetCursorModule() {
  gLastPollTick = 0;
  gBreakInterval = 0;
  gCursorKind = kNoCursorKind;
  InitCursorStack();
  gLastSpinTick = 0;
  gLongOper = LongOper{0, 0, false, false, false};
}
