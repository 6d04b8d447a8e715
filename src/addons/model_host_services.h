// Services of the model side that the 3D views and add-ons share: the openings of a wall as ranges
// along it, so that the 3D drawing can give a hole's edges the opening's element id.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"
#include "views3d/body_edges.h"

// The doors and then the windows of wall wallInd (an index of the floor plan's wall table) as ranges:
// along the wall from the begin of its reference line (straight walls: origin the begin point, dir the
// unit direction), or as angles about the arc centre (curved walls: origin the centre; angles within
// -pi..pi, a range that passes pi marked angular and running past pi); each widened by 0.001 on either
// side and, in height, from the sill less 0.001 to the opening's top plus 0.001; the element id is the
// opening's unique id. 0, or -1111 for a wall index outside the table or a dead wall (nothing listed).
int16_t GetWallOpeningRanges(int32_t wallInd, Coord3D* origin, Coord3D* dir, std::vector<OpeningRange>* list);

