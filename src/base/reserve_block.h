// The reserve block of the script host: 51,200 bytes held back so that a system file or print dialog
// still finds memory when everything else is exhausted. The grow-zone procedure of the big arrays
// gives it up, as a last resort, while such a dialog is open.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kReserveBlockSize = 51200;

// Clears the system-dialog flag and allocates the reserve block (NewHdl).
void NewReserveBlock();
// A file or print dialog of the system is open.
void SetSysDlgOpen();
// The dialog closed: the flag is cleared and the reserve block allocated again when it was freed.
void ClearSysDlgOpen();
bool IsSysDlgOpen();
tb::Handle ReserveBlock();
// Frees the reserve block (nil afterwards); the bytes freed, 0 when there was none.
int32_t FreeReserveBlock();
