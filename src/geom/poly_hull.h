// Orientation of point lists and the convex hull of one or two of them, for the editing commands
// that merge outlines.
//
// Orientation sums follow the geometry library's rule: the sum of (x_i - x_(i-1)) (y_i + y_(i-1))
// over a closed list is positive for a clockwise list.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/geom_types.h"

// Where the points of pts[0 .. n) (from pts[1] with skipFirst) lie against the line a x + b y + c = 0,
// within 0.0001: 0 all on it, 1 all on its positive side or on it, 2 all on its negative side or on
// it, 4 on both sides.
int16_t ClassifyPointsToLine(const Coord* pts, int32_t n, double a, double b, double c, bool skipFirst);

// With orient, each given list is reversed in place when it runs clockwise. With both lists and hull
// given, the convex hull of their points is walked counter-clockwise from the point of smallest x
// (list 1 before list 2) into hull, whose last point repeats the first; *hullCount is the index of
// that closing point. True when the walk returned to its start; the walk gives up after n1 + n2 + 1
// points, so repeated points cannot keep it going.
bool OrientAndHullPolys(Coord* pts1, Coord* pts2, int32_t n1, int32_t n2, bool orient, int32_t* hullCount,
                        std::vector<Coord>* hull);
