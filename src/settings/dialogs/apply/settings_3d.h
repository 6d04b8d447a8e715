// The settings command with a 3D window in front: the selected construction elements of the kind are
// listed (edit/3d/edit_3d_lists.h), their settings are changed in the floor plan, and the new records
// are selected in place of the old ones.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The kind's apply function (change codes 3 to 11) over the listed elements in the floor plan, inside
// the undo step 500 + code; each entry's new index written back. True when something changed; false
// without a floor plan window or for another code. ovr (may be null) replaces the kind's dialog.
struct SettingsOverride;
bool ApplySettingsToList(int16_t code, int32_t count, tb::Handle list, const SettingsOverride* ovr = nullptr);
// The command: the selection items of the code's kinds, their settings applied, reselected and the
// 3D window rebuilt. Another code changes nothing.
void DoSelSettings3D(int16_t code);
