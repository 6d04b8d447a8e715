// The add-ons' part of the program's start: loading the add-ons, the exchange option settings, the
// lists of linked views, the add-on services and the add-ons' data of the preferences.
//
// The add-on manager is not built yet: no add-on is loaded and the calls are recorded (see
// base/standin_calls.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Scans the add-on folders; 0 when nothing was loaded.
int16_t InitAddOns();
void InitExchangeSettings(bool flag);
void InitLinkedViewList();
void InitAddOnServices(bool flag);
// The add-ons' data of the preferences: a new handle of it (nil when there is none; the caller
// disposes it), and stored data handed back (nil clears it). Without add-ons the data handed back
// is kept as it came, so that it survives to the next preferences file.
tb::Handle PackAddOnData();
void UnpackAddOnData(tb::Handle data);
