// The comparison tolerances shared by the whole geometry library.
//
// "Within e" means a difference strictly smaller than e; "at least e" means not smaller than e.
#pragma once

// Equal points, directions too short for an angle, the radius test of arcs, root acceptance of the
// spline searches, point-on-line and point-on-plane tests in 3D.
constexpr double CoordEps = 0.0001;
// Segment membership (boxes widened by it), parallel lines, circle contact, angle sweeps.
constexpr double InterEps = 1e-6;
// Widening of the angle range when a point is tested against an arc.
constexpr double AngEps = 1e-9;
// Zero length of a vector, exact identity of points, zero coefficients of the polynomial solvers.
constexpr double LenEps = 1e-12;

// Zero squared length in the pointer family of the 3D vectors.
constexpr double kSqLenEps3D = 1e-20;
// The fine tolerance: safe arctangent, equal 3D points, planarity, the XY line routines.
constexpr double kFineEps = 0.00001;
// Zero area: contour area, duplicate points after a cut, degenerate lines, coplanarity.
constexpr double kAreaEps = 1e-10;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kHalfPi = 1.57079632679489661923;
