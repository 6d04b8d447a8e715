/*
 * Forwards the window count and lookup straight to the window list.
 */
#include "windows/open_windows.h"

int CountProgramWins() { return CountWinList(); }
tb::WindowPtr GetProgramWin(int index) { return GetWinListWindow(index); }
