// Closing windows: the save question, the windows that go with their owner, the place remembered
// for the next window of the kind, the disposal of the window and what its record owns, and the
// activation of the next document. Some windows are only hidden: the linked windows of a library
// part window, the report window while a 3D window runs, and the numbered palettes. Closing all
// windows runs the same operations in a fixed order and stops at the first cancelled question.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// The close box or the close command (input states 5 and 43); during a point input the close is left
// to the outer loop (state 43).
void CloseWin(tb::WindowPtr window);
// True when the window was closed or hidden, false when the user cancelled.
bool CloseOneWin(tb::WindowPtr window, bool askSave);
// Closes one document window (kinds 16 and above); false when cancelled.
bool DisposeDocWin(tb::WindowPtr window, bool askSave);
// Closes a section window as its close box does (its place remembered, its Window menu entry kept
// for the marker) without writing its drawing back to the section's file: the file holds a newer
// drawing (a shared project's receive).
void DiscardSectionWin(tb::WindowPtr window);
// Closes or (without force, the numbered palettes and QuickViews) hides a palette; true when
// disposed.
bool ClosePaletteWin(tb::WindowPtr window, bool force);
// Closes every window of the kind (with the owner, unless nil) without questions.
void CloseWinsOfKind(int16_t kind, tb::WindowPtr owner);
// Disposes every palette dialog (kind 10) that is not one of the numbered palettes 1-4.
void ClosePaletteDialogs();
// Hides a linked window and activates the next document window.
void HideLinkedWin(int16_t kind, tb::WindowPtr window);
// The save question of a window (kind 0: the window's); true to go on closing.
bool AskSaveWin(tb::WindowPtr window, int16_t kind);
// Closes every window in order; false when the user kept one open. keepRunning false sets the
// closing-all flag (a quit).
bool CloseAllWins(bool keepRunning);
bool IsClosingAll();
void ClearClosingAllFlag();
// Disposes the window's controls and their record.
void DisposeWinControls(tb::WindowPtr window);
// Clears the current-window and context globals that refer to the window (DisposeWin calls it once
// the window's context is disposed).
void ForgetCurWin(tb::WindowPtr window);
