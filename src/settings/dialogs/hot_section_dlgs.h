// The hotspot (1223) and section marker (1250) settings dialogs, for the tool defaults (count 0) and
// the selected elements. The section marker's vertical range is stored as typed, with no story
// conversion.
#pragma once

#include <cstdint>

#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"

// Pen and layer of hotspots: both written on OK; mask 0x2 pen, 0x4 layer (16 bits).
bool HotSettingsDlg(int16_t* pen, int16_t* layer, bool* redraw, int32_t count, int32_t editable, int16_t* mask);
// The section marker record, every field written on OK (redraw set then); a range whose bottom is
// not below its top is switched off with its top at the bottom.
bool CutPlaneSettingsDlg(CutPlaneSettings* settings, bool* redraw, int32_t count, int32_t editable,
                         SettingsMask* mask);
