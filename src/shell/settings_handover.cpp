#include "shell/settings_handover.h"

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_store.h"
#include "base/fatal.h"
#include "base/standin_calls.h"
#include "dialogs/alerts.h"
#include "platform/zunt/zunt.h"
#include "shell/app_main.h"
#include "shell/start_settings.h"

namespace {
constexpr int16_t kAttrResBase = 128;
constexpr int16_t kAlertList = 708;
constexpr int16_t kAttrDefaultsItem = 15;
}  // namespace

void InitAttrDefaultsAndZunt(int16_t, bool headerRead) {
  RecordStandInCall("InitAttrDefaultsAndZunt", headerRead ? 1 : 0);
  const int16_t err = ReadAttrResources(ProgramResFile(), kAttrResBase, kAttrKindCount, ImperialWorkUnits());
  if (err != 0 && err != kAttrHasBlock) {
    StopAlertInd(kAlertList, kAttrDefaultsItem, nullptr, err, true);
    EndProgram(3);
    return;
  }
  emu::SetZuntCallback(nullptr);
}
