/*
 * Fits smooth chains of cubic curves through points, then evaluates and searches them. A private
 * solver looks for unit tangents that balance the curvature at each joint and yields polynomial
 * coefficients; fitting turns these into control points and then into the angle and handle lengths
 * stored per point. Evaluation runs the other way, from stored angle and lengths to control points
 * to coefficients, and the nearest-point search samples those. Nothing is kept between calls, and
 * work blocks are freed before return.
 */
#include "geom/splines.h"

#include <algorithm>
#include <cmath>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "geom/angles_arcs.h"
#include "geom/points_boxes.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr double kUnitEps = 1e-6;       // shorter vectors normalise to (0, 0)
constexpr int kMaxTangentIterations = 75;

// Normalises (x, y) in place; a vector shorter than kUnitEps becomes (0, 0).
void UnitOrZero(double* x, double* y) {
  double len = std::sqrt(*x * *x + *y * *y);
  if (len < kUnitEps) {
    *x = 0.0;
    *y = 0.0;
  } else {
    *x /= len;
    *y /= len;
  }
}

// Null or a size of zero or less counts as no entries, and a partial entry at the end is dropped:
// 50 bytes of 16-byte entries give 3.
int32_t HandleCount(void* h, int32_t entrySize) {
  if (h == nullptr) return 0;
  int32_t size = tb::GetHandleSize(static_cast<tb::Handle>(h));
  return size > 0 ? size / entrySize : 0;
}

// The arrays of the tangent solver, carved from one block.
struct TangentWork {
  double *tx, *ty, *nx, *ny;         // n entries
  double *dx, *dy, *len, *q, *u, *v;  // n - 1 entries
};

