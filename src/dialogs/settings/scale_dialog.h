// The drawing scale dialog (1996) of View > Scale and of the scale control at the foot of a drawing
// window: the front drawing window's scale 1:N, typed or chosen from the standard scales of the
// length unit. A changed scale keeps the drawing's size on screen (the shown extent grows or shrinks
// with N), applies to the windows of the same kind and brings the labels and dimensions of their
// databases up to date, since their texts keep their size on paper.
#pragma once

#include <cstdint>

constexpr int16_t kScaleDlg = 1996;

// The standard scale a preset pop-up entry stands for (entries from 2), 0 for entry 1 ("Custom")
// and for an entry outside the list; and the entry of a scale (1 when it is not a standard one).
int32_t ScalePresetOf(bool imperial, int16_t entry);
int16_t ScalePresetEntry(bool imperial, int32_t scale);

// Dialog 1996 for the front window; nothing for the area calculation window (kind 23).
void DoScaleDlg();
