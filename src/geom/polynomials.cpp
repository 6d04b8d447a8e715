/*
 * Solves quadratics and cubics for real roots and finds where a cubic piece is extreme from the
 * zeros of a derivative. CubicRange compares the values at both ends with those at the inner
 * extremes, and CalcBezierBox applies it to x and y in turn. CubicChordDeviation takes its
 * parameters from SolveQuadratic and measures the curve there. Missing roots travel as kNoRoot,
 * which sorts behind the real ones, so the callers here do not look at the returned count.
 */
#include "geom/polynomials.h"

#include <algorithm>
#include <cmath>

#include "geom/points_boxes.h"

namespace {

constexpr double kZero = 1e-12;

struct Cx {
  double re, im;
};

Cx Add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
Cx Mul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// Principal square root of a real value: imaginary for a negative one.
Cx SqrtReal(double x) {
  if (x > 0.0) return {std::sqrt(x), 0.0};
  return {0.0, std::sqrt(-x)};
}

// The cube root at a third of the angle. The exact angle is taken even for tiny values: roots that
// lie close together give tiny complex values whose angle still matters.
Cx Cbrt(Cx z) {
  // A real input takes the real cube root, which keeps the sign: -8 gives -2, where a third of the
  // angle 180 degrees would give a complex root.
  if (std::fabs(z.im) < kZero) return {std::cbrt(z.re), 0.0};
  double r = std::cbrt(std::hypot(z.re, z.im));
  double a = std::atan2(z.im, z.re) / 3.0;
  return {r * std::cos(a), r * std::sin(a)};
}

double Cubic(double c0, double c1, double c2, double c3, double t) {
  return c0 + t * (c1 + t * (c2 + t * c3));
}

}  // namespace

int SolveQuadratic(double* r0, double* r1, double a, double b, double c) {
  *r0 = kNoRoot;
  *r1 = kNoRoot;
  if (std::fabs(a) >= kZero) {
    double d = b * b - 4.0 * a * c;
    // Zero, negative and NaN discriminants all end here, with both roots still kNoRoot.
    if (!(d > 0.0)) return 0;
    double s = std::sqrt(d);
    *r0 = -(b + s) / (2.0 * a);
    *r1 = (s - b) / (2.0 * a);
    return 2;
  }
  if (std::fabs(b) >= kZero) {
    *r0 = -c / b;
    return 1;
  }
  if (std::fabs(c) < kZero) {
    *r0 = 0.0;
    *r1 = 1.0;
    return 2;
  }
  return 0;
}

int SolveCubic(double* r0, double* r1, double* r2, double a3, double a2, double a1, double a0) {
  double r[3];
  if (std::fabs(a3) < kZero) {
    SolveQuadratic(&r[0], &r[1], a2, a1, a0);
    // A negative leading coefficient makes SolveQuadratic answer the larger root first: -t^2 + 3t
    // - 2 gives 2, then 1.
    if (r[1] < r[0]) std::swap(r[0], r[1]);
    r[2] = kNoRoot;
  } else {
    // Shift t = y - h to the reduced cubic y^3 + p y + q = 0 and solve it by Cardano's formula.
    double h = a2 / (3.0 * a3);
    double halfQ = (h * (h * (a2 / a3 - h) - a1 / a3) + a0 / a3) / 2.0;
    double thirdP = ((a1 - 2.0 * a2 * h) / a3 + 3.0 * h * h) / 3.0;
    double delta = thirdP * thirdP * thirdP + halfQ * halfQ;
    Cx s = SqrtReal(delta);
    Cx u = Cbrt({s.re - halfQ, s.im});
    Cx v = Cbrt({-(s.re + halfQ), -s.im});
    const Cx w = {-0.5, 0.8660254037844386}, wb = {-0.5, -0.8660254037844386};
    // For t^3 - 3t + 2, halfQ is 1, thirdP is -1 and delta is 0, so u = v = -1 and y is -2, 1, 1.
    // The equal pair is merged below and 2 is returned.
    Cx y[3] = {Add(u, v), Add(Mul(w, u), Mul(wb, v)), Add(Mul(wb, u), Mul(w, v))};
    for (int k = 0; k < 3; k++) r[k] = std::fabs(y[k].im) < kZero ? y[k].re - h : kNoRoot;
  }
  std::sort(r, r + 3);
  for (int k = 0; k < 2; k++)
    if (std::fabs(r[k] - r[k + 1]) < kZero) r[k] = kNoRoot;  // a double root counts once
  std::sort(r, r + 3);
  *r0 = r[0];
  *r1 = r[1];
  *r2 = r[2];
  int n = 0;
  for (double v : r)
    if (v < kRootLimit) n++;
  return n;
}

void CubicRange(double* min, double* max, double c0, double c1, double c2, double c3, double t0,
                double t1) {
  double a = Cubic(c0, c1, c2, c3, t0), b = Cubic(c0, c1, c2, c3, t1);
  double lo = std::min(a, b), hi = std::max(a, b);
  double from = std::min(t0, t1), to = std::max(t0, t1);
  double roots[2];
  int n = 0;
  if (c3 != 0.0) {
    double disc = 4.0 * (c2 * c2 - 3.0 * c1 * c3);
    // At a zero discriminant the slope touches zero without changing sign, so the two ends already
    // bound the piece.
    if (disc > kZero) {
      double s = std::sqrt(disc);
      roots[n++] = (s - 2.0 * c2) / (6.0 * c3);
      roots[n++] = (-s - 2.0 * c2) / (6.0 * c3);
    }
  } else if (c2 != 0.0) {
    roots[n++] = -c1 / (2.0 * c2);  // a quadratic piece still has its extreme value
  }
  for (int k = 0; k < n; k++) {
    if (roots[k] > from && roots[k] < to) {
      double v = Cubic(c0, c1, c2, c3, roots[k]);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  *min = lo;
  *max = hi;
}

// c0 to c3 are the coefficients of 1, t, t^2 and t^3, not control points.
void CalcBezierBox(Box* box, Coord c0, Coord c1, Coord c2, Coord c3, double t0, double t1) {
  CubicRange(&box->xMin, &box->xMax, c0.x, c1.x, c2.x, c3.x, t0, t1);
  CubicRange(&box->yMin, &box->yMax, c0.y, c1.y, c2.y, c3.y, t0, t1);
}

void CubicChordDeviation(const CubicCoeffs* coeffs, double* lo, double t0, double t1, Coord p0,
                         Coord p1, double* hi) {
  *lo = 0.0;
  *hi = 0.0;
  Coord d = {p1.x - p0.x, p1.y - p0.y};
  Coord c1 = {coeffs->c1x, coeffs->c1y}, c2 = {coeffs->c2x, coeffs->c2y},
        c3 = {coeffs->c3x, coeffs->c3y};
  double r[2];
  SolveQuadratic(&r[0], &r[1], 3.0 * CrossVect(c3, d), 2.0 * CrossVect(c2, d), CrossVect(c1, d));
  Coord u;
  UnitVect(&u, d.x, d.y);
  for (double t : r) {
    // This also discards kNoRoot. A chord of zero length makes all three coefficients zero; the
    // answered 0 and 1 are not strictly inside a piece within 0 to 1, so lo and hi stay 0.
    if (!(t > t0 && t < t1)) continue;
    Coord p = EvalCubic(coeffs, t);
    double dist = CrossVect(u, {p.x - p0.x, p.y - p0.y});
    if (dist < *lo) *lo = dist;
    if (dist > *hi) *hi = dist;
  }
}