// Iterates: speeds from the present tangents, new tangents from those speeds, until the directions
// settle. When closed, point n - 1 repeats point 0; mirrorEnds true gives both the same tangent,
// false gives the last one the opposite sign. A chain that has not settled after the last pass
// still yields its coefficients.
bool SolveTangents(bool open, bool mirrorEnds, int32_t n, const double* x, const double* y,
                   double* ax, double* ay, double* bx, double* by, double* cx, double* cy,
                   double startDx, double startDy, double endDx, double endDy) {
  if (n < 2) return true;
  // The block takes just under 80 bytes a point, so this bound keeps the byte count inside
  // int32_t.
  if (n > INT32_MAX / 128) return false;
  const int32_t ns = n - 1;
  tb::Ptr block = NewBlock(static_cast<int32_t>((4 * n + 6 * ns) * sizeof(double)));
  if (block == nullptr) return false;
  double* base = reinterpret_cast<double*>(block);
  TangentWork w = {base,          base + n,      base + 2 * n,  base + 3 * n,  base + 4 * n,
                   base + 4 * n + ns, base + 4 * n + 2 * ns, base + 4 * n + 3 * ns,
                   base + 4 * n + 4 * ns, base + 4 * n + 5 * ns};

  for (int32_t j = 0; j < ns; j++) {
    w.dx[j] = x[j + 1] - x[j];
    w.dy[j] = y[j + 1] - y[j];
    w.len[j] = std::sqrt(w.dx[j] * w.dx[j] + w.dy[j] * w.dy[j]);
    w.q[j] = 2.0 * w.len[j] * w.len[j];
  }
  for (int32_t i = 1; i < n - 1; i++) {
    w.tx[i] = x[i + 1] - x[i - 1];
    w.ty[i] = y[i + 1] - y[i - 1];
    UnitOrZero(&w.tx[i], &w.ty[i]);
  }
  double startSpeed = 0.0, endSpeed = 0.0;
  if (open) {
    w.tx[0] = startDx;
    w.ty[0] = startDy;
    UnitOrZero(&w.tx[0], &w.ty[0]);
    w.tx[n - 1] = endDx;
    w.ty[n - 1] = endDy;
    UnitOrZero(&w.tx[n - 1], &w.ty[n - 1]);
    // Normalising loses these lengths, and they must stay fixed as the outer speeds in every pass.
    startSpeed = std::sqrt(startDx * startDx + startDy * startDy);
    endSpeed = std::sqrt(endDx * endDx + endDy * endDy);
  } else {
    w.tx[0] = x[1] - x[n - 2];
    w.ty[0] = y[1] - y[n - 2];
    UnitOrZero(&w.tx[0], &w.ty[0]);
    double sign = mirrorEnds ? 1.0 : -1.0;
    w.tx[n - 1] = sign * w.tx[0];
    w.ty[n - 1] = sign * w.ty[0];
  }

  // The speed of a Hermite segment at either end; a zero chord stays a point with zero handles
  // instead of dividing zero by zero.
  auto speed = [](double q, double proj, double len) {
    if (len < LenEps) return 0.0;
    // With both tangents along a chord of 6, q is 72 and proj 18, so the result is 72 / (6 + 6) =
    // 6: a straight segment runs at constant speed.
    double den = proj / 3.0 + len;
    return std::fabs(den) < LenEps ? 0.0 : q / den;
  };

  for (int iter = 0; iter < kMaxTangentIterations; iter++) {
    for (int32_t j = 0; j < ns; j++) {
      // Each speed leans on the tangent at the opposite end: beta, for the start speed u, counts
      // the end tangent twice, and alpha, for v, the start tangent.
      double alpha = (2.0 * w.tx[j] + w.tx[j + 1]) * w.dx[j] + (2.0 * w.ty[j] + w.ty[j + 1]) * w.dy[j];
      double beta = (w.tx[j] + 2.0 * w.tx[j + 1]) * w.dx[j] + (w.ty[j] + 2.0 * w.ty[j + 1]) * w.dy[j];
      w.u[j] = speed(w.q[j], beta, w.len[j]);
      w.v[j] = speed(w.q[j], alpha, w.len[j]);
    }
    if (open) {
      w.u[0] = startSpeed;
      w.v[ns - 1] = endSpeed;
    }
    // Equal curvature on both sides of point i, whose chords are prev and next.
    auto balance = [&](int32_t i, int32_t prev, int32_t next, int32_t before, int32_t after) {
      // Equal curvature means that one combined vector is parallel to the tangent at i, and that
      // vector becomes the new direction. Weighting each side by the squared speed of the other
      // removes the divisions by speed.
      double vp = w.v[prev], un = w.u[next];
      w.nx[i] = 3.0 * (vp * vp * w.dx[next] + un * un * w.dx[prev]) - w.u[prev] * un * un * w.tx[before] -
                w.v[next] * vp * vp * w.tx[after];
      w.ny[i] = 3.0 * (vp * vp * w.dy[next] + un * un * w.dy[prev]) - w.u[prev] * un * un * w.ty[before] -
                w.v[next] * vp * vp * w.ty[after];
    };
    for (int32_t i = 1; i < n - 1; i++) balance(i, i - 1, i, i - 1, i + 1);
    if (open) {
      w.nx[0] = w.tx[0];
      w.ny[0] = w.ty[0];
      w.nx[n - 1] = w.tx[n - 1];
      w.ny[n - 1] = w.ty[n - 1];
    } else {
      balance(0, ns - 1, 0, n - 2, 1);
    }
    for (int32_t i = 0; i < n; i++) UnitOrZero(&w.nx[i], &w.ny[i]);
    if (!open) {
      double sign = mirrorEnds ? 1.0 : -1.0;
      w.nx[n - 1] = sign * w.nx[0];
      w.ny[n - 1] = sign * w.ny[0];
    }
    bool converged = true;
    for (int32_t i = 0; i < n; i++) {
      double dot = w.nx[i] * w.tx[i] + w.ny[i] * w.ty[i];
      // 0.999 is the cosine of about 2.6 degrees. An exact zero does not count as movement, or a
      // point with a zero tangent would force every pass.
      if (dot < 0.999 && dot != 0.0) converged = false;
      w.tx[i] = w.nx[i];
      w.ty[i] = w.ny[i];
    }
    if (converged) break;
  }

  for (int32_t j = 0; j < ns; j++) {
    // a and e are the derivatives at the two ends. The three coefficients add up to the chord, so
    // s = 1 lands on the next point.
    double a = w.u[j] * w.tx[j], e = w.v[j] * w.tx[j + 1];
    ax[j] = a;
    bx[j] = 3.0 * w.dx[j] - 2.0 * a - e;
    cx[j] = -2.0 * w.dx[j] + a + e;
    a = w.u[j] * w.ty[j];
    e = w.v[j] * w.ty[j + 1];
    ay[j] = a;
    by[j] = 3.0 * w.dy[j] - 2.0 * a - e;
    cy[j] = -2.0 * w.dy[j] + a + e;
  }
  DisposeBlock(block);
  return true;
}

}  // namespace

