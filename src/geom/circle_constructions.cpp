/*
 * Finds circle centres from points and tangent lines by reducing one case to another. A circle
 * through two points that touches a line becomes a circle through three points once the touching
 * point is known. The two-line case mirrors its point in the bisector to get a second point or,
 * when the point lies on the bisector, adds a third line. The three-line case intersects angle
 * bisectors. The success flag has to be checked before the centre is used.
 */
#include "geom/circle_constructions.h"

#include <cmath>

#include "geom/geom_tolerances.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"

namespace {

Coord Add(Coord a, Coord b) { return {a.x + b.x, a.y + b.y}; }
Coord Sub(Coord a, Coord b) { return {a.x - b.x, a.y - b.y}; }
Coord Mul(Coord a, double k) { return {a.x * k, a.y * k}; }
Coord Unit(Coord v) {
  Coord u;
  return UnitVect(&u, v.x, v.y);
}
Coord Perp(Coord v) { return {-v.y, v.x}; }
Coord LineDir(const LineSeg& l) { return Unit(Sub(l.end, l.beg)); }
bool Meet(const LineSeg& a, const LineSeg& b, Coord* out) { return LineLineInters(&a, &b, out); }

}  // namespace

// The circle through p and the point on the line (direction u) where it touches the line: the
// centre of the circle through p, the point and p mirrored in the line's normal through the point.
static void CircleTouchingAt(Coord* centre, bool* ok, Coord p, Coord onLine, Coord u) {
  double v = DotVect(u, Sub(p, onLine));
  if (std::fabs(v) < LenEps) {  // p straight above the point: a diameter
    MidCoord(&p, &onLine, centre);
    *ok = true;
    return;
  }
  // With the line along x, onLine (0, 0) and p (3, 1), v is 3, the mirror image is (-3, 1) and the
  // centre is (0, 5).
  CalcCircleCenter3(centre, ok, p, onLine, Sub(p, Mul(u, 2.0 * v)));
}

bool CalcCircleCenter3(Coord* centre, bool* ok, Coord p1, Coord p2, Coord p3) {
  Coord m1, m2;
  MidCoord(&p1, &p2, &m1);
  MidCoord(&p2, &p3, &m2);
  // The centre is where the perpendicular bisectors of p1-p2 and p2-p3 meet. Points on one line
  // have parallel bisectors and so no centre.
  LineSeg b1 = {m1, Add(m1, Perp(Mul(Sub(p2, p1), 0.5)))};
  LineSeg b2 = {m2, Add(m2, Perp(Mul(Sub(p3, p2), 0.5)))};
  bool found = Meet(b1, b2, centre);
  *ok = found;
  return found;
}

void CircleTangentToLine(Coord* centre, bool* ok, const TanLineInput* input) {
  TanLineInput in = *input;
  *ok = false;
  if (EqualCoord(&in.p1, &in.p2)) return;
  Coord u = Unit(Sub(in.lineEnd, in.lineBeg));
  Coord n = Perp(u);
  double g = DotVect(n, Sub(in.p1, in.lineBeg));
  double m = DotVect(n, Sub(in.p2, in.lineBeg));
  if (std::fabs(g) >= LenEps && std::fabs(m) < LenEps) {
    CircleTouchingAt(centre, ok, in.p1, in.p2, u);  // p2 on the line
    return;
  }
  if (std::fabs(g) < LenEps) {
    CircleTouchingAt(centre, ok, in.p2, in.p1, u);  // p1 on the line
    return;
  }
  if (g * m < 0.0) return;  // on opposite sides of the line
  LineSeg line = {in.lineBeg, in.lineEnd};
  LineSeg chord = {in.p1, in.p2};
  Coord x, touch;
  *ok = Meet(line, chord, &x);
  if (*ok) {
    // The touching point lies at the tangent length from where the chord's line meets the line,
    // on the side the hint picks.
    double k = std::sqrt(DistVect(x, in.p1) * DistVect(x, in.p2));
    // The hint picks by its side of the chord's line. For p1 (1, 1), p2 (4, 4) and the x axis as
    // the line, k is 2.83; a hint at (5, 0) gives the touching point (2.83, 0), one at (-5, 0)
    // gives (-2.83, 0).
    double side = CrossVect(Sub(in.p1, x), Sub(in.hint, x));
    double dir = CrossVect(Sub(in.p1, x), u);
    if ((side < 0.0) != (dir < 0.0)) k = -k;
    touch = Add(x, Mul(u, k));
  } else {
    // A chord parallel to the line leaves one solution, which touches at the foot of the chord's
    // midpoint; the hint plays no part.
    Coord mid;
    MidCoord(&in.p1, &in.p2, &mid);
    ProjToLine(&touch, mid, in.lineBeg, in.lineEnd);
  }
  CalcCircleCenter3(centre, ok, in.p1, in.p2, touch);
}

