// Calls of the exchange add-ons by kind: the DXF/DWG add-on (kinds 60 and 61) is loaded for one
// exchange operation and runs the service of that operation (addons/dxf_exchange.h); an exchange
// add-on of a kind of its own (sub-kind 0) is loaded to open a file of its kind and reads it through
// the exchange table (addons/exch_addon_run.h), its project data kept back in its entry.
#pragma once

#include <cstdint>

// Exchange operations.
constexpr int16_t kExchSave = 1;
constexpr int16_t kExchOpen = 2;
constexpr int16_t kExchReadModel = 3;

// Loads the add-on of the kind (61 is served by the add-on of 60) with the document (a file
// reference) and runs the operation's service: its result. -1111 when no add-on has the kind, so that
// nothing counts as written or read, or for an operation outside 1-3; the load's result when the add-on
// cannot be loaded.
int16_t CallAddOnByType(int16_t kind, int16_t document, int16_t operation);
