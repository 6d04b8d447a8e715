// The library step of opening a plan: the library that the plan needs is chosen or loaded before
// its sections are read, and afterwards its placed doors, windows, objects, lamps and rooms are bound
// to the loaded library through the plan's library part list.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Archive plans: the loaded library's information block is cleared and the user chooses what to do
// with the archive's parts (ChooseLibFolder, mode 1 for a document event, else 2). Answer 1: no
// extraction; 2: no extraction, the current library folders are loaded; 3 and 4: extraction stays on
// and the current folders are loaded. *extract is set for 3 and 4 and cleared otherwise. False (the
// caller closes the file and refuses the open) for any other answer.
bool ChooseArchiveLibs(const unsigned char* name, tb::Handle folderList, bool viaDocEvent, bool* extract);

// Other plans. infoBlock is the header's 264-byte library information block (nil: an unused one);
// it becomes the loaded library's. The plan's folders are loaded when they all still exist (not when
// the same library is loaded already, unless this is a recovery open or a document event); else,
// for a plan with one folder, a folder of that name beside the plan file (volume, folderId) is
// looked for; else the user chooses folders. loadAtOnce asks for the fuller reload. False when the
// user cancelled the choice (the caller closes the file and refuses the open).
bool ReconcileLibFolders(const unsigned char* name, tb::Handle folderList, const uint8_t* infoBlock, bool viaDocEvent,
                         bool loadAtOnce, int16_t volume, int32_t folderId);

// Binds the plan's library part list to the loaded library. Nothing when abortFlag is given and set.
// The user break is polled into *abortFlag (and the program's ErrorFlag) when one is given; then,
// when the plan places library parts and they still name the entries of the list last read (see
// PlanPartsBound), the elements are bound (bindFlag also clears their evaluated-data keys) and count
// as bound from then on.
void BindPlanLibParts(int16_t bindFlag, uint8_t* abortFlag);
