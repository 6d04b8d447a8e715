// The emulation's registry values of the program: numbers under the program's own key
// (HKEY_CURRENT_USER\Software\Murvidax), and the removal of that key.
#pragma once

#include <cstdint>

#include "platform/win32/registry.h"

namespace emu {

constexpr const char* kProgramKeyPath = "Software\\Murvidax";

// The 32-bit number of the value that string stringId of the program's string table names (the
// decimal id when the table has no such string), under key (nil: the program's key). A missing
// value (or one that is not a 32-bit number) gives defaultValue, which is stored there first when
// create is nonzero.
w32::DWORD GetRegistryDword(w32::HKEY key, uint32_t stringId, w32::DWORD defaultValue, int16_t create);
// Removes the program's key with everything below it; keys outside it stay. True when the key is
// gone (also when there was none).
bool DeleteProgKey();

}  // namespace emu
