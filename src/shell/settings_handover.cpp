#include "shell/settings_handover.h"

#include "attributes/attr_blocks_io.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/fatal.h"
#include "base/file_layer.h"
#include "base/standin_calls.h"
#include "dialogs/alerts.h"
#include "platform/zunt/zunt.h"
#include "shell/run_state.h"
#include "shell/run_settings.h"

namespace {
constexpr int16_t kAttrResBase = 128;
constexpr int16_t kAltLayerResId = 130;
constexpr int16_t kAlertList = 708;
constexpr int16_t kAttrDefaultsItem = 15;
ZuntCallbacks gZunt{};
}  // namespace

ZuntCallbacks& ZuntCallbackTable() { return gZunt; }

void InitAttrDefaultsAndZunt(int16_t prefsRef, bool headerRead) {
  RecordStandInCall("InitAttrDefaultsAndZunt", headerRead ? 1 : 0);
  int16_t err = InitAttrManager();
  if (err == 0) {
    // The layers of the windows that keep layers of their own; without them those windows use the
    // plan's layers.
    LoadAltLayerSet(ProgramResFile(), kAltLayerResId);
    err = 1;
    // The preferences file's attributes, when it was read; a damaged set there falls back to the
    // program's own defaults instead of ending the start.
    int16_t prefsRes = 0;
    if (headerRead && GetFileRefResRefNum(prefsRef, &prefsRes) == 0 && prefsRes != 0) {
      err = ReadAttrResources(prefsRes, kAttrResBase, kAttrKindCount, false);
      if (err == kAttrHasBlock) err = 0;
      if (err != 0) DisposeAttrBlocks(kAttrKindCount);
    }
    if (err != 0) {
      err = ReadAttrResources(ProgramResFile(), kAttrResBase, kAttrKindCount, ImperialWorkUnits());
    } else {
      // A preferences file that lacks a kind (written before the kind had defaults, or damaged)
      // leaves it to the program's defaults: a kind without any record stops every tool that needs it.
      for (AttrKind k = 1; k <= kAttrKindCount && err == 0; ++k) {
        if (GetAttrBlockHdl(k) != nullptr) continue;
        err = ReadAttrRes(k, ProgramResFile(), AttrResId(k, kAttrResBase, ImperialWorkUnits()));
        if (err == kAttrNotFound) err = 0;
      }
    }
  }
  if (err != 0 && err != kAttrHasBlock) {
    StopAlertInd(kAlertList, kAttrDefaultsItem, nullptr, err, true);
    EndProgram(3);
    return;
  }
  gZunt.getAttrMaxInd = GetAttrMaxInd;
  gZunt.getAttrCount = GetAttrCount;
  gZunt.getAttrRec = GetAttr;
  gZunt.findAttrByName = CollectAttrInds;
  emu::SetZuntCallback(&gZunt);
}
