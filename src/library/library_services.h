// The library-part services that the system services and the plan drawing call.
//
// The kind and tool of the loaded library's parts.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// For a part index in 1 .. the part count of the loaded library, the part's search kind and tool;
// otherwise the default tool of the part kind (1 door -> 6, 2 window -> 5, 3 object -> 7, 4 lamp ->
// 8, 6 -> 19, any other kind -> kind 3 and tool 7). kindOut may be null.
void GetLibPartKind(int32_t partIndex, int16_t partKind, int16_t* kindOut, int16_t* toolOut);

