// The 3D menu's projection settings: the perspective dialog (1205) and the parallel projection
// dialog (30300) run in turn on the caller's copy of the 3D view record until the user confirms or
// cancels; Cancel puts back everything the run changed (the record, the sun dialog's state, the
// light settings, the view keyframe list).
#pragma once

#include <cstdint>

#include "views3d/view3d_state.h"

// True when the user confirmed (*changed is set to 1 then). False without showing a dialog when
// the copies Cancel needs cannot be had. mode 1: the plan's record; 2: a library part's.
bool DoProjSettings(Proj3DSettings* settings, uint8_t* changed, int16_t mode);

// Dialog 1205: 1 OK, 2 Cancel, 0 the parallel dialog was asked for (perspective is 0 then).
uint8_t PerspSettingsDlg(Proj3DSettings* settings, int16_t mode);

// Where a press in the preview lands: 1 the sun mark, 2 the camera, 3 the target, 4 turning the
// camera about the target (the dialog's marks as they were drawn last).
int16_t HitTestPreview(int16_t h, int16_t v);
