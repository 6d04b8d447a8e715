// The quantities of a roof of stacked levels for the listings: the true (sloped) area of its faces
// between the levels plus the flat area of its top level when that level is closed, and the plan
// length of its base contour, from the roof's net (its vertices, their neighbours and the excluded
// connections).
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// Both outputs are set (0 first); nothing without both. A net that does not hold together (levels
// out of order or beyond the vertices, neighbour ranges outside the list, neighbours or excluded
// pairs naming no vertex) gives area 0, and the base contour's perimeter when the base is whole.
void CalcOldRoofNet(const OldRoof* roof, double* perimeter, double* area);
// The first level whose vertex range holds the vertex; 1 when none does.
int16_t GetNetVertLevel(int32_t vertex, const OldRoof* roof);
// Adds the area of the 3D triangle of vertices i, j, k (1-based into points), each at the height of
// its level.
void AddNetTriArea(int32_t i, int32_t j, int32_t k, const OldRoof* roof, const Coord* points, double* area);
