/*
 * Finds spline parameters by loading one segment's cubic at a time into a SplineSearch and
 * appending each hit to the caller's handle. Lines are solved directly as a cubic equation; the
 * other searches halve the parameter range, drop pieces that cannot hit, and finish with a secant
 * step or a crossing of chords. Bounded segments and arcs reuse the search for the whole line or
 * circle and filter its results afterwards. The filters and the sort touch only what the current
 * call appended, so the count taken before the search marks where they start.
 */
#include "geom/spline_intersections.h"

#include <algorithm>
#include <cmath>

#include "geom/angles_arcs.h"
#include "geom/intersections.h"
#include "geom/points_boxes.h"
#include "geom/polynomials.h"
#include "geom/spline_search.h"

namespace {

constexpr double kDefaultScaleH = 0.01;
// Twenty halvings bring a piece down to about 1e-6 of the segment's parameter range.
constexpr int kMaxCircleDepth = 20;
constexpr int kMaxHalvings = 24;  // bounds the subdivision when flatness is never reached

SplineScaleProc gScaleProc = nullptr;

double CurrentScaleH() {
  double s = gScaleProc != nullptr ? gScaleProc() : kDefaultScaleH;
  // TangentSearch divides by this value, so zero, negative, infinite and NaN answers are replaced.
  return s > 0.0 && std::isfinite(s) ? s : kDefaultScaleH;
}

// A seg equal to the point count is the closing segment back to the first point. There is no
// closed flag here, so for an open spline the caller must keep seg below the count.
bool SegInRange(Coord** points, SplineDir** dirs, int32_t seg) {
  return seg >= 1 && seg <= GetSplinePointCount(points, dirs);
}

Coord At(const SplineSearch* w, double t) { return EvalCubic(&w->c, t); }

// ---- Line ----------------------------------------------------------------------------------------

// The roots of the segment's cubic d x (P(t) - b) = 0 in [0, 1.000001), ascending.
void LineRootsOfSeg(SplineSearch* w, const LineSeg* line) {
  Coord d = {line->end.x - line->beg.x, line->end.y - line->beg.y};
  Coord b = line->beg;
  const CubicCoeffs& c = w->c;
  double r[3];
  // Crossing with the direction cancels the position along the line. For a horizontal line, d =
  // (1, 0), the x terms vanish and the equation becomes y(t) = b.y.
  SolveCubic(&r[0], &r[1], &r[2], d.y * c.c3x - d.x * c.c3y, d.y * c.c2x - d.x * c.c2y,
             d.y * c.c1x - d.x * c.c1y, d.y * (c.c0x - b.x) - d.x * (c.c0y - b.y));
  for (double t : r)
    if (t >= 0.0 && t < 1.000001 && !AppendSplineParam(w, t)) return;
}

// ---- Circle --------------------------------------------------------------------------------------

double CircleGap(SplineSearch* w, double t) {
  Coord p = At(w, t);
  return DistCoord(&p, &w->pt) - w->len;
}

// Least and greatest distance from a point to a box (least 0 inside).
void BoxDistances(const Box& b, Coord p, double* least, double* greatest) {
  // For a box of 0..4 by 0..2 and the point (7, 1), dx is 3 and dy 0, so the least distance is 3;
  // the greatest runs to a far corner, sqrt(49 + 1).
  double dx = std::max({b.xMin - p.x, 0.0, p.x - b.xMax});
  double dy = std::max({b.yMin - p.y, 0.0, p.y - b.yMax});
  *least = std::sqrt(dx * dx + dy * dy);
  double fx = std::max(std::fabs(p.x - b.xMin), std::fabs(p.x - b.xMax));
  double fy = std::max(std::fabs(p.y - b.yMin), std::fabs(p.y - b.yMax));
  *greatest = std::sqrt(fx * fx + fy * fy);
}

// Ends with gaps of the same sign may hide no crossing or an even number, so such a piece is
// halved until its box rules the circle out or the depth runs out. Gaps of opposite sign enclose a
// crossing, which the secant search finds.
void CircleSearch(SplineSearch* w, double t0, double t1, double g0, double g1, int depth) {
  if (w->failed || depth > kMaxCircleDepth) return;
  depth++;
  if (g0 * g1 > 0.0) {
    Box box;
    const CubicCoeffs& c = w->c;
    CalcBezierBox(&box, {c.c0x, c.c0y}, {c.c1x, c.c1y}, {c.c2x, c.c2y}, {c.c3x, c.c3y}, t0, t1);
    double least, greatest;
    BoxDistances(box, w->pt, &least, &greatest);
    if (w->len > greatest || w->len < least) return;
    if (w->mode == 1) {
      // Mode 1 gives up early on a piece that hugs the circle without a sign change: at radius
      // 100, end gaps averaging 0.005 are 0.00005 of the radius and end the search.
      if (w->len > 1e-12 && std::fabs((g0 + g1) / (2.0 * w->len)) < 0.0001) return;
      Coord a = At(w, t0), b = At(w, t1);
      if (DistCoord(&a, &b) < 0.0001) return;
    }
    double tm = (t0 + t1) / 2.0, gm = CircleGap(w, tm);
    CircleSearch(w, t0, tm, g0, gm, depth);
    CircleSearch(w, tm, t1, gm, g1, depth);
    return;
  }
  double t;
  if (!SecantSearch(CircleGap, w, t0, t1, g0, g1, false, &t)) return;
  if (!AppendSplineParam(w, t)) return;
  // Both remainders may hold more crossings. Starting 0.0001 away from the root keeps it from
  // being found again: a root at 0.5 leaves 0 to 0.4999 and 0.5001 to 1. Roots therefore come out
  // of order and need the later sort.
  if (t0 + 0.0001 < t) CircleSearch(w, t0, t - 0.0001, g0, CircleGap(w, t - 0.0001), depth);
  if (t1 - 0.0001 > t) CircleSearch(w, t + 0.0001, t1, CircleGap(w, t + 0.0001), g1, depth);
}

void CircleSearchSeg(SplineSearch* w, int32_t seg) {
  LoadSplineSeg(w, seg);
  CircleSearch(w, 0.0, 1.0, CircleGap(w, 0.0), CircleGap(w, 1.0), 0);
}

// ---- Spline and spline ---------------------------------------------------------------------------

struct Piece {
  const CubicCoeffs* c;
  double a, b;  // a < b
  Coord p0, p1;
  double lo, hi, m;  // deviation range from the chord and its larger absolute end
};

Piece MakePiece(const CubicCoeffs* c, double a, double b) {
  Piece p;
  p.c = c;
  p.a = a;
  p.b = b;
  p.p0 = EvalCubic(c, a);
  p.p1 = EvalCubic(c, b);
  CubicChordDeviation(c, &p.lo, a, b, p.p0, p.p1, &p.hi);
  p.m = std::max(std::fabs(p.lo), std::fabs(p.hi));
  return p;
}

// Whether the other chord can reach the band of this piece (its chord line widened by its range).
bool ReachesBand(const Piece& band, const Piece& other) {
  Coord u;
  UnitVect(&u, band.p1.x - band.p0.x, band.p1.y - band.p0.y);
  double e0 = CrossVect(u, {other.p0.x - band.p0.x, other.p0.y - band.p0.y});
  double e1 = CrossVect(u, {other.p1.x - band.p0.x, other.p1.y - band.p0.y});
  // The other curve may stray from its chord by other.m, so the band grows by that too: a range of
  // -0.1 to 0.3 and an other.m of 0.2 give -0.3 to 0.5. Chord ends at 0.6 and 0.7 are out of
  // reach, 0.4 and 0.6 are not.
  double below = band.lo - other.m, above = band.hi + other.m;
  if (e0 < below && e1 < below) return false;
  if (e0 > above && e1 > above) return false;
  return true;
}

bool FatBoxesOverlap(const Piece& p, const Piece& q) {
  LineSeg sp = {p.p0, p.p1}, sq = {q.p0, q.p1};
  Box bp, bq;
  LineSegBox(&sp, &bp);
  LineSegBox(&sq, &bq);
  // The negative inset grows the box by the deviation, so it holds the curve and not just its
  // chord.
  InsetBox(&bp, -p.m, -p.m);
  InsetBox(&bq, -q.m, -q.m);
  return bp.xMin <= bq.xMax && bq.xMin <= bp.xMax && bp.yMin <= bq.yMax && bq.yMin <= bp.yMax;
}

// Halves both pieces together into four pairs until both are nearly straight, then lets their
// chords stand in for the curves. The three tests before the split keep the fourfold recursion
// from growing out of hand.
void PairSearch(SplineSearch* w, const CubicCoeffs* c1, double a, double b, const CubicCoeffs* c2,
                double c, double d, int depth) {
  if (w->failed) return;
  Piece p = MakePiece(c1, a, b), q = MakePiece(c2, c, d);
  if (!FatBoxesOverlap(p, q) || !ReachesBand(p, q) || !ReachesBand(q, p)) return;
  if ((p.m >= 0.0001 || q.m >= 0.0001) && depth < kMaxHalvings) {
    double am = (a + b) / 2.0, cm = (c + d) / 2.0;
    PairSearch(w, c1, a, am, c2, c, cm, depth + 1);
    PairSearch(w, c1, a, am, c2, cm, d, depth + 1);
    PairSearch(w, c1, am, b, c2, c, cm, depth + 1);
    PairSearch(w, c1, am, b, c2, cm, d, depth + 1);
    return;
  }
  LineSeg s1 = {p.p0, p.p1}, s2 = {q.p0, q.p1};
  Coord x;
  if (!LineLineInters(&s1, &s2, &x)) return;
  double dx = p.p1.x - p.p0.x, dy = p.p1.y - p.p0.y;
  // Dividing by the longer extent avoids a zero divisor on upright or level chords. For a chord
  // from (0, 0) to (0, 2) crossed at y = 0.5, t is 0.25; on a piece from 0.5 to 0.75 that gives
  // 0.5625.
  double t = std::fabs(dx) >= std::fabs(dy) ? (x.x - p.p0.x) / dx : (x.y - p.p0.y) / dy;
  AppendSplineParam(w, a + (b - a) * t);
}

void PairOfSegments(SplineSearch* w, Coord** points2, SplineDir** dirs2, int32_t seg1,
                    int32_t seg2) {
  LoadSplineSeg(w, seg1);
  // This record only carries the second cubic and has no result handle. Results go through w,
  // whose seg is seg1, and so are parameters of the first spline.
  SplineSearch other;
  InitSplineSearch(&other, points2, dirs2, nullptr);
  LoadSplineSeg(&other, seg2);
  PairSearch(w, &w->c, 0.0, 1.0, &other.c, 0.0, 1.0, 0);
}

// ---- Tangents and perpendicular feet ------------------------------------------------------------

double TangentFunc(SplineSearch* w, double t) {
  Coord p = At(w, t), d = EvalCubicDeriv(&w->c, t);
  Coord v = {w->pt.x - p.x, w->pt.y - p.y};
  double nd = std::fabs(d.x) + std::fabs(d.y), nv = std::fabs(v.x) + std::fabs(v.y);
  // Where the derivative vanishes or pt lies on the curve there is no direction to compare; the 0
  // makes the spot count as a root.
  if (nd < 1e-12 || nv < 1e-12 || nd * nv < 1e-12) return 0.0;
  // Dividing by both lengths keeps the value within -1 to 1, so the secant search's fixed limit of
  // 0.0001 does not depend on the model's size.
  double num = w->mode == 0 ? CrossVect(d, v) : DotVect(d, v);
  return num / (nd * nv);
}

// Pieces must be shorter than 0.25 before flatness is tested, so a segment is cut into at least
// eight. At a scale of 0.01 a piece is flat when its middle lies less than 0.005 from the chord's.
// A flat piece yields one root at most.
void TangentSearch(SplineSearch* w, double t0, double t1, double scaleH, int depth) {
  if (w->failed) return;
  bool flat = depth >= kMaxHalvings;
  if (!flat && t1 - t0 < 0.25) {
    Coord a = At(w, t0), b = At(w, t1), m = At(w, (t0 + t1) / 2.0), chordMid;
    MidCoord(&a, &b, &chordMid);
    flat = DistCoord(&chordMid, &m) / scaleH < 0.5;
  }
  if (flat) {
    double g0 = TangentFunc(w, t0), g1 = TangentFunc(w, t1);
    if (g0 * g1 > 0.0) return;
    double t;
    // With useLast set the search always delivers an estimate, so its answer needs no check.
    SecantSearch(TangentFunc, w, t0, t1, g0, g1, true, &t);
    AppendSplineParam(w, t);
    return;
  }
  double tm = (t0 + t1) / 2.0;
  TangentSearch(w, t0, tm, scaleH, depth + 1);
  TangentSearch(w, tm, t1, scaleH, depth + 1);
}

// Keeps those of the found results after first whose points pass the test, in their order.
int32_t KeepParams(Coord** points, SplineDir** dirs, double** params, int32_t first, int32_t found,
                   bool (*keep)(const void* what, const Coord* pt), const void* what) {
  // Compacts in place; kept never passes i, so no unread value is overwritten. With first 2, found
  // 3 and only the last passing, the value at index 4 moves to 2 and the handle is cut to 3
  // values.
  int32_t kept = first;
  for (int32_t i = first; i < first + found; i++) {
    Coord p;
    double t = (*params)[i];
    EvalSplineCoord(points, dirs, &p, t);
    if (keep(what, &p)) (*params)[kept++] = t;
  }
  TruncateParams(params, kept);
  return kept - first;
}

// The points tested already lie on the segment's line, so its box is enough to tell whether they
// fall between its ends.
bool InBoxEps(const void* box, const Coord* pt) {
  return CoordInBoxEps(pt, static_cast<const Box*>(box));
}

bool OnArc(const void* edge, const Coord* pt) {
  return IsCoordOnArc(static_cast<const ElemEdge*>(edge), pt);
}

}  // namespace

