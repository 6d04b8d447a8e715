// Making the database of an undo step current while the undo log is walked (dropping steps,
// replaying them) and going back afterwards.
//
// A step's key names a story of the floor plan (below 15000) or a section window (its id). The
// floor plan's database is either the one in use or the floor plan's saved globals. A section's is
// that of its open window, which the window code loads, or else its temporary file: it is read into
// a new database for the walk, written back when the walk leaves it, and disposed.
#pragma once

#include <cstdint>

#include "database/window_services.h"

// The window services used here; a null procedure stands for "no such window is open".
struct StepDbWinProcs {
  bool (*loadSectionWin)(int16_t id);  // makes the open section window's database current
  void (*storeWinContext)();           // stores the database in use into its window's context
  // Makes the window's whole context current again (its view, drawing lists and selection as well as
  // its database): what the walk left of an open section window's is not the origin's.
  void (*loadWinContext)(WinRef window) = nullptr;
};
void SetStepDbWinProcs(const StepDbWinProcs& procs);

// Makes the database of the key current (leaving one entered before); false when it could not be
// loaded. LeaveStepDb writes back what was loaded for the walk and makes the database that was in
// use before the first EnterStepDb current again; when the walk loaded an open section window, the
// window in use before is stored first and its whole context loaded again at the end.
bool EnterStepDb(int16_t key);
void LeaveStepDb();
bool InStepDb();

// Installs EnterStepDb and LeaveStepDb as the undo log's database switch.
void InstallStepDbProcs();
