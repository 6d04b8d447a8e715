// The host functions of the environment record that every add-on load hands over: the slots of the
// published header's AddOnEnvRec pointed at the program's functions of each job (progress, memory,
// growable arrays, files and folders, dialogs, texts, resources, 3D vectors and transformations,
// fonts, the dialog toolbox). The record's head and the add-on log, block and work-array slots are
// set by the add-on manager.
#pragma once

#include "murvidax_addon.h"
#include "platform/toolbox/dialogs.h"

// Sets every host-function slot this program serves; the others stay null (the header says so).
void FillAddOnEnvSlots(AddOnEnvRec* env);
// The progress window's next phase for an add-on: the title (at most 63 characters) becomes the
// progress title and the phase starts with the given steps.
void AddOnNextPhase(const char* title, int32_t steps);
// The progress of one add-on run: begun with the run's title (at most 63 characters; the window shows
// once the program's usual delay has passed) and ended when the run ends, however it ends. Inside a
// progress that runs already, the run is its next phase and the outer progress goes on after it.
void BeginAddOnProgress(const char* title);
void EndAddOnProgress();
// The modal-dialog filter of the program's dialogs, for an add-on's own ModalDialog calls.
tb::ModalFilterUPP GetHostDlgFilter();
// The index of the material of that name (at most 31 characters count), or -1111 when there is none
// (no name, an empty one, or no material of the name).
int16_t FindMaterialByName(const char* name);
