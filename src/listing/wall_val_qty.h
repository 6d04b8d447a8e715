// What a wall adds to its group's record of the running listing: the lengths of its faces, their
// surfaces with openings and the ends of abutting walls taken off, its volume, and the number and
// surface of its doors and windows; the same quantities go into the run's current element
// quantities for the wall's property components.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "listing/list_run.h"

// Adds wall wallInd (its record given) to record valueIndex (0-based) of the current run's wall
// values; nothing without a run or for a record the array does not hold.
void AddWallValQty(int32_t wallInd, int32_t valueIndex, const Wall* wall);
// Counts the wall's doors and windows into the record and, for those from the area limit on, takes
// their area (with the part's nominal extensions) off both surfaces and adds it to the record's door
// or window surface; surfaces end at 0 at the least.
void AddWallOpenings(const Wall* wall, int32_t valueIndex, double areaLimit, double* surfaceA, double* surfaceB);
// Frees the run's index of joined walls (gathered again when next needed). While the index lives it
// holds a pass over the wall outlines (walls/wall_geom_work.h WallNeighbourPass), so the run must end
// it: EmptyListValArrays and DisposeListValArrays do.
void FreeWallJoinIndex(ListRun* run);
