#include "addons/addon_services.h"

namespace {

int32_t gStarts = 0;
AddOnServiceProc gServices[kAddOnServiceSlots] = {};

}  // namespace

void StartChangeLog() { ++gStarts; }
int32_t GetChangeLogStarts() { return gStarts; }
void ResetChangeLogStarts() { gStarts = 0; }

AddOnServiceProc* AddOnServices() { return gServices; }

void ClearAddOnServices() {
  for (AddOnServiceProc& p : gServices) p = nullptr;
}
