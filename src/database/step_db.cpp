#include "database/step_db.h"

#include "database/db_temp_files.h"
#include "database/plan_db.h"
#include "database/undo_log.h"
#include "database/window_services.h"

namespace {

enum class Loaded : uint8_t { kOrigin, kPlan, kWindowSection, kTempSection };

StepDbWinProcs gWinProcs{};
bool gEntered = false;
DbGlobals gOrigin{};
Loaded gLoaded = Loaded::kOrigin;
int16_t gLoadedKey = 0;
bool gLoadFailed = false;
// The origin's window context was stored before the window code was asked for an open section
// window; when it loaded one, the walk ends by loading the origin's again.
bool gOriginStored = false;
bool gWindowLoaded = false;

bool OriginIsPlan() { return gOrigin.kind == kFloorPlanWinKind; }

// Leaves the database that is in use, keeping what was done in it.
void LeaveLoaded() {
  switch (gLoaded) {
    case Loaded::kOrigin:
      GetDbGlobals(&gOrigin);
      // Section databases read the floor plan through its saved globals.
      if (OriginIsPlan()) SavePlanDbGlobals();
      break;
    case Loaded::kPlan:
      SavePlanDbGlobals();
      break;
    case Loaded::kWindowSection:
      if (gWinProcs.storeWinContext != nullptr) gWinProcs.storeWinContext();
      break;
    case Loaded::kTempSection:
      if (!gLoadFailed) WriteSectDbTempFile(gLoadedKey, 1);
      DisposePlanDb(kSectionWinKind);
      break;
  }
  gLoadFailed = false;
}

}  // namespace

void SetStepDbWinProcs(const StepDbWinProcs& procs) { gWinProcs = procs; }

bool EnterStepDb(int16_t key) {
  if (!gEntered) {
    GetDbGlobals(&gOrigin);
    gEntered = true;
    gLoaded = Loaded::kOrigin;
  }
  LeaveLoaded();
  gLoadedKey = key;
  if (key < kSectionKeyBase) {
    if (OriginIsPlan()) {
      PutDbGlobals(gOrigin);
      gLoaded = Loaded::kOrigin;
    } else {
      LoadPlanDbGlobals();
      gLoaded = Loaded::kPlan;
    }
    return true;
  }
  if (gOrigin.kind == kSectionWinKind && gOrigin.stories.current == key) {
    PutDbGlobals(gOrigin);
    gLoaded = Loaded::kOrigin;
    return true;
  }
  if (gWinProcs.loadSectionWin != nullptr && !gOriginStored && gOrigin.window != nullptr &&
      gWinProcs.storeWinContext != nullptr && gWinProcs.loadWinContext != nullptr) {
    // Loading a window's context replaces the view and selection in use too: the origin's whole
    // context goes to its window first, while its view is still the one in use (once a walk).
    DbGlobals left{};
    GetDbGlobals(&left);
    PutDbGlobals(gOrigin);
    gWinProcs.storeWinContext();
    PutDbGlobals(left);
    gOriginStored = true;
  }
  if (gWinProcs.loadSectionWin != nullptr && gWinProcs.loadSectionWin(key)) {
    gLoaded = Loaded::kWindowSection;
    gWindowLoaded = gOriginStored;
    return true;
  }
  NewPlanDb(nullptr, kSectionWinKind, key);
  gLoaded = Loaded::kTempSection;
  gLoadFailed = ReadDbTempFile(key, 1) != 0;
  return !gLoadFailed;
}

void LeaveStepDb() {
  if (!gEntered) return;
  LeaveLoaded();
  if (gWindowLoaded) gWinProcs.loadWinContext(gOrigin.window);
  gOriginStored = gWindowLoaded = false;
  PutDbGlobals(gOrigin);
  gLoaded = Loaded::kOrigin;
  gEntered = false;
}

bool InStepDb() { return gEntered; }

void InstallStepDbProcs() {
  UndoDbProcs procs = GetUndoDbProcs();
  procs.enterStepDb = EnterStepDb;
  procs.leaveStepDb = LeaveStepDb;
  SetUndoDbProcs(procs);
}
