// The attribute defaults and the hand-over to the settings-dialog library at start-up.
//
// The preferences' attribute blocks and the library's callback table are not built yet: the
// default attribute blocks come from the program's own resource file when it has any, and the
// library is handed an empty table.
#pragma once

#include <cstdint>

// Loads the default attributes (from the preferences file when its header was read) and hands the
// settings-dialog library its callbacks; a failure shows the alert of list 708 item 15 and ends the
// program with exit status 3.
void InitAttrDefaultsAndZunt(int16_t prefsRef, bool headerRead);
