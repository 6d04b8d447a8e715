/*
 * Computes sums, products and normals of vectors in space and builds the intersection tests for
 * lines, segments, planes, spheres and circles on them. Planes are held as n . p = d, which
 * CoordOnPlane3D solves for z. The circle tests are solved in plan by the 2D routines; the hits
 * are then lifted onto a plane and checked in space. MeetLines3D and LinePlaneInters3P work with
 * unit directions, so their parameters are lengths, while LinePlaneInters3D keeps the full
 * direction and gets a fraction of it. No state is kept between calls.
 */
#include "geom/vectors3d.h"

#include <cmath>

#include "geom/intersections.h"
#include "geom/points_boxes.h"

// The callers here compute all three values before this writes, which is what lets out be one of
// their own inputs.
void MakeCoord3D(Coord3D* out, double x, double y, double z) {
  out->x = x;
  out->y = y;
  out->z = z;
}

double DotCoord3D(const Coord3D* a, const Coord3D* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}

void CrossCoord3D(const Coord3D* a, const Coord3D* b, Coord3D* out) {
  Coord3D u = *a, v = *b;
  MakeCoord3D(out, u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}

double NormCoord3D(const Coord3D* v, Coord3D* out) {
  double sq = DotCoord3D(v, v);
  // The negated comparison also catches NaN, which would slip past a plain "sq < limit" test and
  // spread through the division.
  if (!(sq >= kSqLenEps3D)) return 0.0;
  double len = std::sqrt(sq);
  MakeCoord3D(out, v->x / len, v->y / len, v->z / len);
  return len;
}

bool NormXYZ(double* x, double* y, double* z) {
  double sq = *x * *x + *y * *y + *z * *z;
  if (!(sq >= kSqLenEps3D)) return true;
  double len = std::sqrt(sq);
  *x /= len;
  *y /= len;
  *z /= len;
  return false;
}

void DiffCoord3D(const Coord3D* a, const Coord3D* b, Coord3D* out) {
  MakeCoord3D(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

void MulCoord3D(const Coord3D* v, Coord3D* out, double k) {
  MakeCoord3D(out, v->x * k, v->y * k, v->z * k);
}

void AddScaledCoord3D(const Coord3D* base, const Coord3D* dir, double k, Coord3D* out) {
  MakeCoord3D(out, base->x + k * dir->x, base->y + k * dir->y, base->z + k * dir->z);
}

bool EqualCoord3D(const Coord3D* a, const Coord3D* b) {
  return std::fabs(a->x - b->x) < kFineEps && std::fabs(a->y - b->y) < kFineEps &&
         std::fabs(a->z - b->z) < kFineEps;
}

// Vectors of very different lengths are brought to the same length first, so that the squared length
// of the cross product compares the angle rather than the sizes.
bool IsParallel3D(const Coord3D* a, Coord3D* b, Coord3D* out) {
  double sa = DotCoord3D(a, a);
  double sb = DotCoord3D(b, b);
  // A vector too short to have a direction counts as parallel to everything, and out is left
  // untouched.
  if (!(sa >= kSqLenEps3D) || !(sb >= kSqLenEps3D)) return true;
  double ratio = sa / sb;
  // The ratio is of squared lengths, so its root gives b the length of a: with |a| = 100 and |b| =
  // 1 it is 10000, and b is multiplied by 100. The caller's b stays rescaled, with its direction
  // kept.
  if (ratio < 0.1 || ratio > 10.0) MulCoord3D(b, b, std::sqrt(ratio));
  Coord3D n;
  CrossCoord3D(a, b, &n);
  if (!(DotCoord3D(&n, &n) > kSqLenEps3D)) return true;
  // The check above uses the limit of NormCoord3D, so out surely receives the unit normal when the
  // result is false.
  NormCoord3D(&n, out);
  return false;
}

Coord3D SetCoord3D(Coord3D* out, double x, double y, double z) {
  MakeCoord3D(out, x, y, z);
  return *out;
}

Coord3D Coord3DFrom2D(const Coord* pt, Coord3D* out, double z) {
  return SetCoord3D(out, pt->x, pt->y, z);
}

LineSeg3D MakeSeg3D(LineSeg3D* out, Coord3D beg, Coord3D end) {
  out->beg = beg;
  out->end = end;
  return *out;
}

Tri3D MakeTri3D(Tri3D* out, Coord3D p1, Coord3D p2, Coord3D p3) {
  out->p1 = p1;
  out->p2 = p2;
  out->p3 = p3;
  return *out;
}

Coord3D AddVect3D(Coord3D* out, Coord3D a, Coord3D b) {
  return SetCoord3D(out, a.x + b.x, a.y + b.y, a.z + b.z);
}

Coord3D SubVect3D(Coord3D* out, Coord3D a, Coord3D b) {
  return SetCoord3D(out, a.x - b.x, a.y - b.y, a.z - b.z);
}

Coord3D DirVect3D(Coord3D* out, Coord3D a, Coord3D b) { return SubVect3D(out, b, a); }

Coord3D MulVect3D(Coord3D* out, Coord3D v, double k) {
  return SetCoord3D(out, v.x * k, v.y * k, v.z * k);
}

double DotVect3D(Coord3D a, Coord3D b) { return DotCoord3D(&a, &b); }

Coord3D CrossVect3D(Coord3D* out, Coord3D a, Coord3D b) {
  CrossCoord3D(&a, &b, out);
  return *out;
}

// Either result pointer may be null. Direction (1, 1, 0) gives pi/2 for the first angle and pi/4
// for the second.
void VectToAngles(double* first, double* second, double x, double y, double z) {
  if (first != nullptr) *first = std::atan2(x, z);
  if (second != nullptr) *second = std::atan2(y, std::sqrt(x * x + z * z));
}

double LenVect3D(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

double DistVect3D(Coord3D a, Coord3D b) { return LenVect3D(b.x - a.x, b.y - a.y, b.z - a.z); }

Coord3D UnitVect3D(Coord3D* out, double x, double y, double z) {
  double len = LenVect3D(x, y, z);
  // Callers get a unit vector even without a usable direction, so those that must not go on with
  // the x axis as a substitute check the length first, as MeetLines3D does.
  if (len > LenEps) return SetCoord3D(out, x / len, y / len, z / len);
  return SetCoord3D(out, 1.0, 0.0, 0.0);
}

// The test is per axis, like EqualCoord3D but with CoordEps, so two near points may be up to about
// 1.7 times CoordEps apart along a diagonal.
bool NearCoord3D(const Coord3D* a, const Coord3D* b) {
  return std::fabs(a->x - b->x) < CoordEps && std::fabs(a->y - b->y) < CoordEps &&
         std::fabs(a->z - b->z) < CoordEps;
}

// For three points counter-clockwise seen from above the normal points down.
Coord3D TriNormal3D(Coord3D* out, Coord3D p1, Coord3D p2, Coord3D p3) {
  // Swapping the order of the edges would flip the normal: (0,0,0), (1,0,0), (0,1,0) give a =
  // (0,1,0), b = (1,0,0) and the normal (0,0,-1).
  Coord3D a, b, n;
  SubVect3D(&a, p3, p1);
  SubVect3D(&b, p2, p1);
  CrossVect3D(&n, a, b);
  // Points on one line must be caught before UnitVect3D, which would return the x axis. The zero
  // normal then makes LinePlaneInters3P report no intersection.
  if (LenVect3D(n.x, n.y, n.z) < LenEps) return SetCoord3D(out, 0.0, 0.0, 0.0);
  return UnitVect3D(out, n.x, n.y, n.z);
}

void PlaneOf3Points(Coord3D* normal, double* d, Coord3D p1, Coord3D p2, Coord3D p3) {
  Coord3D n;
  TriNormal3D(&n, p1, p2, p3);
  *normal = n;
  *d = DotVect3D(n, p1);
}

// The foot is not limited to the stretch between the two points: on a line from (0,0,0) to
// (10,0,0), p = (-2,4,0) gives along = -2 and the foot (-2,0,0).
Coord3D ProjToLine3D(Coord3D* out, Coord3D p, Coord3D lineBeg, Coord3D lineEnd) {
  Coord3D u, w;
  UnitVect3D(&u, lineEnd.x - lineBeg.x, lineEnd.y - lineBeg.y, lineEnd.z - lineBeg.z);
  SubVect3D(&w, p, lineBeg);
  double along = DotVect3D(w, u);
  return SetCoord3D(out, lineBeg.x + u.x * along, lineBeg.y + u.y * along, lineBeg.z + u.z * along);
}

void RotCoord3DAround(const Coord* centre, const Coord3D* pt, Coord3D* out, double sinA,
                      double cosA) {
  Coord plan = {pt->x, pt->y};
  double z = pt->z;
  Coord turned;
  RotCoordAround(centre, &plan, &turned, sinA, cosA);
  MakeCoord3D(out, turned.x, turned.y, z);
}

// Solves the plane equation for z, so nz must not be zero. With normal (1,0,1) and d = 5, the plan
// point (2,7) gets z = 3.
void CoordOnPlane3D(const Coord* pt, const Plane3D* plane, Coord3D* out) {
  Coord p = *pt;
  MakeCoord3D(out, p.x, p.y, (plane->d - plane->nx * p.x - plane->ny * p.y) / plane->nz);
}

// The left side is a distance only when the normal has unit length; a longer normal makes the test
// stricter in proportion.
bool IsOnPlane3D(const Coord3D* pt, const Plane3D* plane) {
  return std::fabs(plane->nx * pt->x + plane->ny * pt->y + plane->nz * pt->z - plane->d) < CoordEps;
}

bool IsOnLine3D(const Coord3D* pt, const LineSeg3D* seg) {
  // At an end point one of the vectors below would have no direction and UnitVect3D would supply
  // the x axis, so the ends are accepted here.
  if (NearCoord3D(pt, &seg->beg) || NearCoord3D(pt, &seg->end)) return true;
  Coord3D u, v;
  UnitVect3D(&u, seg->beg.x - pt->x, seg->beg.y - pt->y, seg->beg.z - pt->z);
  UnitVect3D(&v, seg->end.x - pt->x, seg->end.y - pt->y, seg->end.z - pt->z);
  // The product is near -1 between the ends and near +1 beyond them, and both pass: this tests the
  // unbounded line. The limit allows about 0.8 degrees between the directions, so the sideways
  // tolerance grows with distance from the ends.
  return std::fabs(DotVect3D(u, v)) > 0.9999;
}

double Det3(const Coord3D* a, const Coord3D* b, const Coord3D* c) {
  Coord3D bc;
  CrossCoord3D(b, c, &bc);
  return DotCoord3D(a, &bc);
}

// t1 and t2 are distances along the two lines from their begin points.
static bool MeetLines3D(const LineSeg3D* seg1, const LineSeg3D* seg2, Coord3D* out, double* t1,
                        double* t2) {
  LineSeg3D s1 = *seg1, s2 = *seg2;
  double len1 = DistVect3D(s1.beg, s1.end), len2 = DistVect3D(s2.beg, s2.end);
  if (!(len1 >= LenEps) || !(len2 >= LenEps)) return false;
  Coord3D d1, d2, n, w;
  UnitVect3D(&d1, s1.end.x - s1.beg.x, s1.end.y - s1.beg.y, s1.end.z - s1.beg.z);
  UnitVect3D(&d2, s2.end.x - s2.beg.x, s2.end.y - s2.beg.y, s2.end.z - s2.beg.z);
  CrossVect3D(&n, d1, d2);
  double nn = DotVect3D(n, n);
  // For unit directions nn is the squared sine of the angle between the lines, so this rejects
  // parallel lines whatever the segment lengths.
  if (!(nn >= LenEps)) return false;
  // Crossing p1 + t1*d1 = p2 + t2*d2 with d2 or d1 removes one unknown. For (0,0,0)-(4,0,0) and
  // (1,-2,0)-(1,2,0), w = (1,-2,0) and n = (0,0,1), giving t1 = 1, t2 = 2 and the point (1,0,0).
  SubVect3D(&w, s2.beg, s1.beg);
  *t1 = Det3(&w, &d2, &n) / nn;
  *t2 = Det3(&w, &d1, &n) / nn;
  Coord3D q1, q2;
  AddScaledCoord3D(&s1.beg, &d1, *t1, &q1);
  AddScaledCoord3D(&s2.beg, &d2, *t2, &q2);
  if (!(DistVect3D(q1, q2) <= LenEps)) return false;  // skew lines
  *out = q1;
  return true;
}

bool LineLineInters3D(const LineSeg3D* seg1, const LineSeg3D* seg2, Coord3D* out) {
  double t1, t2;
  return MeetLines3D(seg1, seg2, out, &t1, &t2);
}

bool SegSegInters3D(const LineSeg3D* seg1, const LineSeg3D* seg2, Coord3D* out) {
  // Lengths are taken before MeetLines3D writes out, which might be an end of a segment. When the
  // lines meet outside a segment the result is false, yet out already holds that meeting point.
  double len1 = DistVect3D(seg1->beg, seg1->end), len2 = DistVect3D(seg2->beg, seg2->end);
  double t1, t2;
  if (!MeetLines3D(seg1, seg2, out, &t1, &t2)) return false;
  return t1 >= 0.0 && t1 <= len1 && t2 >= 0.0 && t2 <= len2;
}

bool LineSphereInters3D(const Sphere* sphere, const LineSeg3D* seg, LineSeg3D* out2) {
  Sphere s = *sphere;
  LineSeg3D l = *seg;
  Coord3D f;
  ProjToLine3D(&f, s.centre, l.beg, l.end);
  double d = DistVect3D(f, s.centre);
  if (s.radius + CoordEps < d) {
    MakeSeg3D(out2, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0});
    return false;
  }
  // Half the chord by Pythagoras: radius 5 and distance 3 give q = 16 and h = 4. Near tangency q
  // may be slightly negative, so it becomes zero and both points coincide.
  double q = s.radius * s.radius - d * d;
  double h = q < LenEps ? 0.0 : std::sqrt(q);
  Coord3D u;
  UnitVect3D(&u, l.end.x - l.beg.x, l.end.y - l.beg.y, l.end.z - l.beg.z);
  // The first point is the one further along the direction from beg to end. The line is unbounded,
  // so either may lie outside seg.
  MakeSeg3D(out2, {f.x + u.x * h, f.y + u.y * h, f.z + u.z * h},
            {f.x - u.x * h, f.y - u.y * h, f.z - u.z * h});
  return true;
}

static LineSeg PlanOfSeg(const LineSeg3D* seg) {
  return {{seg->beg.x, seg->beg.y}, {seg->end.x, seg->end.y}};
}

int CircleSeg3DInters(const Circle* circle, const Plane3D* plane, const LineSeg3D* seg,
                      LineSeg3D* out2) {
  LineSeg3D s = *seg;
  LineSeg plan = PlanOfSeg(&s), pts;
  if (!LineCircleInters(circle, &plan, &pts)) return 0;
  CoordOnPlane3D(&pts.beg, plane, &out2->beg);
  CoordOnPlane3D(&pts.end, plane, &out2->end);
  int bits = 0;
  // The lifted point lies on the plane but need not lie on a sloping line, so each hit is checked
  // in space: bit 1 for beg, bit 2 for end.
  if (IsOnLine3D(&out2->beg, &s)) bits |= 1;
  if (IsOnLine3D(&out2->end, &s)) bits |= 2;
  return bits;
}

int CircleSeg3DIntersIn(const Circle* circle, const Plane3D* plane, const LineSeg3D* seg,
                        LineSeg3D* out2) {
  LineSeg3D s = *seg;
  LineSeg plan = PlanOfSeg(&s), pts;
  int found = SegCircleInters(circle, &plan, &pts);
  double len = DistVect3D(s.beg, s.end);
  int bits = 0;
  if (found & 1) {
    CoordOnPlane3D(&pts.beg, plane, &out2->beg);
    // Distances to the two ends add up to the length only on the segment itself. With length 10, a
    // point 4 and 6 from the ends gives 0, and one 2 beyond an end gives -4.
    if (std::fabs((len - DistVect3D(out2->beg, s.end)) - DistVect3D(out2->beg, s.beg)) < CoordEps)
      bits |= 1;
  }
  if (found & 2) {
    CoordOnPlane3D(&pts.end, plane, &out2->end);
    if (std::fabs((len - DistVect3D(out2->end, s.end)) - DistVect3D(out2->end, s.beg)) < CoordEps)
      bits |= 2;
  }
  return bits;
}

int CircleCircle3DInters(const Circle* circle1, const Plane3D* plane1, const Circle* circle2,
                         const Plane3D* plane2, LineSeg3D* out2) {
  LineSeg pts;
  if (!CircleCircleInters(circle1, circle2, &pts)) return 0;
  // Both hits take their height from plane1; a bit is set only where that point also satisfies
  // plane2.
  CoordOnPlane3D(&pts.beg, plane1, &out2->beg);
  CoordOnPlane3D(&pts.end, plane1, &out2->end);
  int bits = 0;
  if (IsOnPlane3D(&out2->beg, plane2)) bits |= 1;
  if (IsOnPlane3D(&out2->end, plane2)) bits |= 2;
  return bits;
}

bool LinePlaneInters3D(const LineSeg3D* line, const Plane3D* plane, Coord3D* out) {
  if (line == nullptr || plane == nullptr || out == nullptr) return false;
  const Coord3D dir{line->end.x - line->beg.x, line->end.y - line->beg.y, line->end.z - line->beg.z};
  const Coord3D normal{plane->nx, plane->ny, plane->nz};
  const double dirLen = std::sqrt(DotVect3D(dir, dir));
  const double normalLen = std::sqrt(DotVect3D(normal, normal));
  if (!(dirLen >= LenEps) || !(normalLen >= LenEps)) return false;
  const double c = DotVect3D(normal, dir);
  // Dividing by both lengths leaves the cosine between normal and direction, so the limit does not
  // depend on their scale.
  if (!(std::fabs(c) / (dirLen * normalLen) >= LenEps)) return false;  // parallel to the plane
  // Here t is a fraction of dir, and the normal need not be unit: from (0,0,0) to (0,0,2) with
  // normal (0,0,4) and d = 4, c = 8 and t = 0.5, giving (0,0,1).
  const double t = (plane->d - DotVect3D(normal, line->beg)) / c;
  const Coord3D at{line->beg.x + dir.x * t, line->beg.y + dir.y * t, line->beg.z + dir.z * t};
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return false;
  *out = at;
  return true;
}

Coord3D LinePlaneInters3P(bool* found, Coord3D* out, Coord3D a, Coord3D b, Coord3D p1, Coord3D p2,
                          Coord3D p3) {
  *found = false;
  // On failure the caller's out is returned unchanged, so found has to be tested before the point
  // is used.
  if (!(DistVect3D(a, b) >= LenEps)) return *out;
  Coord3D u, normal;
  UnitVect3D(&u, b.x - a.x, b.y - a.y, b.z - a.z);
  double d;
  PlaneOf3Points(&normal, &d, p1, p2, p3);
  double c = DotVect3D(normal, u);
  if (!(std::fabs(c) >= LenEps)) return *out;  // parallel to the plane
  *found = true;
  double t = (d - DotVect3D(normal, a)) / c;
  return SetCoord3D(out, a.x + u.x * t, a.y + u.y * t, a.z + u.z * t);
}

// The slope angle is in radians: pi/4 at distance 3 from the line gives a height of 3.
double HeightOverLine(Coord lineBeg, Coord lineEnd, double slopeAng, Coord p) {
  Coord foot;
  ProjToLine(&foot, p, lineBeg, lineEnd);
  return std::tan(slopeAng) * DistVect(foot, p);
}
