// The script host's output levels: a run that hands its output to another receiver (an import add-on
// drawing through the host, a master script) opens a level of output buffers of its own and closes it
// when done. At most two levels are open; each keeps the mode word it was opened with, a count of
// what it buffered and a handle of its buffer.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kQZLImportOutputMode = 11;

// Opens a level with the mode word, its count 0 and a new empty buffer. 0; -1111 with two levels
// open or when no buffer can be had (nothing changes).
int16_t PushQZLOutputLevel(int16_t modeWord);
// Closes the innermost level, disposing its buffer. 0; -1111 with none open.
int16_t PopQZLOutputLevel();
// Open levels (0 to 2), and the mode word of the innermost (0 with none open).
int QZLOutputDepth();
int16_t QZLOutputMode();
