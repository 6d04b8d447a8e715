// The point lists of a stored polygon (geom/poly_prim_points.h) read from its POLY block.
#pragma once

#include <cstdint>

#include "geom/poly_prim_points.h"

// Flattens the POLY block polyMemo of the record heap, whose owner says it holds pointCount points
// in contourCount contours with arcCount arcs; counts that the block does not hold are a fault
// (kPolyPointsBad in *result). True on success.
bool PolyToPrimPoints(int32_t contourCount, int32_t arcCount, int32_t polyMemo, int32_t pointCount, bool withMap,
                      PrimPoints* out, int16_t* result = nullptr);
