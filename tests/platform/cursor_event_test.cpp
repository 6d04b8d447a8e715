// The event queue and the cursor state that the system's break polling and cursor kinds rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/toolbox/cursors.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"

namespace cursor_event_test {

namespace {

// The queue is shared by the whole process, so it is emptied on both sides of a test: an event
// left over would shift the counts and the order the next test expects.
class EventQueue : public ::testing::Test {
 protected:
  void SetUp() override { tb::ResetEventQueue(); }
  void TearDown() override { tb::ResetEventQueue(); }
};

TEST_F(EventQueue, EventsComeOutInOrderByMask) {
  tb::PostEvent(tb::mouseDown, 0);
  tb::PostEvent(tb::keyDown, 'a');
  tb::PostEvent(tb::keyDown, 'b');
  tb::EventRecord e;
  // The mouse-down is older, but the mask passes over it, so the first key is found.
  EXPECT_TRUE(tb::EventAvail(tb::keyDownMask, &e));
  EXPECT_EQ(e.message, 'a');
  EXPECT_EQ(tb::CountQueuedEvents(), 3) << "EventAvail leaves the event";
  EXPECT_TRUE(tb::GetNextEvent(tb::keyDownMask, &e));
  EXPECT_EQ(e.message, 'a');
  // With 'a' taken, the mouse-down is the oldest event left and comes out ahead of 'b'.
  EXPECT_TRUE(tb::WaitNextEvent(tb::everyEvent, &e, 60, nullptr));
  EXPECT_EQ(e.what, tb::mouseDown);
  // Only 'b' is left, so nothing matches; the record is still filled in, as a null event.
  EXPECT_FALSE(tb::GetNextEvent(tb::mDownMask, &e));
  EXPECT_EQ(e.what, tb::nullEvent);
  tb::FlushEvents(tb::everyEvent, 0);
  EXPECT_EQ(tb::CountQueuedEvents(), 0);
}

TEST_F(EventQueue, FlushStopsAtTheStopMask) {
  tb::PostEvent(tb::keyDown, 'a');
  tb::PostEvent(tb::mouseDown, 0);
  tb::PostEvent(tb::keyDown, 'b');
  // Flushing runs from the oldest event: 'a' goes, the mouse-down matches the stop mask and ends
  // the run, so 'b' behind it survives.
  tb::FlushEvents(tb::keyDownMask, tb::mDownMask);
  EXPECT_EQ(tb::CountQueuedEvents(), 2);
  tb::EventRecord e;
  EXPECT_TRUE(tb::GetNextEvent(tb::keyDownMask, &e));
  EXPECT_EQ(e.message, 'b');
}

TEST_F(EventQueue, FullQueueDropsTheOldest) {
  // Messages run from 0 to capacity + 4; the five posts too many push out 0 to 4, which leaves 5
  // as the oldest.
  for (int i = 0; i < tb::kEventQueueCapacity + 5; ++i) tb::PostEvent(tb::keyDown, static_cast<uint32_t>(i));
  EXPECT_EQ(tb::CountQueuedEvents(), tb::kEventQueueCapacity);
  tb::EventRecord e;
  tb::GetNextEvent(tb::everyEvent, &e);
  EXPECT_EQ(e.message, 5u);
}

TEST_F(EventQueue, ButtonStateAndStillDown) {
  EXPECT_FALSE(tb::Button());
  tb::SetMouseButton(true);
  EXPECT_TRUE(tb::Button());
  EXPECT_TRUE(tb::StillDown());
  tb::PostEvent(tb::mouseUp, 0);
  EXPECT_FALSE(tb::StillDown()) << "a queued mouse-up ends the press";
  tb::EventRecord e;
  tb::GetNextEvent(tb::mUpMask, &e);
  // btnState is set for a button that is up, so a press reads as 0 here and the key posted after
  // the release carries the bit.
  EXPECT_EQ(e.modifiers & tb::btnState, 0) << "posted while the button was down";
  tb::SetMouseButton(false);
  // The mouse-up has left the queue, so this answer rests on the button state alone.
  EXPECT_FALSE(tb::StillDown());
  tb::PostEvent(tb::keyDown, 'k');
  tb::GetNextEvent(tb::keyDownMask, &e);
  EXPECT_EQ(e.modifiers & tb::btnState, tb::btnState);
}

class CursorState : public ::testing::Test {
 protected:
  void TearDown() override { tb::ResetCursorState(); }
};

TEST_F(CursorState, SystemCursorsAndTheArrow) {
  tb::InitCursor();
  EXPECT_EQ(tb::GetShownCursorId(), 0);
  EXPECT_TRUE(tb::IsCursorVisible());
  for (int16_t id = tb::iBeamCursor; id <= tb::watchCursor; ++id) {
    tb::CursHandle h = tb::GetCursor(id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(tb::GetCursor(id), h) << "the same handle every time";
    tb::SetCursor(*h);
    EXPECT_EQ(tb::GetShownCursorId(), id);
    tb::Cursor shown;
    tb::GetShownCursor(&shown);
    EXPECT_EQ(std::memcmp(&shown, *h, sizeof shown), 0);
  }
  EXPECT_EQ(tb::GetCursor(0), nullptr);
  EXPECT_EQ(tb::GetCursor(305), nullptr) << "a program cursor the resources do not have";
  // The cursors differ from each other and from the arrow.
  EXPECT_NE(std::memcmp(*tb::GetCursor(1), *tb::GetCursor(4), sizeof(tb::Cursor)), 0);
  EXPECT_NE(std::memcmp(&tb::GetQDArrow(), *tb::GetCursor(2), sizeof(tb::Cursor)), 0);
}

TEST_F(CursorState, HideShowAndObscure) {
  tb::InitCursor();
  tb::HideCursor();
  tb::HideCursor();
  tb::ShowCursor();
  // Two hides put the level at -2 and one show leaves it at -1, still hidden.
  EXPECT_FALSE(tb::IsCursorVisible());
  tb::ShowCursor();
  EXPECT_TRUE(tb::IsCursorVisible());
  // If the extra show counted, the hide after it would only bring the level back to 0 and the
  // cursor would stay visible.
  tb::ShowCursor();  // never above level 0
  tb::HideCursor();
  EXPECT_FALSE(tb::IsCursorVisible());
  tb::ShowCursor();
  tb::ObscureCursor();
  EXPECT_FALSE(tb::IsCursorVisible());
  tb::MouseMovedForCursor();
  EXPECT_TRUE(tb::IsCursorVisible());
}

TEST_F(CursorState, RotateCursorStepsByMultiplesOf32) {
  tb::InitCursorCtl(nullptr);
  EXPECT_EQ(tb::GetAnimCursorFrame(), 0);
  tb::RotateCursor(32);
  EXPECT_EQ(tb::GetAnimCursorFrame(), 1);
  EXPECT_EQ(tb::GetShownCursorId(), tb::kAnimCursorShownId);
  tb::RotateCursor(33);  // not a multiple of 32: no step
  EXPECT_EQ(tb::GetAnimCursorFrame(), 1);
  // Two steps back from frame 1: first to 0, then round to the last frame.
  tb::RotateCursor(-32);
  tb::RotateCursor(-32);
  EXPECT_EQ(tb::GetAnimCursorFrame(), tb::GetAnimCursorFrameCount() - 1);
  tb::Cursor a;
  tb::GetShownCursor(&a);
  tb::RotateCursor(64);
  tb::Cursor b;
  tb::GetShownCursor(&b);
  EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0) << "frames differ";
}

}  // namespace

}  // namespace cursor_event_test
