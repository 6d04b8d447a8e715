/*
 * Computes points, parameters and intersections on ellipses that may be turned, with circles as
 * the case of equal radii. Most functions move a point into the ellipse's own frame, where the
 * axes are straight or the curve is the unit circle, solve there and turn the result back. Where
 * no closed form is used, CurveRoots samples a function along the parameter and Refine narrows
 * each change of sign. Results are appended to the caller's vector, which is not cleared.
 */
#include "tools/snap_curves.h"

#include <cmath>

#include "geom/geom_tolerances.h"

namespace {

constexpr double kMinRatio = 0.0001;
constexpr double kMinTurn = 0.0001;
constexpr double kFlat = 1e-12;
constexpr double kRangeEps = 1e-9;
constexpr int kEllipseSteps = 256;
constexpr int kBisections = 60;

// p in the ellipse's own frame: relative to the centre, turned back by the axis direction.
Coord Local(const RecEllipse& e, Coord p) {
  const double dx = p.x - e.centre.x, dy = p.y - e.centre.y;
  const double c = std::cos(e.rot), s = std::sin(e.rot);
  return Coord{dx * c + dy * s, -dx * s + dy * c};
}

Coord Global(const RecEllipse& e, Coord q) {
  const double c = std::cos(e.rot), s = std::sin(e.rot);
  return Coord{e.centre.x + q.x * c - q.y * s, e.centre.y + q.x * s + q.y * c};
}

// The ellipse's own frame scaled so that the ellipse becomes the unit circle.
Coord Unit(const RecEllipse& e, Coord p) {
  const Coord q = Local(e, p);
  return Coord{q.x / e.radius, q.y / e.across};
}

// Needs values of opposite sign at a and b, with fa the value at a. A piece of 2 pi / 256, about
// 0.0245, falls below 1e-15 after some 45 halvings. For large parameters, where neighbouring
// doubles lie further apart than that, the pass limit ends the loop.
double Refine(double a, double b, double fa, const std::function<double(double)>& f) {
  for (int i = 0; i < kBisections && b - a > 1e-15; ++i) {
    const double m = (a + b) / 2;
    const double fm = f(m);
    if (fm == 0) return m;
    if ((fm < 0) == (fa < 0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
    }
  }
  return (a + b) / 2;
}

}  // namespace

bool IsEllipticRec(const Arc& rec) {
  // The lower limit also protects the division by the ratio in EllipseOfRec.
  const double ratio = rec.axisRatio;
  return rec.elliptic != 0 && std::fabs(ratio) >= kMinRatio && ratio != 1.0;
}

bool IsWholeEllipseRec(const Arc& rec) { return IsEllipticRec(rec) && rec.wholeFigure != 0; }

RecEllipse EllipseOfRec(const Arc& rec) {
  const bool elliptic = IsEllipticRec(rec);
  const double ratio = elliptic ? rec.axisRatio : 1.0;
  const double rot = elliptic && std::fabs(rec.axisAngle) > kMinTurn ? rec.axisAngle : 0.0;
  // A radius of 200 with a ratio of 2 gives 100 across; a record that is not elliptic gets ratio 1
  // and so a circle.
  return RecEllipse{rec.centre, rec.radius, rec.radius / ratio, rot};
}

Coord EllipsePt(const RecEllipse& e, double t) { return Global(e, Coord{e.radius * std::cos(t), e.across * std::sin(t)}); }

Coord EllipseDeriv(const RecEllipse& e, double t) {
  const Coord d{-e.radius * std::sin(t), e.across * std::cos(t)};
  const double c = std::cos(e.rot), s = std::sin(e.rot);
  return Coord{d.x * c - d.y * s, d.x * s + d.y * c};
}

double EllipseParam(const RecEllipse& e, Coord p) {
  const Coord u = Unit(e, p);
  double t = std::atan2(u.y, u.x);
  if (t < 0) t += kTwoPi;
  // A tiny negative angle plus 2 pi can round to 2 pi itself, which would leave the half-open
  // range, so it becomes 0.
  return t >= kTwoPi ? 0.0 : t;
}

bool IsFlatEllipse(const RecEllipse& e) {
  // The comparisons are written as negations so that a NaN radius counts as flat too.
  return !(std::fabs(e.radius) >= kFlat) || !(std::fabs(e.across) >= kFlat) || !std::isfinite(e.radius) ||
         !std::isfinite(e.across) || !std::isfinite(e.rot) || !std::isfinite(e.centre.x) || !std::isfinite(e.centre.y);
}

double EllipseImplicit(const RecEllipse& e, Coord p) {
  const Coord u = Unit(e, p);
  return u.x * u.x + u.y * u.y - 1.0;
}

bool EllipseRayPt(const RecEllipse& e, Coord p, Coord* out) {
  if (IsFlatEllipse(e)) return false;
  const Coord q = Local(e, p);
  const double d = std::hypot(q.x, q.y);
  if (d < kFlat) return false;
  const double ux = q.x / d, uy = q.y / d;
  // Scales the unit direction until it meets the curve. With radius 2, across 1 and direction
  // (0.6, 0.8) the sum is 0.09 + 0.64 = 0.73 and s about 1.17. This is the point in that
  // direction, in general not the nearest one.
  const double s = 1.0 / std::sqrt((ux / e.radius) * (ux / e.radius) + (uy / e.across) * (uy / e.across));
  *out = Global(e, Coord{s * ux, s * uy});
  return true;
}

void EllipseLineCrossings(const RecEllipse& e, const LineSeg& line, std::vector<Coord>* out) {
  if (IsFlatEllipse(e)) return;
  // In the unit frame: |a + s d|^2 = 1.
  const Coord a = Unit(e, line.beg), b = Unit(e, line.end);
  const Coord d{b.x - a.x, b.y - a.y};
  const double dd = d.x * d.x + d.y * d.y;
  if (!(dd > 0) || !std::isfinite(dd)) return;
  const double ad = a.x * d.x + a.y * d.y;
  const double disc = ad * ad - dd * (a.x * a.x + a.y * a.y - 1.0);
  if (disc < 0) return;
  const double root = std::sqrt(disc);
  // s is not limited to 0 to 1, so crossings beyond the segment's ends count as well. A tangent
  // line has root 0 and adds its point once.
  for (double s : {(-ad - root) / dd, (-ad + root) / dd}) {
    const Coord u{a.x + s * d.x, a.y + s * d.y};
    out->push_back(Global(e, Coord{u.x * e.radius, u.y * e.across}));
    if (root == 0) break;
  }
}

bool IsParInRange(double t, double begPar, double sweep) {
  // The distance is measured forward from the start: for begPar 6.0, sweep 1.0 and t = 0.5 it is
  // -5.5 + 2 pi, about 0.78, and so inside. A value just under 2 pi is the start itself, missed by
  // rounding.
  double d = std::fmod(t - begPar, kTwoPi);
  if (d < 0) d += kTwoPi;
  return d <= sweep + kRangeEps || d >= kTwoPi - kRangeEps;
}

void CurveRoots(double t0, double t1, int steps, bool periodic, const std::function<double(double)>& f,
                std::vector<double>* roots) {
  if (steps < 1 || !(t1 > t0)) return;
  const double step = (t1 - t0) / steps;
  double a = t0;
  double fa = f(a);
  for (int i = 1; i <= steps; ++i) {
    const double b = i == steps ? t1 : t0 + i * step;
    const double fb = f(b);
    if (fa == 0) {
      roots->push_back(a);
    } else if (std::isfinite(fa) && std::isfinite(fb) && fb != 0 && (fa < 0) != (fb < 0)) {
      roots->push_back(Refine(a, b, fa, f));
    }
    a = b;
    fa = fb;
  }
  if (!periodic && fa == 0) roots->push_back(t1);
}

void EllipseCrossings(const RecEllipse& e, const std::function<double(Coord)>& f, std::vector<Coord>* out) {
  if (IsFlatEllipse(e)) return;
  std::vector<double> ts;
  CurveRoots(0.0, kTwoPi, kEllipseSteps, true, [&](double t) { return f(EllipsePt(e, t)); }, &ts);
  for (double t : ts) out->push_back(EllipsePt(e, t));
}

void EllipseFeetOrTangents(const RecEllipse& e, Coord from, int mode, std::vector<Coord>* out) {
  if (IsFlatEllipse(e)) return;
  auto g = [&](double t) {
    const Coord p = EllipsePt(e, t);
    const Coord d = EllipseDeriv(e, t);
    const double vx = p.x - from.x, vy = p.y - from.y;
    // The dot product with the derivative is 0 where the line from the given point meets the curve
    // at a right angle; the cross product is 0 where that line runs along the tangent.
    return mode == 1 ? vx * d.x + vy * d.y : vx * d.y - vy * d.x;
  };
  std::vector<double> ts;
  CurveRoots(0.0, kTwoPi, kEllipseSteps, true, g, &ts);
  for (double t : ts) out->push_back(EllipsePt(e, t));
}
