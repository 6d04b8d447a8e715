#include "shell/dde_link.h"

#include "base/standin_calls.h"

namespace {
int16_t gResult = 0;
}  // namespace

int16_t InitLinkServer() {
  RecordStandInCall("InitLinkServer");
  return gResult;
}

void SetLinkServerStartResult(int16_t result) { gResult = result; }

int32_t CountLinkChanges() { return 0; }
void ReloadChangedParts(int16_t kind) { RecordStandInCall("ReloadChangedParts", kind); }
