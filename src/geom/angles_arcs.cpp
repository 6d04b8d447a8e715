/*
 * Does angle and arc arithmetic in radians on points: directions, differences, middles, signed
 * sweeps, arc centres and tests for a point on an arc edge. CalcAng turns two points into a
 * direction counted from 0 up to a full turn, and the sweep and on-edge functions build on that
 * range. Wrapping adds or takes off a single turn, so angles passed in must already lie within one
 * turn. Sweeps are positive counter-clockwise and negative clockwise. No state is kept between
 * calls.
 */
#include "geom/angles_arcs.h"

#include <cmath>

#include "base/number_texts.h"
#include "geom/points_boxes.h"

double CalcAng(const Coord* from, const Coord* to) {
  double dx = to->x - from->x;
  double dy = to->y - from->y;
  if (std::fabs(dx) < CoordEps && std::fabs(dy) < CoordEps) return 0.0;
  double a = std::atan2(dy, dx);
  if (a < 0.0) a += kTwoPi;
  return a;
}

double CalcSegAng(LineSeg seg) { return CalcAng(&seg.beg, &seg.end); }

double SafeArcTan2(double y, double x) {
  if (std::fabs(y) < kFineEps && std::fabs(x) < kFineEps) return 0.0;
  return std::atan2(y, x);
}

double SafeArcSin(double x) {
  if (x > 1.0) return kHalfPi;
  if (x < -1.0) return -kHalfPi;
  return std::asin(x);
}

// The geometry's name for the system's one rounding rule.
int32_t RoundDbl(double x) { return RoundL(x); }

// The counter-clockwise turn from b to a: 0.5 and 6.0 give -5.5, wrapped to about 0.78.
double AngDiff(double a, double b) {
  double d = a - b;
  if (d < 0.0) d += kTwoPi;
  return d;
}

double AddAng(double a, double b) {
  double s = a + b;
  if (s > kTwoPi) s -= kTwoPi;
  return s;
}

// An exact half turn counts as counter-clockwise.
bool IsShortTurnCW(double a, double b) { return AngDiff(b, a) > kPi; }

double MidAng(double begAng, double endAng) {
  double m = (begAng + endAng) / 2.0;
  if (endAng >= begAng) return m;
  // The range runs through zero, so the plain mean lies on the wrong side: 6 to 1 gives 3.5, then
  // 6.64, then about 0.36.
  m += kPi;
  if (m > kTwoPi) m -= kTwoPi;
  return m;
}

// Both ends are excluded; equal ends mean the whole circle except that one angle.
bool IsAngBetween(double begAng, double endAng, double ang) {
  if (endAng > begAng) return begAng < ang && ang < endAng;
  return ang > begAng || ang < endAng;
}

// Meant for an angle outside the arc: the gap is split opposite the arc's middle, and the half
// reaching begAng counter-clockwise gives true.
bool IsAngNearBeg(double begAng, double endAng, double ang) {
  double opposite = MidAng(begAng, endAng) + kPi;
  if (opposite > kTwoPi) opposite -= kTwoPi;
  return IsAngBetween(opposite, begAng, ang);
}

double ChordAng(double chord, double radius) {
  double s = chord / (2.0 * radius);
  // A chord as long as the diameter or longer gives 100.0, beyond any angle the arcsine can yield,
  // so callers can tell it apart.
  if (s >= 1.0) return 100.0;
  return 2.0 * SafeArcSin(s);
}

// Ends within InterEps of each other get no extra turn, so they give a sweep near zero, not a full
// circle. Clockwise from 1 to 2 gives about -5.28.
double AngSweep(bool cw, double begAng, double endAng) {
  if (!cw) {
    if (endAng < begAng - InterEps) endAng += kTwoPi;
  } else {
    if (endAng > begAng + InterEps) begAng += kTwoPi;
  }
  return endAng - begAng;
}

double ArcSweepOfCoords(const Coord* centre, const Coord* begPt, const Coord* endPt, bool cw) {
  return AngSweep(cw, CalcAng(centre, begPt), CalcAng(centre, endPt));
}

