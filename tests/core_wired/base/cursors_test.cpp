// Beeps, the break timer, the cursor stack and the delayed busy cursor of long operations.
#include "base/cursors.h"

#include <gtest/gtest.h>

#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "database/shell_services.h"
#include "shell/main_loop.h"

namespace cursors_test {

namespace {

// Time stands still unless a test calls tb::AdvanceTicks, since SetUp switches to virtual ticks
// starting at 1000. The toolbox side (shown cursor, event queue, beep count) and the cursor module
// are both reset before and after each test, because this state is global and would otherwise
// carry over.
class Cursors : public ::testing::Test {
 protected:
  void SetUp() override {
    tb::SetVirtualTicks(true, 1000);
    tb::ResetCursorState();
    tb::ResetEventQueue();
    tb::ResetSysBeepCount();
    ResetCursorModule();
    ClearUserBreak();
    InitCursorStack();
  }
  void TearDown() override {
    tb::SetVirtualTicks(false);
    tb::ResetCursorState();
    tb::ResetEventQueue();
    tb::ResetSysBeepCount();
    ResetCursorModule();
    ClearUserBreak();
  }
  // Queues a Command-period key-down stamped with the current tick. It stays in the queue until a
  // break poll takes it, so tb::CountQueuedEvents afterwards tells whether a poll took place.
  static void PostCommandPeriod() {
    tb::PostEventRecord(tb::EventRecord{tb::keyDown, '.', tb::TickCount(), {0, 0}, tb::cmdKey});
  }
};

TEST_F(Cursors, BeepIsTheSystemBeep) {
  Beep(1);
  Beep(30);
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
}

TEST_F(Cursors, KindsShowTheirCursors) {
  SetCursorKind(kWatchCursorKind);
  EXPECT_EQ(GetCursorKind(), 2);
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor);
  SetCursorKind(40);
  EXPECT_EQ(GetCursorKind(), 1) << "an unknown kind shows the arrow";
  EXPECT_EQ(tb::GetShownCursorId(), 0);
  SetCursorKind(5);  // cursor 305 does not exist
  EXPECT_EQ(GetCursorKind(), 1);
  SetCursorKind(kWatchCursorKind);
  // Kind 0 is recorded but does not touch the screen, so the watch set one line earlier must still
  // be showing.
  SetCursorKind(kBusyCursorKind);
  EXPECT_EQ(GetCursorKind(), 0);
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor) << "kind 0 leaves the shown cursor";
  SetIBeamCursor();
  EXPECT_EQ(tb::GetShownCursorId(), tb::iBeamCursor);
  EXPECT_EQ(GetCursorKind(), 0) << "the text cursor records no kind";
  SetArrowCursor();
  EXPECT_EQ(tb::GetShownCursorId(), 0);
}

TEST_F(Cursors, StackKeepsTheLastTenKinds) {
  // Only the arrow (1) and the watch (2) exist without cursor resources; an irregular pattern of
  // them shows the order. The watch shown first is the saved kind that gets dropped.
  SetCursorKind(kWatchCursorKind);
  const int16_t kinds[11] = {1, 2, 2, 1, 2, 1, 1, 2, 1, 2, 1};
  // Each push saves the kind current before it, so the eleven pushes save the watch and then
  // kinds[0] to kinds[9], while kinds[10] stays current. The stack holds ten, so the oldest entry,
  // the watch, is lost and the pops return kinds[9] down to kinds[0].
  for (int16_t kind : kinds) PushCursor(kind);
  EXPECT_EQ(GetCursorStackDepth(), 10);
  for (int i = 9; i >= 0; --i) {
    PopCursor();
    EXPECT_EQ(GetCursorKind(), kinds[i]) << "pop " << (10 - i);
  }
  // Popping an empty stack is allowed: it shows the arrow and leaves the depth at 0. Had the watch
  // been kept, this pop would give 2.
  PopCursor();
  EXPECT_EQ(GetCursorKind(), kArrowCursorKind) << "the first saved kind (the watch) was dropped";
  EXPECT_EQ(tb::GetShownCursorId(), 0);
  EXPECT_EQ(GetCursorStackDepth(), 0);
}

