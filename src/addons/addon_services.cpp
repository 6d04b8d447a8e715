#include "addons/addon_services.h"

namespace {

AddOnServiceProc gServices[kAddOnServiceSlots] = {};

}  // namespace

AddOnServiceProc* AddOnServices() { return gServices; }

void ClearAddOnServices() {
  for (AddOnServiceProc& p : gServices) p = nullptr;
}
