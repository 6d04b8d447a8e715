/*
 * Holds the change state that other code polls (update flags, model-changed byte, context
 * bookkeeping, change serials) and passes changes on through hooks. NotifyElemChange is the main
 * path: it moves the serial on, calls the core hooks and then sets the flags.
 */
#include "database/change_notify.h"

#include "base/core_hooks.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/window_services.h"

namespace {

UpdateFlagsRec gUpdateFlags{};
uint8_t gModelChanged = 0;
DbChangeRec gDbChange{};
FrontWinKindProc gFrontWinKindProc = nullptr;
uint32_t gChangeSerial = 0;
uint32_t gFloorPlanSerial = 0;

// The serial moves on; a change made in the floor plan's database is remembered as the plan's.
void NextChangeSerial() {
  // Advanced first, so the floor plan's number is the one that belongs to this change.
  ++gChangeSerial;
  if (DbWinKind() == kFloorPlanWinKind) gFloorPlanSerial = gChangeSerial;
}

void NoListChange() {}
constexpr ListChangeHooks kNoListHooks{NoListChange, NoListChange, NoListChange};
ListChangeHooks gListHooks = kNoListHooks;

}  // namespace

void SetListChangeHooks(const ListChangeHooks& hooks) {
  // Null entries are replaced here, so the table can be called without a test.
  gListHooks.elemsChanged = hooks.elemsChanged != nullptr ? hooks.elemsChanged : NoListChange;
  gListHooks.roomsChanged = hooks.roomsChanged != nullptr ? hooks.roomsChanged : NoListChange;
  gListHooks.selChanged = hooks.selChanged != nullptr ? hooks.selChanged : NoListChange;
}
const ListChangeHooks& GetListChangeHooks() { return gListHooks; }
void NoteSelListChange() { gListHooks.selChanged(); }

UpdateFlagsRec& UpdateFlags() { return gUpdateFlags; }
uint8_t ModelChanged() { return gModelChanged; }
void SetModelChanged(uint8_t on) { gModelChanged = on; }

DbChangeRec& CurDbChange() { return gDbChange; }
void SetWinChanged() {
  gDbChange.winChanged = 1;
  NextChangeSerial();
}
uint32_t PlanChangeSerial() { return gChangeSerial; }
uint32_t FloorPlanChangeSerial() { return gFloorPlanSerial; }
void NotePlanChange() { NextChangeSerial(); }

void SetFrontWinKindProc(FrontWinKindProc proc) { gFrontWinKindProc = proc; }
int16_t FrontWinKind() { return gFrontWinKindProc != nullptr ? gFrontWinKindProc() : DbWinKind(); }

// The flags are only set, never cleared, so the caller must zero them beforehand. Codes 19 and 20
// answer through them alone and return 0.
ElemTypeCode ChangeCodeToType(ChangeCode code, uint8_t* hatchFlag, uint8_t* roomFlag) {
  switch (code) {
    case 3: return kWallType;
    case 4: return kColuType;
    case 5: return kWindType;
    case 6: return kDoorType;
    case 7: return kSymbType;
    case 8: return kLightType;
    case 9: return kCeilType;
    case 10: return kOldRoofType;
    case 11: return kNewRoofType;
    case 25: return kCutPlaneType;
    case 405: return kOldRoofType;
    case 410: return kWall2Type;
    case 19:
      if (roomFlag != nullptr) *roomFlag = 1;
      return 0;
    case 20:
      if (hatchFlag != nullptr) *hatchFlag = 1;
      return 0;
    default: return 0;
  }
}

void NotifyElemChange(ElemTypeCode type, int32_t ind, bool set3DFlag) {
  NextChangeSerial();
  // A wall reports through both wallChanged and elemChanged, a Wall2 through wall2Changed only.
  if (type == kWallType) GetCoreHooks().wallChanged(ind);
  // Wall2 changes reach the add-ons through their own connection updates.
  if (type != kWall2Type) GetCoreHooks().elemChanged(ind, type);
  if (type == kWall2Type) GetCoreHooks().wall2Changed();
  // Section markers change neither the model nor the 3D views.
  if (type != kCutPlaneType) {
    gModelChanged = 1;
    if (set3DFlag) gUpdateFlags.model3D = 1;
    gDbChange.lastChangeTime = GetStampTime();
  }
}

// The serials and the hooks are left alone: if the count started again, a number remembered before
// the reset could come up for a different plan.
void ResetChangeNotify() {
  gUpdateFlags = UpdateFlagsRec{};
  gModelChanged = 0;
  gDbChange = DbChangeRec{};
}
