// Walking along a spline: points at equal chord distances, the vertices of a polyline that follows
// it within a deviation, and the breakpoints that split it into pieces each close to one circular
// arc.
//
// The walks go segment by segment forward (from the first point) or backward, and append global
// parameters to paramsHdl, a handle of doubles; they return how many they appended.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/splines.h"

// start: the first point (centre) and the chord length (radius), which must be positive.
int32_t DivideSplineByChord(Coord** points, SplineDir** dirs, bool closed, bool forward,
                            const Circle* start, double** paramsHdl);
// tol must be positive.
int32_t FlattenSpline(Coord** points, SplineDir** dirs, bool closed, bool forward, double tol,
                      double** paramsHdl);
int32_t SplineToArcs(Coord** points, SplineDir** dirs, bool closed, bool forward, double tol,
                     double** paramsHdl);
// Whether the piece from t0 to t1 (end points p0, p1) is close enough to one arc; valid tells
// whether centre was set.
bool FitArcToPiece(Coord** points, SplineDir** dirs, double t0, double t1, Coord p0, Coord p1,
                   Coord* centre, bool* valid);

// The plan's arc segmentation tolerance (a model length, 0.001 or more) comes from the plan
// settings through this procedure; without one 0.001 is used.
using ArcFitTolProc = double (*)();
void SetArcFitTolProc(ArcFitTolProc proc);
double GetArcFitTol();
