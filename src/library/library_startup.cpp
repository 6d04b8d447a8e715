#include "library/library_startup.h"

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "library/loaded_lib.h"
#include "library/missing_parts.h"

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
void InitLibTables() {
  // The loaded part list starts with its "no part" entry alone, nothing missing, no library loaded.
  ResetLoadedLib();
  ClearMissingItems();
  // The tool default records, the shared default data and the properties-script slots are not built.
  RecordStandInCall("InitLibTables");
}
