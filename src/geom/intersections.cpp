/*
 * Reduces each pair of plan shapes to one of three kernels: two infinite lines, a line with a full
 * circle, or two full circles. The segment and arc routines run a kernel first and then drop the
 * points that fall outside a segment's box or an arc's sweep, clearing one bit per point. An
 * ellipse goes through the line and circle kernel after a stretch that makes it round. Results
 * hold only when the return value says so, since failures can leave zeros or old values in the
 * output.
 */
#include "geom/intersections.h"

#include <algorithm>
#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"

double Det2(double a, double b, double c, double d) { return a * d - b * c; }

// Both lines are written e*x - a*y = h with their directions scaled so that |dx| + |dy| = 1; the
// determinant of the two directions then measures how far from parallel they are.
static bool IntersectLines(const LineSeg* seg1, const LineSeg* seg2, Coord* out, double minLen,
                           double parallelEps) {
  // Both segments are copied before the next line zeroes out, so out may be an end point of either
  // input.
  LineSeg l1 = *seg1, l2 = *seg2;
  MakeCoord(out, 0.0, 0.0);
  double dx1 = l1.end.x - l1.beg.x, dy1 = l1.end.y - l1.beg.y;
  double dx2 = l2.end.x - l2.beg.x, dy2 = l2.end.y - l2.beg.y;
  double s1 = std::fabs(dx1) + std::fabs(dy1);
  double s2 = std::fabs(dx2) + std::fabs(dy2);
  // Written as a negated >= so that a NaN length is refused along with a short one.
  if (!(s1 >= minLen) || !(s2 >= minLen)) return false;
  double e1 = dy1 / s1, a1 = dx1 / s1;
  double e2 = dy2 / s2, a2 = dx2 / s2;
  // Cramer's rule on the two line equations. For (0,0)-(2,0) and (1,-1)-(1,1): e1 0, a1 1, e2 1,
  // a2 0, so g is 1, h1 0 and h2 1, which gives the point (1, 0).
  double g = Det2(e1, -a1, e2, -a2);
  if (!(std::fabs(g) >= parallelEps)) return false;
  double h1 = e1 * l1.beg.x - a1 * l1.beg.y;
  double h2 = e2 * l2.beg.x - a2 * l2.beg.y;
  MakeCoord(out, Det2(h1, -a1, h2, -a2) / g, Det2(e1, h1, e2, h2) / g);
  return true;
}

bool LineLineInters(const LineSeg* seg1, const LineSeg* seg2, Coord* out) {
  return IntersectLines(seg1, seg2, out, InterEps, InterEps);
}

// minLen limits the segment lengths alone; the parallel limit is fixed at pi/180. Because
// directions are scaled by |dx| + |dy| and not to unit length, that limit means about 1 degree for
// lines along an axis and about 2 degrees for lines at 45 degrees.
bool LineLineIntersTol(const LineSeg* seg1, const LineSeg* seg2, Coord* out, double minLen) {
  return IntersectLines(seg1, seg2, out, minLen, 0.017453292519943295);
}

// The boxes are taken before out is written. A box test is enough for membership, as the point
// already lies on both lines.
bool SegSegInters(const LineSeg* seg1, const LineSeg* seg2, Coord* out) {
  Box b1, b2;
  LineSegBox(seg1, &b1);
  LineSegBox(seg2, &b2);
  if (!LineLineInters(seg1, seg2, out)) return false;
  return CoordInBoxEps(out, &b1) && CoordInBoxEps(out, &b2);
}

bool SegSegIntersTol(const LineSeg* seg1, const LineSeg* seg2, Coord* out, double tol) {
  Box b1, b2;
  LineSegBox(seg1, &b1);
  LineSegBox(seg2, &b2);
  if (!LineLineIntersTol(seg1, seg2, out, tol)) return false;
  return CoordInBoxTol(out, &b1, tol) && CoordInBoxTol(out, &b2, tol);
}

