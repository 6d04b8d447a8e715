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