void SetSplineScaleProc(SplineScaleProc proc) { gScaleProc = proc; }

int32_t SplineLineInters(Coord** points, SplineDir** dirs, bool closed, const LineSeg* line,
                         double** paramsHdl) {
  SplineSearch w;
  InitSplineSearch(&w, points, dirs, paramsHdl);
  LineSeg l = *line;
  int32_t segs = SplineSegCount(points, dirs, closed);
  for (int32_t seg = 1; seg <= segs && !w.failed; seg++) {
    LoadSplineSeg(&w, seg);
    LineRootsOfSeg(&w, &l);
  }
  return w.count;
}

int32_t SplineSegLineInters(Coord** points, SplineDir** dirs, int32_t seg, const LineSeg* line,
                            double** paramsHdl) {
  // An invalid segment returns before the truncation, so the handle then keeps its old values.
  if (!SegInRange(points, dirs, seg) || paramsHdl == nullptr) return 0;
  TruncateParams(paramsHdl, 0);
  SplineSearch w;
  InitSplineSearch(&w, points, dirs, paramsHdl);
  LineSeg l = *line;
  LoadSplineSeg(&w, seg);
  LineRootsOfSeg(&w, &l);
  return w.failed ? 0 : w.count;
}

int32_t SplineLineSegInters(Coord** points, SplineDir** dirs, bool closed, const LineSeg* seg,
                            double** paramsHdl) {
  LineSeg s = *seg;
  int32_t first = ParamCount(paramsHdl);
  int32_t found = SplineLineInters(points, dirs, closed, &s, paramsHdl);
  if (found == 0) return 0;
  Box box;
  LineSegBox(&s, &box);
  return KeepParams(points, dirs, paramsHdl, first, found, InBoxEps, &box);
}

