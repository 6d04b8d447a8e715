// Updating and closing the program's windows as the event loop and the quit sequence ask for it,
// until the update drawing and the closing of windows are built: an update erases the content, a
// close disposes of the window without a save question, and closing all goes from the front.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"  // UpdateWin

constexpr int16_t kFloorPlanKind = 20;

// Closes one window, and all windows from the front. CloseAllWins with keep 0 first sets the
// quitting flag; it answers false when the user kept a window open.
void CloseWin(tb::WindowPtr window);
bool CloseAllWins(int16_t keep);
void ClearQuitFlag();
bool IsQuitting();
// The program's windows (the window list), front to back.
int CountProgramWins();
tb::WindowPtr GetProgramWin(int index);
