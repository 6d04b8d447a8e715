// The per-type old-to-new index maps of the element tables, which the copy and transform commands
// fill while records are renumbered.
#pragma once

// Gives every element type a map of count + 1 int32 slots (index 0 included), zeroed, reachable with
// GetElemMarkHdl. False when memory ran short; the maps made so far stay until DisposeElemIndexMaps.
bool NewElemIndexMaps();
void DisposeElemIndexMaps();
// Gives every existing map count + 1 slots again after a command added records, the new slots
// zeroed; false (MemFullFlag raised) when a map cannot grow. A command that renews records in
// phases calls it between them so that records made in one phase can be mapped in the next.
bool GrowElemIndexMaps();
