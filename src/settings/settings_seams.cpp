#include "settings/settings_seams.h"

#include "base/standin_calls.h"

void PickUpSettings() { RecordStandInCall("PickUpSettings"); }
void DefaultObjectSettingsDlg() { RecordStandInCall("DefaultObjectSettingsDlg"); }
