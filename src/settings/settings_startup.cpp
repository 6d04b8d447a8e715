/*
 * Only records the call by name; no attribute is set here.
 */
#include "settings/settings_startup.h"

#include "base/standin_calls.h"

void ResetToolAttrDefaults() { RecordStandInCall("ResetToolAttrDefaults"); }
