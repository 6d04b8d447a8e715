/*
 * Three file-level variables hold the buffer handle, its fill count and the mode word; freeing
 * resets the first two, so it can be repeated, and leaves the mode word as it was.
 */
#include "scripthost/host_buffers.h"

#include "platform/toolbox/memory.h"

namespace {
tb::Handle gBuffer = nullptr;
int32_t gCount = 0;
int16_t gMode = 0;
}  // namespace

int16_t NewHostBuffer() {
  gCount = 0;
  if (gBuffer != nullptr) return 0;
  gBuffer = tb::NewHandle(kHostBufferSize);
  return gBuffer != nullptr ? 0 : -108;
}

void FreeHostBuffer() {
  if (gBuffer != nullptr) tb::DisposeHandle(gBuffer);
  gBuffer = nullptr;
  gCount = 0;
}

tb::Handle HostBuffer() { return gBuffer; }
int32_t HostBufferCount() { return gCount; }
void SetHostModeWord(int16_t mode) { gMode = mode; }
int16_t GetHostModeWord() { return gMode; }
