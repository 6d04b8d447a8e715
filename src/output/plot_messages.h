// What the plot tells and asks the user about its ports: the messages of a port or the spooler
// (dialog 5107), whether the user pressed Command-period, and whether to wait on or give the plot up.
#pragma once

#include <cstdint>

// Dialog 5107 showing the text until OK. Every message of the plot's ports and the spooler goes
// through it (a port that cannot be opened or written to, no printer, a refused job).
void PlotMessage(const char* text);
// PlotMessage of item of a string list (0: the 'STR ' resource of that id), followed by the port's or
// printer's name in brackets when name is not empty.
void PlotMessageInd(int16_t listId, int16_t item, const char* name);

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
