// The settings dialogs of the vertical construction elements: dialog 1231 edits a WallSettings
// record, dialog 1240 a ColuSettings record, for the tool defaults (count 0) and for selected walls
// and columns alike.
//
// Elevations of these records are relative to the element's story; each dialog shows the bottom
// three ways (above the story slab's top, above the story, absolute) and keeps them in step. A
// composite chosen as a wall's fill fixes its thickness to the composite's.
#pragma once

#include <cstdint>

#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"

// Both: the record changed in place only on OK; gables (may be null) is the caller's flag that the
// selected elements carry roof gables, which the user may clear; redraw (required) is set when a
// changed value shows on the plan; mask (may be null) gets the bits of the fields the user changed.
bool WallSettingsDlg(WallSettings* settings, bool* gables, int32_t count, int32_t editable, bool* redraw,
                     SettingsMask* mask);
bool ColuSettingsDlg(ColuSettings* settings, bool* gables, int32_t count, int32_t editable, bool* redraw,
                     SettingsMask* mask);

// The item procedures of the three bottom fields (a change counts when the values differ by more
// than 0.0001 of their magnitudes).
void WallElevItemProc(int16_t item, double oldValue, double newValue);
void ColuElevItemProc(int16_t item, double oldValue, double newValue);

// The wall record of the second type for the dialog and back: the second thickness is dropped, and
// made the thickness + 0.2 on the way back.
void Wall2SetsToWallSets(WallSettings* out, const Wall2Settings& in);
void WallSetsToWall2Sets(Wall2Settings* out, const WallSettings& in);
