// Interruptible operations: the bracket, the break poll, the sticky flag and the progress forwarders.
#include "base/user_break.h"

#include <gtest/gtest.h>

#include "base/cursors.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "database/shell_services.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"
#include "shell/main_loop.h"

namespace user_break_test {

namespace {

// Fixture on a virtual tick clock, so the break interval and the cursor animation move on only
// when a test calls AdvanceTicks. The cursor, event queue, break flags and progress state are
// global, which is why they are reset both before and after each test.
class UserBreak : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock starts well above 0, so a lastUpdateTick of 0 can't be mistaken for an update made
    // at the current tick.
    tb::SetVirtualTicks(true, 5000);
    tb::ResetCursorState();
    tb::ResetEventQueue();
    ResetCursorModule();
    SetBreakInterval(60);
    StartBreakTimer();
    SetCursorKind(kArrowCursorKind);
    ClearUserBreak();
    InitInterruptible();
    ResetProgress();
  }
  void TearDown() override {
    tb::SetVirtualTicks(false);
    tb::ResetCursorState();
    tb::ResetEventQueue();
    ResetCursorModule();
    ClearUserBreak();
    InitInterruptible();
    ResetProgress();
  }
  // Queues a key-down stamped with the current virtual tick. The modifiers decide whether a period
  // counts as a break.
  static void PostKey(uint8_t ch, tb::EventModifiers mods) {
    tb::PostEventRecord(tb::EventRecord{tb::keyDown, ch, tb::TickCount(), {0, 0}, mods});
  }
};

// The cursor stack depth shows which calls act: the inner begin pushes nothing although it asks
// for no animation, and the inner end leaves the outer busy cursor in place.
TEST_F(UserBreak, OnlyTheOutermostBracketActs) {
  BeginInterruptible(true);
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
  EXPECT_FALSE(CheckInterrupt(true)) << "the first check polls at once";
  EXPECT_EQ(tb::GetShownCursorId(), tb::kAnimCursorShownId) << "and spins at once";
  PostKey('.', tb::cmdKey);
  tb::AdvanceTicks(59);
  EXPECT_FALSE(CheckInterrupt(true)) << "no poll within the break interval";
  // 59 + 1 = 60 ticks since the first poll, exactly the interval set in SetUp, so a poll is due on
  // the boundary itself.
  tb::AdvanceTicks(1);
  EXPECT_TRUE(CheckInterrupt(true));
  EXPECT_TRUE(IsInterrupted());
  // Sticky: later checks answer at once without polling, until cleared.
  PostKey('.', tb::cmdKey);
  // 100 ticks is past the interval, so a poll would be due here. That the second break stays
  // queued shows the answer came from the flag.
  tb::AdvanceTicks(100);
  EXPECT_TRUE(CheckInterrupt(false));
  // Four keys were posted and the poll removed only the first Command-period. Left are 'a', the
  // plain period and the second Command-period.
  EXPECT_EQ(tb::CountQueuedEvents(), 3) << "the typed keys stay queued, the second break unpolled";
  ClearInterrupted();
  ClearUserBreak();
  EXPECT_FALSE(IsInterrupted());
  EndInterruptible(false);
}

TEST_F(UserBreak, EscapeInterruptsToo) {
  BeginInterruptible(true);
  PostKey(0x1B, 0);
  // No ticks need to pass, because the first check in an animated bracket polls at once.
  EXPECT_TRUE(CheckInterrupt(true));
  EndInterruptible(false);
}

