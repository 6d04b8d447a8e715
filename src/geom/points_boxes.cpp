/*
 * Basic 2D arithmetic on points, vectors, segments, circles and axis-aligned boxes, held in
 * doubles with conversions to and from float records. Most functions are thin layers over a few
 * primitives: points are written through MakeCoord, lengths come from LenVect, boxes are filled by
 * SetBox and grown by AddCoordToBox. Results go to the caller's out record, and the point
 * functions also return them by value so that calls can be nested. No state is kept between calls.
 * Box growth builds on what the box already holds, so the caller has to start it properly.
 */
#include "geom/points_boxes.h"

#include <cfloat>
#include <cmath>

Coord MakeCoord(Coord* out, double x, double y) {
  out->x = x;
  out->y = y;
  return *out;
}

Coord SetCoord(Coord* coord, double x, double y) { return MakeCoord(coord, x, y); }

LineSeg MakeLineSeg(LineSeg* out, Coord beg, Coord end) {
  out->beg = beg;
  out->end = end;
  return *out;
}

LineSeg CoordsToLineSeg(const Coord* beg, const Coord* end, LineSeg* out) {
  return MakeLineSeg(out, *beg, *end);
}

Circle MakeCircle(const Coord* centre, Circle* out, double radius) {
  out->centre = *centre;
  out->radius = radius;
  return *out;
}

void SetBox(Box* box, double xMin, double yMin, double xMax, double yMax) {
  box->xMin = xMin;
  box->yMin = yMin;
  box->xMax = xMax;
  box->yMax = yMax;
}

void SetBoxToCoord(const Coord* pt, Box* box) { SetBox(box, pt->x, pt->y, pt->x, pt->y); }

