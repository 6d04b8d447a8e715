#include "library/library_startup.h"

#include "base/handle_utils.h"
#include "base/standin_calls.h"

namespace {
constexpr int32_t kLibMakerWorkSize = 840;
tb::Handle gWork = nullptr;
}  // namespace

bool InitLibMakerWork() {
  KillHandle(&gWork);
  return NewHandleClearErr(&gWork, kLibMakerWorkSize) == 0;
}

void DisposeLibMakerWork() { KillHandle(&gWork); }
tb::Handle LibMakerWork() { return gWork; }
void InitLibTables() { RecordStandInCall("InitLibTables"); }
