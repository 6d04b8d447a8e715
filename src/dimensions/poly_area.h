// The area of polygon elements (fills, slabs, rooms, roofs) from their POLY block: the first contour
// is the outline, the others are holes, and arc edges add or remove their circular segment. Also the
// area text of a fill.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"

// The polygon reference inside element records: the POLY block's heap index, its counts and the last
// computed area (kept by fills).
using ElemPolyRef = PolySubRec;

// Signed area of contour k (1-based) of the polygon, arc segments included: positive for a
// counter-clockwise contour. 0 for a missing block, a contour number outside the block or contour
// ends that do not lie within its points.
double CalcContourArea(const ElemPolyRef* poly, int32_t contour);
// The covered area: the outline's absolute area less the absolute areas of the holes.
double CalcPolyArea(const ElemPolyRef* poly);

// Recomputes the fill's area (kept in its polygon reference) and writes it into the fill's area Note
// in the area unit of the current dimension standard; nothing when the fill shows no area or the
// Note index lies outside the Note table.
void UpdHatchAreaText(int32_t hatchInd);