// The pushes save arrow, watch, watch, so the pops give watch, watch, arrow. Pushing the kind that
// is already current still takes an entry of its own; otherwise the second pop would already reach
// the arrow.
TEST_F(Cursors, StackOrderWithTheWatch) {
  SetCursorKind(kArrowCursorKind);
  PushCursor(kWatchCursorKind);
  PushCursor(kWatchCursorKind);
  PushCursor(kArrowCursorKind);
  PopCursor();
  EXPECT_EQ(GetCursorKind(), kWatchCursorKind);
  PopCursor();
  EXPECT_EQ(GetCursorKind(), kWatchCursorKind);
  PopCursor();
  EXPECT_EQ(GetCursorKind(), kArrowCursorKind);
}

TEST_F(Cursors, BusyCursorIsSavedAsTheArrow) {
  SetCursorKind(kWatchCursorKind);
  PushCursor(kBusyCursorKind);
  // The busy kind is current here, and the push saves the arrow in its place, so the pop cannot
  // bring back a busy cursor that nobody is spinning.
  PushCursor(kWatchCursorKind);
  PopCursor();
  EXPECT_EQ(GetCursorKind(), kArrowCursorKind);
  EXPECT_EQ(tb::GetShownCursorId(), 0);
}

// With no kind recorded yet there is nothing to save, but the pushed kind is shown all the same.
// The matching pop then finds an empty stack and falls back to the arrow.
TEST_F(Cursors, PushBeforeAnythingShownPushesNothing) {
  ASSERT_EQ(GetCursorKind(), kNoCursorKind);
  PushCursor(kWatchCursorKind);
  EXPECT_EQ(GetCursorStackDepth(), 0);
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor);
  PopCursor();
  EXPECT_EQ(GetCursorKind(), kArrowCursorKind);
}

TEST_F(Cursors, ResetAndRestore) {
  SetCursorKind(kArrowCursorKind);
  PushCursor(kWatchCursorKind);
  PushCursor(kWatchCursorKind);
  ResetCursor(kArrowCursorKind);
  EXPECT_EQ(GetCursorStackDepth(), 0);
  SetCursorKind(kWatchCursorKind);
  // This changes the shown cursor but not the recorded kind, which is why RestoreCursor can bring
  // the watch back.
  SetArrowCursor();
  RestoreCursor();
  EXPECT_EQ(tb::GetShownCursorId(), tb::watchCursor);
}

TEST_F(Cursors, BusyCursorTurnsAtMostEverySixteenTicks) {
  SetCursorKind(kArrowCursorKind);
  SpinBusyCursor();
  int16_t frame = tb::GetAnimCursorFrame();
  EXPECT_EQ(GetCursorKind(), kBusyCursorKind);
  EXPECT_EQ(tb::GetShownCursorId(), tb::kAnimCursorShownId);
  // The first spin happens at tick 1000. At 1015 the frame must hold, at 1016 it moves on by one,
  // wrapping at the frame count. Reaching the 16 ticks is enough here, unlike the break interval,
  // which must be exceeded.
  tb::AdvanceTicks(15);
  SpinBusyCursor();
  EXPECT_EQ(tb::GetAnimCursorFrame(), frame);
  tb::AdvanceTicks(1);
  SpinBusyCursor();
  EXPECT_EQ(tb::GetAnimCursorFrame(), (frame + 1) % tb::GetAnimCursorFrameCount());
}