double ArcSweepThru(const Coord* centre, const Coord* beg, const Coord* through, const Coord* end) {
  double r = CalcAng(centre, end) - CalcAng(centre, beg);
  Coord chord, toThrough;
  DiffCoord(&chord, end, beg);
  DiffCoord(&toThrough, through, beg);
  if (CrossVect(chord, toThrough) >= 0.0) {
    if (r > 0.0) r -= kTwoPi;  // through lies left of the chord: the arc turns clockwise
  } else {
    if (r < 0.0) r += kTwoPi;
  }
  return r;
}

// Signed like the edge's direction: on a clockwise edge beginning at 1, the angle 2 lies at about
// -5.28.
double ArcRelAng(const ElemEdge* edge, double ang) {
  double d = ang - edge->begAng;
  if (edge->clockwise != 0) return d <= 0.0 ? d : d - kTwoPi;
  return d < 0.0 ? d + kTwoPi : d;
}

double VectAngle(Coord u, Coord v) {
  double lu = LenVect(u.x, u.y);
  double lv = LenVect(v.x, v.y);
  if (lu < CoordEps || lv < CoordEps) return 0.0;
  double c = DotVect(u, v) / (lu * lv);
  // Rounding can push the cosine just past 1, where acos would return NaN.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}

double CornerAngle(Coord vertex, Coord p1, Coord p2) {
  Coord u, v;
  SubVect(&u, p1, vertex);
  SubVect(&v, p2, vertex);
  return VectAngle(u, v);
}

bool IsParallelVect(Coord u, Coord v) {
  double lu = LenVect(u.x, u.y);
  double lv = LenVect(v.x, v.y);
  if (lu <= CoordEps || lv <= CoordEps) return true;
  // The absolute value lets opposite directions pass too; the limit allows about 0.8 degrees.
  return std::fabs(DotVect(u, v) / (lu * lv)) > 0.9999;
}

bool CalcArcCenter(const Coord* beg, const Coord* end, double arcAng, Coord* out) {
  Coord b = *beg, e = *end;
  Coord m;
  MidCoord(&b, &e, &m);
  double h = DistCoord(&b, &m);
  if (std::fabs(arcAng) < CoordEps || h < CoordEps) {
    MakeCoord(out, 0.0, 0.0);
    return false;
  }
  // A half circle has its centre on the chord; tan(pi/2) would blow up.
  double k = std::fabs(std::fabs(arcAng) - kPi) < CoordEps ? 0.0 : h / std::tan(arcAng / 2.0);
  Coord u, n;
  UnitVect(&u, e.x - m.x, e.y - m.y);
  PerpVect(&n, u);
  MakeCoord(out, m.x + k * n.x, m.y + k * n.y);
  return true;
}

// The angle range of the edge, from its begin point to its end point counter-clockwise (swapped for
// a clockwise edge), widened by slack on both sides.
static bool IsAngOnEdge(const ElemEdge* edge, double ang, double slack) {
  double a1 = CalcAng(&edge->centre, &edge->begPt);
  double a2 = CalcAng(&edge->centre, &edge->endPt);
  double lo = a1, hi = a2;
  if (edge->clockwise != 0) {
    lo = a2;
    hi = a1;
  }
  if (lo < hi) return lo - slack < ang && ang < hi + slack;
  // The range passes through zero; when both ends share one angle, every angle is accepted.
  return ang > lo - slack || ang < hi + slack;
}

static bool IsOnEdgeRadius(const ElemEdge* edge, const Coord* pt) {
  double r = DistCoord(&edge->centre, &edge->begPt);
  double d = DistCoord(&edge->centre, pt);
  return !(std::fabs(r - d) > CoordEps);
}

bool IsCoordOnArc(const ElemEdge* edge, const Coord* pt) {
  if (!IsOnEdgeRadius(edge, pt)) return false;
  return IsAngOnEdge(edge, CalcAng(&edge->centre, pt), AngEps);
}

// The tolerance is an angle and widens only the ends; the distance from the centre must still
// match within CoordEps.
bool IsCoordOnArcTol(const ElemEdge* edge, const Coord* pt, double tol) {
  if (!IsOnEdgeRadius(edge, pt)) return false;
  return IsAngOnEdge(edge, CalcAng(&edge->centre, pt), tol + AngEps);
}
