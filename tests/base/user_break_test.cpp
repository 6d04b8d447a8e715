// Interruptible operations: the bracket, the break poll, the sticky flag and the progress forwarders.
#include "base/user_break.h"

#include <gtest/gtest.h>

#include "base/cursors.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "shell/shell_services.h"
#include "windows/window_services.h"

namespace {

class UserBreak : public ::testing::Test {
 protected:
  void SetUp() override {
    // Time moves only through AdvanceTicks, so the intervals below are exact to the tick.
    tb::SetVirtualTicks(true, 5000);
    tb::ResetCursorState();
    tb::ResetEventQueue();
    ResetCursorModule();
    SetBreakInterval(60);
    StartBreakTimer();
    SetCursorKind(kArrowCursorKind);
    ClearUserBreak();
    InitInterruptible();
    ClearProgressLog();
  }
  void TearDown() override {
    tb::SetVirtualTicks(false);
    tb::ResetCursorState();
    tb::ResetEventQueue();
    ResetCursorModule();
    ClearUserBreak();
    InitInterruptible();
    ClearProgressLog();
  }
  // Queues a key press stamped with the current virtual tick.
  static void PostKey(uint8_t ch, tb::EventModifiers mods) {
    tb::PostEventRecord(tb::EventRecord{tb::keyDown, ch, tb::TickCount(), {0, 0}, mods});
  }
  static int ServeCalls() {
    int n = 0;
    for (const ProgressCallRec& r : GetProgressLog()) n += r.call == ProgressCall::kServe;
    return n;
  }
};

TEST_F(UserBreak, OnlyTheOutermostBracketActs) {
  BeginInterruptible(true);
  // The inner begin only raises the nesting: its false does not replace the busy cursor, and the
  // cursor stack stays at depth 1 until the second end.
  BeginInterruptible(false);
  EXPECT_EQ(GetCursorStackDepth(), 1);
  EXPECT_EQ(GetCursorKind(), kBusyCursorKind);
  EndInterruptible(false);
  EXPECT_EQ(GetCursorStackDepth(), 1);
  EndInterruptible(false);
  EXPECT_EQ(GetCursorStackDepth(), 0);
  EXPECT_EQ(GetCursorKind(), kArrowCursorKind);
  EndInterruptible(true);  // without a begin: nesting stays 0, the empty stack shows the arrow
  EXPECT_EQ(GetInterruptibleNesting(), 0);
  EXPECT_EQ(GetCursorKind(), kArrowCursorKind);
}

TEST_F(UserBreak, ScriptedCommandPeriodInterrupts) {
  BeginInterruptible(true);
  PostKey('a', 0);
  PostKey('.', 0);  // a period without Command is no break
  // This check also takes both keys off the queue, so the next poll starts with the
  // Command-period.
  EXPECT_FALSE(CheckInterrupt(true)) << "the first check polls at once";
  EXPECT_EQ(tb::GetShownCursorId(), tb::kAnimCursorShownId) << "and spins at once";
  PostKey('.', tb::cmdKey);
  tb::AdvanceTicks(59);
  EXPECT_FALSE(CheckInterrupt(true)) << "no poll within the break interval";
  // The 60th tick since the last poll completes the interval; at 59 the waiting break was not yet
  // seen.
  tb::AdvanceTicks(1);
  EXPECT_TRUE(CheckInterrupt(true));
  EXPECT_TRUE(IsInterrupted());
  // Sticky: later checks answer at once without polling, until cleared.
  PostKey('.', tb::cmdKey);
  tb::AdvanceTicks(100);
  EXPECT_TRUE(CheckInterrupt(false));
  // The second Command-period is still queued, which proves that the sticky flag answered without
  // a poll.
  EXPECT_EQ(tb::CountQueuedEvents(), 1);
  // The interrupted state and the user break are cleared by separate calls; the test makes both
  // before it expects a clean state.
  ClearInterrupted();
  ClearUserBreak();
  EXPECT_FALSE(IsInterrupted());
  EndInterruptible(false);
}

TEST_F(UserBreak, EscapeInterruptsToo) {
  BeginInterruptible(true);
  PostKey(0x1B, 0);
  EXPECT_TRUE(CheckInterrupt(true));
  EndInterruptible(false);
}

TEST_F(UserBreak, WithoutAnimationNoSpinNoPollButProgressIsServed) {
  BeginInterruptible(false);
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor);
  PostKey('.', tb::cmdKey);
  EXPECT_FALSE(CheckInterrupt(true));
  // The first check comes at the tick of the begin, so progress is not served until 60 ticks have
  // passed, and then once.
  EXPECT_EQ(ServeCalls(), 0) << "the interval starts at the begin";
  tb::AdvanceTicks(60);
  EXPECT_FALSE(CheckInterrupt(true));
  EXPECT_EQ(ServeCalls(), 1);
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor);
  // The break key was never fetched: without animation the queue is not polled.
  EXPECT_EQ(tb::CountQueuedEvents(), 1);
  EndInterruptible(false);
}

TEST_F(UserBreak, SpinsBackwardWhenAsked) {
  BeginInterruptible(true);
  CheckInterrupt(true);
  int16_t frame = tb::GetAnimCursorFrame();
  tb::AdvanceTicks(2);
  CheckInterrupt(false);
  int16_t n = tb::GetAnimCursorFrameCount();
  // Adding n before the modulo keeps the value from going negative: from frame 0 the step back
  // leads to n - 1.
  EXPECT_EQ(tb::GetAnimCursorFrame(), (frame + n - 1) % n);
  EndInterruptible(false);
}

TEST_F(UserBreak, PollingStopsAfterTenEvents) {
  // Ten plain keys use up the first call. The break is the eleventh event, so only the second call
  // reaches it.
  for (int i = 0; i < 10; ++i) PostKey('x', 0);
  PostKey('.', tb::cmdKey);
  EXPECT_FALSE(TestUserBreak());
  EXPECT_TRUE(TestUserBreak());
}

TEST_F(UserBreak, LongOpCallsReachTheProgressWindow) {
  LongOpStart(3, 100, 30);
  EXPECT_TRUE(LongOpIsShown());
  LongOpBeginSub(4, 10);
  LongOpSetValue(5);
  LongOpAddValue(2);
  LongOpEndSub();
  LongOpNextPhase(6, 20);
  LongOpSkip(1);
  LongOpStop();
  EXPECT_FALSE(LongOpIsShown());
  const auto& log = GetProgressLog();
  // Eight calls, eight entries in call order; LongOpIsShown leaves none. The size is asserted
  // first because the lines below index the log.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0].call, ProgressCall::kStart);
  EXPECT_EQ(log[0].a, 3);
  EXPECT_EQ(log[0].b, 100);
  EXPECT_EQ(log[0].c, 30);
  EXPECT_EQ(log[2].call, ProgressCall::kStep);
  EXPECT_EQ(log[2].a, 5);
  EXPECT_EQ(log[3].call, ProgressCall::kStepBy);
  EXPECT_EQ(log[5].call, ProgressCall::kNextPhase);
  EXPECT_EQ(log[5].b, 20);
  EXPECT_EQ(log[7].call, ProgressCall::kStop);
}

}  // namespace
