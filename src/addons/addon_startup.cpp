#include "addons/addon_startup.h"

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "platform/toolbox/memory.h"

void InitAddOnServices(bool flag) { RecordStandInCall("InitAddOnServices", flag ? 1 : 0); }
