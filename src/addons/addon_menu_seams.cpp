#include "addons/addon_menu_seams.h"

#include "base/standin_calls.h"

void RunMenuAddOn(int16_t item) { RecordStandInCall("RunMenuAddOn", item); }
