// The binding of placed doors, windows, objects, lamps and rooms to the loaded library.
//
// An element names its library part by an index into the loaded part list. A plan file carries the
// titles behind those indices (the library part list: a name pool of entries, each an int32 part
// kind and the title as a length-prefixed string, and an index of int32 offsets of the entries, one
// per part index from 1), so that the elements can be bound again, by title and kind, to whatever
// library is loaded when the plan is read. The same binding by title keeps the elements of the open
// plan on their parts when the library is loaded again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"

// The library part list of the loaded library (parts 1 .. count) as two new handles. False (both
// nil) when memory is short; true with both nil when no part is loaded.
bool BuildLibPartList(tb::Handle* names, tb::Handle* index);

// The titles behind part indices: entry i - 1 holds the title of part index i (empty: no usable
// title).
using PartTitles = std::vector<std::string>;
// The titles of a library part list; an index entry whose offset or name does not lie inside the
// pool gives an empty title. An empty list for nil or empty handles.
PartTitles LibPartListTitles(tb::Handle names, tb::Handle index);
// The titles of the loaded parts.
PartTitles LoadedPartTitles();

// Binds every door, window, object, lamp and room of the current database (live or kept for undo)
// to the loaded part of its table's kind whose title titles gives for its present index (missing
// parts are added, and reported for live elements). An index of 0 stays 0; an index beyond titles
// or with an empty title becomes 0. Nothing changes when titles is empty. clearSlot also clears the
// elements' evaluated-data keys. Changed records get their checksum again. The number changed.
int32_t RebindPlacedParts(const PartTitles& titles, bool clearSlot);

// Binds the plan's library part list to the loaded library (RebindPlacedParts with its titles);
// bindFlag clears the evaluated-data keys as well.
int32_t BindLibPartList(tb::Handle names, tb::Handle index, int16_t bindFlag);
