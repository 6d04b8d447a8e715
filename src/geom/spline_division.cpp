/*
 * Records the parameters at which a spline is to be cut. Each walk takes the segments in WalkRange
 * order and appends the far end of a piece once it is accepted, so the walk's own start is not
 * recorded. The chord and flattening walks use local parameters in a SplineSearch and stop once an
 * append fails. The arc walk keeps global parameters in an ArcWalk, because one of its pieces may
 * span several segments, and goes on after a failed append.
 */
#include "geom/spline_division.h"

#include <algorithm>
#include <cmath>

#include "base/cursors.h"
#include "geom/angles_arcs.h"
#include "geom/circle_constructions.h"
#include "geom/points_boxes.h"
#include "geom/polynomials.h"
#include "geom/spline_search.h"

namespace {

constexpr double kDefaultArcFitTol = 0.001;
constexpr int kMaxHalvings = 30;  // bounds the subdivision of a piece that never gets flat enough

ArcFitTolProc gArcFitTolProc = nullptr;

double ChordGap(SplineSearch* w, double t) {
  Coord p = EvalCubic(&w->c, t);
  return DistCoord(&p, &w->pt) - w->len;
}

// The segments in walking order: first, past-the-end and step.
void WalkRange(int32_t segs, bool forward, int32_t* first, int32_t* stop, int32_t* step) {
  *first = forward ? 1 : segs;
  *stop = forward ? segs + 1 : 0;
  *step = forward ? 1 : -1;
}

// The larger absolute deviation of the piece between the segment parameters a and b from its chord.
double PieceDeviation(const CubicCoeffs* c, double a, double b) {
  double t0 = std::min(a, b), t1 = std::max(a, b);
  double lo, hi;
  CubicChordDeviation(c, &lo, t0, t1, EvalCubic(c, t0), EvalCubic(c, t1), &hi);
  return std::max(std::fabs(lo), std::fabs(hi));
}

// Recurses in walking order, so the results keep that order: a piece from 0 to 1 that is flat
// after one halving appends 0.5 and 1, from 1 to 0 it appends 0.5 and 0. At the depth limit a
// piece is accepted whatever its deviation.
void Flatten(SplineSearch* w, double a, double b, int depth) {
  if (w->failed) return;
  if (PieceDeviation(&w->c, a, b) >= w->tol && depth < kMaxHalvings) {
    double m = (a + b) / 2.0;
    Flatten(w, a, m, depth + 1);
    Flatten(w, m, b, depth + 1);
    return;
  }
  AppendSplineParam(w, b);
}

// The state of the walk of SplineToArcs. Parameters here are global.
struct ArcWalk {
  Coord** points;
  SplineDir** dirs;
  double** params;
  double tol;
  int32_t count;
};

void AppendGlobal(ArcWalk* walk, double v) {
  if (AppendParam(walk->params, v))
    walk->count++;
  else
    Beep(1);  // the piece is lost; the walk goes on
}

double ArcDeviation(ArcWalk* walk, double u, double v) {
  Coord p0, p1, centre;
  EvalSplineCoord(walk->points, walk->dirs, &p0, u);
  EvalSplineCoord(walk->points, walk->dirs, &p1, v);
  bool valid = false;
  if (!FitArcToPiece(walk->points, walk->dirs, u, v, p0, p1, &centre, &valid)) return 1e9;
  double span = std::fabs(v - u);
  // An even count puts a sample on the middle: a span of 1 gives 16 steps, a span of 0.1 the
  // least, 4. The cap keeps the integer conversion in range.
  int32_t steps = 2 * std::max(2, static_cast<int32_t>(std::min(std::floor(8.0 * span), 1e6)));
  Coord mid;
  EvalSplineCoord(walk->points, walk->dirs, &mid, (u + v) / 2.0);
  Coord dir = {mid.x - p0.x, mid.y - p0.y};
  double radius = DistCoord(&p0, &centre);
  double dev = 0.0;
  for (int32_t i = 0; i <= steps; i++) {
    Coord p;
    EvalSplineCoord(walk->points, walk->dirs, &p, u + (v - u) * i / steps);
    double d = valid ? std::fabs(DistCoord(&p, &centre) - radius)
                     : std::fabs(CrossVect(dir, {p.x - p0.x, p.y - p0.y}));
    dev = std::max(dev, d);
  }
  return dev;
}

// u and v may lie several segments apart. Only v is appended, because u is the start of the walk
// or the end of the piece before.
void SplitPiece(ArcWalk* walk, double u, double v, int depth) {
  if (ArcDeviation(walk, u, v) >= walk->tol && depth < kMaxHalvings) {
    double m = (u + v) / 2.0;
    SplitPiece(walk, u, m, depth + 1);
    SplitPiece(walk, m, v, depth + 1);
    return;
  }
  AppendGlobal(walk, v);
}

}  // namespace

