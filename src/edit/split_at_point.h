// Splitting one element at a point, the lookup of the slab piece that holds a point after a split,
// and the label follow-up of every piece-making command.
//
// The splitting functions run inside an undo step that the caller opened, with the index maps made
// (NewElemIndexMaps). When the split log exists (database/split_log.h) each split element gets a
// record {change code, keepFirst, first piece, second piece} and minus its record number in its
// table's index map; the first piece holds the element's begin, the second its end. A copy or a log
// record that cannot be had leaves the element as it was (MemFullFlag tells the caller).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The slab piece of the split-log record at 0-based slot `slot` that holds the point (inside or on
// its boundary), else the piece whose first contour's mean vertex is nearest; 0 when the log is
// absent or empty, and 0 with a beep when the record is not a slab's.
int32_t FindSlabPieceAt(Coord pt, int32_t slot);
