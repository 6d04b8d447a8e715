// The reserve block of the script host: 51,200 bytes held back so that a system file or print dialog
// still finds memory when everything else is exhausted. The grow-zone procedure of the big arrays
// gives it up, as a last resort, while such a dialog is open. Beside it, the memory figures the 3D
// engine asks for: the system's free memory and the largest block that can still be had.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kReserveBlockSize = 51200;

// Clears the system-dialog flag and allocates the reserve block (NewHdl); the 3D engine's start.
void NewMemReserve();
// Disposes the reserve block and forgets it (the 3D engine's stop).
void DisposeMemReserve();
// A file or print dialog of the system is open.
void SetSysDlgOpen();
// The dialog closed: the flag is cleared and the reserve block allocated again when it was freed.
void ClearSysDlgOpen();
bool IsSysDlgOpen();
tb::Handle ReserveBlock();
// Frees the reserve block (nil afterwards); the bytes freed, 0 when there was none.
int32_t FreeReserveBlock();

// The system's free-memory figure in bytes (for the rendering statistics).
int32_t GetFreeMem();
// Tries to allocate a block of *size bytes; when that fails the size is lowered by 5 % of the first
// size asked for and tried again, until a block can be had or the size reaches 0. The block is
// disposed at once. True with *size the size that could be had; false (and *size 0) when none could,
// at once for a size of 0 or less.
bool ProbeMemBlock(int32_t* size);