void CalcBezierCoeffs(Coord p0, Coord p1, Coord p2, Coord p3, double* c0x, double* c0y, double* c1x,
                      double* c1y, double* c2x, double* c2y, double* c3x, double* c3y) {
  *c0x = p0.x;
  *c0y = p0.y;
  *c1x = 3.0 * (p1.x - p0.x);
  *c1y = 3.0 * (p1.y - p0.y);
  *c2x = 3.0 * (p0.x - 2.0 * p1.x + p2.x);
  *c2y = 3.0 * (p0.y - 2.0 * p1.y + p2.y);
  *c3x = 3.0 * (p1.x - p2.x) - p0.x + p3.x;
  *c3y = 3.0 * (p1.y - p2.y) - p0.y + p3.y;
}

// Inverts CalcBezierCoeffs one control point at a time, so each line needs the points before it.
// x0 = 0, ax = 3 and bx = cx = 0 give back 0, 1, 2, 3.
void BezierFromPoly(Coord* p0Out, Coord* p1Out, Coord* p2Out, Coord* p3Out, double x0, double y0,
                    double ax, double ay, double bx, double by, double cx, double cy) {
  Coord p0 = {x0, y0};
  Coord p1 = {p0.x + ax / 3.0, p0.y + ay / 3.0};
  Coord p2 = {bx / 3.0 + 2.0 * p1.x - p0.x, by / 3.0 + 2.0 * p1.y - p0.y};
  Coord p3 = {p0.x + cx - 3.0 * (p1.x - p2.x), p0.y + cy - 3.0 * (p1.y - p2.y)};
  *p0Out = p0;
  *p1Out = p1;
  *p2Out = p2;
  *p3Out = p3;
}

// Both handles of a point lie on the one line set by dirAng, outgoing forward and incoming
// backward, which keeps the joint free of a kink. ctrl needs room for four points.
void GetSplineSegCtrlArr(const Coord* points, const SplineDir* dirs, int32_t i, int32_t j,
                         Coord* ctrl) {
  Coord a = points[i], b = points[j];
  SplineDir da = dirs[i], db = dirs[j];
  ctrl[0] = a;
  ctrl[1] = {a.x + da.lenNext * std::cos(da.dirAng), a.y + da.lenNext * std::sin(da.dirAng)};
  ctrl[2] = {b.x - db.lenPrev * std::cos(db.dirAng), b.y - db.lenPrev * std::sin(db.dirAng)};
  ctrl[3] = b;
}

void GetSplineSegCtrl(Coord** points, SplineDir** dirs, int32_t i, int32_t j, Coord* p0, Coord* p1,
                      Coord* p2, Coord* p3) {
  Coord ctrl[4];
  GetSplineSegCtrlArr(*points, *dirs, i, j, ctrl);
  *p0 = ctrl[0];
  *p1 = ctrl[1];
  *p2 = ctrl[2];
  *p3 = ctrl[3];
}

void GetSplineHandles(const Coord* pt, const SplineDir* dir, Coord* prevOut, Coord* nextOut) {
  Coord p = *pt;
  double c = std::cos(dir->dirAng), s = std::sin(dir->dirAng);
  double lp = dir->lenPrev, ln = dir->lenNext;
  *prevOut = {p.x - lp * c, p.y - lp * s};
  *nextOut = {p.x + ln * c, p.y + ln * s};
}