void CircleTangentTo2Lines(Coord* centre, bool* ok, const Tan2LinesInput* input) {
  Tan2LinesInput in = *input;
  Coord x;
  *ok = Meet(in.line1, in.line2, &x);
  LineSeg bisector;
  Coord b;
  if (*ok) {
    Coord u1 = LineDir(in.line1), u2 = LineDir(in.line2);
    double d1 = CrossVect(u1, Sub(in.p, x));
    double d2 = CrossVect(u2, Sub(in.p, x));
    // A p on one of the lines has no side of its own, so the hint decides. The flips below then
    // put p left of u1 and right of u2, which makes their sum run along the bisector through p's
    // wedge.
    if (std::fabs(d1) < LenEps) d1 = CrossVect(u1, Sub(in.hint, x));
    if (std::fabs(d2) < LenEps) d2 = CrossVect(u2, Sub(in.hint, x));
    if (d1 < 0.0) u1 = Mul(u1, -1.0);
    if (d2 > 0.0) u2 = Mul(u2, -1.0);
    b = Add(u1, u2);
    bisector = {x, Add(x, b)};
  } else {
    Coord u = LineDir(in.line1), n = Perp(u);
    double q = DotVect(n, Sub(in.line2.beg, in.line1.beg));
    double r = DotVect(n, Sub(in.p, in.line1.beg));
    if (std::fabs(q) < LenEps) return;  // one line
    if (q * r < -LenEps || std::fabs(r) > std::fabs(q) + LenEps) return;  // p outside the band
    Coord shift = Mul(n, q / 2.0);
    bisector = {Add(in.line1.beg, shift), Add(in.line1.end, shift)};
    b = u;
    Coord foot;
    ProjToLine(&foot, in.p, bisector.beg, bisector.end);
    // Parallel lines have no corner, so x is set five band widths back to give the hint step below
    // a length: q = 4 puts x 20 back and the hint 10 back.
    x = Sub(foot, Mul(u, 5.0 * std::fabs(q)));
  }
  Coord mirrored;
  MirrorVect(&mirrored, bisector.beg, bisector.end, in.p);
  if (!EqualCoord(&mirrored, &in.p)) {
    // By symmetry the circle through p and its mirror image that touches line1 touches line2 too.
    TanLineInput t = {in.p, mirrored, in.line1.beg, in.line1.end, in.hint};
    CircleTangentToLine(centre, ok, &t);
    return;
  }
  // With p on the bisector, the circle's tangent at p is the perpendicular through p, which serves
  // as the third line.
  Coord hint = DotVect(b, Sub(in.hint, in.p)) > 0.0 ? Add(in.p, b)
                                                    : Sub(in.p, Mul(b, DistVect(x, in.p) / 2.0));
  Tan3LinesInput t = {in.line1, in.line2, {in.p, Add(in.p, Perp(b))}, hint};
  CircleTangentTo3Lines(centre, ok, &t);
}

