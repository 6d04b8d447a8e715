// The start-up document: what the program opens when it has started (a new plan, the plan of an
// interrupted run, or the documents named at start), and the menu update that ends the start.
//
// Not built yet: the start-up document is recorded (see base/standin_calls.h); the menu update at
// start ends the start-up running state.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// The 720-byte record of the start-up choice, kept for the whole run.
bool NewStartChoiceRecord();
void DisposeStartChoiceRecord();
tb::Handle StartChoiceRecord();

// kind -1: the start-up document state without a document.
void OpenStartDocument(int16_t kind, int16_t elemKind, const tb::FSSpec* spec);
void UpdMenusAtStart();