void SetArcFitTolProc(ArcFitTolProc proc) { gArcFitTolProc = proc; }

double GetArcFitTol() {
  return gArcFitTolProc != nullptr ? gArcFitTolProc() : kDefaultArcFitTol;
}

int32_t DivideSplineByChord(Coord** points, SplineDir** dirs, bool closed, bool forward,
                            const Circle* start, double** paramsHdl) {
  if (!(start->radius > 0.0)) return 0;
  SplineSearch w;
  InitSplineSearch(&w, points, dirs, paramsHdl);
  w.pt = start->centre;
  w.len = start->radius;
  int32_t first, stop, step;
  WalkRange(SplineSegCount(points, dirs, closed), forward, &first, &stop, &step);
  for (int32_t seg = first; seg != stop && !w.failed; seg += step) {
    LoadSplineSeg(&w, seg);
    double t = forward ? 0.0 : 1.0, end = forward ? 1.0 : 0.0;
    double gEnd = ChordGap(&w, end);
    // The search goes on while the segment's end is on or outside the circle. With a chord of 2 on
    // a straight segment 5 long, points fall at 2 and 4; the end is then 1 away, the gap is -1 and
    // the same circle is carried into the next segment.
    while (gEnd >= 0.0) {
      double root;
      if (!SecantSearch(ChordGap, &w, t, end, ChordGap(&w, t), gEnd, false, &root)) break;
      if (forward ? !(root > t) : !(root < t)) break;  // no progress: stop this segment
      if (!AppendSplineParam(&w, root)) break;
      w.pt = EvalCubic(&w.c, root);
      t = root;
      gEnd = ChordGap(&w, end);
    }
  }
  return w.count;
}

int32_t FlattenSpline(Coord** points, SplineDir** dirs, bool closed, bool forward, double tol,
                      double** paramsHdl) {
  if (!(tol > 0.0)) return 0;
  SplineSearch w;
  InitSplineSearch(&w, points, dirs, paramsHdl);
  w.tol = tol;
  int32_t first, stop, step;
  WalkRange(SplineSegCount(points, dirs, closed), forward, &first, &stop, &step);
  for (int32_t seg = first; seg != stop && !w.failed; seg += step) {
    LoadSplineSeg(&w, seg);
    Flatten(&w, forward ? 0.0 : 1.0, forward ? 1.0 : 0.0, 0);
  }
  return w.count;
}