void CircleTangentTo3Lines(Coord* centre, bool* ok, const Tan3LinesInput* input) {
  Tan3LinesInput in = *input;
  *ok = false;
  Coord x12, x23, x31;
  bool m12 = Meet(in.line1, in.line2, &x12);
  bool m23 = Meet(in.line2, in.line3, &x23);
  bool m31 = Meet(in.line3, in.line1, &x31);
  if (m12 && m23 && m31) {
    if (EqualCoord(&x12, &x23) || EqualCoord(&x23, &x31) || EqualCoord(&x31, &x12)) return;
    // Counter-clockwise corners put the inside of the triangle left of its sides, where d is
    // positive.
    if (CrossVect(Sub(x23, x12), Sub(x31, x23)) < 0.0) {
      Coord t = x12;
      x12 = x23;
      x23 = t;
    }
    const Coord corner[3] = {x12, x23, x31};
    Coord u[3];
    double d[3];
    int below = 0;
    for (int k = 0; k < 3; k++) {
      u[k] = Unit(Sub(corner[(k + 1) % 3], corner[k]));
      d[k] = DotVect(Perp(u[k]), Sub(in.hint, corner[k]));
      if (d[k] < -LenEps) below++;
    }
    // A hint beyond a corner is outside two sides; lifting the distances to zero or more selects
    // the inscribed circle.
    if (below == 2) {
      double lowest = std::fmin(d[0], std::fmin(d[1], d[2]));
      for (double& v : d) v -= lowest;
    }
    double s[3];
    // A sign of -1 selects the circle beyond that side. For corners (0, 0), (4, 0), (0, 3), a hint
    // at (5, 5) is outside the sloping side only, and the bisectors meet at (6, 6) instead of (1,
    // 1).
    for (int k = 0; k < 3; k++) s[k] = d[k] < -LenEps ? -1.0 : 1.0;
    LineSeg bis2 = {x23, Add(x23, Sub(Mul(u[1], s[1]), Mul(u[0], s[0])))};
    LineSeg bis3 = {x31, Add(x31, Sub(Mul(u[2], s[2]), Mul(u[1], s[1])))};
    *ok = Meet(bis2, bis3, centre);
    return;
  }
  // Two parallel lines and one crossing them: put the crossing line second.
  LineSeg l1, l2, l3;
  if (!m12) {
    l1 = in.line1, l2 = in.line3, l3 = in.line2;
  } else if (!m23) {
    l1 = in.line2, l2 = in.line1, l3 = in.line3;
  } else {
    l1 = in.line1, l2 = in.line2, l3 = in.line3;
  }
  if (!Meet(l1, l2, &x12) || !Meet(l2, l3, &x23)) return;  // no line crosses the others
  Coord m;
  MidCoord(&x12, &x23, &m);
  Coord u = LineDir(l1), n = Perp(u);
  if (std::fabs(DotVect(n, Sub(x23, x12))) < 0.001) return;  // the parallel lines coincide
  // Half the crossing segment is also the centre's distance from m, at any crossing angle. Lines y
  // = 0 and y = 2 crossed by y = x give m (1, 1), r0 1.414 and a centre at (2.414, 1), one unit
  // from all three.
  double r0 = DistVect(x12, x23) / 2.0;
  if (DotVect(u, Sub(in.hint, m)) < 0.0) r0 = -r0;
  *centre = Add(m, Mul(u, r0));
  *ok = true;
}

bool TangentArcCenter(bool* ok, Coord* centre, const TangentArcInput* in) {
  Coord prev = in->prev, beg = in->beg, end = in->end;
  if (ok != nullptr) *ok = false;
  if (EqualCoord(&beg, &end) || EqualCoord(&beg, &prev)) return false;
  Coord u = Unit(Sub(beg, prev)), n = Perp(u);
  Coord mirrored;
  // The centre lies on the normal at beg, so end mirrored in that normal is a third point of the
  // circle.
  MirrorVect(&mirrored, beg, Add(beg, n), end);
  if (std::fabs(DotVect(n, Sub(beg, end))) < LenEps) {
    if (in->nextPrev != nullptr) *in->nextPrev = Add(end, Sub(end, beg));
    return true;
  }
  Coord c;
  if (EqualCoord(&mirrored, &end)) {
    MidCoord(&beg, &end, &c);  // a half circle
  } else {
    bool found;
    if (!CalcCircleCenter3(&c, &found, beg, end, mirrored)) return false;
  }
  if (EqualCoord(&c, &end)) return false;
  double x = DotVect(n, Sub(beg, c));  // negative when the arc turns left
  Coord h = Perp(Unit(Sub(end, c)));
  // For prev (-1, 0), beg (0, 0) and end (1, 1) the arc turns left about (0, 1), h is (0, 1) and
  // nextPrev becomes (1, 0).
  if (in->nextPrev != nullptr) *in->nextPrev = x >= 0.0 ? Add(end, h) : Sub(end, h);
  if (ok != nullptr) *ok = true;
  if (in->ccw != nullptr) *in->ccw = x < 0.0;
  if (centre != nullptr) *centre = c;
  return true;
}
