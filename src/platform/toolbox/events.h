// The Event Manager's queue of posted events, the mouse button state and event polling.
//
// Nothing feeds the queue from a screen yet: events are posted by the program or by tests. Calls that
// would wait (WaitNextEvent's sleep time) return at once.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

using EventKind = uint16_t;
using EventMask = uint16_t;
using EventModifiers = uint16_t;

enum : EventKind {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  diskEvt = 7,
  activateEvt = 8,
  osEvt = 15,
  kHighLevelEvent = 23,
};

enum : EventMask {
  mDownMask = 1 << mouseDown,
  mUpMask = 1 << mouseUp,
  keyDownMask = 1 << keyDown,
  keyUpMask = 1 << keyUp,
  autoKeyMask = 1 << autoKey,
  updateMask = 1 << updateEvt,
  diskMask = 1 << diskEvt,
  activMask = 1 << activateEvt,
  highLevelEventMask = 0x0400,
  osMask = 0x8000,
  everyEvent = 0xFFFF,
};

enum : EventModifiers {
  activeFlag = 0x0001,
  btnState = 0x0080,
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000,
};

constexpr uint32_t charCodeMask = 0x000000FF;
constexpr uint32_t keyCodeMask = 0x0000FF00;

struct EventRecord {
  EventKind what;
  uint32_t message;
  uint32_t when;
  Point where;
  EventModifiers modifiers;
};

// Posts an event with the current modifiers (button state) and mouse place; when the queue is full
// the oldest event is dropped. Returns noErr.
OSErr PostEvent(EventKind eventNum, uint32_t eventMsg);
// Removes the first queued event whose kind is in the mask; with none, fills a null event and
// returns false.
Boolean GetNextEvent(EventMask eventMask, EventRecord* theEvent);
// As GetNextEvent, without waiting for sleep ticks; mouseRgn (a region handle) is not used.
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, uint32_t sleep, void* mouseRgn);
// Like GetNextEvent but leaves the event in the queue.
Boolean EventAvail(EventMask eventMask, EventRecord* theEvent);
// Removes the queued events whose kinds are in eventMask, up to the first one in stopMask.
void FlushEvents(EventMask eventMask, EventMask stopMask);
Boolean Button();
// True while the button is down and no mouse-up (or new mouse-down) is queued.
Boolean StillDown();
void GetMouse(Point* mouseLoc);

// The layer's own controls: post a complete event record (its modifiers and place as given), set the
// button and the mouse place, the number of queued events, and empty the queue.
constexpr int kEventQueueCapacity = 120;
OSErr PostEventRecord(const EventRecord& event);
void SetMouseButton(bool down);
void SetMousePlace(Point where);
int CountQueuedEvents();
void ResetEventQueue();  // also releases the button and puts the mouse at (0, 0)

}  // namespace tb
