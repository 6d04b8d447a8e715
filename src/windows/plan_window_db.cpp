/*
 * Creates the plan database before its window, and resets the window list before disposing the
 * database.
 */
#include "windows/plan_window_db.h"

#include "database/plan_db.h"
#include "windows/window_list.h"

void NewPlanWinDb() {
  NewPlanDb(nullptr, kFloorPlanWinKind, 0);
  NewPlanWin();
}

void DisposePlanWinDb() {
  ResetWinList();
  DisposePlanDb(kFloorPlanWinKind);
}
