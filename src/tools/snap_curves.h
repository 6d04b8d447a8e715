// Curves that edge snapping meets besides lines and circles: the ellipse of an arc or circle record,
// read from the same fields and under the same conditions as the plan drawing draws it, so that a
// snapped point lies on the drawn curve; and a root search along a curve's parameter for the crossings,
// perpendicular feet and tangent points that have no closed form.
#pragma once

#include <functional>
#include <vector>

#include "database/record_layouts.h"
#include "geom/geom_types.h"

// The ellipse of an Arc or Circ record: the point at parameter t is the centre plus (radius cos t,
// across sin t) turned by rot. Plain circles have across = radius and rot = 0.
struct RecEllipse {
  Coord centre;
  double radius;  // along the axis: the record's first radius
  double across;  // the radius divided by the axis ratio
  double rot;     // the axis direction; 0 when the record's turn is 0.0001 or less, as drawn
};

// The record is drawn as an ellipse: its ellipse flag is set and its axis ratio is neither 1 nor
// below 0.0001 in size.
bool IsEllipticRec(const Arc& rec);
RecEllipse EllipseOfRec(const Arc& rec);
// An elliptic Arc record drawn whole (its second flag byte).
bool IsWholeEllipseRec(const Arc& rec);

Coord EllipsePt(const RecEllipse& e, double t);
Coord EllipseDeriv(const RecEllipse& e, double t);
// The parameter of a point (its angle in the ellipse's own frame), in [0, 2 pi).
double EllipseParam(const RecEllipse& e, Coord p);
// Below 0 inside, 0 on the ellipse, above 0 outside; meaningless for a flat ellipse.
double EllipseImplicit(const RecEllipse& e, Coord p);
// A radius of (nearly) 0 or not finite: the ellipse is a segment or nothing, and no edge.
bool IsFlatEllipse(const RecEllipse& e);
// Where the ray from the centre towards p meets the ellipse; false at the centre or for a flat one.
bool EllipseRayPt(const RecEllipse& e, Coord p, Coord* out);
// The crossings of the ellipse with the unbounded line through line.beg and line.end.
void EllipseLineCrossings(const RecEllipse& e, const LineSeg& line, std::vector<Coord>* out);
// The parameter t lies on the arc from begPar running sweep counter-clockwise (ends included).
bool IsParInRange(double t, double begPar, double sweep);

// The parameters in [t0, t1] where f changes sign between two of steps equal pieces (refined by
// bisection) or is 0 at a piece's start. periodic: f(t1) = f(t0), so t1 is not tested again.
void CurveRoots(double t0, double t1, int steps, bool periodic, const std::function<double(double)>& f,
                std::vector<double>* roots);
// The points of the ellipse where f (a function of the plane, 0 on another curve) is 0.
void EllipseCrossings(const RecEllipse& e, const std::function<double(Coord)>& f, std::vector<Coord>* out);
// The points of the ellipse whose normal passes through from (perpendicular feet, mode 1) or whose
// tangent passes through it (mode 0).
void EllipseFeetOrTangents(const RecEllipse& e, Coord from, int mode, std::vector<Coord>* out);
