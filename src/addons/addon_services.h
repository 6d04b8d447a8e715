// The service table handed to add-ons.
//
// The add-on manager is not built yet: the service table is a plain table of entry points that the
// modules serving add-ons fill slot by slot. An add-on calls a slot through the entry's own type.
#pragma once

#include <cstdint>

constexpr int kAddOnServiceSlots = 39;
using AddOnServiceProc = void (*)();
// The table of entry points handed to add-ons (slots 0 .. 38; unfilled slots are null).
AddOnServiceProc* AddOnServices();
void ClearAddOnServices();
