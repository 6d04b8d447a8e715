// Real roots of quadratics and cubics, the value range of a cubic piece and the deviation of a
// cubic piece from its chord.
//
// Roots that do not exist are set to 1.1e9; a value of 1e9 or more counts as no root.
#pragma once

#include "geom/geom_types.h"
#include "geom/splines.h"

constexpr double kNoRoot = 1.1e9;
constexpr double kRootLimit = 1e9;

// a t^2 + b t + c = 0. With all three (near) zero every t solves it: 0 and 1 are answered.
int SolveQuadratic(double* r0, double* r1, double a, double b, double c);
// a3 t^3 + a2 t^2 + a1 t + a0 = 0, roots ascending; a double root counts once.
int SolveCubic(double* r0, double* r1, double* r2, double a3, double a2, double a1, double a0);

// Smallest and largest value of c0 + t(c1 + t(c2 + t c3)) for t between t0 and t1.
void CubicRange(double* min, double* max, double c0, double c1, double c2, double c3, double t0,
                double t1);
// The box of the curve piece between t0 and t1.
void CalcBezierBox(Box* box, Coord c0, Coord c1, Coord c2, Coord c3, double t0, double t1);
// The signed distances of the piece from its chord p0 p1 (left positive) at the points where it runs
// parallel to the chord: lo the most negative, hi the most positive, both starting at 0.
void CubicChordDeviation(const CubicCoeffs* coeffs, double* lo, double t0, double t1, Coord p0,
                         Coord p1, double* hi);
