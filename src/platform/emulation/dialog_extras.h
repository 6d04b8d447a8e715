// The emulation's additions to the Dialog and Window Managers: item fonts and redrawing, showing a
// window, the Windows side of emulated dialogs (class test, the owner of common dialogs and message
// boxes, the position kept per placement kind) and the repainting under a moving Windows dialog.
#pragma once

#include "platform/toolbox/dialogs.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/modules.h"

namespace emu {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// The item takes the current port's font and size (the dialog is the current port).
void SetDialogItemFont(tb::DialogPtr dialog, int16_t item);
// Draws the item now, with the port's colours as the caller set them.
void UpdateDialogItem(tb::DialogPtr dialog, int16_t item);
// Takes the static text items out of the current port's clip region.
void ExcludeSTEXTFromClip(tb::DialogPtr dialog);
// Shows the window and brings it to the front.
void MShowWindow(tb::WindowPtr window);
// True for the Windows window of an emulated dialog.
tb::Boolean IsEMUDIALOGClass(w32::HWND window);
// The owner of a Windows dialog or message box: the front dialog's window, else the frame.
w32::HWND GetDialogParentWindow();
// The instance whose resources the Windows dialogs' templates and strings come from: the national
// support library. The layer serves it through the program's resource chain (SetResLibrary places the
// national file there), whose instance is nil, as LoadStringA and DialogBoxParamA take it.
w32::HINSTANCE GetResInstance();
// The position kept for a placement kind (true when one is kept); SetDialogPositionFor keeps one
// (the layer's own call, made when the user leaves such a dialog at a new place).
tb::Boolean GetDialogPosition(int16_t placementKind, w32::POINT* position);
void SetDialogPositionFor(int16_t placementKind, const w32::POINT& position);
// Handed the messages of a moving Windows dialog. The layer's Windows dialogs are emulated windows
// whose moves the Window Manager composes itself (what they uncover gets update events), so there
// is nothing left to restore; the call answers 0, as for a handled message.
LRESULT SaveAndRestoreUnderDialog(w32::HWND window, w32::UINT message, WPARAM wParam, LPARAM lParam);
void ResetDialogExtras();

}  // namespace emu
