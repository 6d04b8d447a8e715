// The system's own memory figures, as the emulation reports them to the program: the bytes the
// operating system could still hand out now (free and reclaimable), not the emulated heap's ceiling.
#pragma once

#include <cstdint>

namespace emu {

// Bytes of memory available to new allocations, clamped to 0..INT32_MAX; 0 when the system does not
// tell.
int32_t GetSystemFreeMem();

}  // namespace emu
