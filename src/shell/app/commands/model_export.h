// Special menu item 6: the model of a 3D window, or the project's attributes, exported as QZL text
// in one of six forms.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// Asks for the file and the form (the Save dialog over the formats menu: 0-3 the model in the four
// forms of the QZL model writer, 4 the materials, 5 the fills, line types and pens), selects the
// model of the window's kind and writes the file through the safe save: the file only replaces a
// file of its name when the whole text was written; after an error or the user's break the
// temporary file is deleted. Errors are reported (709/7, not for a break) and not returned. False
// when the user cancelled the dialog.
bool SaveModelExport(tb::WindowPtr window);

// The Special menu's item 6: the rendering result window in front, else the 3D window of the
// current window; without one a beep.
void ExportModelCmd();
