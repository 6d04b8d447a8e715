// The splash window shown while the program starts.
//
// Not built yet: opening, the edition picture and closing are recorded (see base/standin_calls.h)
// and nothing is shown.
#pragma once

#include "platform/toolbox/windows.h"

void OpenSplashWindow(tb::WindowPtr* splash, bool credits);
void DrawSplashEdition(bool extendTitle);
void CloseSplashWindow();
bool IsSplashOpen();
