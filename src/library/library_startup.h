// The library parts' part of the program's start: the library-part maker's work record (840 bytes)
// and the library tables.
//
// Of the library tables the loaded part list and the missing-item list are set up; the start of the
// others is recorded (see base/standin_calls.h).
#pragma once

#include "platform/toolbox/types.h"

bool InitLibMakerWork();
void DisposeLibMakerWork();
tb::Handle LibMakerWork();
void InitLibTables();
// At quit: the data in memory of every loaded part and the shared default data of missing parts.
void DisposeAllLibPartData();

// Loads the library at start-up: from the folder list (the preferences'), or, when it names no
// folder, from the default library folder (string list 707, item 2) in the program's folder. The
// number of parts loaded; 0 when there is no such folder. The library-part tools' defaults are fixed
// by the load (library/lib_tool_defaults.h).
int32_t LoadStartupLibrary(tb::Handle folderList);
