// The File menu, the Save special menu and the recent files.
#pragma once

#include <cstdint>

// The safe save (SafeSaveKind) is the windows' own.
#include "windows/save_contents.h"

void DoFileMenu(int16_t item);
// File item 3: a plan chosen in the Merge dialog is merged into the floor plan.
void MergeCmd();
void DoSaveSpecialMenu(int16_t item);
// Save special item 4: the plan dump of the floor plan (from a section window, of its plan).
void SavePlanDumpCmd();
void DoRecentFileItem(int16_t item);
void OpenDocumentCmd(bool flag);
void OpenFileByKind(bool flag, int16_t fileRef, int16_t kind);
void SaveAsPlanWin();
void SaveCalcWin();
// File item 7 on a 3D window (27, 28): its picture saved as a picture file.
void SaveAs3DWin();
