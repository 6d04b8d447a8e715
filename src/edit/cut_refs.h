// Cut references of the split and adjust commands and their side tests.
#pragma once

#include "geom/geom_types.h"

// Whether a point on the segment's line lies between its ends: DotVect(point - begin, point - end)
// below 1e-8 with the ends included, below -1e-8 with them excluded.
bool IsWithinSeg(Coord pt, LineSeg seg, bool inclusive);