// The circle search over segments from..to, the new results sorted.
static int32_t CircleSearchSegs(Coord** points, SplineDir** dirs, int32_t from, int32_t to,
                                const Circle* circle, int16_t mode, double** paramsHdl,
                                bool* failed) {
  SplineSearch w;
  InitSplineSearch(&w, points, dirs, paramsHdl);
  w.pt = circle->centre;
  w.len = circle->radius;
  w.mode = mode;
  int32_t first = ParamCount(paramsHdl);
  for (int32_t seg = from; seg <= to && !w.failed; seg++) CircleSearchSeg(&w, seg);
  // Sorting starts at first, so values the caller already had stay in place.
  SortParams(paramsHdl, first, first + w.count);
  *failed = w.failed;
  return w.count;
}

int32_t SplineCircleInters(Coord** points, SplineDir** dirs, bool closed, const Circle* circle,
                           double** paramsHdl) {
  bool failed;
  return CircleSearchSegs(points, dirs, 1, SplineSegCount(points, dirs, closed), circle, 0,
                          paramsHdl, &failed);
}

int32_t SplineSegCircleInters(Coord** points, SplineDir** dirs, int32_t seg, const Circle* circle,
                              double** paramsHdl) {
  if (!SegInRange(points, dirs, seg)) return 0;
  bool failed;
  int32_t n = CircleSearchSegs(points, dirs, seg, seg, circle, 1, paramsHdl, &failed);
  // A failed search answers 0, yet the values appended before the failure remain in the handle.
  return failed ? 0 : n;
}

