// The spline tool on a selected spline: a point or a tangent handle is dragged to a new place (a
// point dropped onto another point merges them as the vertices of a closed contour merge), or a
// click on a segment inserts a point there without changing the curve. Each edit replaces the
// spline by a new record with its own BEZI block.
//
// Sub-indices as the plan registers them: a point number below 10000; 20000 + i the handle of point
// i towards the next point; 10000 + i the handle of point i + 1 towards point i (the second control
// point of the segment that starts at point i).
#pragma once

#include <cstdint>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

void EditSplinePoint(int32_t index, int16_t sub);
// The segment of the spline within tol of the click: the number of its end point (1..count), 0 when
// the click is off the curve or the spline cannot be read.
int32_t SplineSegmentAt(int32_t index, Coord click, double tol);
// The new spline's index (0 when nothing was made); a is the end point of the clicked segment.
int32_t InsertSplinePoint(int32_t index, int32_t a, Coord click);

bool InputNaturalSplinePoint(const std::vector<Coord>& pts, int32_t point, bool closed, Coord* out);
bool InputSplinePoint(const std::vector<Coord>& pts, const std::vector<SplineDir>& dirs, int32_t i, bool closed,
                      Coord* out);
bool InputSplineHandle(const std::vector<Coord>& pts, const std::vector<SplineDir>& dirs, int32_t i, bool nextSide,
                       bool closed, Coord* out);

// Point p (already at its new place) merged with another point at the same place: 0 none, a negative
// count of removed points, 1 when the spline would degenerate (nothing changed).
int32_t MergeSplinePoints(std::vector<Coord>* pts, std::vector<SplineDir>* dirs, int32_t p);
// Removes the points first..last-1 (keepOuter) or all but them; VertexShift and EditedItem's part
// follow.
void RemoveSplineRun(int32_t first, int32_t last, std::vector<Coord>* pts, std::vector<SplineDir>* dirs,
                     bool keepOuter);
// The handle of a point on its next side (or its previous side).
Coord SplineHandlePt(Coord pt, const SplineDir& dir, bool nextSide);
// A handle of point i dropped at p: its length, and its direction unless p lies on the point.
void SetSplineHandle(SplineDir* dir, Coord point, Coord p, bool nextSide);
// Splits segment a-1 .. a (mod count) at parameter t: a new point a on the curve, the neighbours'
// handles shortened so that the curve keeps its shape.
void SplitSplineSegment(std::vector<Coord>* pts, std::vector<SplineDir>* dirs, int32_t a, double t);
