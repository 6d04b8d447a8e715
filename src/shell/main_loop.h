// The main event loop.
//
// The input states and their dispatch are not built yet: this is the least loop. Each pass takes one
// event: a click in the menu bar goes to MenuSelect and a command key to MenuKey, and the chosen
// command runs (the File menu's last item closes the windows and leaves the loop); a click in a
// window brings it forward or drags it; update events redraw the window; Apple events go to their
// handlers (a 'quit' event closes the windows and leaves). A pass without input runs the idle
// procedure, if one is installed.
#pragma once

#include <cstdint>

// Runs passes until the leave flag is set; re-entrant (each level ends on its own leave flag).
void MainEventLoop();
void SetLeaveLoop(bool leave);
bool LeaveLoopSet();
int16_t MainLoopNesting();
// Clears the pending input state, the point-input nesting and the pending click (before the first
// pass), and notes the loop's start time.
void ResetMainLoop();
uint32_t MainLoopStartTicks();
// Runs the command of a menu choice ((menu id << 16) | item; 0 does nothing).
void DoMenuChoice(int32_t choice);
// Called once in each pass that had no input (tests and benchmarks watch the loop through it).
using MainLoopIdleProc = void (*)();
void SetMainLoopIdleProc(MainLoopIdleProc proc);
int32_t CountIdlePasses();
