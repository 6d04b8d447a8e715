// The element settings that the menus open. Not built yet: each call is recorded
// (base/standin_calls.h).
#pragma once

#include <cstdint>

// The library-part settings dialog of the default object.
void DefaultObjectSettingsDlg();
