// The view keyframe list dialog (30301), opened from the parallel projection dialog: the stored
// views in path order, storing the dialog's current view, replacing or deleting a stored one, the
// frame counts and the path's end, and picking a stored view to go on with. The list is changed in
// place; the caller keeps a copy to put back when this dialog is cancelled.
#pragma once

#include <cstdint>

// The arguments carry the current view in and, on OK (or a double click) with a row selected, the
// chosen view out. True for OK, false for Cancel.
bool ViewKeyListDlg(int16_t* kind, double* viewAngle, double* sunAzimuth, double* sunAltitude, double* axes);

// Item 10 = the number of views, item 12 = the frames of the path.
void ShowKeyCounts();
// Change procedures of items 11 (frames between views) and 17 (the selected view's extra frames).
void FramesBetweenChanged(int16_t item, double oldValue, double newValue);
void ExtraFramesChanged(int16_t item, double oldValue, double newValue);
// With noSelection item 22 stands dimmed in place of item 17, and its label 16 is dimmed.
void ShowExtraFramesField(bool noSelection);
