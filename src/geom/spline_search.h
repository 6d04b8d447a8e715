// The working record and common steps of the numeric searches on splines: segment loading, result
// handles of global parameters and the secant search on a sign change.
//
// Results are global parameters (s - 1) + t of 1-based segment s, appended one double at a time to
// a caller's handle. A grow that fails ends the search with the results found so far.
#pragma once

#include <cstdint>

#include "geom/geom_types.h"
#include "geom/splines.h"

struct SplineSearch {
  Coord pt;            // the circle's centre or the given point
  double len;          // the circle's radius or the chord length
  CubicCoeffs c;       // the current segment
  double tol;
  Coord** points;
  SplineDir** dirs;
  int32_t count;       // results appended by this search
  double** params;
  int32_t seg;         // current segment, 1-based
  int16_t mode;
  bool failed;         // the result handle could not grow
};

void InitSplineSearch(SplineSearch* w, Coord** points, SplineDir** dirs, double** params);
// Number of segments of a spline (0 when it has fewer than two points, or one point open).
int32_t SplineSegCount(Coord** points, SplineDir** dirs, bool closed);
void LoadSplineSeg(SplineSearch* w, int32_t seg);
// Appends one value; false when the handle is nil or cannot grow.
bool AppendParam(double** params, double value);
// Appends (seg - 1) + t; false (and w->failed) when the handle cannot grow.
bool AppendSplineParam(SplineSearch* w, double t);
int32_t ParamCount(double** params);
// Sets the handle to its first n values.
void TruncateParams(double** params, int32_t n);
void SortParams(double** params, int32_t from, int32_t to);

using SplineFunc = double (*)(SplineSearch* w, double t);
// Regula falsi on a bracket with a sign change: stops when |g| < 0.0001 or the bracket is below
// 1e-6. After 9594 steps without that the root is dropped (false), unless useLast is set, which
// takes the last estimate.
bool SecantSearch(SplineFunc g, SplineSearch* w, double t0, double t1, double g0, double g1,
                  bool useLast, double* root);
