#include "addons/addon_startup.h"

#include "base/handle_utils.h"
#include "base/standin_calls.h"
#include "platform/toolbox/memory.h"

void InitExchangeSettings(bool flag) { RecordStandInCall("InitExchangeSettings", flag ? 1 : 0); }
void InitLinkedViewList() { RecordStandInCall("InitLinkedViewList"); }
void InitAddOnServices(bool flag) { RecordStandInCall("InitAddOnServices", flag ? 1 : 0); }
namespace {
tb::Handle gAddOnData = nullptr;
}  // namespace

tb::Handle PackAddOnData() {
  if (gAddOnData == nullptr) return nullptr;
  tb::Handle copy = gAddOnData;
  return tb::HandToHand(&copy) == tb::noErr ? copy : nullptr;
}

void UnpackAddOnData(tb::Handle data) {
  RecordStandInCall("UnpackAddOnData", data != nullptr ? tb::GetHandleSize(data) : 0);
  KillHandle(&gAddOnData);
  if (data == nullptr) return;
  tb::Handle copy = data;
  if (tb::HandToHand(&copy) == tb::noErr) gAddOnData = copy;
}
