// Opening, finding, updating and closing the program's document windows, and the window kinds'
// rectangles, classes and size limits.
//
// The window system is not built yet: only the floor plan window (kind 20) opens, as a real window
// of the Window Manager with a new, empty plan database, erased white on each update; other kinds
// are recorded (see base/standin_calls.h) and open nothing. Palettes are recorded, not opened.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

constexpr int16_t kFloorPlanKind = 20;

// The window class of a kind: 1 plan-type drawing windows (20-24), 2 the 3D windows (27, 28),
// 3 text and list windows, 4 picture windows, 5 the others.
int16_t GetWinClass(int16_t kind);
// The default content rectangle (global) of a window kind on the main screen.
void GetDefaultWinRect(int16_t kind, tb::Rect* rect);
// Puts the stored place of a window kind into rect (the stored places are kept with the
// preferences; without one rect stays as it is).
void RestoreWinPlace(int16_t kind, tb::Rect* rect);
// Opens a window of a kind (the first three arguments as the callers pass them: owner, file
// reference and a flag); nil when it cannot be opened.
tb::WindowPtr OpenWinOfKind(tb::WindowPtr owner, int16_t fileRef, int16_t kind, int16_t flag);
// The drawing rectangle of a window (local): its port rectangle less the scroll bars' strips.
void GetWinDrawRect(tb::WindowPtr window, int16_t flag, tb::Rect* rect);
// Redraws a window on an update event.
void UpdateWin(tb::WindowPtr window, int16_t flag);
// Closes one window, and all windows from the front. CloseAllWins with keep 0 first sets the
// quitting flag; it answers false when the user kept a window open.
void CloseWin(tb::WindowPtr window);
bool CloseAllWins(int16_t keep);
void ClearQuitFlag();
bool IsQuitting();
// The size limits of a window (top least height, left least width, bottom and right the largest
// size plus one); an empty rectangle when the window has none.
void GetWinSizeLimits(tb::WindowPtr window, tb::Rect* limits);
// The program's windows that are open, front to back.
int CountProgramWins();
tb::WindowPtr GetProgramWin(int index);
