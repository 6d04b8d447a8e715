// The work block of the platform helpers: scratch memory opened around an import add-on's run and
// disposed when the run ends. A new block starts with its use counter at 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

// True when a new work block could be had (one made before is disposed first).
bool NewPlatformWorkBlock();
void DisposePlatformWorkBlock();
bool HasPlatformWorkBlock();

}  // namespace emu
