/*
 * Only records the request by name; no dialog is opened here.
 */
#include "settings/settings_seams.h"

#include "base/standin_calls.h"

void DefaultObjectSettingsDlg() { RecordStandInCall("DefaultObjectSettingsDlg"); }
