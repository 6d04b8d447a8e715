// The area calculation's entries that the menus and the event loop call. The area calculation is
// not built yet: each call is recorded (base/standin_calls.h).
#pragma once

void DoAreaCalc();
void ShowAreaCalcWin();