// Gives a rough start: each handle is as long as the full distance to its neighbour. If neither
// neighbour is farther than CoordEps, the angle stays 0.
void InitSplineDir(const Coord* pt, SplineDir* dirOut, const Coord* prevPt, const Coord* nextPt) {
  SplineDir d = {0.0, 0.0, 0.0};
  d.lenPrev = DistCoord(pt, prevPt);
  if (d.lenPrev > CoordEps) d.dirAng = CalcAng(prevPt, pt);
  d.lenNext = DistCoord(pt, nextPt);
  if (d.lenNext > CoordEps) d.dirAng = CalcAng(pt, nextPt);  // the outgoing direction wins
  *dirOut = d;
}

// A closed chain gets its first point again as an extra entry, so 4 points make m = 5 and four
// segments. An empty chain, or an open one with a single point, succeeds unchanged.
bool CalcSplineDirs(const Coord* points, SplineDir* dirs, int32_t count, bool closed) {
  if (count <= 0 || (!closed && count < 2)) return true;
  const int32_t m = count + (closed ? 1 : 0);
  if (m > INT32_MAX / 128) return false;
  tb::Ptr block = NewBlock(static_cast<int32_t>(8 * m * sizeof(double)));
  if (block == nullptr) return false;
  double* x = reinterpret_cast<double*>(block);
  double *y = x + m, *ax = y + m, *ay = ax + m, *bx = ay + m, *by = bx + m, *cx = by + m,
         *cy = cx + m;
  for (int32_t i = 0; i < count; i++) {
    x[i] = points[i].x;
    y[i] = points[i].y;
  }
  double sdx = 0, sdy = 0, edx = 0, edy = 0;
  if (closed) {
    x[m - 1] = x[0];
    y[m - 1] = y[0];
  } else {
    const SplineDir& first = dirs[0];
    const SplineDir& last = dirs[count - 1];
    // The derivative of a cubic Bezier at its end is three times the handle, hence the factor 3;
    // BezierFromPoly divides it out again.
    sdx = 3.0 * first.lenNext * std::cos(first.dirAng);
    sdy = 3.0 * first.lenNext * std::sin(first.dirAng);
    edx = 3.0 * last.lenPrev * std::cos(last.dirAng);
    edy = 3.0 * last.lenPrev * std::sin(last.dirAng);
  }
  if (!SolveTangents(!closed, true, m, x, y, ax, ay, bx, by, cx, cy, sdx, sdy, edx, edy)) {
    DisposeBlock(block);
    return false;
  }
  for (int32_t i = 0; i < m - 1; i++) {
    Coord p0, p1, p2, p3;
    BezierFromPoly(&p0, &p1, &p2, &p3, x[i], y[i], ax[i], ay[i], bx[i], by[i], cx[i], cy[i]);
    dirs[i].lenNext = DistCoord(&p0, &p1);
    // The modulo brings the last segment of a closed chain back to point 0. In an open chain the
    // first lenPrev and the last lenNext are not written.
    dirs[(i + 1) % count].lenPrev = DistCoord(&p2, &p3);
    dirs[i].dirAng = CalcAng(&p0, &p1);
    // The last point of an open chain starts no segment, so its angle comes from the arriving
    // handle.
    if (!closed && i == m - 2) dirs[count - 1].dirAng = CalcAng(&p2, &p3);
  }
  DisposeBlock(block);
  return true;
}

bool CalcSplineDirsHdl(Coord** pointsHdl, SplineDir** dirsHdl, int32_t count, bool closed) {
  if (pointsHdl == nullptr || dirsHdl == nullptr) return false;
  if (count > GetSplinePointCount(pointsHdl, dirsHdl)) return false;  // more than the handles hold
  tb::Handle ph = reinterpret_cast<tb::Handle>(pointsHdl);
  tb::Handle dh = reinterpret_cast<tb::Handle>(dirsHdl);
  // CalcSplineDirs allocates blocks while it holds the raw pointers, so neither handle may move
  // until it returns.
  LockHdl(ph);
  LockHdl(dh);
  bool ok = CalcSplineDirs(*pointsHdl, *dirsHdl, count, closed);
  UnlockHdl(ph);
  UnlockHdl(dh);
  return ok;
}

