// The life of a database: creating an empty one, resetting its state, disposing it, the set of
// globals that make up the database in use (which the window code swaps per window), and parking a
// whole database in a caller's record while a second one is built beside it.
//
// A database is the 36 element tables with the record heap and its index, the free-slot hints, the
// undo log, the StoryInfo, the drawing scale and a small window context. The floor plan (window kind
// 20) and other drawing windows (21, 23, 24) each have an undo log of their own; a section or
// elevation database (22) logs into the floor plan's log, so creating or disposing one leaves the log
// alone.
//
// NewPlanDb never disposes what was in use: the caller has either disposed it (DisposePlanDb) or
// saved its globals, whose handles it then still owns.
#pragma once

#include <cstdint>

#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/toolbox/types.h"
#include "database/window_services.h"

// The drawing scale of a database: the scale denominator and denominator x 0.001.
struct DrawScaleRec {
  int32_t denom;
  double factor;
};
DrawScaleRec& CurDrawScale();
// The preference scale of a window kind: one for kinds 21 and 24, one for 23, one for every other.
int32_t PrefScaleOfKind(int16_t kind);

// The values of the window context that no other module keeps (cleared for a new database).
struct DbContextValues {
  tb::Rect rect;
  int16_t value1;
  int16_t value2;
  int32_t value3;
  uint8_t byte1;
  uint8_t byte2;
};
DbContextValues& CurDbContextValues();

// Every global of one database context.
struct DbGlobals {
  int32_t counts[kElemCountWords];
  tb::Handle hdls[kElemHdlSlots];
  int32_t hints[kElemCountWords];
  WinRef window;
  int16_t kind;
  DbChangeRec change;  // change counter and last-change time
  DbContextValues values;
  int32_t sectIdCounter;
  UndoLogRec undo;
  DrawScaleRec scale;
  StoryInfo stories;
};
// Copies the globals of the database in use out, and a saved set back in. Moving between the floor
// plan's and section databases keeps the undo log in use (their common log); every other move
// brings the saved log back.
void GetDbGlobals(DbGlobals* out);
void PutDbGlobals(const DbGlobals& in);
// The floor plan's saved set: counts, handles and hints go to the element tables' saved copies,
// StoryInfo to the saved plan StoryInfo, the rest is kept here. Loading takes the counts, handles
// and hints from those saved copies, which code may have changed meanwhile.
void SavePlanDbGlobals();
void LoadPlanDbGlobals();
// The floor plan's saved drawing scale (meaningful while another database is in use).
const DrawScaleRec& SavedPlanDrawScale();
// The floor plan's saved context globals (the plan save area's own part: window, change counter,
// context values, undo, scale and stories).
DbGlobals& SavedPlanGlobals();

// Creation and disposal. NewPlanDb always answers true; allocation failures show in the toolbox
// error and MemFullFlag.
bool NewPlanDb(WinRef ctxWindow, int16_t kind, int16_t sectionId);
void DisposePlanDb(int16_t kind);
void ResetPlanDbState(WinRef ctxWindow, int16_t kind, bool setContext, int16_t sectionId);
// The story list of a new plan: key counter 1, two entries (key 1; then the top entry at the default
// story height with key -31000). Only an existing list is reset.
void ResetStoryList();
// The StoryInfo of a section database: its one story numbered by the section window id, which is
// also the story key.
void InitSectStoryInfo(int16_t id, StoryInfo* info);
// The height of a new plan's first story, from the preferences.
double NewPlanStoryHeight();

// A database parked by StoreModel.
struct SavedModel {
  int32_t counts[kElemCountWords];
  tb::Handle handles[kElemHdlSlots];
  int32_t camSet;
  int16_t bottom;
  int16_t top;
  int16_t current;
  int16_t keyCounter;
  tb::Handle stories;
};

void SaveModelCounts(SavedModel* saved);
// Moves the handles into saved and clears the tables; with newEmpty gives the database new empty
// tables and an initialised record heap. False (everything put back, MemFullFlag set) when memory
// runs short.
bool SaveModelHandles(SavedModel* saved, bool newEmpty);
// Moves the story numbers, key counter and story list into saved; with newEmpty the database gets a
// new empty list. False when that fails: the list is then in use again (saved still names it) and
// MemFullFlag is set.
bool SaveModelStories(SavedModel* saved, bool newEmpty);
void ClearModelTables();
void RestoreModelCounts(const SavedModel* saved);
void RestoreModelHandles(SavedModel* saved);
void RestoreModelStories(SavedModel* saved);
void ClearLongs(void* p, int32_t n);
void StoreModel(SavedModel* saved, bool newEmpty, bool withStories);
// Puts a parked database back; the tables in use are not disposed (the caller disposes them first).
void RestoreModel(SavedModel* saved, bool withStories);
