// The settings dialogs of the horizontal construction elements: dialog 1230 edits a CeilSettings
// record (slab), 1220 a NewRoofSettings record (roof with a pivot line), 1221 an OldRoofSettings
// record (roof with stacked levels), for the tool defaults (count 0) and for selected elements.
//
// Unlike the wall and column records, the elevations of these records are absolute while a dialog
// runs: the caller adds the story's level before and takes it off afterwards. Roof slopes are kept
// in degrees and shown in the program-wide slope unit (SlopeUnit): 0 degrees, 1 percent, 2 rise per
// 12 feet, 3 rise per foot (the rises are lengths in metres).
#pragma once

#include <cstdint>

#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"

// Each: the record changed in place only on OK; redraw (set when a changed value shows on the plan)
// and mask (the bits of the fields the user changed) are required.
bool CeilSettingsDlg(CeilSettings* settings, int32_t count, int32_t editable, bool* redraw, SettingsMask* mask);
bool NewRoofSettingsDlg(NewRoofSettings* settings, int32_t count, int32_t editable, bool* redraw,
                        SettingsMask* mask);
bool OldRoofSettingsDlg(OldRoofSettings* settings, int32_t count, int32_t editable, bool* redraw,
                        SettingsMask* mask);

// A slope in a unit to an angle in radians, and back; an unknown unit gives 0 both ways.
double SlopeToAngle(int16_t unit, double value);
double AngleToSlope(int16_t unit, double angle);

// Shows an angle (radians) in the new-roof dialog's slope item of its current unit.
void ShowRoofSlope(double angle);

// The item procedures: the slab's two elevation fields, and the new roof's slope, thickness and
// pivot fields.
void CeilElevItemProc(int16_t item, double oldValue, double newValue);
void NewRoofItemProc(int16_t item, double oldValue, double newValue);
