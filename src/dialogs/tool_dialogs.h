// The small dialogs of the input tools that open where the tool was clicked: the text of a free
// label (dialog 1254).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// Dialog 1254 centred on the pixel point (local to the current port): item 3 starts empty; OK copies
// its text into buf, cut to room - 1 bytes and terminated. True for OK.
bool LabelTextDlg(char* buf, int32_t room, tb::Point where);

