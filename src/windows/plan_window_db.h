// The database of the floor plan window: a new, empty plan database made the floor plan window's
// when the window opens, and disposed with the window list when it closes.
#pragma once

void NewPlanWinDb();
void DisposePlanWinDb();
