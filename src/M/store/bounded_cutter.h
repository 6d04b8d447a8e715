// The bounded-plane cutter: cuts one body with a bounded half-space record (kind 0x0020): the
// positive side of the main plane, limited to the slab between the second plane and, unless the
// record has kind 0x0040, the depth plane parallel to it. Its faces (face 0 the main plane, face 1 the
// second plane, face 2 the depth plane) meet in fold lines along the record's edge direction; the
// cutter runs the prism cutter's engine over them as an open outline face 1, face 0, face 2.
#pragma once

#include <cstdint>

#include "M/store/CP/region_cut.h"
#include "M/store/cut_records.h"

namespace m3d {

CutResult CutBodyByBoundedPlane(const CutterEnv& env);

// Replaces a point of the region's surface by its unfolded coordinates: face code (-1 face 1, 0 face 0,
// 1 face 2; 2 and error 645 for a point off the surface), position along the unfolded outline (face 1
// below 0, face 0 from 0 to the depth, face 2 beyond), position along the edge direction.
void UnfoldCutPoint(const CutRec& rec, double* x, double* y, double* z);
// -1 below -0.5, 1 from 0.5 up, else 0.
int16_t RoundFaceCode(double code);
// The region of a bounded record; false for a record of another kind.
bool BoundedRegion(const CutRec& rec, CutRegion* region);

}  // namespace m3d
