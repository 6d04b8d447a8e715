#include "settings/settings_seams.h"

#include "base/standin_calls.h"

void OpenElemSettings(int16_t, int16_t code, int32_t) { RecordStandInCall("OpenElemSettings", code); }
void PickUpSettings() { RecordStandInCall("PickUpSettings"); }
void DefaultObjectSettingsDlg() { RecordStandInCall("DefaultObjectSettingsDlg"); }
