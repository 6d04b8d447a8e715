// Points, vectors and boxes of plan geometry.
//
// Two families do the same arithmetic because callers use both: the *Vect family takes its points by
// value, the *Coord family by pointer. Functions with an out record write it and also return it.
// Nothing here keeps state or allocates; out records may be the same as an input record.
#pragma once

#include <cstdint>

#include "geom/geom_tolerances.h"
#include "geom/geom_types.h"

// Construction.
Coord MakeCoord(Coord* out, double x, double y);
Coord SetCoord(Coord* coord, double x, double y);
LineSeg MakeLineSeg(LineSeg* out, Coord beg, Coord end);
LineSeg CoordsToLineSeg(const Coord* beg, const Coord* end, LineSeg* out);
Circle MakeCircle(const Coord* centre, Circle* out, double radius);
void SetBox(Box* box, double xMin, double yMin, double xMax, double yMax);
void SetBoxToCoord(const Coord* pt, Box* box);
void FCoordToCoord(Coord* dst, const FCoord* src);
void CoordToFCoord(FCoord* dst, const Coord* src);
void FBoxToBox(Box* dst, const FBox* src);
void BoxToFBox(FBox* dst, const Box* src);

// Vectors by value.
Coord AddVect(Coord* out, Coord a, Coord b);
Coord SubVect(Coord* out, Coord a, Coord b);
Coord DirVect(Coord* out, Coord a, Coord b);  // b - a
Coord MulVect(Coord* out, Coord v, double k);
Coord PerpVect(Coord* out, Coord v);           // turned by +90 degrees
Coord UnitVect(Coord* out, double dx, double dy);  // (1, 0) when not longer than LenEps
double LenVect(double dx, double dy);
double DotVect(Coord a, Coord b);
double CrossVect(Coord a, Coord b);  // positive when b lies counter-clockwise of a
double DirVectLen(Coord a, Coord b);
double DistVect(Coord a, Coord b);
bool EqualVect(Coord a, Coord b);
Coord ProjToLine(Coord* out, Coord p, Coord lineBeg, Coord lineEnd);
Coord MirrorVect(Coord* out, Coord lineBeg, Coord lineEnd, Coord p);

// Points by pointer.
Coord AddCoord(Coord* out, const Coord* v, const Coord* p);
Coord DiffCoord(Coord* out, const Coord* a, const Coord* b);
Coord MidCoord(const Coord* a, const Coord* b, Coord* out);
void ScaleCoord(Coord* v, double k);
void ScaleCoordAround(const Coord* centre, Coord* pt, double k);
double CoordLen(const Coord* v);
Coord NormCoord(Coord* out, const Coord* v);  // (1, 0) when not longer than LenEps
double DistCoord(const Coord* a, const Coord* b);
bool EqualCoord(const Coord* a, const Coord* b);  // the system's test for one and the same point
bool SameCoord(const Coord* a, const Coord* b);   // exact identity (within LenEps)
Coord PolarCoord(const Coord* centre, Coord* out, double dist, double ang);
Coord PolarVect(Coord* out, Coord centre, double ang, double dist);  // PolarCoord by value
Coord RotVect(const Coord* v, Coord* out, double sinA, double cosA);
Coord RotCoordAround(const Coord* centre, const Coord* pt, Coord* out, double sinA, double cosA);

// Boxes.
bool CoordInBox(const Coord* pt, const Box* box);     // edges inside, no tolerance
bool CoordInBoxEps(const Coord* pt, const Box* box);  // widened by InterEps
bool CoordInBoxTol(const Coord* pt, const Box* box, double tol);
Box LineSegBox(const LineSeg* seg, Box* out);
void AddCoordToBox(Box* box, const Coord* pt);
void CalcCoordsBox(int32_t n, const Coord* coords, Box* box, bool init);
void AddCircleToBox(Box* box, const Coord* centre, double radius);
void InsetBox(Box* box, double dx, double dy);
void OffsetBox(Box* box, double dx, double dy);
void UnionBox(const Box* src, Box* dst);
void UnionBoxes(const Box* a, const Box* b, Box* out);
bool SectBox(const Box* a, const Box* b, Box* out);
bool IsEmptyBox(const Box* box);
bool EqualBox(const Box* a, const Box* b);
bool EqualBoxEps(const Box* a, const Box* b);
