// Context help of the file and folder dialogs: the help popup of the control under a point (a click
// of the secondary button, or F1 on the control that has the keyboard).
//
// The help text of a control is the help file's entry template id * 65536 + control id, the template
// id being the dialog's window property "DLGID" (0 without it). Without a help file beside the
// program nothing is shown.
#pragma once

#include <cstdint>

#include "platform/win32/dialog_boxes.h"

// The second argument of ShowCtrlHelp when the dialog's own labels 1088 and 1090 may have help too
// (dialogs that are no common file dialog).
inline w32::HWND AnyLabelHelp() { return reinterpret_cast<w32::HWND>(intptr_t{-1}); }

// Help for the control of dialog at the screen point (x, y): the first control whose rectangle holds
// the point, that shows, is no group box, has an id below 3000, is not control 1 unless that is a
// button and, unless hookDialog is AnyLabelHelp(), is not the label 1088 or 1090 and not the hook
// dialog; when the dialog has none, the hook dialog's controls the same way, skipping 1119.
// hookDialog: the hook's own dialog, nil for none.
void ShowCtrlHelp(w32::HWND dialog, w32::HWND hookDialog, int x, int y);
// The control ShowCtrlHelp shows the help of (nil for none).
w32::HWND FindHelpCtrl(w32::HWND dialog, w32::HWND hookDialog, int x, int y);
// A help message of a dialog procedure: WM_HELP (at the point it names) and WM_CONTEXTMENU (at the
// click's point) show the help of the control there. False for other messages.
bool HandleHelpMessage(w32::HWND dialog, w32::HWND hookDialog, w32::UINT message, w32::LPARAM lParam);
