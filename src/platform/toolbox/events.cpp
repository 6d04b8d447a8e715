#include "platform/toolbox/events.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/toolbox/event_pump.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"

namespace tb {
namespace {

constexpr EventMask kDefaultSystemMask = everyEvent & ~keyUpMask;

std::deque<EventRecord> gQueue;
bool gButton = false;
Point gMouse = {0, 0};
uint32_t gMouseMotions = 0;  // the moves the backends told of
uint8_t gKeys[16] = {};
EventMask gSystemMask = kDefaultSystemMask;
const WindowEventSource* gWindowSource = nullptr;
InputPumpProc gPump = nullptr;
Point gReported{};  // the place carried by the last event handed out
int32_t gPollsSinceReport = 0;  // WaitNextEvent and GetNextEvent calls begun since then
InputWaitProc gWait = nullptr;
int gNullRun = 0;  // WaitNextEvent's null events since its last real event
NullEventProc gNullProc = nullptr;
bool gPumping = false;
std::vector<void (*)()> gAfterPump;

// The key that repeats while held: its message, and the tick of its last key-down or repeat.
struct HeldKey {
  bool down;
  uint8_t keyCode;
  uint32_t message;
  uint32_t since;
  bool repeated;
};
HeldKey gHeld = {};

bool InMask(EventKind what, EventMask mask) { return what < 16 && (mask & (1u << what)) != 0; }

// High-level events have no bit below 16 of their own: they answer to highLevelEventMask.
bool Matches(const EventRecord& e, EventMask mask) {
  if (e.what == kHighLevelEvent) return (mask & highLevelEventMask) != 0;
  return InMask(e.what, mask);
}

bool KeyIsDown(uint8_t code) { return code < 128 && (gKeys[code >> 3] & (1u << (code & 7))) != 0; }

void FillNull(EventRecord* e) {
  e->what = nullEvent;
  e->message = 0;
  e->when = TickCount();
  e->where = gMouse;
  e->modifiers = GetModifiers();
}

// The pump may itself post events or read the mouse; it is never run from inside itself.
EventWaitPollProc gWaitPoll = nullptr;
bool gWaitPolling = false;

void WaitPoll() {
  if (gWaitPoll == nullptr || gWaitPolling) return;
  gWaitPolling = true;
  gWaitPoll();
  gWaitPolling = false;
}

void Pump() {
  if (gPump == nullptr || gPumping) return;
  gPumping = true;
  gPump();
  gPumping = false;
  std::vector<void (*)()> tasks;
  tasks.swap(gAfterPump);
  for (auto task : tasks) task();
}

// The pump run by a call that takes the next event (GetNextEvent, WaitNextEvent): the program waits
// for input there, where polls of a long operation (EventAvail, Button) only look.
bool gPumpForNextEvent = false;

void PumpForNextEvent() {
  gPumpForNextEvent = true;
  Pump();
  gPumpForNextEvent = false;
}

bool AutoKeyDue(uint32_t now) {
  if (!gHeld.down) return false;
  const uint32_t wait = gHeld.repeated ? kKeyRepThresh : kKeyThresh;
  return now - gHeld.since >= wait;
}

// Looks for the next event in the documented order; remove takes it from wherever it came from.
bool NextEvent(EventMask mask, EventRecord* out, bool remove) {
  EventRecord e{};
  if ((mask & activMask) != 0 && gWindowSource != nullptr && gWindowSource->nextActivate(&e, remove)) {
    e.where = gMouse;  // every event carries the mouse place, window events too
    *out = e;
    return true;
  }
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
    if (!Matches(*it, mask)) continue;
    *out = *it;
    if (remove) gQueue.erase(it);
    return true;
  }
  const uint32_t now = TickCount();
  if ((mask & autoKeyMask) != 0 && AutoKeyDue(now)) {
    *out = EventRecord{autoKey, gHeld.message, now, gMouse, GetModifiers()};
    if (remove) {
      gHeld.since = now;
      gHeld.repeated = true;
    }
    return true;
  }
  if ((mask & updateMask) != 0 && gWindowSource != nullptr && gWindowSource->nextUpdate(&e)) {
    e.where = gMouse;
    *out = e;
    return true;
  }
  return false;
}

EventModifiers ModifierFor(uint8_t keyCode) {
  switch (keyCode) {
    case kCommandKeyCode:
    case kRightCommandKeyCode: return cmdKey;
    case kShiftKeyCode:
    case kRightShiftKeyCode: return shiftKey;
    case kCapsLockKeyCode: return alphaLock;
    case kOptionKeyCode:
    case kRightOptionKeyCode: return optionKey;
    case kControlKeyCode:
    case kRightControlKeyCode: return controlKey;
    default: return 0;
  }
}

// The keys that are only held, never typed: the modifiers and the tracing key, which the program
// reads from the key map while it clicks. They post no key events.
bool OnlyHeld(uint8_t keyCode) {
  return ModifierFor(keyCode) != 0 || keyCode == kTracingKeyCode || keyCode == kDragKeyCode;
}

}  // namespace

