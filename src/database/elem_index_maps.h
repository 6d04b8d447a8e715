// The per-type old-to-new index maps of the element tables, which the copy and transform commands
// fill while records are renumbered.
#pragma once

// Gives every element type a map of count + 1 int32 slots (index 0 included), zeroed, reachable with
// GetElemMarkHdl. False when memory ran short; the maps made so far stay until DisposeElemIndexMaps.
bool NewElemIndexMaps();
void DisposeElemIndexMaps();
