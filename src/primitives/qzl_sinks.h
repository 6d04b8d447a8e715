// The QZL 2D script writer as the plan drawers call it while the draw target is the writer's (9).
//
// The writer is not built yet: each call is noted in the stand-in log (base/standin_calls.h) under
// its name.
#pragma once

#include <cstdint>

#include "database/record_layouts.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

void QZLPutLine(const Line* line);
// Nothing for fewer than three points.
void QZLPutPolyline(int16_t pen, int16_t lineType, int32_t count, const Coord* points, int16_t step);
// Angles in degrees; an axis ratio above 0 and not 1 writes an elliptic arc.
void QZLPutArc(int16_t pen, int16_t lineType, double axisRatio, Coord centre, double radius, double begDeg,
               double endDeg);
void QZLPutCircle(const Arc* circle);
void QZLPutSpline(const Spline* spline, const Coord* points, const SplineDir* items, int32_t count);
// A polygon fill with its contour (pens, contour line type, fill index, the polygon with its arcs).
void QZLPutPolyFill(int16_t contourPen, int16_t fillPen, int16_t lineType, int16_t fillInd, int32_t nContours,
                    const Coord* coords, const int32_t* ends, int32_t nArcs, const PolyArc* arcs);
// A placed picture: its record-heap picture, the angle in [0, 2 pi) and the anchor and opposite corner.
void QZLPutPicture(int32_t pictMemo, double angle, Coord anchor, Coord corner);
