// The dialogs of the program's own set-up: the start-up warning (dialog 614) that lists what the
// start found missing or restricted, the choice of the scratch volume (dialogs 605 and 606), the
// alerts about a temporary volume that cannot be used, and the placing of a dialog at a point.
//
// In dialog 614 item 1 ends the program at start-up and item 2 goes on. Return and Enter give item 2
// (going on is the keyboard's answer): quitting deletes the temporary folder, and after a recovery
// the plan there may be the only copy.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/types.h"

// For tests of a whole start: a procedure called as dialog 614 is about to come up (to script its
// answer on the screen the start made); nil for none.
using StartDialogHook = void (*)();
void SetStartWarningHook(StartDialogHook hook);
// Shows dialog 614 for the start flags (one button: the form shown again later, item 1 only); true
// when the user ended it with item 1.
bool ShowStartWarningDlg(bool oneButton, int32_t flags);
// Appends, for each bit i set in the flags in bit order, the text of 'TEXT' 600 + i with the styles of
// 'styl' 600 + i (plain when that is missing; nothing when the text is missing).
void FillStartWarningText(tb::TEHandle te, int32_t flags);
// Dialog 605 (start-up) or 606 with the list of volumes (VolumeRec, shell/temp_folder.h); the index
// chosen, or -1. With the retry flag the confirming button is item 2 (item 1 then gives -1).
int16_t ChooseVolumeDlg(tb::Handle volumes, int16_t count, bool startup, bool retry);
// The text of a row of the volume list: marker, name, free megabytes with one decimal, unit, each
// followed by a tab.
void VolumeRowText(const void* volumeRec, const char* unit, char* text, int32_t room);
// -5000: note alert 607 with the name; else the error alert of list 709 item 2. With deleteFolder the
// temporary folder goes (its "@" files stay while a recovery is pending); with quit the program ends
// (exit status 3).
void TempVolumeErrorAlert(int16_t error, bool deleteFolder, const unsigned char* name, bool quit);
// Moves the 'DLOG' rectangle so that the dialog opens centred on the point (local to the current
// port) and within the screen that holds it, inset by 8 pixels.
void PlaceDlgAtPoint(int16_t dialogId, tb::Point point);
