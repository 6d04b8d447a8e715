#include "addons/addon_startup.h"

#include "addons/addon_services.h"
#include "addons/elem_change_log.h"
#include "base/handle_utils.h"
#include "platform/toolbox/memory.h"

void InitAddOnServices(bool stopLog) {
  // No change of a service add-on open, the selection walk at its start, no add-on data in use.
  ResetApiServiceState();
  // The element change log: stopped, so that the first model build is a full one and starts it.
  ResetChangeLog(stopLog);
}
