// Splines: chains of cubic Bezier segments through their points.
//
// Each point carries a SplineDir: the tangent direction at the point and the lengths of the two
// handles on either side. Segment i runs from point i to point (i + 1) mod count. A global parameter
// t has the segment index as its integer part and the position in the segment as its fraction.
// Points and directions travel in handles (16 and 24 bytes an entry); the usable count is what
// both handles hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/geom_types.h"

struct SplineDir {
  double lenPrev;  // handle towards the previous point
  double lenNext;  // handle towards the next point
  double dirAng;   // tangent direction, radians
};

static_assert(sizeof(SplineDir) == 24 && offsetof(SplineDir, lenNext) == 8 &&
              offsetof(SplineDir, dirAng) == 16);

// Polynomial form of one segment: x(s) = c0x + c1x*s + c2x*s^2 + c3x*s^3, y alike.
struct CubicCoeffs {
  double c0x, c0y, c1x, c1y, c2x, c2y, c3x, c3y;
};

void CalcBezierCoeffs(Coord p0, Coord p1, Coord p2, Coord p3, double* c0x, double* c0y, double* c1x,
                      double* c1y, double* c2x, double* c2y, double* c3x, double* c3y);
void BezierFromPoly(Coord* p0Out, Coord* p1Out, Coord* p2Out, Coord* p3Out, double x0, double y0,
                    double ax, double ay, double bx, double by, double cx, double cy);

// Control points of segment (i, j); the caller keeps i and j below the point count.
void GetSplineSegCtrl(Coord** points, SplineDir** dirs, int32_t i, int32_t j, Coord* p0, Coord* p1,
                      Coord* p2, Coord* p3);
void GetSplineSegCtrlArr(const Coord* points, const SplineDir* dirs, int32_t i, int32_t j,
                         Coord* ctrl);
void GetSplineHandles(const Coord* pt, const SplineDir* dir, Coord* prevOut, Coord* nextOut);
void InitSplineDir(const Coord* pt, SplineDir* dirOut, const Coord* prevPt, const Coord* nextPt);

// Smooth directions and handle lengths for a chain of count points. An open chain keeps the
// lenNext and dirAng of its first point and the lenPrev and dirAng of its last point as end
// conditions. False, nothing changed, when the work memory cannot be had.
bool CalcSplineDirs(const Coord* points, SplineDir* dirs, int32_t count, bool closed);
bool CalcSplineDirsHdl(Coord** pointsHdl, SplineDir** dirsHdl, int32_t count, bool closed);

// From n points (handles of n doubles) the polynomial coefficients a, b, c of x and y of each of
// the n - 1 segments: x(s) = x_j + a*s + b*s^2 + c*s^3. A closed chain is passed with its first
// point repeated at the end.
void SolveSplineTangents(bool open, bool mirrorEnds, int32_t n, double** x, double** y, double** ax,
                         double** ay, double** bx, double** by, double** cx, double** cy,
                         double startDx, double startDy, double endDx, double endDy);

// The number of points that both handles hold.
int32_t GetSplinePointCount(Coord** points, SplineDir** dirs);
void GetSplineSegCoeffs(Coord** points, SplineDir** dirs, int32_t i, int32_t j, CubicCoeffs* out);
Coord EvalCubic(const CubicCoeffs* c, double s);
Coord EvalCubicDeriv(const CubicCoeffs* c, double s);

// An integer t evaluates at the end of the previous segment; t at or below 0 gives the first point.
Coord EvalSplineCoord(Coord** points, SplineDir** dirs, Coord* out, double t);
Coord EvalSplineTangent(Coord** points, SplineDir** dirs, Coord* out, double t, bool atEnd,
                        bool unit);

double NearestOnCubic(const Coord* pt, const CubicCoeffs* coeffs);
// seg is 1-based (points seg - 1 and seg mod count); out of range beeps three times.
double NearestOnSplineSeg(Coord** points, SplineDir** dirs, int32_t seg, const Coord* pt,
                          Coord* out);
// Nearest point of a whole spline: the global parameter, the point and the unit tangent there.
double NearestOnSplineHdl(Coord** points, SplineDir** dirs, bool closed, const Coord* pt,
                          Coord* outPt, Coord* outTangent);