OSErr PostEvent(EventKind eventNum, uint32_t eventMsg) {
  EventRecord e{eventNum, eventMsg, TickCount(), gMouse, GetModifiers()};
  return PostEventRecord(e);
}

OSErr PostEventRecord(const EventRecord& event) {
  if (event.what != kHighLevelEvent && !InMask(event.what, gSystemMask)) return evtNotEnb;
  if (gQueue.size() >= kEventQueueCapacity) gQueue.pop_front();
  gQueue.push_back(event);
  return noErr;
}

Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) {
  ++gPollsSinceReport;
  WaitPoll();
  PumpForNextEvent();
  EventRecord e;
  if (NextEvent(eventMask, &e, true)) {
    gReported = e.where;
    gPollsSinceReport = 0;
    if (theEvent != nullptr) *theEvent = e;
    return kTrue;
  }
  gReported = gMouse;
  gPollsSinceReport = 0;
  if (theEvent != nullptr) FillNull(theEvent);
  if (gNullProc != nullptr) gNullProc();
  return kFalse;
}

Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, uint32_t sleep, void*) {
  // The mouse place before the input source is asked: a move it brings in now ends the call at once.
  const Point before = gMouse;
  ++gPollsSinceReport;
  WaitPoll();
  PumpForNextEvent();
  EventRecord e;
  bool got = NextEvent(eventMask, &e, true);
  const bool movedNow = gMouse.h != before.h || gMouse.v != before.v;
  if (!got && !movedNow && gWait != nullptr) {
    // Nothing to hand out: rest until input comes, the caller's sleep runs out or a held key is due
    // to repeat. A caller that keeps getting null events (an idle loop) rests at least until the
    // next null event is due, whatever its sleep. A move of the mouse ends the rest with a null
    // event, so that feedback that follows the mouse keeps up with it.
    const uint32_t start = TickCount();
    const Point mouse = gMouse;
    const uint32_t spacing = gNullRun >= kNullEventsBeforeIdle ? kIdleNullEventTicks : kNullEventTicks;
    uint32_t rest = gNullRun > 0 ? std::max(sleep, spacing) : sleep;
    if (gHeld.down && (eventMask & autoKeyMask) != 0) {
      const int32_t due = static_cast<int32_t>(gHeld.since + (gHeld.repeated ? kKeyRepThresh : kKeyThresh) - start);
      rest = std::min<uint32_t>(rest, due > 0 ? static_cast<uint32_t>(due) : 0u);
    }
    while (!got && gMouse.h == mouse.h && gMouse.v == mouse.v) {
      const uint32_t waited = TickCount() - start;
      if (waited >= rest) break;
      gWait(std::min(rest - waited, kWaitSliceTicks));
      WaitPoll();
      PumpForNextEvent();
      got = NextEvent(eventMask, &e, true);
    }
  }
  gNullRun = got ? 0 : std::min(gNullRun + 1, kNullEventsBeforeIdle);
  if (got) {
    gReported = e.where;
    gPollsSinceReport = 0;
    if (theEvent != nullptr) *theEvent = e;
    return kTrue;
  }
  gReported = gMouse;
  gPollsSinceReport = 0;
  if (theEvent != nullptr) FillNull(theEvent);
  if (gNullProc != nullptr) gNullProc();
  return kFalse;
}

Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) {
  Pump();
  EventRecord e;
  if (NextEvent(eventMask, &e, false)) {
    if (theEvent != nullptr) *theEvent = e;
    return kTrue;
  }
  if (theEvent != nullptr) FillNull(theEvent);
  return kFalse;
}

void FlushEvents(EventMask eventMask, EventMask stopMask) {
  for (auto it = gQueue.begin(); it != gQueue.end();) {
    if (Matches(*it, stopMask)) break;
    if (Matches(*it, eventMask)) {
      it = gQueue.erase(it);
    } else {
      ++it;
    }
  }
}

Boolean Button() {
  Pump();
  return gButton ? kTrue : kFalse;
}

Boolean StillDown() {
  Pump();
  static Point lastPlace{-32768, -32768};
  if (gButton && gWait != nullptr && gMouse.h == lastPlace.h && gMouse.v == lastPlace.v) {
    bool queued = false;
    for (const EventRecord& e : gQueue) queued = queued || e.what == mouseUp || e.what == mouseDown;
    if (!queued) RestForInput(1);
  }
  lastPlace = gMouse;
  if (!gButton) return kFalse;
  for (const EventRecord& e : gQueue) {
    if (e.what == mouseUp || e.what == mouseDown) return kFalse;
  }
  return kTrue;
}

