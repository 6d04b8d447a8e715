// The Adjust command of the Edit menu: every selected wall, Wall2, line and arc is extended or cut back so
// that one of its ends lies on the reference, in one undo step (1040). The side that remains is the
// one where more of the selected walls, Wall2s and lines have their midpoints (on equal counts the
// reference's positive side).
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

void DoAdjustCmd();

// P is the point on the reference, D points from the reference towards the side that is cut away.
// A line or wall with both ends on that side (within 0.0001) is deleted; otherwise the copy that
// replaces it keeps its unique id and has its end on the cut side moved to P. An arc is never
// deleted: its copy gets a new id and the end on D's turning side moves to P.
void AdjustLine(int32_t line, Coord p, Coord d);
void AdjustWall(int32_t wall, Coord p, Coord d);
// The same for a straight or curved Wall2 (its widths stay as they are); polygonal ones are left alone.
void AdjustWall2(int32_t wall2, Coord p, Coord d);
void AdjustArc(int32_t arc, Coord p, Coord d);
