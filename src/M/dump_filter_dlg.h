// The dump filter dialog (2050) of the Special menu's body dump: the body range, type range, body
// status masks and material, the polygon range, status masks and material, each with the check box
// that turns it on.
#pragma once

#include "M/model_dumps.h"

constexpr int16_t kDumpFilterDlg = 2050;

// Shows the filter; OK writes the dialog's values into it (a mask text that is no hexadecimal number
// of at most 8 digits keeps the mask and text it had). True when confirmed.
bool DumpFilterDialog(DumpFilter* filter);

// The mask a hexadecimal text stands for: 1 to 8 hexadecimal digits, blanks at either end allowed.
// False for any other text.
bool ParseStatusMask(const char* text, int32_t* mask);
