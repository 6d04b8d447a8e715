#include "M/store/bounded_cutter.h"

#include <cmath>
#include <new>

#include "M/store/model_store.h"

namespace m3d {

namespace {

// The position along the outline: the unfolded position negated, so that the outline runs from
// face 2 over face 0 to face 1, turning about the edge direction as a prism's outline turns about its
// direction.
double UnfoldedPerim(const CutRegion& r, Coord3D p, int32_t side) {
  (void)side;
  double x = p.x, y = p.y, z = p.z;
  UnfoldCutPoint(*r.rec, &x, &y, &z);
  return -y;
}

// The reasons a vertex stays, as x < 0.00001 per side: face 1 g2 < e, face 0 g1 < e, face 2
// g2 > depth - e (written so that the comparison is exactly that one).
double BoundedDist(const CutRegion& r, Coord3D p, int32_t side) {
  const CutRec& rec = *r.rec;
  const double g2 = rec.normal2.x * p.x + rec.normal2.y * p.y + rec.normal2.z * p.z - rec.d2;
  if (side == 0) return g2;
  if (side == 1) return rec.a * p.x + rec.b * p.y + rec.c * p.z - rec.d;
  return ((rec.depth - kCutTol) - g2) + kCutTol;
}

}  // namespace

void UnfoldCutPoint(const CutRec& rec, double* x, double* y, double* z) {
  const double r = rec.a * *x + rec.b * *y + rec.c * *z - rec.d;
  const double t = rec.normal2.x * *x + rec.normal2.y * *y + rec.normal2.z * *z - rec.d2;
  const double along = rec.edgeDir.x * *x + rec.edgeDir.y * *y + rec.edgeDir.z * *z;
  const double depth = rec.depth;
  double code, pos;
  if (r < kCutTol) {
    code = 0;
    pos = t < kCutTol ? 0.0 : (t > depth - kCutTol ? depth : t);
  } else if (t < kCutTol) {
    code = -1;
    pos = -r;
  } else if (t > depth - kCutTol) {
    code = 1;
    pos = r + depth;
  } else {
    code = 2;
    pos = 0;
    ReportStoreError(13, 645);
  }
  *x = code;
  *y = pos;
  *z = along;
}

int16_t RoundFaceCode(double code) { return code < -0.5 ? -1 : (code >= 0.5 ? 1 : 0); }

bool BoundedRegion(const CutRec& rec, CutRegion* region) {
  if (!rec.IsBounded()) return false;
  const bool farSide = (rec.kind & kCutOpenBound) == 0;
  CutRegion& r = *region;
  r = CutRegion{};
  r.n = farSide ? 3 : 2;
  r.cyclic = false;
  r.dir = rec.edgeDir;
  r.perim = UnfoldedPerim;
  r.dist = BoundedDist;
  r.rec = &rec;
  r.file = "M/BP";
  const Coord3D n1{rec.a, rec.b, rec.c};
  const Coord3D far{rec.point.x + rec.depth * rec.normal2.x, rec.point.y + rec.depth * rec.normal2.y,
                    rec.point.z + rec.depth * rec.normal2.z};
  // Fold line 2 lies in the main plane and the depth plane: from P + depth N2, along the depth plane
  // across the edge direction until the main plane (P + depth N2 itself when the normals are at right
  // angles, as section lines make them).
  const Coord3D e = rec.edgeDir, n2 = rec.normal2;
  const Coord3D m{e.y * n2.z - e.z * n2.y, e.z * n2.x - e.x * n2.z, e.x * n2.y - e.y * n2.x};
  const double nm = n1.x * m.x + n1.y * m.y + n1.z * m.z;
  const double off = n1.x * far.x + n1.y * far.y + n1.z * far.z - rec.d;
  const double t = std::fabs(nm) > 1e-12 ? -off / nm : 0.0;
  const Coord3D fold2{far.x + t * m.x, far.y + t * m.y, far.z + t * m.z};
  // Outline order: face 1, face 0, face 2; corner 1 is fold line 1, corner 2 fold line 2.
  r.P = {rec.point, rec.point};
  r.S = {rec.normal2, n1};
  r.C = {rec.point, rec.point};
  r.cornerPos = {0.0, 0.0};
  if (farSide) {
    r.P.push_back(far);
    r.S.push_back(Coord3D{-rec.normal2.x, -rec.normal2.y, -rec.normal2.z});
    r.C.push_back(fold2);
    r.cornerPos.push_back(-rec.depth);
  }
  return true;
}

CutResult CutBodyByBoundedPlane(const CutterEnv& env) {
  if ((env.rec->kind & kCutOff) != 0) return kCutUnchanged;
  if ((env.rec->kind & (kCutBounded | kCutPrism)) != 0 && !CutRecUsable(*env.rec)) return kCutUnchanged;
  CutRegion region;
  try {
    if (!BoundedRegion(*env.rec, &region)) return kCutFailed;
  } catch (const std::bad_alloc&) {
    return CutError(305);
  }
  return CutBodyByRegion(env, region);
}

}  // namespace m3d