void SolveSplineTangents(bool open, bool mirrorEnds, int32_t n, double** x, double** y, double** ax,
                         double** ay, double** bx, double** by, double** cx, double** cy,
                         double startDx, double startDy, double endDx, double endDy) {
  if (n < 2) return;
  // Every handle must hold n doubles; a short one would be read or written beyond its end.
  double** all[] = {x, y, ax, ay, bx, by, cx, cy};
  for (double** h : all)
    if (HandleCount(h, sizeof(double)) < n) return;
  SolveTangents(open, mirrorEnds, n, *x, *y, *ax, *ay, *bx, *by, *cx, *cy, startDx, startDy, endDx,
                endDy);
}

int32_t GetSplinePointCount(Coord** points, SplineDir** dirs) {
  return std::min(HandleCount(points, sizeof(Coord)), HandleCount(dirs, sizeof(SplineDir)));
}

void GetSplineSegCoeffs(Coord** points, SplineDir** dirs, int32_t i, int32_t j, CubicCoeffs* out) {
  Coord p0, p1, p2, p3;
  GetSplineSegCtrl(points, dirs, i, j, &p0, &p1, &p2, &p3);
  CalcBezierCoeffs(p0, p1, p2, p3, &out->c0x, &out->c0y, &out->c1x, &out->c1y, &out->c2x,
                   &out->c2y, &out->c3x, &out->c3y);
}

Coord EvalCubic(const CubicCoeffs* c, double s) {
  return {c->c0x + s * (c->c1x + s * (c->c2x + s * c->c3x)),
          c->c0y + s * (c->c1y + s * (c->c2y + s * c->c3y))};
}

Coord EvalCubicDeriv(const CubicCoeffs* c, double s) {
  return {c->c1x + s * (2.0 * c->c2x + 3.0 * s * c->c3x),
          c->c1y + s * (2.0 * c->c2y + 3.0 * s * c->c3y)};
}

// Segment index of t, kept inside the spline, and the position in that segment kept in [0, 1].
static int32_t SegmentOf(double shifted, int32_t count) {
  if (!(shifted >= 1.0)) return 0;  // also NaN
  // The clamp must come before the cast, which is undefined for values beyond int32_t. With count
  // 4, 2.5 gives 2, and 3.7 and 9 both give 3.
  if (shifted >= count - 1) return count - 1;
  return static_cast<int32_t>(shifted);
}

static double PositionIn(double t, int32_t i) {
  double s = t - i;
  if (!(s > 0.0)) return 0.0;
  return s > 1.0 ? 1.0 : s;
}

Coord EvalSplineCoord(Coord** points, SplineDir** dirs, Coord* out, double t) {
  int32_t count = GetSplinePointCount(points, dirs);
  if (count == 0) return MakeCoord(out, 0.0, 0.0);
  // The shift only picks the segment; the position comes from t itself, so t = 2 gives segment 1
  // at exactly 1. Any t between count - 1 and count runs on the closing segment, whether or not
  // the chain is meant to be closed.
  int32_t i = SegmentOf(t - 1e-9, count);
  CubicCoeffs c;
  GetSplineSegCoeffs(points, dirs, i, (i + 1) % count, &c);
  *out = EvalCubic(&c, PositionIn(t, i));
  return *out;
}

