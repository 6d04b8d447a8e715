// The headless backend: the screen without a display, input from a script.
//
// Tests (and runs without a display) write the user's actions as a list of steps; the steps are
// consumed one per poll of the program (every event call, Button, StillDown, GetMouse, GetKeys), so
// a tracking loop sees the mouse move step by step, exactly as the script says. Each poll moves the
// virtual clock on by one tick; a wait step moves it on by its ticks.
//
// The watchdog guards against a program that waits for input that never comes: after the set number
// of polls with the script empty it calls the watchdog procedure, which by default writes a clear
// message and ends the process (a test then fails instead of hanging).
#pragma once

#include <string>

#include "platform/toolbox/events.h"

namespace tb {

// Makes the screen (width x height), switches to the virtual clock (starting at 0), installs the
// input pump and empties the script. False when the screen cannot be had.
bool StartHeadless(int16_t width, int16_t height);
// Removes the pump, leaves the virtual clock, stops the screen and empties the script and the queue.
void StopHeadless();
bool IsHeadlessRunning();

// Script steps, appended in order.
void ScriptMouseMove(Point where);          // the mouse goes to a global place
void ScriptMouseDown();                     // the button goes down: a mouse-down is posted
void ScriptMouseUp();                       // the button comes up: a mouse-up is posted
void ScriptKeyDown(uint8_t charCode, uint8_t keyCode);
void ScriptKeyUp(uint8_t keyCode);
void ScriptWait(uint32_t ticks);            // nothing happens for that long
// The secondary (right) button: pressed posts application event 1, released application event 2.
void ScriptRightDown();
void ScriptRightUp();
// A procedure the test runs when the program polls at that step (to look at the screen while a
// tracking loop of the program runs).
using ScriptProc = void (*)(void* data);
void ScriptCall(ScriptProc proc, void* data);
// Helpers made of the steps above.
void ScriptClick(Point where);              // move, down, up
void ScriptDrag(Point from, Point to, int16_t steps);  // move, down, steps moves along the line, up
void ScriptType(uint8_t charCode, uint8_t keyCode);    // key down, key up

int CountScriptSteps();
void ClearScript();

// The watchdog: a limit of consecutive polls with an empty script (0 turns it off) and what to do.
constexpr int32_t kDefaultWatchdogPolls = 100000;
using WatchdogProc = void (*)(const char* message);
void SetWatchdogLimit(int32_t polls);
void SetWatchdogProc(WatchdogProc proc);  // nullptr: the default, which ends the process
int32_t GetIdlePolls();

// The host clipboard without a display: a string that tests set (as another program would, or as
// the program does through the Scrap Manager) and read. It lives apart from the screen, so it also
// serves a program that runs with no backend at all. Setting it moves its mark on.
void SetHeadlessClipboardText(const std::string& utf8);
void ClearHeadlessClipboard();
bool GetHeadlessClipboardText(std::string* utf8);  // false when it holds no text
uint32_t GetHeadlessClipboardMark();

}  // namespace tb