// Works from the foot of the perpendicular from the centre: slack is a distance added to the
// radius, while chordEps is compared with the squared half-chord.
static bool IntersectLineCircle(const Circle* circle, const LineSeg* line, LineSeg* out2,
                                double slack, double chordEps) {
  Circle c = *circle;
  LineSeg l = *line;
  Coord foot;
  ProjToLine(&foot, c.centre, l.beg, l.end);
  double d = DistCoord(&foot, &c.centre);
  if (c.radius + slack < d) {
    MakeLineSeg(out2, {0.0, 0.0}, {0.0, 0.0});
    return false;
  }
  Coord u;
  UnitVect(&u, l.end.x - l.beg.x, l.end.y - l.beg.y);
  // Negative when the line misses by less than slack, in which case the foot itself is returned
  // twice. With radius 5 and distance 3, q is 16 and the points lie 4 either side of the foot.
  double q = c.radius * c.radius - d * d;
  double h = q >= chordEps ? std::sqrt(q) : 0.0;  // a tangent gives two equal points
  // beg is the point further along the line's direction and end the one further back, an order
  // that the result bits rely on.
  MakeLineSeg(out2, {foot.x + u.x * h, foot.y + u.y * h}, {foot.x - u.x * h, foot.y - u.y * h});
  return true;
}

bool LineCircleInters(const Circle* circle, const LineSeg* line, LineSeg* out2) {
  return IntersectLineCircle(circle, line, out2, CoordEps, LenEps);
}

bool LineCircleIntersTol(const Circle* circle, const LineSeg* line, LineSeg* out2, double tol) {
  return IntersectLineCircle(circle, line, out2, tol, tol);
}

static int PointsInSegBox(const LineSeg* seg, const LineSeg* out2, double tol) {
  Box b;
  LineSegBox(seg, &b);
  int bits = 0;
  if (CoordInBoxTol(&out2->beg, &b, tol)) bits |= 1;
  if (CoordInBoxTol(&out2->end, &b, tol)) bits |= 2;
  return bits;
}

// A tangent point inside the segment returns 3 with two equal points, so the bits do not count
// distinct points.
int SegCircleInters(const Circle* circle, const LineSeg* seg, LineSeg* out2) {
  LineSeg s = *seg;
  if (!LineCircleInters(circle, &s, out2)) return 0;
  return PointsInSegBox(&s, out2, InterEps);
}

int SegCircleIntersTol(const Circle* circle, const LineSeg* seg, LineSeg* out2, double tol) {
  LineSeg s = *seg;
  if (!LineCircleIntersTol(circle, &s, out2, tol)) return 0;
  return PointsInSegBox(&s, out2, tol);
}

// apartSlack and nestSlack widen the apart and nested tests; chordEps is the squared half-chord
// below which the two points coincide.
static bool IntersectCircles(const Circle* c1, const Circle* c2, LineSeg* out2, double apartSlack,
                             double nestSlack, double chordEps) {
  Circle a = *c1, b = *c2;
  // Coincident centres give no direction and would divide by zero below. This return leaves out2
  // as it was, while the next one zeroes it.
  if (EqualCoord(&a.centre, &b.centre)) return false;
  double d = DistCoord(&a.centre, &b.centre);
  double r1 = a.radius, r2 = b.radius;
  if (r1 + r2 + apartSlack < d || std::max(r1, r2) > std::min(r1, r2) + d + nestSlack) {
    MakeLineSeg(out2, {0.0, 0.0}, {0.0, 0.0});
    return false;
  }
  // Distance from the first centre to the common chord. Radii 5 and 5 with centres 6 apart give
  // along 3, q 16 and h 4.
  double along = (r1 * r1 + d * d - r2 * r2) / (2.0 * d);
  double q = r1 * r1 - along * along;
  double h = q >= chordEps ? std::sqrt(q) : 0.0;
  Coord u, n;
  UnitVect(&u, b.centre.x - a.centre.x, b.centre.y - a.centre.y);
  PerpVect(&n, u);
  Coord m = {a.centre.x + u.x * along, a.centre.y + u.y * along};
  MakeLineSeg(out2, {m.x + n.x * h, m.y + n.y * h}, {m.x - n.x * h, m.y - n.y * h});
  return true;
}

bool CircleCircleInters(const Circle* c1, const Circle* c2, LineSeg* out2) {
  return IntersectCircles(c1, c2, out2, InterEps, InterEps, InterEps);
}

// Circles that are apart or nested by any amount fail here, since tol serves just to merge nearly
// equal points.
bool CircleCircleIntersTol(const Circle* c1, const Circle* c2, LineSeg* out2, double tol) {
  return IntersectCircles(c1, c2, out2, 0.0, 0.0, tol);
}

static Circle EdgeCircle(const ElemEdge* edge) {
  Circle c;
  MakeCircle(&edge->centre, &c, edge->radius);
  return c;
}

