#include "platform/toolbox/events.h"

#include <deque>

#include "platform/toolbox/misc.h"

namespace tb {
namespace {

std::deque<EventRecord> gQueue;
bool gButton = false;
Point gMouse = {0, 0};

bool InMask(EventKind what, EventMask mask) { return what < 16 && (mask & (1u << what)) != 0; }

// High-level events have no bit below 16 of their own: they answer to highLevelEventMask.
bool Matches(const EventRecord& e, EventMask mask) {
  if (e.what == kHighLevelEvent) return (mask & highLevelEventMask) != 0;
  return InMask(e.what, mask);
}

void FillNull(EventRecord* e) {
  e->what = nullEvent;
  e->message = 0;
  e->when = TickCount();
  e->where = gMouse;
  e->modifiers = gButton ? 0 : btnState;
}

}  // namespace

OSErr PostEvent(EventKind eventNum, uint32_t eventMsg) {
  EventRecord e{eventNum, eventMsg, TickCount(), gMouse, static_cast<EventModifiers>(gButton ? 0 : btnState)};
  return PostEventRecord(e);
}

OSErr PostEventRecord(const EventRecord& event) {
  if (gQueue.size() >= kEventQueueCapacity) gQueue.pop_front();
  gQueue.push_back(event);
  return noErr;
}

Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent) {
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
    if (!Matches(*it, eventMask)) continue;
    if (theEvent != nullptr) *theEvent = *it;
    gQueue.erase(it);
    return kTrue;
  }
  if (theEvent != nullptr) FillNull(theEvent);
  return kFalse;
}

Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, uint32_t, void*) {
  return GetNextEvent(eventMask, theEvent);
}

Boolean EventAvail(EventMask eventMask, EventRecord* theEvent) {
  for (const EventRecord& e : gQueue) {
    if (!Matches(e, eventMask)) continue;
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

Boolean Button() { return gButton ? kTrue : kFalse; }

Boolean StillDown() {
  if (!gButton) return kFalse;
  for (const EventRecord& e : gQueue) {
    if (e.what == mouseUp || e.what == mouseDown) return kFalse;
  }
  return kTrue;
}

void GetMouse(Point* mouseLoc) {
  if (mouseLoc != nullptr) *mouseLoc = gMouse;
}

void SetMouseButton(bool down) { gButton = down; }
void SetMousePlace(Point where) { gMouse = where; }
int CountQueuedEvents() { return static_cast<int>(gQueue.size()); }

void ResetEventQueue() {
  gQueue.clear();
  gButton = false;
  gMouse = Point{0, 0};
}

}  // namespace tb
