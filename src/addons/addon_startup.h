// The add-ons' part of the program's start: loading the add-ons, the exchange option settings, the
// lists of linked views, the add-on services and the add-ons' data of the preferences.
//
// The add-on manager is not built yet: no add-on is loaded and the calls are recorded (see
// base/standin_calls.h).
#pragma once

#include <cstdint>

// Scans the add-on folders; 0 when nothing was loaded.
int16_t InitAddOns();
void InitExchangeSettings(bool flag);
void InitLinkedViewList();
void InitAddOnServices(bool flag);
void UnpackAddOnData(int32_t data);
