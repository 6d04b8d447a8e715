// The Event Manager with the headless backend: masks, keys, auto-key, event order, scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"

namespace events_test {

namespace {

// Drives the toolbox event calls against a headless screen and checks both what they deliver and
// how far the virtual clock moves. Each test starts and stops its own backend through a fixture;
// input comes from direct calls such as PressKey, or from a script that polling consumes. The
// derived fixture turns the input pump off and installs a fake wait, so that every tick passed can
// be traced to a rest. Plain functions stand in for the window list, the wait and the watchdog,
// and share their state with the tests through globals that a test must set before use.
class Events : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tb::StartHeadless(320, 240)); }
  void TearDown() override {
    tb::SetWindowEventSource(nullptr);
    tb::StopHeadless();
  }
};

TEST_F(Events, SystemMaskRefusesKeyUpsUntilEnabled) {
  // The mask in force after the start leaves key-ups out, and a refused event takes no place in
  // the queue.
  EXPECT_EQ(tb::PostEvent(tb::keyUp, 'a'), tb::evtNotEnb);
  EXPECT_EQ(tb::CountQueuedEvents(), 0);
  tb::SetEventMask(tb::everyEvent);
  EXPECT_EQ(tb::PostEvent(tb::keyUp, 'a'), tb::noErr);
  tb::SetEventMask(static_cast<tb::EventMask>(tb::everyEvent & ~tb::mDownMask));
  EXPECT_EQ(tb::PostEvent(tb::mouseDown, 0), tb::evtNotEnb);
  // The one event left is the key-up posted under the wider mask: narrowing the mask refuses new
  // mouse-downs but does not flush what is already queued.
  EXPECT_EQ(tb::CountQueuedEvents(), 1);
}

