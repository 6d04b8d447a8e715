// The windows the program opens when it has started: the small windows and palettes, then the floor
// plan window, made current with its zoom fitted to its drawing rectangle.
#pragma once

#include "platform/toolbox/windows.h"

void OpenStartWindows();
// The floor plan window that OpenStartWindows opened (nil before, or when it could not be opened).
tb::WindowPtr StartPlanWindow();
