// The settings-dialog library's callbacks that the dialog layer serves: the next preview slot, the
// text of a pen width, the material list of the material pop-ups, and setting a dialog item's value
// only when it changed. The start-up hands them to the library (shell/settings_handover).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/zunt/zunt.h"

// MatEntry and MatCtrlRec are the library's records (platform/zunt/zunt.h).

constexpr int16_t kMatMissing = 1907;

// The address of the current preview slot, then the slot after it (up to slot 2).
void NextPreviewSlot(int16_t** slot);
// The pen's width in millimetres and in points ("%5.2f unit / %5.2f unit"); empty for no pen.
void PenWidthText(char* buffer, int16_t pen);
// 1 when the action succeeded.
int32_t Mat1CallBack(MatCtrlRec* rec);
// 0, or kMatMissing (with index 0) when the material does not exist.
int16_t GetMatEntry(int16_t index, int16_t emptyFill, MatEntry* entry);
void BuildMatList(MatCtrlRec* rec);
// The live material indexes sorted by name (byte by byte, equal names in index order), in a new
// handle of count + 1 entries.
void GetSortedMatIndexes(tb::Handle* indexes, int16_t* count);
// The current dialog's item takes the value (without its procedure) only when it differs.
void SetItemValueIfNew(int16_t item, int16_t value);
