#include "addons/addon_startup.h"

#include "base/standin_calls.h"

int16_t InitAddOns() {
  RecordStandInCall("InitAddOns");
  return 0;
}

void InitExchangeSettings(bool flag) { RecordStandInCall("InitExchangeSettings", flag ? 1 : 0); }
void InitLinkedViewList() { RecordStandInCall("InitLinkedViewList"); }
void InitAddOnServices(bool flag) { RecordStandInCall("InitAddOnServices", flag ? 1 : 0); }
void UnpackAddOnData(int32_t data) { RecordStandInCall("UnpackAddOnData", data); }