Coord EvalSplineTangent(Coord** points, SplineDir** dirs, Coord* out, double t, bool atEnd,
                        bool unit) {
  int32_t count = GetSplinePointCount(points, dirs);
  if (count == 0) return MakeCoord(out, 0.0, 0.0);
  // At a joint atEnd picks the segment that starts there, otherwise the one that ends there: t = 2
  // gives segment 2 at 0 or segment 1 at 1. From t = count on there is no next segment, so the
  // shift stays backward.
  int32_t i = SegmentOf(atEnd && t < count ? t + 1e-9 : t - 1e-9, count);
  CubicCoeffs c;
  GetSplineSegCoeffs(points, dirs, i, (i + 1) % count, &c);
  Coord d = EvalCubicDeriv(&c, PositionIn(t, i));
  if (LenVect(d.x, d.y) < 0.01) {
    // No usable derivative (zero handles): a difference quotient on the side of the segment.
    double lo = atEnd ? t : std::max(t - 0.001, 0.0);
    double hi = atEnd ? t + 0.001 : t;
    if (hi > count) hi = count;
    // True at t = 0 looking back and at t = count looking forward, where the step is cut to
    // nothing.
    if (hi == lo) {
      d = {0.0, 0.0};
    } else {
      Coord a, b;
      EvalSplineCoord(points, dirs, &a, lo);
      EvalSplineCoord(points, dirs, &b, hi);
      d = {(b.x - a.x) / (hi - lo), (b.y - a.y) / (hi - lo)};
    }
  }
  if (unit) UnitOrZero(&d.x, &d.y);
  *out = d;
  return d;
}

// Samples eleven positions, keeps the steps on either side of the best and repeats; an inner
// minimum shrinks the interval to a fifth each time and ends after six rounds. If the curve comes
// near pt twice, the coarse first samples decide which place is followed. The result is the middle
// of the last interval, so it is never exactly 0 or 1.
double NearestOnCubic(const Coord* pt, const CubicCoeffs* coeffs) {
  double lo = 0.0, hi = 1.0;
  while (hi - lo > 0.0001) {
    double step = (hi - lo) / 10.0;
    Coord p = EvalCubic(coeffs, lo);
    double best = DistCoord(&p, pt);
    int bestK = 0;
    for (int k = 1; k <= 10; k++) {
      p = EvalCubic(coeffs, k == 10 ? hi : lo + k * step);
      double d = DistCoord(&p, pt);
      if (d < best) {
        best = d;
        bestK = k;
      }
    }
    double newLo = bestK == 0 ? lo : lo + (bestK - 1) * step;
    double newHi = bestK == 10 ? hi : lo + (bestK + 1) * step;
    lo = newLo;
    hi = newHi;
  }
  return (lo + hi) / 2.0;
}

// Returns the position inside the segment, not the global parameter.
double NearestOnSplineSeg(Coord** points, SplineDir** dirs, int32_t seg, const Coord* pt,
                          Coord* out) {
  int32_t count = GetSplinePointCount(points, dirs);
  if (seg < 1 || seg > count) {
    MakeCoord(out, 0.0, 0.0);
    for (int k = 0; k < 3; k++) Beep(1);
    return 0.0;
  }
  CubicCoeffs c;
  GetSplineSegCoeffs(points, dirs, seg - 1, seg % count, &c);
  double s = NearestOnCubic(pt, &c);
  *out = EvalCubic(&c, s);
  return s;
}

double NearestOnSplineHdl(Coord** points, SplineDir** dirs, bool closed, const Coord* pt,
                          Coord* outPt, Coord* outTangent) {
  int32_t count = GetSplinePointCount(points, dirs);
  // An empty chain or a single open point has no segments, so the loop is skipped and param stays
  // 0.
  int32_t segs = closed ? count : count - 1;
  double best = 1e25, param = 0.0;
  for (int32_t seg = 1; seg <= segs; seg++) {
    Coord p;
    double s = NearestOnSplineSeg(points, dirs, seg, pt, &p);
    double d = DistCoord(&p, pt);
    // The strict comparison leaves a tie with the earlier segment.
    if (d < best) {
      best = d;
      param = (seg - 1) + s;
    }
  }
  EvalSplineCoord(points, dirs, outPt, param);
  EvalSplineTangent(points, dirs, outTangent, param, true, true);
  return param;
}
