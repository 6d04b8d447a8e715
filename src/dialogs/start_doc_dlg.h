// The start-up document dialog (910): the user's name, what the program opens at start (a new plan,
// the last plan, a shared project or the Open dialog) and whether to ask again next time.
#pragma once

#include "platform/toolbox/types.h"

// Shows the dialog over the start-up choice record (720 bytes; settings/start_choice_rec.h). False
// without showing anything when there is no whole record or the user asked to skip the dialog, and
// for Cancel; true for OK, with the name, the choice and the skip flag stored.
bool DoStartDocDlg(tb::Handle record);
