// The small dialogs of the input tools that open where the tool was clicked: the text of a free
// label (dialog 1254) and the options of the tool action on a clicked element (1243, 1244).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// Dialog 1254 centred on the pixel point (local to the current port): item 3 starts empty; OK copies
// its text into buf, cut to room - 1 bytes and terminated. True for OK.
bool LabelTextDlg(char* buf, int32_t room, tb::Point where);

// Dialog 1243 centred on the point: the action (radios 5 to 8 for choice 0 to 3; 4 or more shows as
// 0), a length (item 9: the given one for choice 3, else the length of this dialog's last OK) and a
// check box (10). With noSpan set or withSpan clear, choice 2 (radio 7) cannot be had and becomes 0.
// Choice 2 and the check box exclude each other: while radio 7 is on the box is off and dimmed, while
// the box is on radio 7 is dimmed. On OK all three are written back and the length is remembered.
bool ClickOptionsDlg(int16_t* choice, double* length, bool* check, bool noSpan, bool withSpan, tb::Point where);
// Dialog 1244 centred on the point: radio 5 for a set flag, radio 6 otherwise; OK writes it back.
bool ClickFlagDlg(bool* flag, tb::Point where);