TEST_F(Events, KeyMapAndModifiersFollowTheKeys) {
  tb::PressKey(0, tb::kShiftKeyCode);
  tb::PressKey('A', 0);
  tb::KeyMap keys;
  tb::GetKeys(keys);
  EXPECT_EQ(keys[0] & 1, 1) << "key code 0";
  // The map holds one bit per key code, lowest bit first: code n is bit n % 8 of byte n / 8, so
  // code 0 is bit 0 of byte 0 and code 7 would be the top bit of that byte.
  EXPECT_EQ(keys[tb::kShiftKeyCode / 8] & (1 << (tb::kShiftKeyCode % 8)), 1 << (tb::kShiftKeyCode % 8));
  tb::EventRecord e;
  ASSERT_TRUE(tb::GetNextEvent(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::keyDown);
  EXPECT_EQ(e.message, uintptr_t{'A'}) << "char code in the low byte, key code 0 above it";
  // No button was pressed, yet btnState is set: the bit stands for the mouse button being up.
  EXPECT_EQ(e.modifiers, tb::shiftKey | tb::btnState);
  EXPECT_FALSE(tb::GetNextEvent(tb::everyEvent, &e)) << "the modifier key itself posts nothing";
  tb::ReleaseKey(tb::kShiftKeyCode);
  tb::ReleaseKey(0);
  tb::GetKey(keys);
  for (uint8_t b : keys) EXPECT_EQ(b, 0);
  EXPECT_EQ(tb::GetModifiers(), tb::btnState);
}

TEST_F(Events, HeldKeyRepeatsAfterThresholdThenAtTheRepeatRate) {
  tb::SetInputPump(nullptr);  // the clock moves only as the test says
  tb::PressKey('x', 7);
  tb::EventRecord e;
  ASSERT_TRUE(tb::GetNextEvent(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::keyDown);
  // Stopping one tick short and then adding the last one pins the threshold exactly; a repeat that
  // came early or late by a tick would fail here.
  tb::AdvanceTicks(tb::kKeyThresh - 1);
  EXPECT_FALSE(tb::GetNextEvent(tb::everyEvent, &e));
  tb::AdvanceTicks(1);
  // The repeat is due now, but a mask without auto-key must neither deliver it nor use it up.
  // EventAvail then sees it without taking it, so the GetNextEvent after that still gets it.
  EXPECT_FALSE(tb::GetNextEvent(static_cast<tb::EventMask>(tb::everyEvent & ~tb::autoKeyMask), &e));
  ASSERT_TRUE(tb::EventAvail(tb::everyEvent, &e));
  ASSERT_TRUE(tb::GetNextEvent(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::autoKey);
  EXPECT_EQ(e.message & tb::charCodeMask, uintptr_t{'x'});
  // The low byte holds the character and the next byte the key code: 'x' is 0x78 and the key is 7,
  // so these two bytes read 0x0778, and masking and shifting gives 7 back.
  EXPECT_EQ((e.message & tb::keyCodeMask) >> 8, 7u);
  // From the first repeat on, the shorter or longer wait of kKeyThresh no longer counts; the next
  // repeat is measured with kKeyRepThresh, checked again from one tick below.
  tb::AdvanceTicks(tb::kKeyRepThresh - 1);
  EXPECT_FALSE(tb::GetNextEvent(tb::everyEvent, &e));
  tb::AdvanceTicks(1);
  ASSERT_TRUE(tb::GetNextEvent(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::autoKey);
  tb::ReleaseKey(7);
  tb::AdvanceTicks(100);
  EXPECT_FALSE(tb::GetNextEvent(tb::everyEvent, &e)) << "a released key does not repeat";
}

// A stand-in window list with one activate and one update due.
int gActivates = 0;
int gUpdates = 0;
bool FakeActivate(tb::EventRecord* e, bool remove) {
  if (gActivates == 0) return false;
  *e = tb::EventRecord{tb::activateEvt, 0x1234, 0, {}, tb::activeFlag};
  // Only a removing call uses up the activate; a peek must find it again.
  if (remove) --gActivates;
  return true;
}
bool FakeUpdate(tb::EventRecord* e) {
  if (gUpdates == 0) return false;
  *e = tb::EventRecord{tb::updateEvt, 0x5678, 0, {}, 0};
  // There is no remove flag here, so every successful call spends the update. The test therefore
  // peeks only while an activate is due, which is answered before this function is asked.
  --gUpdates;
  return true;
}

TEST_F(Events, ActivateComesFirstAndUpdatesOnlyWhenNothingElseIsDue) {
  // Static because the event code is given its address and lets go of it only in TearDown, after
  // the test body has returned.
  static const tb::WindowEventSource source{FakeActivate, FakeUpdate};
  tb::SetWindowEventSource(&source);
  gActivates = 1;
  gUpdates = 1;
  tb::PostEvent(tb::mouseDown, 0);
  tb::EventRecord e;
  ASSERT_TRUE(tb::EventAvail(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::activateEvt);
  EXPECT_EQ(gActivates, 1) << "EventAvail leaves the activate pending";
  std::string order;
  while (tb::GetNextEvent(tb::everyEvent, &e)) order += std::to_string(e.what) + " ";
  // The numbers are event codes in order of delivery: 8 the activate, 1 the mouse-down, 6 the
  // update. The click was queued before the loop and still comes after the activate.
  EXPECT_EQ(order, "8 1 6 ");
}

TEST_F(Events, ScriptIsConsumedOnePollAtATimeAndTheClockMoves) {
  const uint32_t start = tb::TickCount();
  tb::ScriptDrag(tb::Point{10, 20}, tb::Point{30, 60}, 2);
  // Two moves make five steps: go to the start, press, move halfway, move to the end, release.
  EXPECT_EQ(tb::CountScriptSteps(), 5);
  tb::EventRecord e;
  EXPECT_FALSE(tb::GetNextEvent(tb::everyEvent, &e)) << "first step only moves the mouse";
  EXPECT_EQ(e.where.h, 20);
  ASSERT_TRUE(tb::GetNextEvent(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::mouseDown);
  EXPECT_EQ(e.where.v, 10);
  tb::Point p;
  std::string path;
  // Every call that looks at the mouse is a poll and runs a script step, so the halfway point
  // (40,20) is passed inside StillDown and does not show up in the path.
  while (tb::StillDown()) {
    tb::GetMouse(&p);
    path += std::to_string(p.h) + "," + std::to_string(p.v) + " ";
  }
  // StillDown consumes the first move, GetMouse the second, the next StillDown the release.
  EXPECT_EQ(path, "60,30 ");
  ASSERT_TRUE(tb::GetNextEvent(tb::everyEvent, &e));
  EXPECT_EQ(e.what, tb::mouseUp);
  EXPECT_EQ(e.where.h, 60);
  // The six polls are two GetNextEvent calls, StillDown, GetMouse, StillDown and the GetNextEvent
  // that took the mouse-up.
  EXPECT_EQ(tb::TickCount() - start, 6u) << "one tick per poll";
  tb::ScriptWait(100);
  tb::Button();
  // 6 ticks so far, 100 from the wait step and 1 for the poll made by Button give 107.
  EXPECT_EQ(tb::TickCount() - start, 107u);
}


// A backend that can wait: each wait lets the virtual clock run for the ticks asked (or until the
// input that the test queued for that moment comes) and records what was asked.
struct WaitLog {
  // Holds the ticks requested, which exceed the ticks that passed when input cuts a wait short.
  std::vector<uint32_t> asked;
  int inputAfterWaits = -1;  // the wait (counted from 0) at whose end a key comes; -1 none
  bool moveMouse = false;    // that wait moves the mouse instead
};
WaitLog gWaitLog;
// The position in the log before the push is the number of this wait. On the chosen wait only one
// tick passes, whatever was asked, and then the input comes. With input at wait 1, wait 0 runs its
// full slice and wait 1 a single tick.
void FakeWait(uint32_t ticks) {
  const int n = static_cast<int>(gWaitLog.asked.size());
  gWaitLog.asked.push_back(ticks);
  if (n == gWaitLog.inputAfterWaits) {
    tb::AdvanceTicks(1);
    if (gWaitLog.moveMouse) tb::SetMousePlace(tb::Point{5, 5});
    else tb::PressKey('k', 40);
    return;
  }
  tb::AdvanceTicks(ticks);
}

class EventRest : public Events {
 protected:
  void SetUp() override {
    Events::SetUp();
    tb::SetInputPump(nullptr);  // the clock moves only by the waits
    tb::SetInputWait(FakeWait);
    // The log is global because the wait hook receives nothing but a tick count, so it has to be
    // emptied for each test.
    gWaitLog = WaitLog{};
  }
  void TearDown() override {
    tb::SetInputWait(nullptr);
    Events::TearDown();
  }
};

TEST_F(EventRest, AnIdleLoopRestsBetweenNullEventsWhateverItsSleep) {
  tb::EventRecord e;
  // Real input first, so the loop starts out lively and the next null event is the one that needs
  // no rest.
  tb::PostEvent(tb::mouseDown, 0);
  ASSERT_TRUE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  const uint32_t start = tb::TickCount();
  EXPECT_FALSE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  EXPECT_EQ(tb::TickCount(), start) << "the null event after input comes at once";
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  EXPECT_EQ(tb::TickCount() - start, 10 * tb::kNullEventTicks) << "then one null event per rest";
  // Continues the count from 10, so that kNullEventsBeforeIdle rested null events have gone by;
  // the call after this loop is the first to get the longer rest.
  for (int i = 10; i < tb::kNullEventsBeforeIdle; ++i) tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr);
  const uint32_t idle = tb::TickCount();
  EXPECT_FALSE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  EXPECT_EQ(tb::TickCount() - idle, tb::kIdleNullEventTicks) << "a loop idle for a while rests longer";
  tb::PostEvent(tb::keyDown, 'a');
  ASSERT_TRUE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  // The null event right after input comes without a rest, so it is taken before the clock is read
  // for the measurement.
  EXPECT_FALSE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  const uint32_t after = tb::TickCount();
  EXPECT_FALSE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  EXPECT_EQ(tb::TickCount() - after, tb::kNullEventTicks) << "input makes the loop lively again";
  // No single wait may exceed a slice, however long the whole rest is.
  for (uint32_t t : gWaitLog.asked) EXPECT_LE(t, tb::kWaitSliceTicks);
}

TEST_F(EventRest, TheSleepIsWaitedInSlicesAndInputEndsTheRest) {
  struct Case {
    const char* name;
    uint32_t sleep;
    int inputAfterWaits;
    bool moveMouse;
    bool event;
    uint32_t rested;
  } cases[] = {
      {"the caller's sleep, in slices", 20, -1, false, false, 20},
      {"a key ends the rest at once", 600, 1, false, true, tb::kWaitSliceTicks + 1},
      {"a mouse move ends it with a null event", 600, 0, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gWaitLog = WaitLog{};
    gWaitLog.inputAfterWaits = c.inputAfterWaits;
    gWaitLog.moveMouse = c.moveMouse;
    // Back to the origin, so that the fake wait's jump to (5,5) is a real change of place.
    tb::SetMousePlace(tb::Point{0, 0});
    tb::EventRecord e;
    const uint32_t start = tb::TickCount();
    EXPECT_EQ(tb::WaitNextEvent(tb::everyEvent, &e, c.sleep, nullptr) != 0, c.event);
    if (c.event) { EXPECT_EQ(e.what, tb::keyDown); }
    EXPECT_EQ(tb::TickCount() - start, c.rested);
    // Clears up for the next case: a key 40 still held would start to repeat, and a leftover event
    // would end the next rest at once.
    tb::ReleaseKey(40);
    while (tb::GetNextEvent(tb::everyEvent, &e)) {
    }
  }
}

TEST_F(EventRest, AHeldKeyEndsTheRestWhenItsRepeatIsDue) {
  tb::PressKey('x', 7);
  tb::EventRecord e;
  ASSERT_TRUE(tb::WaitNextEvent(tb::everyEvent, &e, 0, nullptr));
  const uint32_t pressed = tb::TickCount();
  ASSERT_TRUE(tb::WaitNextEvent(tb::everyEvent, &e, 1000, nullptr));
  EXPECT_EQ(e.what, tb::autoKey);
  // Of the 1000 ticks asked for, only kKeyThresh pass: the pending repeat limits the rest although
  // no new input comes.
  EXPECT_EQ(tb::TickCount() - pressed, tb::kKeyThresh) << "the rest ends when the repeat is due, not later";
  tb::ReleaseKey(7);
}

TEST_F(EventRest, WithoutABackendThatWaitsNothingRests) {
  tb::SetInputWait(nullptr);
  tb::EventRecord e;
  const uint32_t start = tb::TickCount();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(tb::WaitNextEvent(tb::everyEvent, &e, 600, nullptr));
  EXPECT_EQ(tb::TickCount(), start);
  EXPECT_TRUE(gWaitLog.asked.empty());
}

TEST_F(EventRest, StillDownRestsOnlyWhileTheMouseIsHeldStill) {
  tb::SetMouseButton(true);
  tb::SetMousePlace(tb::Point{1, 1});
  EXPECT_TRUE(tb::StillDown());
  // Counted from here because the first call follows a mouse move; only the differences after it
  // matter.
  const size_t first = gWaitLog.asked.size();
  EXPECT_TRUE(tb::StillDown()) << "held still: a rest";
  EXPECT_EQ(gWaitLog.asked.size(), first + 1);
  tb::SetMousePlace(tb::Point{2, 2});
  EXPECT_TRUE(tb::StillDown()) << "moved: no rest";
  EXPECT_EQ(gWaitLog.asked.size(), first + 1);
  tb::SetMouseButton(false);
  tb::PostEvent(tb::mouseUp, 0);
  EXPECT_FALSE(tb::StillDown());
  EXPECT_EQ(gWaitLog.asked.size(), first + 1) << "released: no rest";
}

std::string gWatchdogMessage;
void RecordWatchdog(const char* message) { gWatchdogMessage = message; }

TEST_F(Events, WatchdogFiresAfterTheLimitOfIdlePolls) {
  gWatchdogMessage.clear();
  tb::SetWatchdogProc(RecordWatchdog);
  tb::SetWatchdogLimit(50);
  tb::ScriptType('q', 12);
  tb::EventRecord e;
  int polls = 0;
  // The cap on polls ends the loop even if the watchdog stays silent. The recording procedure
  // returns instead of ending the program, which lets the loop see the message.
  while (gWatchdogMessage.empty() && polls < 1000) {
    tb::WaitNextEvent(tb::everyEvent, &e, 10, nullptr);
    ++polls;
  }
  EXPECT_EQ(polls, 52) << "two polls with input, then fifty without";
  EXPECT_NE(gWatchdogMessage.find("watchdog"), std::string::npos);
}

TEST(EventsDeathTest, DefaultWatchdogEndsTheProgramWithAMessage) {
  // The statement runs in a child process, so it starts its own backend and leaves this one's
  // state alone. Its endless loop can end only through the watchdog, whose message must appear on
  // the error output.
  EXPECT_DEATH(
      {
        tb::StartHeadless(64, 64);
        tb::SetWatchdogLimit(10);
        tb::EventRecord e;
        for (;;) tb::WaitNextEvent(tb::everyEvent, &e, 60, nullptr);
      },
      "headless watchdog");
}

// Whether the input so far was handled, as a step of the script sees it: at the poll that runs it.
bool HandledAtNextPoll(tb::EventMask mask, tb::EventRecord* got) {
  // Static so that the captureless callback can reach it. The poll below runs the script step
  // before it takes an event, so the answer describes the state before that event is taken.
  static bool handled = false;
  tb::ScriptCall([](void*) { handled = tb::LastInputHandled(); }, nullptr);
  tb::GetNextEvent(mask, got);
  return handled;
}

// Input counts as handled once the program has taken it and polled again; a high-level event that
// waits for the main loop (a modal dialog's loop never takes one) is no input still to come.
TEST_F(Events, InputIsHandledOnceTakenWhateverHighLevelEventsWait) {
  const auto dialogMask = static_cast<tb::EventMask>(tb::everyEvent & ~tb::highLevelEventMask);
  tb::EventRecord e{};
  tb::GetNextEvent(tb::everyEvent, &e);
  EXPECT_TRUE(HandledAtNextPoll(dialogMask, &e));
  tb::EventRecord high{};
  high.what = tb::kHighLevelEvent;
  ASSERT_EQ(tb::PostEventRecord(high), tb::noErr);
  EXPECT_TRUE(HandledAtNextPoll(dialogMask, &e)) << "a waiting high-level event is no user input";
  ASSERT_EQ(tb::PostEvent(tb::mouseDown, 0), tb::noErr);
  // The click is still queued when the step runs, hence false, and the same poll then takes it.
  // The next poll finds it taken and answers true.
  EXPECT_FALSE(HandledAtNextPoll(dialogMask, &e)) << "a queued click is";
  EXPECT_EQ(e.what, tb::mouseDown) << "taken by that poll, after the step ran";
  EXPECT_TRUE(HandledAtNextPoll(dialogMask, &e));
  EXPECT_EQ(tb::CountQueuedEvents(tb::highLevelEventMask), 1) << "still waiting for the main loop";
}

TEST_F(Events, TimesAndDeskAccessoryRemnants) {
  EXPECT_EQ(tb::GetDblTime(), tb::kDoubleClickTicks);
  EXPECT_EQ(tb::GetCaretTime(), tb::kCaretTicks);
  EXPECT_FALSE(tb::SystemEdit(3));
}

}  // namespace

}  // namespace events_test
