// The parallel projection dialog (30300): a standard projection chosen from popup 13, or a free
// axonometry given by the images of the model's three unit axes (dragged in the preview, item 3, or
// typed), the view angle and the sun (typed, or clicked in the compass, item 24), the view keyframes
// (21), the sun position dialog (22) and the switch to the perspective dialog (23).
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"
#include "views3d/view3d_state.h"

// Runs on the caller's copy of the record: 1 OK, 2 Cancel, 0 the perspective dialog was asked for
// (perspective is 1 then). OK and the switch write the dialog's values into the record.
uint8_t ParallelSettingsDlg(Proj3DSettings* settings);

// Popup item of a projection kind and back: item 1 is the free axonometry (15; kinds 8, 14 and any
// outside 1 .. 15 show it too).
int16_t KindToPopup(int16_t kind);
int16_t PopupToKind(int16_t item);

// Change procedures of items 4 and 5, 6, 7 and 10, 8 and 11, 9 and 12.
void SunAzOrViewAngleChanged(int16_t item, double oldValue, double newValue);
void SunAltChanged(int16_t item, double oldValue, double newValue);
void XAxisChanged(int16_t item, double oldValue, double newValue);
void YAxisChanged(int16_t item, double oldValue, double newValue);
void ZAxisChanged(int16_t item, double oldValue, double newValue);

// Draw procedure of the compass; it applies a requested view angle (turning the axes) first.
void DrawCompass(tb::DialogPtr dialog, int16_t item);
// Turns the axonometry about the vertical model axis by t degrees.
void TurnAxes(tb::DialogPtr dialog, double t);

// The id of the house picture for a sun azimuth at a screen depth (7000 + the azimuth's tens seen from
// 90 degrees on; 36 more at 4 bits or fewer).
int16_t HousePictureId(double sunAzimuth, int16_t depth);
