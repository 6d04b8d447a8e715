// Attribute names in menus: the items that list the attributes of one kind.
#pragma once

#include <cstdint>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/types.h"

// Appends the names of all live attributes of the kind to the menu after its last item and returns
// their indexes in a new handle of int16 (one per appended item, freed by the caller) and their count.
// Mode 1 is the only mode: one item per attribute, named exactly (menu metacharacters are not read).
// reserved is not used. Non-zero on failure, with the menu and the outputs untouched (*ids nil,
// *count 0).
int16_t AppendAttrNamesToMenu(int16_t kind, tb::MenuHandle menu, int16_t mode, const void* reserved,
                              int16_t* count, tb::Handle* ids);
