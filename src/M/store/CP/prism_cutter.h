// The prism cutter: removes from one body everything inside an infinite convex prism (a prism record:
// an outline extruded without end, both ways, along a direction). Polygons the prism crosses keep
// their parts outside it, polygons it passes through get a hole of its section, and where it enters a
// closed body the cut is closed with walls in its side faces.
//
// The outline is one that CheckPrismCut accepted: at least three points, counter-clockwise about the
// direction, convex. A side whose outline edge is too short to have a normal is absent.
#pragma once

#include <cstdint>

#include "M/store/CP/region_cut.h"
#include "M/store/cut_records.h"

namespace m3d {

CutResult CutBodyByPrism(const CutterEnv& env);
// The region of a prism record (side normals computed when the first is zero); false for a record
// that is no usable prism.
bool PrismRegion(const CutRec& rec, CutRegion* region);

}  // namespace m3d
