#include "primitives/primitive_services.h"

namespace {
int32_t gCalls = 0;
int32_t gLastIndex = 0;
}  // namespace

void CheckStoredPoly(tb::Handle, tb::Handle, tb::Handle, int32_t heapIndex, int32_t, int16_t* code) {
  ++gCalls;
  gLastIndex = heapIndex;
  if (code != nullptr) *code = 0;
}

int32_t GetCheckStoredPolyCalls() { return gCalls; }
int32_t GetCheckStoredPolyLastIndex() { return gLastIndex; }
void ResetCheckStoredPolyLog() {
  gCalls = 0;
  gLastIndex = 0;
}
