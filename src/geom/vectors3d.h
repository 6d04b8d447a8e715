// Points, vectors, lines, planes and spheres in space.
//
// The *Coord3D family takes pointers (several of these calls are handed to add-ons, so their
// argument order and results are fixed); the *Vect3D family takes and returns values. Out records
// may be the same as an input record.
#pragma once

#include "geom/geom_tolerances.h"
#include "geom/geom_types.h"

// By pointer.
void MakeCoord3D(Coord3D* out, double x, double y, double z);
double DotCoord3D(const Coord3D* a, const Coord3D* b);
void CrossCoord3D(const Coord3D* a, const Coord3D* b, Coord3D* out);
double NormCoord3D(const Coord3D* v, Coord3D* out);  // returns |v|; 0 (out untouched) when ~zero
bool NormXYZ(double* x, double* y, double* z);       // true: too short, nothing changed
void DiffCoord3D(const Coord3D* a, const Coord3D* b, Coord3D* out);
void MulCoord3D(const Coord3D* v, Coord3D* out, double k);
void AddScaledCoord3D(const Coord3D* base, const Coord3D* dir, double k, Coord3D* out);
bool EqualCoord3D(const Coord3D* a, const Coord3D* b);
bool IsParallel3D(const Coord3D* a, Coord3D* b, Coord3D* out);  // may rescale b in place

// By value.
Coord3D SetCoord3D(Coord3D* out, double x, double y, double z);
Coord3D Coord3DFrom2D(const Coord* pt, Coord3D* out, double z);
LineSeg3D MakeSeg3D(LineSeg3D* out, Coord3D beg, Coord3D end);
Tri3D MakeTri3D(Tri3D* out, Coord3D p1, Coord3D p2, Coord3D p3);
Coord3D AddVect3D(Coord3D* out, Coord3D a, Coord3D b);
Coord3D SubVect3D(Coord3D* out, Coord3D a, Coord3D b);
Coord3D DirVect3D(Coord3D* out, Coord3D a, Coord3D b);  // b - a
Coord3D MulVect3D(Coord3D* out, Coord3D v, double k);
double DotVect3D(Coord3D a, Coord3D b);
Coord3D CrossVect3D(Coord3D* out, Coord3D a, Coord3D b);
double LenVect3D(double x, double y, double z);
// The angles of direction (x, y, z): *first the angle of its projection onto the x-z plane from the
// z axis (negative for negative x), *second its angle to that plane (negative for negative y).
void VectToAngles(double* first, double* second, double x, double y, double z);
double DistVect3D(Coord3D a, Coord3D b);
Coord3D UnitVect3D(Coord3D* out, double x, double y, double z);  // (1, 0, 0) when ~zero
bool NearCoord3D(const Coord3D* a, const Coord3D* b);
Coord3D TriNormal3D(Coord3D* out, Coord3D p1, Coord3D p2, Coord3D p3);
void PlaneOf3Points(Coord3D* normal, double* d, Coord3D p1, Coord3D p2, Coord3D p3);
Coord3D ProjToLine3D(Coord3D* out, Coord3D p, Coord3D lineBeg, Coord3D lineEnd);
void RotCoord3DAround(const Coord* centre, const Coord3D* pt, Coord3D* out, double sinA,
                      double cosA);
void CoordOnPlane3D(const Coord* pt, const Plane3D* plane, Coord3D* out);
bool IsOnPlane3D(const Coord3D* pt, const Plane3D* plane);
bool IsOnLine3D(const Coord3D* pt, const LineSeg3D* seg);
double Det3(const Coord3D* a, const Coord3D* b, const Coord3D* c);  // a . (b x c)

bool LineLineInters3D(const LineSeg3D* seg1, const LineSeg3D* seg2, Coord3D* out);
bool SegSegInters3D(const LineSeg3D* seg1, const LineSeg3D* seg2, Coord3D* out);
bool LineSphereInters3D(const Sphere* sphere, const LineSeg3D* seg, LineSeg3D* out2);
int CircleSeg3DInters(const Circle* circle, const Plane3D* plane, const LineSeg3D* seg,
                      LineSeg3D* out2);
int CircleSeg3DIntersIn(const Circle* circle, const Plane3D* plane, const LineSeg3D* seg,
                        LineSeg3D* out2);
int CircleCircle3DInters(const Circle* circle1, const Plane3D* plane1, const Circle* circle2,
                         const Plane3D* plane2, LineSeg3D* out2);
// The point where the line through line->beg and line->end (unbounded both ways) meets the plane
// n . p = d: false, and out untouched, for a null argument, a line of no length, a plane without a
// normal or a line parallel to the plane (within the length tolerance).
bool LinePlaneInters3D(const LineSeg3D* line, const Plane3D* plane, Coord3D* out);
Coord3D LinePlaneInters3P(bool* found, Coord3D* out, Coord3D a, Coord3D b, Coord3D p1, Coord3D p2,
                          Coord3D p3);
double HeightOverLine(Coord lineBeg, Coord lineEnd, double slopeAng, Coord p);