void GetMouse(Point* mouseLoc) {
  Pump();
  if (mouseLoc == nullptr) return;
  *mouseLoc = gMouse;
  // The answer is in the current port's local coordinates.
  GlobalToLocal(mouseLoc);
}

void GetKeys(KeyMap theKeys) {
  Pump();
  if (theKeys != nullptr) std::memcpy(theKeys, gKeys, sizeof(gKeys));
}

void GetKey(KeyMap theKeys) { GetKeys(theKeys); }

void SetEventMask(EventMask theMask) { gSystemMask = theMask; }
uint32_t GetDblTime() { return kDoubleClickTicks; }
uint32_t GetCaretTime() { return kCaretTicks; }
void SystemClick(const EventRecord*, void*) {}
Boolean SystemEdit(int16_t) { return kFalse; }

void SetWindowEventSource(const WindowEventSource* source) { gWindowSource = source; }
void SetEventWaitPoll(EventWaitPollProc proc) { gWaitPoll = proc; }
void SetInputPump(InputPumpProc pump) { gPump = pump; }
InputPumpProc GetInputPump() { return gPump; }
void SetInputWait(InputWaitProc wait) { gWait = wait; }

bool PumpTakesNextEvent() { return gPumpForNextEvent; }

void RestForInput(uint32_t ticks) {
  if (gWait == nullptr || ticks == 0) return;
  gWait(std::min(ticks, kWaitSliceTicks));
  Pump();
}

void CallAfterPump(void (*proc)()) {
  if (proc == nullptr) return;
  if (gPumping) {
    gAfterPump.push_back(proc);
  } else {
    proc();
  }
}

void SetNullEventProc(NullEventProc proc) { gNullProc = proc; }

void SetMouseButton(bool down) { gButton = down; }
void SetMousePlace(Point where) { gMouse = where; }
void NoteMouseMotion() { ++gMouseMotions; }
uint32_t MouseMotionCount() { return gMouseMotions; }
Point GetMousePlace() { return gMouse; }

EventModifiers GetModifiers() {
  EventModifiers m = gButton ? 0 : btnState;
  for (uint8_t code : {kCommandKeyCode, kShiftKeyCode, kCapsLockKeyCode, kOptionKeyCode, kControlKeyCode,
                       kRightCommandKeyCode, kRightShiftKeyCode, kRightOptionKeyCode, kRightControlKeyCode}) {
    if (KeyIsDown(code)) m = static_cast<EventModifiers>(m | ModifierFor(code));
  }
  return m;
}

void PressKey(uint8_t charCode, uint8_t keyCode) {
  if (keyCode >= 128) return;
  gKeys[keyCode >> 3] = static_cast<uint8_t>(gKeys[keyCode >> 3] | (1u << (keyCode & 7)));
  if (OnlyHeld(keyCode)) return;
  const uint32_t message = (uint32_t{keyCode} << 8) | charCode;
  PostEvent(keyDown, message);
  gHeld = HeldKey{true, keyCode, message, TickCount(), false};
}

void ReleaseKey(uint8_t keyCode) {
  if (keyCode >= 128 || !KeyIsDown(keyCode)) return;
  gKeys[keyCode >> 3] = static_cast<uint8_t>(gKeys[keyCode >> 3] & ~(1u << (keyCode & 7)));
  if (OnlyHeld(keyCode)) return;
  if (gHeld.down && gHeld.keyCode == keyCode) {
    PostEvent(keyUp, gHeld.message);
    gHeld = HeldKey{};
  } else {
    PostEvent(keyUp, uint32_t{keyCode} << 8);
  }
}

int CountQueuedEvents() { return static_cast<int>(gQueue.size()); }
bool LastInputHandled() {
  return CountQueuedEvents(static_cast<EventMask>(everyEvent & ~highLevelEventMask)) == 0 && gReported.h == gMouse.h && gReported.v == gMouse.v && gPollsSinceReport > 0;
}

Boolean TakeQueuedEvent(EventMask eventMask, bool (*match)(const EventRecord& event), EventRecord* theEvent) {
  Pump();
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
    if (!Matches(*it, eventMask) || match == nullptr || !match(*it)) continue;
    if (theEvent != nullptr) *theEvent = *it;
    gQueue.erase(it);
    return kTrue;
  }
  return kFalse;
}

int CountQueuedEvents(EventMask mask) {
  int n = 0;
  for (const EventRecord& e : gQueue) n += Matches(e, mask) ? 1 : 0;
  return n;
}

void ResetEventQueue() {
  gQueue.clear();
  gButton = false;
  gMouse = Point{0, 0};
  std::memset(gKeys, 0, sizeof(gKeys));
  gHeld = HeldKey{};
  gSystemMask = kDefaultSystemMask;
  gNullRun = 0;
  gReported = Point{0, 0};
  gPollsSinceReport = 0;
}

}  // namespace tb
