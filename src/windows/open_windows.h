// The program's windows as the event loop and the quit sequence see them: the update of a window
// (window_updates.h), closing one or all windows (window_close.h), and the windows in the list.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"
#include "windows/window_close.h"    // CloseWin, CloseAllWins
#include "windows/window_list.h"
#include "windows/window_updates.h"  // UpdateWin

constexpr int16_t kFloorPlanKind = 20;

// The program's windows (the window list), front to back.
int CountProgramWins();
tb::WindowPtr GetProgramWin(int index);