int SegArcInters(const ElemEdge* edge, const LineSeg* seg, LineSeg* out2) {
  Circle c = EdgeCircle(edge);
  int bits = SegCircleInters(&c, seg, out2);
  if ((bits & 1) && !IsCoordOnArc(edge, &out2->beg)) bits &= ~1;
  if ((bits & 2) && !IsCoordOnArc(edge, &out2->end)) bits &= ~2;
  return bits;
}

int SegArcIntersTol(const ElemEdge* edge, const LineSeg* seg, LineSeg* out2, double tol) {
  Circle c = EdgeCircle(edge);
  int bits = SegCircleIntersTol(&c, seg, out2, tol);
  if ((bits & 1) && !IsCoordOnArcTol(edge, &out2->beg, tol)) bits &= ~1;
  if ((bits & 2) && !IsCoordOnArcTol(edge, &out2->end, tol)) bits &= ~2;
  return bits;
}

int ArcArcInters(const ElemEdge* edge1, const ElemEdge* edge2, LineSeg* out2) {
  Circle c1 = EdgeCircle(edge1), c2 = EdgeCircle(edge2);
  if (!CircleCircleInters(&c1, &c2, out2)) return 0;
  int bits = 0;
  if (IsCoordOnArc(edge1, &out2->beg) && IsCoordOnArc(edge2, &out2->beg)) bits |= 1;
  if (IsCoordOnArc(edge1, &out2->end) && IsCoordOnArc(edge2, &out2->end)) bits |= 2;
  return bits;
}

// tol widens the test against the arcs; the circles themselves are intersected with the fixed
// tolerances.
int ArcArcIntersTol(const ElemEdge* edge1, const ElemEdge* edge2, LineSeg* out2, double tol) {
  Circle c1 = EdgeCircle(edge1), c2 = EdgeCircle(edge2);
  if (!CircleCircleInters(&c1, &c2, out2)) return 0;
  int bits = 0;
  if (IsCoordOnArcTol(edge1, &out2->beg, tol) && IsCoordOnArcTol(edge2, &out2->beg, tol)) bits |= 1;
  if (IsCoordOnArcTol(edge1, &out2->end, tol) && IsCoordOnArcTol(edge2, &out2->end, tol)) bits |= 2;
  return bits;
}

// Moves the point across the axis and keeps its place along it: about the x axis with factor 2,
// (3, 2) becomes (3, 4). Factor 1 / f undoes factor f, and the sign of n cancels out.
void StretchFromLine(const LineSeg* axisLine, Coord* pt, double factor) {
  Coord u, n;
  UnitVect(&u, axisLine->end.x - axisLine->beg.x, axisLine->end.y - axisLine->beg.y);
  PerpVect(&n, u);
  double across = (pt->x - axisLine->beg.x) * n.x + (pt->y - axisLine->beg.y) * n.y;
  pt->x += n.x * across * (factor - 1.0);
  pt->y += n.y * across * (factor - 1.0);
}

// The ellipse is stretched across its axis into the circle of its radius along the axis, the line is
// stretched with it, and the results are stretched back.
bool LineEllipseInters(const Ellipse* ellipse, const LineSeg* line, LineSeg* out2) {
  Ellipse e = *ellipse;
  // A flat ellipse has no circle to stretch into.
  if (!(std::fabs(e.radiusAlong) >= LenEps) || !(std::fabs(e.radiusAcross) >= LenEps)) {
    MakeLineSeg(out2, {0.0, 0.0}, {0.0, 0.0});
    return false;
  }
  LineSeg axis;
  // The length 100 has no influence, as StretchFromLine uses the axis's unit direction.
  MakeLineSeg(&axis, e.centre,
              {e.centre.x + 100.0 * std::cos(e.axisAng), e.centre.y + 100.0 * std::sin(e.axisAng)});
  double factor = e.radiusAlong / e.radiusAcross;
  LineSeg l = *line;
  StretchFromLine(&axis, &l.beg, factor);
  StretchFromLine(&axis, &l.end, factor);
  Circle c;
  MakeCircle(&e.centre, &c, e.radiusAlong);
  // On failure out2 already holds zeros, so nothing has to be stretched back.
  if (!LineCircleInters(&c, &l, out2)) return false;
  StretchFromLine(&axis, &out2->beg, 1.0 / factor);
  StretchFromLine(&axis, &out2->end, 1.0 / factor);
  return true;
}
