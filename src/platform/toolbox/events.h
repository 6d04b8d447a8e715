// The Event Manager: the queue of posted events, the mouse, the keyboard state and event polling.
//
// A backend feeds input through the input pump, which every polling call (the event calls, Button,
// StillDown, GetMouse, GetKeys) runs first. Events come out in the documented order: a pending
// deactivate, then activate, then queued events, then auto-key repeats of the held key, then updates
// of windows with something to redraw (both from the Window Manager), then a null event.
//
// WaitNextEvent rests while there is nothing to hand out: with a backend that can wait for input (a
// real display), it waits until input comes, the caller's sleep runs out or the next timer is due
// (a held key's repeat), and it spaces null events at least kNullEventTicks apart (further once the
// loop has idled a while), so that a loop
// that asks with no sleep at all does not spin while idle. Without such a backend (headless) it
// returns at once and the backend's pump lets time pass.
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
  app1Evt = 12,  // the emulation's application events: the secondary button pressed,
  app2Evt = 13,  // the secondary button released (the context-menu click),
  app3Evt = 14,  // the digitizer's button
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

// message holds a window pointer in update and activate events, so it is pointer-wide here; key and
// mouse events keep their 32-bit values in its low bits.
struct EventRecord {
  EventKind what;
  uintptr_t message;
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
// As GetNextEvent, resting up to sleep ticks for an event (see above); mouseRgn (a region handle) is
// not used.
Boolean WaitNextEvent(EventMask eventMask, EventRecord* theEvent, uint32_t sleep, void* mouseRgn);
// Like GetNextEvent but leaves the event in the queue.
Boolean EventAvail(EventMask eventMask, EventRecord* theEvent);
// Removes the queued events whose kinds are in eventMask, up to the first one in stopMask.
void FlushEvents(EventMask eventMask, EventMask stopMask);
Boolean Button();
// True while the button is down and no mouse-up (or new mouse-down) is queued. While the button is
// held and the mouse has not moved since the last call, it first rests for input up to a tick (with
// a backend that can wait), so that a tracking loop does not spin while the mouse is held still.
Boolean StillDown();
void GetMouse(Point* mouseLoc);

// The key map: bit (k mod 8) of byte (k div 8) is set while the key with virtual key code k is down.
using KeyMap = uint8_t[16];
void GetKeys(KeyMap theKeys);
// The emulation's name for the same reading of the keyboard.
void GetKey(KeyMap theKeys);

// The system event mask: PostEvent refuses kinds outside it (evtNotEnb). Key-up events are off by
// default, as documented.
constexpr OSErr evtNotEnb = 1;
void SetEventMask(EventMask theMask);
// Ticks between the clicks of a double click, and between caret blinks.
uint32_t GetDblTime();
uint32_t GetCaretTime();
// Desk-accessory remnants: nothing to do on this platform.
void SystemClick(const EventRecord* theEvent, void* theWindow);
Boolean SystemEdit(int16_t editCmd);

// Virtual key codes of the modifier keys, as they appear in the key map; a right-hand key gives the
// same modifier as its left-hand key. The right command key has a code outside the classic keyboard's,
// so that code 54 is left to the tracing key, which the tools read from the key map while a click
// must stay a plain click (a command click is another input). The drag key (Insert on a PC keyboard)
// is read the same way, held during a drag in the projection dialogs: it posts no key events.
enum : uint8_t {
  kTracingKeyCode = 54,
  kDragKeyCode = 63,
  kRightCommandKeyCode = 102,
  kCommandKeyCode = 55,
  kShiftKeyCode = 56,
  kCapsLockKeyCode = 57,
  kOptionKeyCode = 58,
  kControlKeyCode = 59,
  kRightShiftKeyCode = 60,
  kRightOptionKeyCode = 61,
  kRightControlKeyCode = 62,
};
// A held key repeats as auto-key events: the first after kKeyThresh ticks, then every kKeyRepThresh.
constexpr uint32_t kKeyThresh = 24;
constexpr uint32_t kKeyRepThresh = 6;
constexpr uint32_t kDoubleClickTicks = 30;
constexpr uint32_t kCaretTicks = 32;

// Where activate and update events come from (the Window Manager fills it). Each function fills the
// event and answers true when one is due; remove false only looks (EventAvail).
struct WindowEventSource {
  bool (*nextActivate)(EventRecord* event, bool remove);
  bool (*nextUpdate)(EventRecord* event);
};
void SetWindowEventSource(const WindowEventSource* source);  // nullptr: none

// Idle work of the layer (tool tips) run whenever GetNextEvent or WaitNextEvent hand out a null
// event; nullptr: none.
using NullEventProc = void (*)();
void SetNullEventProc(NullEventProc proc);

// Work of another part of the layer (the link socket) that GetNextEvent and WaitNextEvent run before
// they look for events and between the slices of WaitNextEvent's rest, so that what it calls runs
// between events on the program's one thread; never inside itself. nullptr: none.
using EventWaitPollProc = void (*)();
void SetEventWaitPoll(EventWaitPollProc proc);

// The backend's input pump, run at the start of every polling call; nullptr: none.
using InputPumpProc = void (*)();
void SetInputPump(InputPumpProc pump);
InputPumpProc GetInputPump();
// The backend's wait for input: returns when input has come (for the pump to take) or after at most
// the given ticks; nullptr: none, the calls never wait.
using InputWaitProc = void (*)(uint32_t ticks);
void SetInputWait(InputWaitProc wait);
// Rests until input comes or the ticks have passed (at once without a backend that can wait), then
// runs the pump: for loops that poll while nothing happens (a menu left open until the next click).
void RestForInput(uint32_t ticks);
// The least spacing of idle null events from WaitNextEvent (the longer one once the loop has idled
// for about a second), and the longest single wait (the pump runs between waits, so that a quit
// request reaches the program while it rests).
constexpr uint32_t kNullEventTicks = 2;
constexpr uint32_t kIdleNullEventTicks = 6;
constexpr int kNullEventsBeforeIdle = 30;
constexpr uint32_t kWaitSliceTicks = 6;
// Runs proc once right after the input pump's current run ends, still inside the polling call that
// ran the pump, where input can be polled again (a quit request may open dialogs); at once when the
// pump is not running.
void CallAfterPump(void (*proc)());

// The layer's own controls: post a complete event record (its modifiers and place as given), set the
// button and the mouse place, the number of queued events, and empty the queue.
constexpr int kEventQueueCapacity = 120;
OSErr PostEventRecord(const EventRecord& event);
void SetMouseButton(bool down);
void SetMousePlace(Point where);
// A backend tells of every move of the mouse its input brings (a move to the place it is at too);
// the count of them lets a tracking loop know whether the mouse was moved between two looks.
void NoteMouseMotion();
uint32_t MouseMotionCount();
// Press and release of a key as a keyboard does it: the key map follows, a key-down (or key-up when
// enabled) is posted, and the pressed key repeats while held. Modifier keys change the modifiers
// of later events; their presses post nothing.
void PressKey(uint8_t charCode, uint8_t keyCode);
void ReleaseKey(uint8_t keyCode);
EventModifiers GetModifiers();  // the modifier keys down now, and btnState while the button is up
// The mouse in global coordinates as the last poll left it (this call does not poll), so that a
// tracking loop can look at every place the mouse passes, one poll of StillDown each.
Point GetMousePlace();
int CountQueuedEvents();
// Whether the program has handled all input so far: no user event is queued (a high-level event waits
// for the main loop), the last event handed out carried the mouse place as it is now (a move no event
// reported yet is input still to come), and the program has asked for its next event since.
bool LastInputHandled();
// Looks through the queued events of the kinds in the mask, oldest first, for the first one that
// match accepts and takes only that one out of the queue (into *theEvent); the others stay in their
// order. False when none is accepted.
Boolean TakeQueuedEvent(EventMask eventMask, bool (*match)(const EventRecord& event), EventRecord* theEvent);
// The queued events whose kinds are in the mask.
int CountQueuedEvents(EventMask mask);
void ResetEventQueue();  // also releases the button and the keys, puts the mouse at (0, 0), restores the mask

}  // namespace tb
