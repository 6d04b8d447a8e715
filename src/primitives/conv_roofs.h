// Pivot-line roofs become either a roof body (polygon, top plane, pivot line and the angle of each
// edge face) or, when their edges are plain vertical cuts, a slab with a height per point.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

// Converts the roof (a copy of the record at index). A roof whose pivot line has no length, whose
// plane stands vertical, or whose stored polygon is damaged is left out with a report line. False
// only when memory fails (the pass stops).
bool Conv_NewRoofs(const NewRoof& roof, int32_t index);
// The pivot-line roof converter of the pass.
bool ConvNewRoofElem(int32_t index);
