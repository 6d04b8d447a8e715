// The File menu, the Save special menu and the recent files.
#pragma once

#include <cstdint>

void DoFileMenu(int16_t item);
// File item 3: a plan chosen in the Merge dialog is merged into the floor plan.
void MergeCmd();
void DoSaveSpecialMenu(int16_t item);
void DoRecentFileItem(int16_t item);
void OpenDocumentCmd(bool flag);
void OpenFileByKind(bool flag, int16_t fileRef, int16_t kind);
void SaveAsPlanWin();
void SaveCalcWin();

// The safe save of a file of kind named name (length-prefixed) in the kind's folder: the writer gets
// the file reference and answers 0 or an error. 0, or the error (reported unless -2222).
using SaveWriter = int16_t (*)(int16_t kind, int16_t fileRef);
int16_t SafeSaveKind(int16_t kind, const unsigned char* name, SaveWriter writer);
