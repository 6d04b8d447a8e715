// The binding of placed doors, windows, objects, lamps and rooms to the loaded library.
//
// An element names its library part by an index into the loaded part list. A plan file carries the
// titles behind those indices (the library part list: a name pool of entries, each an int32 part
// kind and the title as a length-prefixed string, and an index of int32 offsets of the entries, one
// per part index from 1), so that the elements can be bound again, by title and kind, to whatever
// library is loaded when the plan is read. The same binding by title keeps the elements of the open
// plan on their parts when the library is loaded again (library/lib_reload.h).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The library part list of the loaded library (parts 1 .. count) as two new handles. False (both
// nil) when memory is short; true with both nil when no part is loaded.
bool BuildLibPartList(tb::Handle* names, tb::Handle* index);

// Binds the elements of the database in use to the loaded library by the titles the plan's library
// part list gives for their present part indices (library/lib_reload.h: RemapElemParts); parts the
// library lacks become missing entries, reported for live elements. An index of 0 stays 0; an index
// beyond the list, or whose entry's offset or title does not lie inside the pool, becomes 0. Nothing
// changes without a list. bindFlag also clears the elements' evaluated-data keys. The number of
// elements bound.
int32_t BindLibPartList(tb::Handle names, tb::Handle index, int16_t bindFlag);
