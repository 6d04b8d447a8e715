// The add-on commands of the add-on menu. The add-on manager is not built yet: each call is recorded
// (base/standin_calls.h).
#pragma once

#include <cstdint>

// Runs the item-th add-on of the command kind.
void RunMenuAddOn(int16_t item);
