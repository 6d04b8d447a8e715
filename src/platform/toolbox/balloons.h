// Balloon help: the 'hdlg' resource whose help the next dialog shows, and balloons on or off. On this
// platform the help engine is not there; the calls keep the id (which the help of a dialog item is
// found by) and the on/off setting.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

// resID -1 removes the installed help.
OSErr HMSetDialogResID(int16_t resID);
// The installed id, -1 when none.
OSErr HMGetDialogResID(int16_t* resID);
void ResetBalloonHelp();

// Whether balloons are on, switching them on or off, whether a balloon is shown and removing it. No
// help engine draws balloons here, so none is ever shown; the on/off setting is kept as the Help
// Manager keeps it.
Boolean HMGetBalloons();
OSErr HMSetBalloons(Boolean flag);
Boolean HMIsBalloon();
OSErr HMRemoveBalloon();

}  // namespace tb
