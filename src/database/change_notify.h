// Change notification: what one element change tells the caches that depend on the plan (wall
// crossings, the add-on change log, the 3D and redraw update flags) and the bookkeeping of the
// database context that the window code reads (changed flag, change counter, last-change time).
#pragma once

#include <cstdint>

#include "database/elem_head.h"

// The update flags that the 3D and redraw code read.
struct UpdateFlagsRec {
  uint8_t model3D;       // set for a change that the 3D model must take
  uint8_t hatchChanged;
  uint8_t roomChanged;
  uint8_t roomChanged2;  // a copy of roomChanged for the redraw code
};
UpdateFlagsRec& UpdateFlags();
// The program's model-changed byte.
uint8_t ModelChanged();
void SetModelChanged(uint8_t on);

// The change bookkeeping of the current database context; the window code saves and restores it
// with the context.
struct DbChangeRec {
  uint8_t winChanged;       // the window's plan differs from its file
  int32_t changeCount;      // counted changes for the autosave check
  uint32_t lastChangeTime;  // stamp time of the last change
};
DbChangeRec& CurDbChange();
void SetWinChanged();
// A number that moves on with every element change logged or notified (in any database context): the
// drawing compares it with the number at which a window's display lists were recorded, so that lists
// older than the plan are never replayed.
uint32_t PlanChangeSerial();
// The number PlanChangeSerial had at the last change made while the floor plan's database was the
// current one (the section windows compare it with the number at their last rebuild).
uint32_t FloorPlanChangeSerial();
// Moves the number on for a change made without logging (the undo replay).
void NotePlanChange();

// The kind of the front window, which the window code supplies; while no procedure is set the front
// window is taken to be the one whose database is current.
using FrontWinKindProc = int16_t (*)();
void SetFrontWinKindProc(FrontWinKindProc proc);
int16_t FrontWinKind();

// The code that names a kind of element in changes and settings: for codes 3 to 26 the tool code of
// the tool that makes such elements (3 wall ... 26 camera); 401 picture, 402 dimension text, 406
// virtual symbol, 410 wall of the second kind.
using ChangeCode = int16_t;

// The type code of a change code for the notification (walls, columns, openings, objects, lamps,
// slabs, roofs, section markers, hidden roof edges and Wall2s); 0 otherwise. Code 19 sets *roomFlag,
// code 20 *hatchFlag (either may be null).
ElemTypeCode ChangeCodeToType(ChangeCode code, uint8_t* hatchFlag, uint8_t* roomFlag);
// Tells the dependent caches that element ind of the type changed.
void NotifyElemChange(ElemTypeCode type, int32_t ind, bool set3DFlag);

// What the listings keep of their scope follows the plan: an element change, a room change and a
// change of the selection list are told to them through this table (filled at start-up; the core
// alone tells nobody).
struct ListChangeHooks {
  void (*elemsChanged)();
  void (*roomsChanged)();
  void (*selChanged)();
};
void SetListChangeHooks(const ListChangeHooks& hooks);  // a null entry: nobody is told
const ListChangeHooks& GetListChangeHooks();
// Tells the listings that the selection list changed.
void NoteSelListChange();

// Clears the update flags, the model-changed byte and the context's bookkeeping (a new database).
void ResetChangeNotify();
