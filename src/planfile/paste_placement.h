// Placing pasted or merged elements: the user clicks a reference point and then its new place, and
// the new elements move by the difference. Paste hands it to the plan merge as
// its placement procedure (planfile/plan_merge.h).
#pragma once

#include "geom/geom_types.h"

// The box of the new elements (model units); true when placed, false when the user cancelled either
// point.
bool PlacePastedElems(double xmin, double ymin, double xmax, double ymax);
// A pasted picture's place: the user clicks a reference point and then its new place (prompts "521"
// 8 and 9); offset is the move between them (model units). False when the user cancelled.
bool PlacePastedPicture(Coord* offset);