TEST_F(Cursors, CheckUserBreakPollsOncePerInterval) {
  SetBreakInterval(60);
  StartBreakTimer();
  PostCommandPeriod();
  // The timer started at 1000 with an interval of 60, so tick 1060 does not poll and the key stays
  // queued. Tick 1061 polls and takes it out.
  tb::AdvanceTicks(60);
  EXPECT_FALSE(CheckUserBreak()) << "the interval must be passed, not only reached";
  EXPECT_EQ(tb::CountQueuedEvents(), 1);
  tb::AdvanceTicks(1);
  EXPECT_TRUE(CheckUserBreak());
  EXPECT_EQ(tb::CountQueuedEvents(), 0);
  ClearUserBreak();
  // Without a break the timer restarts and the next call within the interval does not poll.
  EXPECT_FALSE(CheckUserBreak());
  PostCommandPeriod();
  tb::AdvanceTicks(30);
  EXPECT_FALSE(CheckUserBreak());
  EXPECT_EQ(tb::CountQueuedEvents(), 1);
}

TEST_F(Cursors, TimerSurvivesTickWrap) {
  tb::SetVirtualTicks(true, 0xFFFFFFF0u);
  SetBreakInterval(60);
  StartBreakTimer();
  // 0xFFFFFFF0 plus 61 wraps to 45. The elapsed time must be taken as an unsigned difference,
  // which still gives 61 and exceeds the interval; comparing raw tick values would put 45 before
  // the start.
  tb::AdvanceTicks(61);  // wraps past zero
  // The Escape character counts as a break without the Command key.
  tb::PostEventRecord(tb::EventRecord{tb::keyDown, 0x1B, tb::TickCount(), {0, 0}, 0});
  EXPECT_TRUE(CheckUserBreak());
}

TEST_F(Cursors, LongOperShowsBusyCursorOnlyAfterItsDelay) {
  SetBreakInterval(60);
  StartBreakTimer();
  SetCursorKind(kArrowCursorKind);
  StartLongOper(60, false);
  PostCommandPeriod();
  // The checks run at 0 to 50 ticks after the start and the loop leaves the clock at 60, the exact
  // limit tested next. The busy cursor is pushed at 61.
  for (int t = 0; t < 60; t += 10) {
    EXPECT_FALSE(CheckLongOper());
    EXPECT_EQ(GetCursorStackDepth(), 0) << "tick " << t;
    tb::AdvanceTicks(10);
  }
  EXPECT_FALSE(CheckLongOper());
  EXPECT_EQ(GetCursorStackDepth(), 0) << "at exactly 60 ticks";
  tb::AdvanceTicks(1);
  EXPECT_FALSE(CheckLongOper()) << "an operation without polling never reports a break";
  EXPECT_EQ(GetCursorStackDepth(), 1);
  EXPECT_EQ(GetCursorKind(), kBusyCursorKind);
  tb::AdvanceTicks(100);
  EXPECT_FALSE(CheckLongOper());
  EXPECT_EQ(GetCursorStackDepth(), 1) << "shown once, then spun";
  EXPECT_EQ(tb::CountQueuedEvents(), 1);
  // Ending the operation pops the busy cursor, which brings back the arrow saved when it was
  // pushed.
  EndLongOper();
  EXPECT_EQ(GetCursorKind(), kArrowCursorKind);
  EXPECT_EQ(GetCursorStackDepth(), 0);
  // Outside a long operation the check is a break poll at the break interval.
  tb::AdvanceTicks(61);
  EXPECT_TRUE(CheckLongOper());
}

TEST_F(Cursors, LongOperWithPollingReportsBreaks) {
  SetBreakInterval(5);
  StartBreakTimer();
  StartLongOper(60, true);
  EXPECT_FALSE(CheckLongOper());
  PostCommandPeriod();
  // Six ticks exceed the break interval of 5 but not the cursor delay of 60. The break is
  // therefore reported before a busy cursor was pushed, and EndLongOper has nothing to pop.
  tb::AdvanceTicks(6);
  EXPECT_TRUE(CheckLongOper());
  EndLongOper();
  EXPECT_EQ(GetCursorStackDepth(), 0) << "nothing was pushed";
}

}  // namespace

}  // namespace cursors_test
