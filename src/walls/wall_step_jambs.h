// Stepped jambs of composite walls. A window or door may have a stepped jamb: from one face it runs
// in to the reveal depth, steps along the wall by the jamb shift and runs on to the other face. The
// block of wall between the step and the face on the step's side (the nose) projects into the
// opening; the skins on the nose's side wrap around it, each skin that fits running along the face
// over the nose and down its end to the step, the first skin that does not fit filling what is left.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// jambPts: the six jamb points of gap entry gapInd (JambPoints, walls/wall_body.h). side 1 for the
// left side of a body piece (the body lies toward the wall's end), 0 for the right side. mode 0 when
// the body piece beside the step is not empty; for an empty piece 2 when the piece's other side is
// plain or the two entries differ in their swapped byte, else 1.
void DrwStepJamb(int32_t gapInd, const Coord jambPts[6], int16_t mode, int16_t side);
