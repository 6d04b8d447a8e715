#include "shell/factory_settings.h"

#include "base/standin_calls.h"

void LoadDefaultParamRes(int16_t kindSet) { RecordStandInCall("LoadDefaultParamRes", kindSet); }
