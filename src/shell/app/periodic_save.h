// The periodic save: a safety copy of the plan ("@Global.T") and of changed section windows is
// written into the run's temporary folder after a time or a number of changes, never over the user's
// own file. A run that ends without quitting leaves the copy behind, and the next start offers it
// for recovery; a normal quit deletes it.
#pragma once

#include <cstdint>

// The event loop's call on every pass: true when a save was made.
bool PeriodicSaveTick();
// The plan writer's call before a save: the floor plan's copy written when it has changes (or with
// force), its change count reset.
void SavePlanTempNow(bool force);
// The program is ended from outside with unsaved changes: the floor plan's copy is written whether
// or not periodic saving is on, and kept for the next start's recovery.
void SavePlanForRecovery();

// The writers of the temporary files (the floor plan's global data; a section window's database by
// its id) and the eleven settings-changed bytes: the program's own by default; tests set others (nil
// entries take the defaults again).
struct PeriodicSaveProcs {
  int16_t (*writePlanTemp)();
  int16_t (*writeSectTemp)(int16_t sectionId);
  bool (*settingsChanged)();
};
void SetPeriodicSaveProcs(const PeriodicSaveProcs& procs);
// The tick count of the last periodic save.
uint32_t LastPeriodicSave();
void SetLastPeriodicSave(uint32_t ticks);
