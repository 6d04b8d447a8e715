// Direction angles, angle ranges, arc centres and the point-on-arc tests.
//
// Direction angles lie in [0, 2*pi); sweeps are signed, positive counter-clockwise. An angle range
// runs counter-clockwise from its begin to its end angle and passes through 0 when end <= begin.
#pragma once

#include <cstdint>

#include "geom/elem_edge.h"
#include "geom/geom_tolerances.h"
#include "geom/geom_types.h"

double CalcAng(const Coord* from, const Coord* to);  // 0 when the points are within CoordEps
double CalcSegAng(LineSeg seg);
double SafeArcTan2(double y, double x);  // (-pi, pi]; 0 when both are tiny
double SafeArcSin(double x);             // argument limited to [-1, 1]
int32_t RoundDbl(double x);              // half away from zero, clamped to the int32 range
double AngDiff(double a, double b);
double AddAng(double a, double b);
bool IsShortTurnCW(double a, double b);
double MidAng(double begAng, double endAng);
bool IsAngBetween(double begAng, double endAng, double ang);  // ends excluded
bool IsAngNearBeg(double begAng, double endAng, double ang);
double ChordAng(double chord, double radius);  // 100 when the chord reaches the diameter
double AngSweep(bool cw, double begAng, double endAng);
double ArcSweepOfCoords(const Coord* centre, const Coord* begPt, const Coord* endPt, bool cw);
double ArcSweepThru(const Coord* centre, const Coord* beg, const Coord* through, const Coord* end);
double ArcRelAng(const ElemEdge* edge, double ang);
double VectAngle(Coord u, Coord v);
double CornerAngle(Coord vertex, Coord p1, Coord p2);
bool IsParallelVect(Coord u, Coord v);

bool CalcArcCenter(const Coord* beg, const Coord* end, double arcAng, Coord* out);
bool IsCoordOnArc(const ElemEdge* edge, const Coord* pt);
bool IsCoordOnArcTol(const ElemEdge* edge, const Coord* pt, double tol);
