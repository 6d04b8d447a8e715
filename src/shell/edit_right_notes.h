// The notes that explain a refused edit right beside the cursor (the checks are the database's,
// database/edit_rights.h). A note shows only while the mouse button is still down, so checks run from
// menu updates and keys stay silent.
#pragma once

#include <cstdint>

// Shows the note of a code (when report is set and the button is down); returns the code.
int16_t ReportEditRight(int16_t code, int16_t layer, int16_t owner, int16_t share, bool allowLocked, bool report);
// While the button is down, the general "cannot be edited" note.
void ShowNoEditNote();
