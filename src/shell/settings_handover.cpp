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
#include "settings/lib_settings_records.h"

namespace {
constexpr int16_t kAttrResBase = 128;
constexpr int16_t kAltLayerResId = 130;
constexpr int16_t kAlertList = 708;
constexpr int16_t kAttrDefaultsItem = 15;
// The element settings' slot: not built yet, so each call is recorded and answers nothing.
int32_t ObjSetCallBackSeam(void*) {
  RecordStandInCall("ObjSetCallBack");
  return 0;
}

ZuntCallbacks gZunt{};

template <typename F>
emu::ZuntProc AsProc(F f) {
  return reinterpret_cast<emu::ZuntProc>(f);
}

emu::ZuntProc SlotProc(int16_t slot) {
  switch (slot) {
    case 1: return AsProc(gZunt.getAttrMaxInd);
    case 2: return AsProc(gZunt.getAttrCount);
    case 3: return AsProc(gZunt.getAttrRec);
    case 4: return AsProc(gZunt.findAttrByName);
    case 5: return AsProc(gZunt.nextPreviewSlot);
    case 6: return AsProc(gZunt.penWidthEdit);
    case 7: return AsProc(gZunt.refreshLibEditor);
    case 8: return AsProc(gZunt.getLibEditorWord);
    case 9: return AsProc(gZunt.getObjSettingsWord2);
    case 10: return AsProc(gZunt.getObjSettingsWord1);
    case 11: return AsProc(gZunt.penWidthText);
    case 12: return AsProc(gZunt.setItemValue);
    case 13: return AsProc(gZunt.objSetCallBack);
    case 14: return AsProc(gZunt.matCallBack);
    case 16: return AsProc(gZunt.objSelCallBack);
    default: return nullptr;
  }
}
}  // namespace

ZuntCallbacks& ZuntCallbackTable() { return gZunt; }

void RegisterZuntCallbacks() {
  for (int16_t slot : kZuntSlotOrder) {
    if (emu::ZuntProc proc = SlotProc(slot)) emu::SetZuntCallback(slot, proc);
  }
}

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
  gZunt.getObjSettingsWord2 = GetParEditItem;
  gZunt.getObjSettingsWord1 = GetParSelRow;
  gZunt.objSetCallBack = ObjSetCallBackSeam;
  RegisterZuntCallbacks();
}
