// The add-ons' part of the program's start: loading the add-ons, the exchange option settings, the
// lists of linked views, the add-on services and the add-ons' data of the preferences.
//
// The add-ons themselves are found and loaded by the add-on manager (addons/addon_manager.h); the
// exchange settings, the linked views and the services are not built yet: their calls are recorded
// (see base/standin_calls.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

void InitExchangeSettings(bool flag);
void InitLinkedViewList();
void InitAddOnServices(bool flag);
// The add-ons' data of the preferences: a new handle of it (nil when there is none; the caller
// disposes it), and stored data handed back (nil clears it). Without add-ons the data handed back
// is kept as it came, so that it survives to the next preferences file.
tb::Handle PackAddOnData();
void UnpackAddOnData(tb::Handle data);
