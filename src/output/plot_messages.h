// What the plot asks the user while a port does not take its data: whether the user pressed
// Command-period, and whether to wait on or give the plot up.
#pragma once

#include <cstdint>

// True when the next pending key event (looked at most every 10 ticks) is "." with the command
// modifier; the key event is taken from the queue, other events stay.
bool UserCancelKey();
// Dialog 5109 with the text: 1 when the user waits on (item 1), 2 when the plot is given up (item 5).
int16_t AskPortWait(const char* text);
// The question of a plot port that does not take its bytes: asked only after Command-period; false
// when the user gives the plot up.
bool KeepWaitingForPort();
// Forgets when the keys were last looked at (a new plot looks at once).
void ResetCancelKeyTicks();