bool FitArcToPiece(Coord** points, SplineDir** dirs, double t0, double t1, Coord p0, Coord p1,
                   Coord* centre, bool* valid) {
  // The tangents of the segments on the piece's side of its ends.
  Coord tan0, tan1;
  EvalSplineTangent(points, dirs, &tan0, t0, t0 < t1, true);
  EvalSplineTangent(points, dirs, &tan1, t1, t1 < t0, true);
  TanLineInput in0 = {p0, p1, p0, {p0.x + tan0.x, p0.y + tan0.y}, p0};
  TanLineInput in1 = {p0, p1, p1, {p1.x + tan1.x, p1.y + tan1.y}, p1};
  Coord c1, c2;
  bool has1 = false, has2 = false;
  CircleTangentToLine(&c1, &has1, &in0);
  CircleTangentToLine(&c2, &has2, &in1);
  double a = 0.0;
  *valid = false;
  if (has1 && has2) {
    double r1 = DistVect(p0, c1), r2 = DistVect(p0, c2);
    // Weighting by radius puts the mixed centre nearer that of the smaller circle: radii 1 and 3
    // give k = 0.25, a quarter of the way from c1 to c2.
    double k = r1 + r2 > 0.0 ? r1 / (r1 + r2) : 0.5;
    *centre = {c1.x + (c2.x - c1.x) * k, c1.y + (c2.y - c1.y) * k};
    *valid = true;
    a = CornerAngle(p0, c1, c2);
  } else if (has2) {
    a = kHalfPi - CornerAngle(p1, p0, c2);
  } else if (has1) {
    a = kHalfPi - CornerAngle(p0, p1, c1);
  }
  // With a tolerance of 0.001 a chord of 1 needs an angle below 0.004; for chords under 0.04 the
  // fixed limit of 0.1 decides. Without either circle the angle stays 0 and the piece passes with
  // valid false.
  return DistVect(p0, p1) * std::fabs(a) / 4.0 < GetArcFitTol() && std::fabs(a) < 0.1;
}

int32_t SplineToArcs(Coord** points, SplineDir** dirs, bool closed, bool forward, double tol,
                     double** paramsHdl) {
  if (!(tol > 0.0)) return 0;
  int32_t n = GetSplinePointCount(points, dirs);
  int32_t segs = SplineSegCount(points, dirs, closed);
  ArcWalk walk = {points, dirs, paramsHdl, tol, 0};
  int32_t first, stop, step;
  WalkRange(segs, forward, &first, &stop, &step);
  // f is where the open piece began. It moves only when a piece is closed, so smooth points let
  // the piece run on.
  double f = forward ? 0.0 : segs;
  SplineSearch w;
  InitSplineSearch(&w, points, dirs, nullptr);
  int32_t k = 0;
  for (int32_t seg = first; seg != stop; seg += step, k++) {
    LoadSplineSeg(&w, seg);
    const CubicCoeffs& c = w.c;
    const SplineDir& d0 = (*dirs)[seg - 1];
    const SplineDir& d1 = (*dirs)[seg % n];
    if (d0.lenNext >= 0.0001 || d1.lenPrev >= 0.0001) {
      // Inflection points split the piece: an arc cannot turn both ways.
      Coord v1 = {c.c1x, c.c1y}, v2 = {c.c2x, c.c2y}, v3 = {c.c3x, c.c3y};
      double r[2];
      // The quadratic is the cross product of the first and second derivatives; the curvature can
      // change sign only at its roots.
      SolveQuadratic(&r[0], &r[1], 6.0 * CrossVect(v2, v3), 6.0 * CrossVect(v1, v3),
                     2.0 * CrossVect(v1, v2));
      if (r[1] < r[0]) std::swap(r[0], r[1]);
      if (!forward) std::swap(r[0], r[1]);
      for (double t : r) {
        if (!(t > 0.0001 && t < 0.9999)) continue;
        double g = (seg - 1) + t;
        SplitPiece(&walk, f, g, 0);
        f = g;
      }
    }
    int32_t endPoint = forward ? seg % n : seg - 1;
    const SplineDir& de = (*dirs)[endPoint];
    bool smooth = de.lenPrev > 0.0001 && de.lenNext > 0.0001;
    // The last segment closes whatever piece is open. A closed spline is also cut around its
    // middle (of 4 segments, after the second and third), so with two or more segments no piece
    // runs from the first point right round to itself.
    bool forced = k == segs - 1 || (closed && (k == segs / 2 - 1 || k == segs / 2));
    if (!smooth || forced) {
      double g = forward ? seg : seg - 1;
      SplitPiece(&walk, f, g, 0);
      f = g;
    }
  }
  return walk.count;
}
