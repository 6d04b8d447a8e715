// The transform commands given in the 3D window are carried out in the floor plan, whose database
// holds the elements: the list of picked elements (Edit3DEntry) is selected there, the current edit
// transformation is applied once or count times inside one undo step, and each entry's new index is
// written back for the 3D window's code.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// One picked element of the 3D window. type: 10 wall, 11 window, 12 door, 13 object, 14 lamp, 15
// slab, 16 old roof, 17 new roof, 42 column, 45 wall of the second kind; subIndex always 1; pos the
// selection position it was made from; newIndex written by the plan-side operation.
struct Edit3DEntry {
  int16_t type;
  int16_t subIndex;
  int32_t index;
  int32_t pos;
  int32_t newIndex;
};

// The number of whole entries the list handle holds, at most n; entry i (from 0) read and written.
int32_t Edit3DCount(int32_t n, tb::Handle list);
Edit3DEntry Edit3DEntryAt(tb::Handle list, int32_t i);
void PutEdit3DEntry(tb::Handle list, int32_t i, const Edit3DEntry& e);

// Sets the selected flag of every listed element of a listed type (other types and indexes outside
// their table are passed over): 3 when a window or door is listed, else 1. The list holds n entries
// (fewer when the handle is shorter).
int16_t SelectEdit3DList(int32_t n, tb::Handle list);
// The selected windows 1..nWind and doors 1..nDoor transformed within their walls.
void XformOpenings3D(int32_t nWind, int32_t nDoor, bool withElev, bool inPlace, int16_t kind);
// The current edit transformation applied count times (the multiply settings' distribute flag
// divides it into count steps) to the listed elements of the floor plan, in one undo step named
// undoName; in place each entry's newIndex gets the index of its renewed record, else its own. False
// without a floor plan window or when memory ran out (the step is then taken back).
bool RepeatXformInPlan(int16_t undoName, int32_t listed, tb::Handle list, int32_t count, bool inPlace);
