// The script host's output buffer and mode word, kept from the 3D engine's start to the quit: the
// buffer (a handle of 51200 bytes) into which the host collects a run's output, its fill count, and
// the mode word the engine's start sets to 1 (3D output).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kHostBufferSize = 51200;

// Allocates the buffer (a buffer already there is kept) and clears its fill count; 0, or -108 when
// the handle cannot be had.
int16_t NewHostBuffer();
// Frees the buffer and clears its fill count.
void FreeHostBuffer();
// The buffer (nil before NewHostBuffer and after FreeHostBuffer) and its fill count in bytes.
tb::Handle HostBuffer();
int32_t HostBufferCount();
// The host's mode word: 1 while the 3D engine runs, 0 before its start.
void SetHostModeWord(int16_t mode);
int16_t GetHostModeWord();
