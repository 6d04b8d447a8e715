#include "planfile/planfile_startup.h"

#include "base/standin_calls.h"

void RegisterClipTypes() { RecordStandInCall("RegisterClipTypes"); }
void InitPlanFileLayer(bool flag) { RecordStandInCall("InitPlanFileLayer", flag ? 1 : 0); }
void InitOldConverters() { RecordStandInCall("InitOldConverters"); }
