// The emulation's checks of a place before the program writes there: whether a file may be saved
// at a full path, and whether the drive of a path has room for scratch files.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

namespace emu {

// Non-zero when the folder of the path exists and the user may write there and the name is one the
// file system accepts.
tb::Boolean CanSaveFile(const char* path);
// 0 when the drive of the folder path has at least 16 MB free; -34 when it has less; -43 when the
// folder cannot be found.
int16_t OutDriveSpace(const char* path);

}  // namespace emu
