// The small dialogs of a tool's action on a clicked element, opened at the click: the side kind of a
// roof edge (dialog 1243) and the way two roofs that share an edge are joined (dialog 1244).
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"

// Dialog 1243. Radios 5..8 stand for the choices 0..3 (4 or more shows as 0); with noChoice2 set or
// allowChoice2 clear radio 7 is dimmed and a choice of 2 shows as 0. Item 9 is *length for choice 3,
// else the length remembered from the last OK; check box 10 shows *check, off and dimmed while radio 7
// is on, and radio 7 is dimmed while the box is on. OK writes the choice, the length (remembered as
// well) and the check back; true for OK.
bool ClickOptionsDlg(int16_t* choice, double* length, bool* check, bool noChoice2, bool allowChoice2, tb::Point at);
// The length the dialog remembers (the last one confirmed).
double& ClickOptionsLength();

// Dialog 1244: radio 5 on when *flag is set, radio 6 otherwise; OK sets *flag to radio 5. True for OK.
bool ClickFlagDlg(bool* flag, tb::Point at);
