// Spline queries on the Bezier blocks (BEZI) of the record heap: the points with their tangent
// directions and handle lengths, read into handles and handed to the spline geometry.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"

// The handle point of point i (0-based) of a BEZI block: point + lenNext * dir on the next side,
// point - lenPrev * dir otherwise. An unreadable block or an index outside the block gives (0, 0).
void GetBezierHandlePt(int32_t bezierMemo, int32_t i, bool nextSide, Coord* out);

// Nearest point of a whole spline to pt. memoInd is the spline's BEZI block, negated for a closed
// spline. Gives the global parameter, the point and the unit tangent there; 0 when the block cannot
// be read.
double NearestOnSpline(int32_t memoInd, const Coord* pt, Coord* outPt, Coord* outTangent);
