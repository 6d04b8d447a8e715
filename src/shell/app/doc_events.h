// The documents handed to the program: the open-documents and print-documents events that the
// command line (and later requests of the desktop) bring. One plan is opened, and the library part,
// text and element data files of the program beside it; while a recovery is pending the plan of the
// interrupted run is opened instead.
#pragma once

#include <cstdint>

#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/files.h"

tb::OSErr AEOpenDocsHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);
tb::OSErr AEPrintDocsHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon);
// Installs the two handlers; the first error.
tb::OSErr InstallDocEventHandlers();

// Opens the documents of the event's list: the first plan, then the other documents of the program;
// opened tells whether a plan was opened.
tb::OSErr OpenDocList(const tb::AppleEvent* event, bool* opened);
// Opens one plan document (as the start-up document while the program starts); false when the user
// declined.
bool OpenPlanDoc(const tb::FSSpec* spec, int16_t kind);
// The kind of a document by its name and Finder type: a plan kind (7, 8, 9, 68, 69, then 11, 13,
// 15), else 0. otherKind and elemKind: the kind of another document of the program (library part and
// text files 22-28 and 70-74, element data files by their element kind), else 0.
int16_t PlanDocKind(const char* name, tb::OSType type);
void OtherDocKind(tb::OSType creator, tb::OSType type, int16_t* otherKind, int16_t* elemKind);
