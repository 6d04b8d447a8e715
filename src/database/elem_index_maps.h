// The per-type old-to-new index maps of the element tables, which the copy and transform commands
// fill while records are renumbered, and their growth (with the mark arrays of the step) when a
// command adds records between its phases.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Gives every element type a map of count + 1 int32 slots (index 0 included), zeroed, reachable with
// GetElemMarkHdl. False when memory ran short; the maps made so far stay until DisposeElemIndexMaps.
bool NewElemIndexMaps();
void DisposeElemIndexMaps();

// One index map (int32 slots) or mark array (byte slots) brought up to count + 1 slots, the new slots
// zeroed; a handle that is not allocated, or one that is already large enough, is left alone. False
// when the handle cannot grow (it then keeps its old size and contents).
bool GrowIndexMap(tb::Handle* map, int32_t count);
bool GrowMarkHdl(tb::Handle* marks, int32_t count);
// Every existing index map, and every allocated mark array of the selected flags, brought up to the
// current record count + 1. A command that renews records in phases calls both between them so that
// records made in one phase can be mapped and marked in the next. The first handle that cannot grow
// raises MemFullFlag and the remaining handles are left as they are; false then.
bool GrowElemIndexMaps();
bool GrowElemMarks();
