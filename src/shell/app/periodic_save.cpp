/*
 * Writes safety copies of the floor plan and of changed section windows through a replaceable set
 * of writer functions. The event loop's pass decides from elapsed time or change counts what is
 * due, while the other two entry points write the plan's copy alone. The database works on one
 * loaded window context at a time, so a copy of another window means storing the current context,
 * loading the other, writing, storing it and loading the first again. Change counts are reset
 * after writing, so they measure the work since the last copy.
 */
#include "shell/app/periodic_save.h"

#include "database/change_notify.h"
#include "database/db_temp_files.h"
#include "database/window_services.h"
#include "planfile/plan_save.h"
#include "platform/toolbox/misc.h"
#include "settings/work_prefs.h"
#include "shell/main_loop.h"
#include "shell/temp_folder.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kPlanKind = 20;
constexpr int16_t kSectionKind = 22;

int16_t WritePlanTempDefault() { return WriteDbTempFile(0, false); }
int16_t WriteSectTempDefault(int16_t id) { return WriteSectDbTempFile(id, 1); }
// The settings dialogs mark their changes in the plan's change count: no separate bytes are kept.
bool NoSettingsChanged() { return false; }

// Stays constant so that SetPeriodicSaveProcs can fall back to it entry by entry; a struct of
// three nulls restores every default.
const PeriodicSaveProcs kDefaults{WritePlanTempDefault, WriteSectTempDefault, NoSettingsChanged};
PeriodicSaveProcs gProcs = kDefaults;
uint32_t gLastSave = 0;

// The context window's temporary file: the plan's global data, or a section window's database.
void WriteContextTemp(tb::WindowPtr context) {
  if (GetWinKind(context) == kSectionKind) gProcs.writeSectTemp(GetWinSectionId(context));
  else gProcs.writePlanTemp();
}

}  // namespace

void SetPeriodicSaveProcs(const PeriodicSaveProcs& procs) {
  gProcs.writePlanTemp = procs.writePlanTemp != nullptr ? procs.writePlanTemp : kDefaults.writePlanTemp;
  gProcs.writeSectTemp = procs.writeSectTemp != nullptr ? procs.writeSectTemp : kDefaults.writeSectTemp;
  gProcs.settingsChanged = procs.settingsChanged != nullptr ? procs.settingsChanged : kDefaults.settingsChanged;
}

uint32_t LastPeriodicSave() { return gLastSave; }
void SetLastPeriodicSave(uint32_t ticks) { gLastSave = ticks; }

bool PeriodicSaveTick() {
  const WorkPrefsRec& prefs = WorkPrefs();
  if (prefs.periodicSave != 1 || LeaveLoopSet() || LoopState().suspended != 0) return false;
  const int16_t front = CurWinKind();
  if (front != kPlanKind && front != kSectionKind) return false;
  tb::WindowPtr context = DbWinRef();
  tb::WindowPtr plan = FindWin(kPlanKind);
  if (context == nullptr) return false;
  const bool contextIsPlan = context == plan;
  const int32_t changes = GetWinModCount(context);
  bool contextDue = false, othersDue = false, settingsDue = false, planDue = false;
  if (prefs.saveByCount == 0) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32. A negative interval counts as 0. A pass that finds nothing due leaves gLastSave
    // alone, so once the interval is over the next change is saved at once.
    if (tb::TickCount() - gLastSave < static_cast<uint32_t>(prefs.saveInterval < 0 ? 0 : prefs.saveInterval)) {
      return false;
    }
    settingsDue = gProcs.settingsChanged();
    const int32_t changedWins = CountPlanModWins();
    if (changes > 0) {
      contextDue = true;
      // The changed context is itself one of the counted windows: a count of 1 means it alone, 2
      // means another window is waiting.
      othersDue = changedWins > 1;
    } else {
      othersDue = changedWins > 0;
    }
  } else {
    if (changes >= prefs.saveCount) {
      contextDue = true;
      settingsDue = gProcs.settingsChanged();
    }
    // In count mode the plan is tested even while a section is the context; other sections wait
    // until they are the context themselves.
    if (!contextIsPlan && plan != nullptr && GetWinModCount(plan) >= prefs.saveCount) planDue = true;
  }
  const bool planSave = planDue || othersDue || settingsDue;
  if (!contextDue && !planSave) return false;
  // A window whose copy was written starts counting again: otherwise a short interval would write
  // the same copy on every pass.
  if (contextDue || (planSave && contextIsPlan)) {
    WriteContextTemp(context);
    ResetWinModCount(context);
  }
  bool kept = false;
  if (planSave && !contextIsPlan && plan != nullptr) {
    StoreWinContext(context);
    kept = true;
    LoadWinContext(plan, true);
    gProcs.writePlanTemp();
    ResetWinModCount(plan);
    StoreWinContext(plan);
  }
  if (othersDue) {
    // Still unset here when the context is the plan, since the block above was skipped.
    if (!kept) {
      StoreWinContext(context);
      kept = true;
    }
    for (int32_t i = 0; i < CountWinList(); ++i) {
      tb::WindowPtr w = GetWinListWindow(i);
      if (w == context || GetWinKind(w) != kSectionKind || GetWinModCount(w) <= 0) continue;
      LoadWinContext(w, true);
      gProcs.writeSectTemp(GetWinSectionId(w));
      StoreWinContext(w);
    }
    // Comes after the loop, which picks its windows by these counts.
    ResetWinModCounts();
  }
  if (kept) LoadWinContext(context, true);
  gLastSave = tb::TickCount();
  return true;
}

void SavePlanTempNow(bool force) {
  if (WorkPrefs().periodicSave != 1) return;
  tb::WindowPtr context = DbWinRef();
  tb::WindowPtr plan = FindWin(kPlanKind);
  const bool contextIsPlan = context != nullptr && context == plan;
  if (CurWin() != context && !contextIsPlan) return;
  if (contextIsPlan) {
    if (force || GetWinModCount(plan) > 0) {
      gProcs.writePlanTemp();
      ResetWinModCount(plan);
    }
    return;
  }
  if (plan == nullptr || GetWinModCount(plan) <= 0) return;
  if (context != nullptr) StoreWinContext(context);
  LoadWinContext(plan, true);
  gProcs.writePlanTemp();
  StoreWinContext(plan);
  if (context != nullptr) LoadWinContext(context, true);
  ResetWinModCount(plan);
}

// Goes by IsDocChanged, not the change count, which an earlier copy sets back.
void SavePlanForRecovery() {
  tb::WindowPtr plan = FindWin(kPlanKind);
  if (plan == nullptr || !IsDocChanged(plan)) return;
  tb::WindowPtr context = DbWinRef();
  const bool other = context != plan;
  if (other) {
    if (context != nullptr) StoreWinContext(context);
    LoadWinContext(plan, true);
  }
  // The result is held until the context is restored, so a failed write still leaves the right
  // window loaded.
  const bool written = gProcs.writePlanTemp() == 0;
  if (other) {
    StoreWinContext(plan);
    if (context != nullptr) LoadWinContext(context, true);
  }
  // Kept only when it was written: otherwise the quit goes on as usual.
  if (written) KeepForRecovery();
}
