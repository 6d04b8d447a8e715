// The main event loop: one re-entrant loop through which all user input passes.
//
// Each pass takes a re-posted state or fetches one event, turns it into an input state (the
// translators of shell/input_translate.h) and dispatches the state through a table to its handler.
// The same loop runs nested while a tool collects points (shell/point_input.h); the states "done"
// and "cancelled" end a nested loop, and a handler of an inner loop can re-post a state for the
// outer loop. Between inputs the loop does the idle work: pending redraws, menus and the prompt
// line, the element checksum check and the one-alert-per-pass reset.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/windows.h"

// The meaning of one input in the current situation; 0 is nothing.
enum InputState : int16_t {
  kStateNone = 0,
  kStateCancel = 1,         // point input cancelled
  kStateMenu = 2,           // a menu command (menu choice, command key, controls, context menu)
  kStateGrow = 3,
  kStateDrag = 4,
  kStateClose = 5,
  kStateSortLayers = 6,     // windows out of layer order
  kStateClickOther = 7,     // click in a window that is not the front document window
  kStateClickDialog = 8,
  kStateOptCmdClick = 12,
  kStateOptClick = 13,
  kStateCmdClick = 14,
  kStateTextClick = 15,
  kStateToolClick = 17,
  kStateSecondClick = 18,
  kStateModifierKey = 19,
  kStateDialogKey = 20,
  kStateTextKey = 21,
  kStateClearSel = 22,      // backspace or delete with a selection
  kStateClearMarquee = 23,  // backspace or delete with the marquee tool
  kStateDone = 24,          // point or text input done
  kStateReturn = 26,
  kStateUpdate = 28,
  kStateReactivate = 29,
  kStatePictScroll = 30,
  kStatePaletteIdle = 31,
  kStatePalette = 32,
  kStateActivate = 33,
  kStateDeactivate = 34,
  kStateResume = 35,
  kStateSuspend = 36,
  kStateArrow = 37,
  kStateZoomIn = 40,
  kStateZoomOut = 41,
  kStateHighLevel = 42,
  kStateReclose = 43,
  kStateBreak = 44,
  kStateOtherControl = 45,
  kStateZoomKey17 = 46,
  kStateZoomKey16 = 47,
  kStateControl19 = 48,
  kStateStoredViews = 49,
};

// The loop's module record, one for all nesting levels. The event records are copies of the
// layer's event record (its message is pointer-wide).
struct MainLoopState {
  tb::EventRecord event{};
  InputState state = kStateNone;
  InputState pendingState = kStateNone;
  tb::EventRecord pendingEvent{};
  int16_t pendingMenu = 0, pendingItem = 0;  // the command of a re-posted state 2
  uint8_t leave = 0;
  uint8_t result = 0;              // how a nested loop ended: 1 done, 0 cancelled
  int16_t nesting = 0;
  uint8_t firstPointInput = 0;
  uint8_t furtherPointInput = 0;
  tb::WindowPtr eventWin = nullptr;
  int16_t part = 0;                // 0 desk, 1 menu bar, 2 system window, 3 content, 4 drag, 5 grow,
                                   // 6 close box, 7 zoom in, 8 zoom out
  int16_t eventKind = 0;
  int16_t eventClass = 0;
  tb::Point local{};               // the event's place in the current window
  uint8_t inDrawArea = 0;          // local lies in the event window's drawing area
  uint8_t option = 0, command = 0, shift = 0, capsLock = 0, control = 0;
  int16_t menu = 0, item = 0;      // the chosen command (state 2)
  int32_t controlHit = 0;
  uint32_t sleepTime = 0;
  uint8_t longOperation = 0;
  uint8_t strictOperation = 0;     // the running long operation takes no input but window drags
  uint8_t suspended = 0;
  uint8_t userBreak = 0;
  uint8_t resumeRedraw = 0;
  uint8_t firstPassDone = 0;
  uint32_t firstPassTicks = 0;
  uint32_t mouseDownTicks = 0;
  uint8_t ignoreMouseUp = 0;       // a handler asked to consume the next mouse-up
  uint8_t gridKeyDown = 0;
  uint8_t windowCmdFlag = 0;       // View items 6, 7 came from a window's context menu
  uint8_t clearHadInput = 0;       // a handler asked the pass to count as without input
  uint8_t dispatchedFlag = 0;      // set after each dispatch; the menu update clears it
  tb::WindowPtr rememberedWin = nullptr;  // for the re-posted states 29 and 43
  int16_t pickKind = 0;            // the remembered element pick of states 12 and 13
  int32_t pickIndex = 0;
  uint8_t pickFlag = 0;            // its hole flag and part
  int16_t pickPart = 0;
};

MainLoopState& LoopState();

// Runs passes until the leave flag is set; re-entrant (each level ends on its own leave flag).
void MainEventLoop();
// Calls the handler of the current state, then stamps the time for element records.
void DispatchInputState();
// Re-posts a state with the current event for the next pass (of this or an outer loop).
void RepostState(InputState state);
bool IsMenuCmdBlocked();
void ClickOtherWin(tb::WindowPtr window);
void NudgeMarquee(uint8_t arrow);
// Removes queued mouse (and key) events.
void FlushPendingInput(bool mouse, bool keys);
// Waits for a second mouse-down inside rect within the double-click time; true when one came (it is
// taken from the queue). A press that is no such second click is left queued.
bool WaitDoubleClick(uint32_t firstTick, const tb::Rect& rect);
// Whether window updates wait to be drawn (collected during a long operation).
bool WinUpdatesPending();
// Draws them: their regions go back to their windows as update regions.
void FlushWinUpdates();
bool ApplyLinkChanges();
// The user-break poll of long operations: hands queued input to the restricted dispatch; returns
// the user-break flag.
bool PollInputDuringOperation();
// The user-break flag of the running long operation (sticky until cleared).
bool IsUserBreak();
void ClearUserBreak();

void SetLeaveLoop(bool leave);
bool LeaveLoopSet();
int16_t MainLoopNesting();
// Clears the loop's record (before the first pass) and notes the loop's start time.
void ResetMainLoop();
uint32_t MainLoopStartTicks();
// Runs a menu choice ((menu id << 16) | item; 0 does nothing) as state 2.
void DoMenuChoice(int32_t choice);
// Called once in each pass that had no input (tests and benchmarks watch the loop through it).
using MainLoopIdleProc = void (*)();
void SetMainLoopIdleProc(MainLoopIdleProc proc);
int32_t CountIdlePasses();

// The element checksum check of the loop: counts records with bad checksums (tests replace it).
using CheckSumCounter = int32_t (*)();
void SetCheckSumCounter(CheckSumCounter counter);
uint8_t& ElemCheckPref();