// Narrowing keeps values beyond the float range at the largest float of their sign instead of
// leaving the conversion undefined.
static float NarrowToFloat(double v) {
  // NaN fails both comparisons and passes through the cast as NaN.
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

void FCoordToCoord(Coord* dst, const FCoord* src) {
  dst->x = src->x;
  dst->y = src->y;
}

void CoordToFCoord(FCoord* dst, const Coord* src) {
  dst->x = NarrowToFloat(src->x);
  dst->y = NarrowToFloat(src->y);
}

void FBoxToBox(Box* dst, const FBox* src) {
  SetBox(dst, src->xMin, src->yMin, src->xMax, src->yMax);
}

// Sides round to the nearest float, not outwards, so the result can be slightly smaller than the
// source: an xMax of 16777217 becomes 16777216.
void BoxToFBox(FBox* dst, const Box* src) {
  dst->xMin = NarrowToFloat(src->xMin);
  dst->yMin = NarrowToFloat(src->yMin);
  dst->xMax = NarrowToFloat(src->xMax);
  dst->yMax = NarrowToFloat(src->yMax);
}

Coord AddVect(Coord* out, Coord a, Coord b) { return MakeCoord(out, a.x + b.x, a.y + b.y); }

Coord SubVect(Coord* out, Coord a, Coord b) { return MakeCoord(out, a.x - b.x, a.y - b.y); }

// Runs from a to b, the opposite sign of SubVect with the same arguments.
Coord DirVect(Coord* out, Coord a, Coord b) { return MakeCoord(out, b.x - a.x, b.y - a.y); }

Coord MulVect(Coord* out, Coord v, double k) { return MakeCoord(out, v.x * k, v.y * k); }

// A quarter turn counter-clockwise with y up: (1, 0) becomes (0, 1).
Coord PerpVect(Coord* out, Coord v) { return MakeCoord(out, -v.y, v.x); }

Coord UnitVect(Coord* out, double dx, double dy) {
  double len = LenVect(dx, dy);
  // A vector too short to have a direction yields the x axis, so callers always divide by a usable
  // length and get no error signal.
  if (len > LenEps) return MakeCoord(out, dx / len, dy / len);
  return MakeCoord(out, 1.0, 0.0);
}

double LenVect(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

double DotVect(Coord a, Coord b) { return a.x * b.x + a.y * b.y; }

// Positive when b lies counter-clockwise from a with y up: (1, 0) and (0, 1) give 1.
double CrossVect(Coord a, Coord b) { return a.x * b.y - a.y * b.x; }

double DirVectLen(Coord a, Coord b) { return LenVect(b.x - a.x, b.y - a.y); }

double DistVect(Coord a, Coord b) { return DirVectLen(a, b); }

bool EqualVect(Coord a, Coord b) {
  return std::fabs(a.x - b.x) < CoordEps && std::fabs(a.y - b.y) < CoordEps;
}

// The line is unbounded, so the foot may fall outside the two points: for (0, 0)-(10, 0) and p =
// (12, 5) it is (12, 0). When the points coincide, UnitVect's fallback makes the line horizontal
// through lineBeg.
Coord ProjToLine(Coord* out, Coord p, Coord lineBeg, Coord lineEnd) {
  Coord u;
  UnitVect(&u, lineEnd.x - lineBeg.x, lineEnd.y - lineBeg.y);
  double along = (p.x - lineBeg.x) * u.x + (p.y - lineBeg.y) * u.y;
  return MakeCoord(out, lineBeg.x + u.x * along, lineBeg.y + u.y * along);
}

Coord MirrorVect(Coord* out, Coord lineBeg, Coord lineEnd, Coord p) {
  Coord foot;
  ProjToLine(&foot, p, lineBeg, lineEnd);
  return MakeCoord(out, p.x + 2.0 * (foot.x - p.x), p.y + 2.0 * (foot.y - p.y));
}

Coord AddCoord(Coord* out, const Coord* v, const Coord* p) { return AddVect(out, *p, *v); }

Coord DiffCoord(Coord* out, const Coord* a, const Coord* b) { return SubVect(out, *a, *b); }

Coord MidCoord(const Coord* a, const Coord* b, Coord* out) {
  return MakeCoord(out, (a->x + b->x) / 2.0, (a->y + b->y) / 2.0);
}

void ScaleCoord(Coord* v, double k) {
  v->x *= k;
  v->y *= k;
}

void ScaleCoordAround(const Coord* centre, Coord* pt, double k) {
  Coord c = *centre;
  pt->x = c.x + (pt->x - c.x) * k;
  pt->y = c.y + (pt->y - c.y) * k;
}

double CoordLen(const Coord* v) { return LenVect(v->x, v->y); }

Coord NormCoord(Coord* out, const Coord* v) { return UnitVect(out, v->x, v->y); }

double DistCoord(const Coord* a, const Coord* b) { return DirVectLen(*a, *b); }

bool EqualCoord(const Coord* a, const Coord* b) { return EqualVect(*a, *b); }

bool SameCoord(const Coord* a, const Coord* b) {
  return std::fabs(a->x - b->x) < LenEps && std::fabs(a->y - b->y) < LenEps;
}

Coord PolarCoord(const Coord* centre, Coord* out, double dist, double ang) {
  Coord c = *centre;
  return MakeCoord(out, c.x + dist * std::cos(ang), c.y + dist * std::sin(ang));
}

// Angle comes before distance here, the reverse of PolarCoord; both are doubles, so the compiler
// won't catch a swap.
Coord PolarVect(Coord* out, Coord centre, double ang, double dist) {
  return PolarCoord(&centre, out, dist, ang);
}

// Sine is passed before cosine. Both must belong to one angle, or the vector is scaled as well as
// turned.
Coord RotVect(const Coord* v, Coord* out, double sinA, double cosA) {
  Coord w = *v;
  return MakeCoord(out, w.x * cosA - w.y * sinA, w.x * sinA + w.y * cosA);
}

// Works on the offset from the centre: (3, 1) about (1, 1) with sine 1 and cosine 0 has offset (2,
// 0), which turns to (0, 2) and gives (1, 3).
Coord RotCoordAround(const Coord* centre, const Coord* pt, Coord* out, double sinA, double cosA) {
  Coord c = *centre;
  Coord d;
  DiffCoord(&d, pt, &c);
  RotVect(&d, &d, sinA, cosA);
  return AddCoord(out, &d, &c);
}

// Borders count as inside; a negative tol shrinks the box.
bool CoordInBoxTol(const Coord* pt, const Box* box, double tol) {
  return pt->x >= box->xMin - tol && pt->x <= box->xMax + tol && pt->y >= box->yMin - tol &&
         pt->y <= box->yMax + tol;
}

bool CoordInBox(const Coord* pt, const Box* box) {
  return pt->x >= box->xMin && pt->x <= box->xMax && pt->y >= box->yMin && pt->y <= box->yMax;
}

bool CoordInBoxEps(const Coord* pt, const Box* box) { return CoordInBoxTol(pt, box, InterEps); }

Box LineSegBox(const LineSeg* seg, Box* out) {
  LineSeg s = *seg;
  SetBox(out, std::fmin(s.beg.x, s.end.x), std::fmin(s.beg.y, s.end.y), std::fmax(s.beg.x, s.end.x),
         std::fmax(s.beg.y, s.end.y));
  return *out;
}

// Each side is tested on its own, so a start box with min above max takes the first point as both
// corners.
void AddCoordToBox(Box* box, const Coord* pt) {
  // An inverted start box must have its min at or above, and its max at or below, the coming
  // coordinates: from 5..-5, a first point at 7 sets the max to 7 but leaves the min at 5.
  if (!(pt->x >= box->xMin)) box->xMin = pt->x;
  if (!(pt->x <= box->xMax)) box->xMax = pt->x;
  if (!(pt->y >= box->yMin)) box->yMin = pt->y;
  if (!(pt->y <= box->yMax)) box->yMax = pt->y;
}

void CalcCoordsBox(int32_t n, const Coord* coords, Box* box, bool init) {
  // With no points the box stays untouched, even when init is set.
  if (n <= 0) return;
  if (init) SetBoxToCoord(&coords[0], box);
  for (int32_t i = 0; i < n; i++) AddCoordToBox(box, &coords[i]);
}

void AddCircleToBox(Box* box, const Coord* centre, double radius) {
  // A negative radius would otherwise swap the two corners.
  double r = std::fabs(radius);
  Coord lo = {centre->x - r, centre->y - r};
  Coord hi = {centre->x + r, centre->y + r};
  AddCoordToBox(box, &lo);
  AddCoordToBox(box, &hi);
}

// Nothing stops the sides from crossing: 0..4 with dx = 3 becomes 3..1. Negative amounts enlarge
// the box.
void InsetBox(Box* box, double dx, double dy) {
  box->xMin += dx;
  box->yMin += dy;
  box->xMax -= dx;
  box->yMax -= dy;
}

void OffsetBox(Box* box, double dx, double dy) {
  box->xMin += dx;
  box->yMin += dy;
  box->xMax += dx;
  box->yMax += dy;
}

// Empty boxes get no special treatment, so the all-zero box from a failed SectBox would pull the
// origin into dst.
void UnionBox(const Box* src, Box* dst) {
  Box s = *src;
  if (s.xMin < dst->xMin) dst->xMin = s.xMin;
  if (s.yMin < dst->yMin) dst->yMin = s.yMin;
  if (s.xMax > dst->xMax) dst->xMax = s.xMax;
  if (s.yMax > dst->yMax) dst->yMax = s.yMax;
}

void UnionBoxes(const Box* a, const Box* b, Box* out) {
  // Built in a local because out may be the same box as b, which is still to be read.
  Box r = *a;
  UnionBox(b, &r);
  *out = r;
}

bool SectBox(const Box* a, const Box* b, Box* out) {
  Box r;
  SetBox(&r, std::fmax(a->xMin, b->xMin), std::fmax(a->yMin, b->yMin), std::fmin(a->xMax, b->xMax),
         std::fmin(a->yMax, b->yMax));
  // IsEmptyBox needs both extents to be small, so a gap on one axis is caught by the min/max
  // tests. Boxes sharing part of a side, such as x 0..4 and 4..8, still intersect with zero width;
  // touching only at a corner doesn't count.
  if (IsEmptyBox(&r) || r.xMin > r.xMax || r.yMin > r.yMax) {
    SetBox(out, 0.0, 0.0, 0.0, 0.0);
    return false;
  }
  *out = r;
  return true;
}

// A box flat on one axis only, such as that of a horizontal segment, isn't empty; one inverted on
// both axes is.
bool IsEmptyBox(const Box* box) {
  return box->xMax - box->xMin < LenEps && box->yMax - box->yMin < LenEps;
}

bool EqualBox(const Box* a, const Box* b) {
  return std::fabs(a->xMin - b->xMin) < LenEps && std::fabs(a->yMin - b->yMin) < LenEps &&
         std::fabs(a->xMax - b->xMax) < LenEps && std::fabs(a->yMax - b->yMax) < LenEps;
}

bool EqualBoxEps(const Box* a, const Box* b) {
  return std::fabs(a->xMin - b->xMin) < CoordEps && std::fabs(a->yMin - b->yMin) < CoordEps &&
         std::fabs(a->xMax - b->xMax) < CoordEps && std::fabs(a->yMax - b->yMax) < CoordEps;
}