TEST_F(UserBreak, WithoutAnimationNoSpinNoPollButProgressIsServed) {
  // A progress window on a screen: the break poll has it estimate the time left.
  ASSERT_TRUE(tb::StartHeadless(640, 480));
  tb::InitGraf(nullptr);
  tb::InitWindows();
  tb::InitDialogs(nullptr);
  ASSERT_TRUE(NewWinList());
  StartProgressSteps(1, 1, 10, 0);
  ASSERT_NE(GetProgressWin(), nullptr);
  ASSERT_EQ(GetProgressState().lastUpdateTick, 0);
  BeginInterruptible(false);
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor);
  PostKey('.', tb::cmdKey);
  // Unlike in an animated bracket, the first check does no periodic work yet, so the estimate is
  // still unmade.
  EXPECT_FALSE(CheckInterrupt(true));
  EXPECT_EQ(GetProgressState().lastUpdateTick, 0) << "the interval starts at the begin";
  tb::AdvanceTicks(60);
  EXPECT_FALSE(CheckInterrupt(true));
  // The clock has gone from 5000 to 5060, and that tick is recorded as the time of the estimate.
  EXPECT_EQ(GetProgressState().lastUpdateTick, static_cast<int32_t>(tb::TickCount())) << "the estimate was made";
  EXPECT_STRNE(GetRemainingTimeText(), "");
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor);
  // The Command-period is still queued even though the interval has passed, so the check served
  // the progress window without looking for a break.
  EXPECT_EQ(tb::CountQueuedEvents(), 1);
  EndInterruptible(false);
  // Teardown runs against the setup order: progress state first, then the window list, the
  // managers, and the screen last.
  ResetProgress();
  DisposeWinList();
  tb::ResetDialogManager();
  tb::ResetWindowManager();
  tb::StopHeadless();
}

TEST_F(UserBreak, SpinsBackwardWhenAsked) {
  BeginInterruptible(true);
  CheckInterrupt(true);
  int16_t frame = tb::GetAnimCursorFrame();
  tb::AdvanceTicks(2);
  CheckInterrupt(false);
  int16_t n = tb::GetAnimCursorFrameCount();
  // Adding n - 1 steps back one frame without going negative: with 8 frames, frame 0 gives (0 + 7)
  // % 8 = 7.
  EXPECT_EQ(tb::GetAnimCursorFrame(), (frame + n - 1) % n);
  EndInterruptible(false);
}

// The poll finds the break key behind any number of typed keys and takes only the break key: what
// was typed during the operation is still there afterwards.
TEST_F(UserBreak, TheBreakIsFoundBehindTypedKeysWhichStayQueued) {
  for (int i = 0; i < 30; ++i) PostKey('x', 0);
  EXPECT_FALSE(TestUserBreak());
  EXPECT_EQ(tb::CountQueuedEvents(), 30);
  PostKey('.', tb::cmdKey);
  EXPECT_TRUE(TestUserBreak());
  // 31 keys were queued and one was taken, so the 30 typed ones remain.
  EXPECT_EQ(tb::CountQueuedEvents(), 30);
}

// Follows one operation through its phases: the sub-operation makes phase 1, the next phase 2, and
// skipping one makes 3. Within the sub-operation, setting 5 and adding 2 gives step 7.
TEST_F(UserBreak, LongOpCallsReachTheProgressWindow) {
  LongOpStart(3, 100, 30);
  EXPECT_TRUE(LongOpIsShown());
  EXPECT_EQ(GetProgressState().titleIdx, 3);
  EXPECT_EQ(GetProgressState().phaseCount, 100);
  LongOpBeginSub(4, 10);
  EXPECT_EQ(GetProgressState().nesting, 1);
  EXPECT_EQ(GetProgressState().phase, 1);
  EXPECT_EQ(GetProgressState().stepCount, 10);
  LongOpSetValue(5);
  LongOpAddValue(2);
  EXPECT_EQ(GetProgressState().step, 7);
  LongOpEndSub();
  EXPECT_EQ(GetProgressState().nesting, 0);
  LongOpNextPhase(6, 20);
  EXPECT_EQ(GetProgressState().phase, 2);
  EXPECT_EQ(GetProgressState().phaseTextIdx, 6);
  EXPECT_EQ(GetProgressState().stepCount, 20);
  LongOpSkip(1);
  EXPECT_EQ(GetProgressState().phase, 3);
  EXPECT_EQ(GetProgressState().phasesSkipped, 1);
  LongOpStop();
  EXPECT_FALSE(LongOpIsShown());
}

}  // namespace

}  // namespace user_break_test
