// Balloon help of dialogs: the 'hdlg' resource whose help the next dialog shows. On this platform the
// help engine is not there; the call keeps the id, which the help of a dialog item is found by.
#pragma once

#include "platform/toolbox/types.h"

namespace tb {

// resID -1 removes the installed help.
OSErr HMSetDialogResID(int16_t resID);
// The installed id, -1 when none.
OSErr HMGetDialogResID(int16_t* resID);
void ResetBalloonHelp();

}  // namespace tb