int32_t SplineArcInters(Coord** points, SplineDir** dirs, bool closed, const Circle* circle,
                        const ElemEdge* edge, double** paramsHdl) {
  int32_t first = ParamCount(paramsHdl);
  int32_t found = SplineCircleInters(points, dirs, closed, circle, paramsHdl);
  if (found == 0) return 0;
  return KeepParams(points, dirs, paramsHdl, first, found, OnArc, edge);
}

int32_t SplineSplineInters(Coord** points1, SplineDir** dirs1, bool closed1, Coord** points2,
                           SplineDir** dirs2, bool closed2, double** paramsHdl) {
  SplineSearch w;
  InitSplineSearch(&w, points1, dirs1, paramsHdl);
  int32_t segs1 = SplineSegCount(points1, dirs1, closed1);
  int32_t segs2 = SplineSegCount(points2, dirs2, closed2);
  // Results are grouped by pairs of segments and are not sorted.
  for (int32_t s1 = 1; s1 <= segs1 && !w.failed; s1++)
    for (int32_t s2 = 1; s2 <= segs2 && !w.failed; s2++)
      PairOfSegments(&w, points2, dirs2, s1, s2);
  return w.count;
}

int32_t SplineSegSplineSegInters(Coord** points1, SplineDir** dirs1, int32_t seg1, Coord** points2,
                                 SplineDir** dirs2, int32_t seg2, double** paramsHdl) {
  if (!SegInRange(points1, dirs1, seg1) || !SegInRange(points2, dirs2, seg2)) return 0;
  SplineSearch w;
  InitSplineSearch(&w, points1, dirs1, paramsHdl);
  PairOfSegments(&w, points2, dirs2, seg1, seg2);
  return w.failed ? 0 : w.count;
}

int32_t SplineSegTangentParams(Coord** points, SplineDir** dirs, int32_t seg, const Coord* pt,
                               double** paramsHdl, int16_t mode) {
  if (!SegInRange(points, dirs, seg)) return 0;
  SplineSearch w;
  InitSplineSearch(&w, points, dirs, paramsHdl);
  w.pt = *pt;
  w.mode = mode;
  LoadSplineSeg(&w, seg);
  TangentSearch(&w, 0.0, 1.0, CurrentScaleH(), 0);
  return w.failed ? 0 : w.count;
}
