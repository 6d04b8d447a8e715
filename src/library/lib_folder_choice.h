// The user's choice of library folders when a plan needs a library: what to do with the library
// parts of an archive plan, and which folders to load for a plan whose own folders are gone.
//
// The folder dialogs are not built yet: each question is recorded (base/standin_calls.h) and
// answered by the procedure that tests or a later dialog install; without one the open goes on
// without loading anything (answer 1 to both questions).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// mode 1 the plan came by a document event, 2 by the Open command. Answers: 1 go on without the
// archive's parts, 2 load the current library folders, 3 and 4 extract the archive's parts (and load
// the current folders), 0 cancel.
int16_t ChooseLibFolder(int16_t mode, const char* name);
// mode 2 (document event), 3 (a plan whose folders are gone), 4 (the library folders command), 5 (a
// fuller reload). Answers: 2 a new list was chosen and made the current library folder list, other
// non-zero values go on without loading, 0 cancel.
int16_t ChooseLibFolders(int16_t mode, tb::Handle list);

// The procedure that answers in place of the dialogs (nil: the fixed answer 1). archive tells
// ChooseLibFolder from ChooseLibFolders.
using LibFolderChoiceProc = int16_t (*)(bool archive, int16_t mode);
void SetLibFolderChoiceProc(LibFolderChoiceProc proc);
