// Where a spline meets a line, a segment, a circle, an arc or another spline, and where the tangent
// of a spline segment passes through a point or a point's perpendicular foot lies on it.
//
// Every search appends global parameters of the (first) spline to paramsHdl, a handle of doubles,
// and returns how many it appended; segments are 1-based. A result handle that cannot grow ends the
// search with what was found (the single-segment searches then answer 0).
#pragma once

#include <cstdint>

#include "geom/elem_edge.h"
#include "geom/geom_types.h"
#include "geom/splines.h"

int32_t SplineLineInters(Coord** points, SplineDir** dirs, bool closed, const LineSeg* line,
                         double** paramsHdl);
// Sets the handle to exactly the results of segment seg.
int32_t SplineSegLineInters(Coord** points, SplineDir** dirs, int32_t seg, const LineSeg* line,
                            double** paramsHdl);
int32_t SplineLineSegInters(Coord** points, SplineDir** dirs, bool closed, const LineSeg* seg,
                            double** paramsHdl);
int32_t SplineCircleInters(Coord** points, SplineDir** dirs, bool closed, const Circle* circle,
                           double** paramsHdl);
int32_t SplineSegCircleInters(Coord** points, SplineDir** dirs, int32_t seg, const Circle* circle,
                              double** paramsHdl);
int32_t SplineArcInters(Coord** points, SplineDir** dirs, bool closed, const Circle* circle,
                        const ElemEdge* edge, double** paramsHdl);
int32_t SplineSplineInters(Coord** points1, SplineDir** dirs1, bool closed1, Coord** points2,
                           SplineDir** dirs2, bool closed2, double** paramsHdl);
int32_t SplineSegSplineSegInters(Coord** points1, SplineDir** dirs1, int32_t seg1, Coord** points2,
                                 SplineDir** dirs2, int32_t seg2, double** paramsHdl);

// mode 0: the tangent line passes through pt; mode 1: pt's perpendicular feet. Not sorted.
int32_t SplineSegTangentParams(Coord** points, SplineDir** dirs, int32_t seg, const Coord* pt,
                               double** paramsHdl, int16_t mode);

// The tangent search measures flatness in screen pixels: the window layer installs a procedure that
// answers the current model units per pixel. Without one (or with an unusable answer) 0.01 is used.
using SplineScaleProc = double (*)();
void SetSplineScaleProc(SplineScaleProc proc);
