/*
 * Maps model points to view coordinates and back for one current projection, and derives angles,
 * frame sizes and clip planes from projections. Camera kinds carry a reference point, axes and
 * lens values; the other kinds carry a 3 x 3 matrix and its inverse. Forward, ProjCoord3D moves a
 * point into the camera frame, then ProjVis3D divides by depth or applies the matrix;
 * UnprojCoord3D and CamToModel3D undo this in reverse order. The setters fill the record that
 * CurViewProj returns, so one has to run before that record is used.
 */
#include "geom/view_projections.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/planes_matrices.h"
#include "geom/vectors3d.h"

namespace {

constexpr double kDeg = kPi / 180.0;
constexpr double kFine = 0.00001;

// While non-null, this record wins over the one supplied by gViewRefs.
ViewProj* gCurProj = nullptr;

// Without the 3D environment: a projection of the module's own, the angle dropped, equal colours.
ViewProj gOwnProj{};
ViewProj* OwnProj() { return &gOwnProj; }
void DropAngle(float) {}
void EqualColors(uint16_t sky[3], uint16_t ground[3]) {
  for (int i = 0; i < 3; ++i) sky[i] = ground[i] = 65535;
}
// In effect until SetViewStateRefs supplies others. Equal sky and ground colours make
// SplitFrameAtHorizon return no polygons.
constexpr ViewStateRefs kOwnViewRefs{OwnProj, DropAngle, EqualColors};
ViewStateRefs gViewRefs = kOwnViewRefs;

Coord3D Add(Coord3D a, Coord3D b) { return Coord3D{a.x + b.x, a.y + b.y, a.z + b.z}; }
Coord3D Sub(Coord3D a, Coord3D b) { return Coord3D{a.x - b.x, a.y - b.y, a.z - b.z}; }
Coord3D Mul(Coord3D a, double k) { return Coord3D{a.x * k, a.y * k, a.z * k}; }
double Dot(Coord3D a, Coord3D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Coord3D Cross(Coord3D a, Coord3D b) {
  return Coord3D{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Len(Coord3D a) { return std::sqrt(Dot(a, a)); }

// Decides which fields of a record apply: b1.cam and b2.lens for these kinds, b1.matrix and
// b2.inverse for the rest.
bool IsCameraKind(int16_t kind) { return kind == kProjPersp || kind == kProjParallel || kind == kProjPano; }

// The fixed matrices of the standard-view kinds, by rows.
constexpr double kStdMatrices[16][9] = {
    {-1, 0, 0, 0, 0, 1, 0, 1, 0},                                                  // 0
    {1, 0, 0, 0, 0, 1, 0, -1, 0},                                                  // 1
    {-1, 0, 0, 0, -1, 0, 0, 0, 1},                                                 // 2
    {1, 0, 0, 0, 1, 0, 0, 0, 1},                                                   // 3
    {0, 1, 0, 0, 0, 1, 1, 0, 0},                                                   // 4
    {0, -1, 0, 0, 0, -1, 1, 0, 0},                                                 // 5
    {-0.3535534, 1, 0, -0.3535534, 0, 1, 2.828427, 1, 1},                          // 6
    {-0.8660254, 0.8660254, 0, -0.5, -0.5, 1, 1, 1, 1},                            // 7
    {-0.5, 0.8660254, 0, -0.8660254, -0.5, 1, 0.8660254, 0.5, 1},                  // 8
    {-0.3762883, 0.9922779, 0, -0.3292523, -0.1240347, 1, 2.657537, 1.007782, 1},  // 9
    {1, 0, 0, 0, 1, 0, 0, 0, 1},                                                   // 10: no matrix
    {1, 0, 0, 0, -1, 0, 0, 0, -1},                                                 // 11
    {-0.3535534, 1, 0, 0.3535534, 0, 1, 2.828427, 1, -1},                          // 12
    {-0.8660254, 0.8660254, 0, 0.5, 0.5, 1, 1, 1, -1},                             // 13
    {-0.5, 0.8660254, 0, 0.8660254, 0.5, 1, 0.8660254, 0.5, -1},                   // 14
    {-0.3762883, 0.9922779, 0, 0.3292523, 0.1240347, 1, 2.657537, 1.007782, -1},   // 15
};

void MulMat3(const double* a, const double* b, double* out) {
  // The product is built in r first, so out may be the same array as a or b.
  double r[9];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  }
  std::memcpy(out, r, sizeof r);
}

void ApplyMat3(const double* m, double* x, double* y, double* z) {
  double px = *x, py = *y, pz = *z;
  *x = m[0] * px + m[1] * py + m[2] * pz;
  *y = m[3] * px + m[4] * py + m[5] * pz;
  *z = m[6] * px + m[7] * py + m[8] * pz;
}

// Inverse of a 3 x 3 matrix; false (inverse untouched) when it is singular.
bool Invert3(const double* m, double* inv) {
  // Working in local arrays leaves inv untouched on failure; SetProjMatrix presets its inverse and
  // depends on that.
  double work[9], out[9];
  std::memcpy(work, m, sizeof work);
  if (InvertMatrix(3, work, out) != 0) return false;
  std::memcpy(inv, out, sizeof out);
  return true;
}

// The matrix of three plan axes: their length cos and -length sin components as the first two rows,
// and their cross product divided by its own squared length (so the determinant is 1) as the third.
void AxesMatrix(const ViewAxis axes[3], double* m) {
  for (int i = 0; i < 3; i++) {
    // The negated sine makes angles run clockwise with y up: length 1 at 270 degrees gives the
    // column (0, 1).
    m[i] = axes[i].length * std::cos(axes[i].angle * kDeg);
    m[3 + i] = -axes[i].length * std::sin(axes[i].angle * kDeg);
  }
  Coord3D r1{m[0], m[1], m[2]}, r2{m[3], m[4], m[5]};
  Coord3D c = Cross(r1, r2);
  double q = Dot(c, c);
  // Parallel rows give a zero cross product, which stays undivided; the matrix is then singular.
  if (q > LenEps) c = Mul(c, 1.0 / q);
  m[6] = c.x;
  m[7] = c.y;
  m[8] = c.z;
}

// Fills the planes of the records from their normals and offsets: marks each as a plane taking the
// body's attributes and normalises it.
void PutPlane(CutRec* rec, Coord3D n, double d) {
  m3d::InitCutRec(rec, n.x, n.y, n.z, d);
  m3d::SetCutRecAttrs(rec, true, 1, 1, 1);
}

// The plane is n·x = d with d = n·p. A normal of any non-zero length will do, as normalising
// scales n and d together.
void PutPlaneThrough(CutRec* rec, Coord3D n, Coord3D p) { PutPlane(rec, n, Dot(n, p)); }

void WriteBehindRecord(CameraViewRec* rec, double sunAng1, double sunAng2) {
  // Both angles are in degrees, the first turning in the plan and the second rising from it; 90
  // and 0 give (0, 1, 0).
  double s1 = sunAng1 * kDeg, s2 = sunAng2 * kDeg;
  rec->sunDir[0] = static_cast<float>(std::cos(s1) * std::cos(s2));
  rec->sunDir[1] = static_cast<float>(std::sin(s1) * std::cos(s2));
  rec->sunDir[2] = static_cast<float>(std::sin(s2));
  rec->sunAng1 = static_cast<float>(sunAng1);
  rec->sunAng2 = static_cast<float>(sunAng2);
  for (int i = 0; i < 3; i++) {
    rec->boxMin[i] = -1e10;
    rec->boxMax[i] = 1e10;
  }
  rec->scale = 1.0;
  rec->width = 300;
  rec->height = 200;
}

}  // namespace

// Looked up anew on each call, so a pointer kept from an earlier call may no longer be the current
// projection.
ViewProj* CurViewProj() { return gCurProj != nullptr ? gCurProj : gViewRefs.proj(); }
void SetViewStateRefs(const ViewStateRefs* refs) { gViewRefs = refs != nullptr ? *refs : kOwnViewRefs; }
void SetCurViewProjPtr(ViewProj* proj) { gCurProj = proj; }

int16_t GetProjKind(int16_t viewNum) {
  // Indexed by view number: view 2 has kind 1 and view 5 has kind 8. The two numberings differ, so
  // a view number must not be passed where a kind is expected.
  static const int16_t kKinds[16] = {0, 4, 1, 3, 6, 8, 7, 9, 10, 11, 12, 14, 13, 15, 20, 19};
  if (viewNum < 0 || viewNum > 15) return kProjNoMatrix;
  return kKinds[viewNum];
}

// ---- Projection of points ----

void ProjByView(const ViewProj* rec, double* x, double* y, double* z) {
  const CamFrame& f = rec->b1.cam;
  // Measured along right, up and minus viewDir, so points ahead of the reference point get a
  // negative z. PerspDivide and PanoProject expect that sign.
  Coord3D d{*x - f.refPt.x, *y - f.refPt.y, *z - f.refPt.z};
  *x = Dot(d, f.right);
  *y = Dot(d, f.up);
  *z = -Dot(d, rec->b2.lens.viewDir);
}

void CamToModelByView(const ViewProj* rec, double* x, double* y, double* z) {
  const CamFrame& f = rec->b1.cam;
  // Needs no matrix inverse because MakeCameraProj makes the three axes perpendicular and of unit
  // length.
  Coord3D p = Add(Add(Add(f.refPt, Mul(f.right, *x)), Mul(f.up, *y)), Mul(rec->b2.lens.viewDir, -*z));
  *x = p.x;
  *y = p.y;
  *z = p.z;
}

bool PerspDivide(const ViewProj* rec, double* x, double* y, double* z) {
  double dist = rec->b2.lens.projDist;
  // Depth past the eye, which lies projDist ahead of the reference point. With projDist 10 and z
  // -30, e is 20 and k is 0.5: x and y are halved and z becomes +15.
  double e = -*z - dist;
  bool front = e > kFine;
  // Level with or behind the eye the quotient would blow up or change sign, so a fixed factor is
  // used and false is returned.
  double k = front ? dist / e : 100.0;
  *x *= k;
  *y *= k;
  *z = -(*z * k);
  return front;
}

void UnPerspDivide(const ViewProj* rec, double* x, double* y, double* z) {
  // Recovers the factor from the z stored by PerspDivide: 15 with projDist 10 gives 1 / (1.5 - 1)
  // = 2, and z returns to -30.
  double k = 1.0 / (*z / rec->b2.lens.projDist - 1.0);
  *x *= k;
  *y *= k;
  *z = -(*z * k);
}

bool PanoProject(const ViewProj* rec, double* x, double* y, double* z) {
  double dist = rec->b2.lens.projDist;
  // The horizontal distance from the eye takes the place of depth, so heights shrink alike in
  // whichever direction the point lies.
  double a = std::sqrt(*x * *x + *z * *z);
  double e = a - dist;
  bool beyond = e > kFine;
  double k = beyond ? dist / e : 100.0;
  // Angle from straight ahead, positive to the right: x 0 and z -5 give 0. Picture x is this angle
  // times projDist, so a full turn is 2 * pi * projDist wide.
  double h = kHalfPi - SafeArcTan2(-*z, *x);
  if (h > kPi) h -= kTwoPi;
  *x = dist * h;
  *y = k * *y;
  *z = k * a;
  return beyond;
}

void PanoUnproject(const ViewProj* rec, double* x, double* y, double* z) {
  double dist = rec->b2.lens.projDist;
  double k = 1.0 / (*z / dist - 1.0);
  double ang = *x / dist;
  *y *= k;
  double kz = k * *z;
  *x = kz * std::sin(ang);
  *z = -(kz * std::cos(ang));
}

void NearClipSeg(double* ex, double* ey, double* ez, double ox, double oy, double oz) {
  // Works on camera-frame coordinates, before the divide. The plane lies 0.2 past the eye, so an
  // end moved onto it passes the test in PerspDivide.
  double plane = -(CurViewProj()->b2.lens.projDist + 0.2);
  double dz = oz - *ez;
  if (std::fabs(dz) < LenEps) return;
  // Fraction of the way from e to o. It is not limited to 0..1, so a segment that stops short of
  // the plane is extended to it.
  double t = (plane - *ez) / dz;
  *ex += t * (ox - *ex);
  *ey += t * (oy - *ey);
  *ez = plane;
}

// Matrix kinds leave the point unchanged here, since ProjVis3D applies their matrix. Kind 0 also
// returns 0, so that result alone does not prove a camera projection.
int16_t ProjCoord3D(double* x, double* y, double* z) {
  ViewProj* p = CurViewProj();
  if (IsCameraKind(p->kind)) {
    ProjByView(p, x, y, z);
    return 0;
  }
  return p->kind;
}

bool ProjVis3D(double* x, double* y, double* z) {
  ViewProj* p = CurViewProj();
  switch (p->kind) {
    case kProjPersp:
      return PerspDivide(p, x, y, z);
    case kProjParallel:
      return true;
    case kProjPano:
      return PanoProject(p, x, y, z);
    default:
      ApplyMat3(p->b1.matrix, x, y, z);
      return true;
  }
}

bool ProjCoord3DVis(double* x, double* y, double* z) {
  ViewProj* p = CurViewProj();
  if (IsCameraKind(p->kind)) ProjByView(p, x, y, z);
  return ProjVis3D(x, y, z);
}

void ProjVect3D(double* x, double* y, double* z) {
  // A direction must not pick up the reference point, so the image of the origin is subtracted.
  double ox = 0, oy = 0, oz = 0;
  ProjCoord3D(x, y, z);
  ProjCoord3D(&ox, &oy, &oz);
  *x -= ox;
  *y -= oy;
  *z -= oz;
}

// Undoes ProjVis3D. For camera kinds the result is still in the camera frame, and CamToModel3D has
// to follow; for matrix kinds it is already in the model.
void UnprojCoord3D(double* x, double* y, double* z) {
  ViewProj* p = CurViewProj();
  switch (p->kind) {
    case kProjPersp:
      UnPerspDivide(p, x, y, z);
      break;
    case kProjParallel:
      break;
    case kProjPano:
      PanoUnproject(p, x, y, z);
      break;
    default:
      ApplyMat3(p->b2.inverse, x, y, z);
      break;
  }
}

void CamToModel3D(double* x, double* y, double* z) {
  ViewProj* p = CurViewProj();
  if (IsCameraKind(p->kind)) CamToModelByView(p, x, y, z);
}

void UnprojByView(double* x, double* y, double* z) {
  UnprojCoord3D(x, y, z);
  CamToModel3D(x, y, z);
}

void UnprojVect3D(double* x, double* y, double* z) {
  double ox = 0, oy = 0, oz = 0;
  CamToModel3D(x, y, z);
  CamToModel3D(&ox, &oy, &oz);
  *x -= ox;
  *y -= oy;
  *z -= oz;
}

// ---- Setting the projection ----

void CalcViewVectors(int16_t kind, Coord3D* refPt, const Coord3D* eye, const Coord3D* target, float roll,
                     float azimuth, Coord3D* view, Coord3D* up) {
  // Left at full length, because MakeCameraProj turns that length into projDist.
  Coord3D v = Sub(*target, *eye);
  *view = v;
  // The perspective reference point lies one target distance behind the eye. As projDist equals
  // that distance, depth minus projDist in PerspDivide is the depth from the eye.
  if (kind == kProjPersp) {
    *refPt = Sub(*eye, v);
  } else if (kind == kProjParallel) {
    *refPt = Coord3D{0, 0, 0};
  } else if (kind == kProjPano) {
    *refPt = *eye;
  } else {
    // Other kinds receive *view, but *refPt and *up keep their old contents.
    return;
  }
  double a = static_cast<double>(azimuth) * kDeg, b = static_cast<double>(roll) * kDeg;
  // A vertical line of sight has no upright direction, so up is laid in the plan at azimuth plus
  // roll. Otherwise azimuth 0 with roll 0 gives (0, 0, 1), and with roll 90 gives (0, -1, 0).
  if (std::sqrt(v.x * v.x + v.y * v.y) > kFine) {
    *up = Coord3D{std::sin(a) * std::sin(b), -std::cos(a) * std::sin(b), std::cos(b)};
  } else {
    *up = Coord3D{-std::cos(a + b), -std::sin(a + b), 0.0};
  }
}

bool MakeCameraProj(const Coord3D* refPt, Coord3D* view, Coord3D* up, double tangent, ViewProj* out) {
  double len = Len(*view);
  // A zero view vector, or further down an up vector parallel to it, leaves *view, *up and *out as
  // they were.
  if (len < kFine) return false;
  Coord3D v = Mul(*view, 1.0 / len);
  // Removes the part of up that runs along the view: view (1, 0, 0) with up (1, 0, 1) gives (0, 0,
  // 1).
  Coord3D u = Sub(*up, Mul(v, Dot(*up, v)));
  double ul = Len(u);
  if (ul < kFine) return false;
  u = Mul(u, 1.0 / ul);
  *view = v;
  *up = u;
  std::memset(out, 0, sizeof *out);
  out->kind = kProjPersp;
  out->b1.cam.refPt = *refPt;
  out->b1.cam.up = u;
  out->b1.cam.right = Cross(v, u);
  out->b2.lens.viewDir = v;
  out->b2.lens.viewLen = len;
  out->b2.lens.projDist = len;
  out->b2.lens.tangent = tangent;
  // Full opening in degrees; tangent belongs to half of it, so tangent 1 gives 90.
  out->b2.lens.coneAng = 2.0 * std::atan(tangent) * 180.0 / kPi;
  return true;
}

void SetProjIfCamera(int16_t kind, const ViewProj* src, ViewProj* dst) {
  if (!IsCameraKind(kind)) return;
  CopyProjRec(src, dst);
  // Set after the copy, which brings along the kind of src.
  dst->kind = kind;
}

void SetProjMatrix(int16_t kind, const double* matrix, ViewProj* rec) {
  double inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Invert3(matrix, inv);
  // matrix must not point into rec, because the record is cleared before the matrix is copied. A
  // singular matrix keeps the unit matrix as its inverse.
  std::memset(rec, 0, sizeof *rec);
  rec->kind = kind;
  std::memcpy(rec->b1.matrix, matrix, sizeof rec->b1.matrix);
  std::memcpy(rec->b2.inverse, inv, sizeof rec->b2.inverse);
}

void SetViewProj(int16_t kind, const Coord3D* eye, float azimuth, const Coord3D* target, float roll,
                 double coneAng, const ViewAxis axes[3]) {
  // Passed on before anything can fail, so the angle is sent even when the camera is rejected and
  // the current projection stays as it was.
  gViewRefs.setViewAngle(azimuth);
  if (IsCameraKind(kind)) {
    Coord3D ref, view, up;
    CalcViewVectors(kind, &ref, eye, target, roll, azimuth, &view, &up);
    double tangent = std::tan(coneAng * kDeg / 2.0);
    ViewProj rec;
    if (!MakeCameraProj(&ref, &view, &up, tangent, &rec)) return;
    // A panorama uses projDist as the radius of its picture instead of the target distance: a cone
    // angle of 90 gives tangent 1 and radius 0.035.
    if (kind == kProjPano && std::fabs(tangent) > LenEps) rec.b2.lens.projDist = 0.035 / tangent;
    SetProjIfCamera(kind, &rec, CurViewProj());
    return;
  }
  double m[9];
  AxesMatrix(axes, m);
  SetProjMatrix(kind, m, CurViewProj());
}

void SetCameraProjDir(const Coord3D* point, const Coord3D* view, double tangent) {
  // The local copy keeps the caller's vector from being normalised. point is used as the reference
  // point, not the eye, and the length of view becomes projDist.
  Coord3D v = *view;
  double h = std::sqrt(v.x * v.x + v.y * v.y);
  // An upright vector would be parallel to a vertical view and make MakeCameraProj fail, so the y
  // axis replaces it.
  Coord3D up = h > kFine ? Coord3D{0, 0, 1} : Coord3D{0, 1, 0};
  ViewProj rec;
  if (MakeCameraProj(point, &v, &up, tangent, &rec)) SetProjIfCamera(kProjPersp, &rec, CurViewProj());
}

void PanoramaViewSize(int32_t height, int32_t unit, double v, int32_t* length, int32_t* panoHeight) {
  *length = *panoHeight = 0;
  // Written as a negated comparison so that NaN is refused too; both outputs are then 0.
  if (!(v > 0) || !std::isfinite(v)) return;
  const int64_t u = std::max<int32_t>(unit, 1);
  // Worked case: height 200, v 0.5 and unit 16 give l0 1256, q 20 and quarter 320, so the length
  // is 1280.
  const double l0 = std::trunc(height / v * kPi);
  int64_t quarter = u;
  if (l0 >= 4.0 * static_cast<double>(u)) {
    const double q = std::trunc(l0 / static_cast<double>(u) * 0.25 + 0.5);
    // Limited before the cast, since converting a double beyond the integer range is undefined.
    quarter = static_cast<int64_t>(std::min(q, 1e8)) * u;
  }
  const int64_t l = std::min<int64_t>(4 * quarter, INT32_MAX / 4);
  *length = static_cast<int32_t>(l);
  // Taken from the rounded length to keep the proportion, then rounded to a multiple of 4: length
  // 1280 with v 0.5 gives 205, stored as 204.
  const double h = std::trunc(v * static_cast<double>(l) / kPi) + 2;
  *panoHeight = static_cast<int32_t>(std::min(h, 1e9)) & ~3;
}

int16_t SetPanoProj() {
  ViewProj* p = CurViewProj();
  if (p->kind == kProjPano) return 0;
  if (p->kind != kProjPersp) return -1111;
  CamLens& lens = p->b2.lens;
  // Moves the reference point from behind the eye to the eye itself, as CalcViewVectors places it
  // for a panorama. It needs the old projDist, so it comes before that is replaced.
  p->b1.cam.refPt = Add(p->b1.cam.refPt, Mul(lens.viewDir, lens.projDist));
  if (std::fabs(lens.tangent) > LenEps) lens.projDist = 0.035 / lens.tangent;
  p->kind = kProjPano;
  return 0;
}

void MakeCameraProjRec(int16_t viewNum, int16_t value, const Coord3D* eye, const Coord3D* target, float roll,
                       float azimuth, float coneAng, double sunAng1, double sunAng2, bool flag,
                       CameraViewRec* rec) {
  int16_t kind = GetProjKind(viewNum);
  if (!IsCameraKind(kind)) return;
  rec->value = value;
  rec->flag = flag ? 1 : 0;
  Coord3D ref, view, up;
  CalcViewVectors(kind, &ref, eye, target, roll, azimuth, &view, &up);
  double tangent = std::tan(static_cast<double>(coneAng) * kDeg / 2.0);
  MakeCameraProj(&ref, &view, &up, tangent, &rec->proj);
  rec->proj.kind = kind;
  WriteBehindRecord(rec, sunAng1, sunAng2);
}

void MakeAxonProjRec(int16_t viewNum, CameraViewRec* rec, const ViewAxis axes[3], double sunAng1,
                     double sunAng2) {
  int16_t kind = GetProjKind(viewNum);
  // For matrix views, value and flag of the record keep what they already held.
  if (IsCameraKind(kind) || kind == kProjNoMatrix) return;
  double m[9];
  AxesMatrix(axes, m);
  SetProjMatrix(kind, m, &rec->proj);
  WriteBehindRecord(rec, sunAng1, sunAng2);
}

void StdViewMatrix(int16_t kind, double* matrix, double angle, double* inverse) {
  // Nothing is written for these kinds, so callers must test the kind before using the matrices.
  if (IsCameraKind(kind) || kind == kProjNoMatrix) return;
  if (kind < 0 || kind > 15) {
    const double unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(matrix, unit, sizeof unit);
    std::memcpy(inverse, unit, sizeof unit);
    return;
  }
  double c;
  // The fixed matrix is used unturned at angle 90 for kinds 0 and 2, at -90 for 1, 3 and 11, and
  // at 0 for the others. Kind 3 with angle 0 turns by -90, so model x points down and model y to
  // the right.
  if (kind == 0 || kind == 2) {
    c = 90.0 - angle;
  } else if (kind == 1 || kind == 3 || kind == 11) {
    c = -90.0 - angle;
  } else {
    c = -angle;
  }
  double cr = std::cos(c * kDeg), sr = std::sin(c * kDeg);
  const double rot[9] = {cr, -sr, 0, sr, cr, 0, 0, 0, 1};
  // With the rotation on the right, the model is first turned about its vertical axis and then
  // seen through the fixed matrix.
  MulMat3(kStdMatrices[kind], rot, matrix);
  Invert3(matrix, inverse);
}

void SetStdViewMatrix(int16_t kind, ViewProj* rec, double angle) {
  double m[9], inv[9];
  StdViewMatrix(kind, m, angle, inv);
  // Has to come before the copies, as m and inv hold no values for these kinds.
  if (IsCameraKind(kind) || kind == kProjNoMatrix) return;
  rec->kind = kind;
  std::memcpy(rec->b1.matrix, m, sizeof m);
  std::memcpy(rec->b2.inverse, inv, sizeof inv);
}

void SetDirProj(const Coord3D* direction) {
  double ca, sa, se, ce;
  DirSinCos(&ca, &sa, direction->x, direction->y, direction->z, &se, &ce);
  // The third row is the cross product of the first two and gives the depth; ViewDirOfProj returns
  // it negated.
  const double m[9] = {se * ca, se * sa, -ce, -sa, ca, 0, ce * ca, ce * sa, se};
  SetProjMatrix(3, m, CurViewProj());
}

void SetElevProj(float angle) {
  double a = static_cast<double>(angle) * kDeg;
  // Picture y is the model height, and picture x runs along the plan. Angle 0 gives the fixed
  // matrix of kind 4.
  const double m[9] = {std::sin(a), std::cos(a), 0, 0, 0, 1, std::cos(a), -std::sin(a), 0};
  SetProjMatrix(4, m, CurViewProj());
}

void CopyProjRec(const ViewProj* src, ViewProj* dst) {
  if (src != dst) std::memcpy(dst, src, sizeof *dst);
}

void SetCurProjRec(const ViewProj* rec, ViewProj* dst) {
  ViewProj copy = *rec;
  // The current projection gets just the kind, unless dst is that same record.
  CurViewProj()->kind = copy.kind;
  CopyProjRec(&copy, dst);
}

// ---- Queries ----

int16_t ViewFacing() {
  ViewProj* p = CurViewProj();
  double vz;
  if (IsCameraKind(p->kind)) {
    vz = p->b2.lens.viewDir.z;
    return vz > kFine ? 1 : (vz < -kFine ? -1 : 0);
  }
  vz = p->b1.matrix[8];  // the matrix times the vertical unit vector, third component
  // The third row points against the line of sight, so the signs are the reverse of the camera
  // case: the unit matrix looks down and gives -1.
  return vz > kFine ? -1 : (vz < -kFine ? 1 : 0);
}

bool ViewFromAbove() {
  ViewProj* p = CurViewProj();
  if (IsCameraKind(p->kind)) return p->b2.lens.viewDir.z > 0.0;
  const double* m = p->b1.matrix;
  // Determinant of the plan part of the first two rows: the unit matrix gives 1 and so false,
  // while the mirrored kind 11 gives -1 and true.
  return m[0] * m[4] - m[1] * m[3] < kAreaEps;
}

void ViewDirOfProj(Coord3D* dir) {
  ViewProj* p = CurViewProj();
  if (IsCameraKind(p->kind)) {
    *dir = p->b2.lens.viewDir;
    return;
  }
  Coord3D d{-p->b1.matrix[6], -p->b1.matrix[7], -p->b1.matrix[8]};
  double l = Len(d);
  *dir = l > LenEps ? Mul(d, 1.0 / l) : d;
}

void ViewAnglesOfProj(double* azimuth, double* elevation, double* roll) {
  ViewProj* p = CurViewProj();
  // Camera fields are read without testing the kind, so a camera projection must be current.
  Coord3D v = p->b2.lens.viewDir, u = p->b1.cam.up;
  // Bearing from the target back to the eye, from 0 to 360: a view along (-1, 0, 0) has azimuth 0.
  double az = SafeArcTan2(-v.y, -v.x) / kDeg;
  if (az < 0.0) az += 360.0;
  *azimuth = az;
  *elevation = SafeArcSin(v.z) / kDeg;
  double h2 = 1.0 - v.z * v.z;
  if (h2 < LenEps) {
    // W is undefined: the up vector lies in the plan, at the angle of azimuth plus roll (180 off).
    *roll = SafeArcTan2(-u.y, -u.x) / kDeg;
    return;
  }
  double h = std::sqrt(h2);
  // The up vector this view would have without roll; the roll is the angle from it to the real
  // one.
  Coord3D w{-v.z * v.x / h, -v.z * v.y / h, h2 / h};
  // Rounding can carry the product slightly past 1, where acos returns NaN.
  double c = std::clamp(Dot(u, w), -1.0, 1.0);
  double r = std::acos(c) / kDeg;
  // acos gives no sign, so the turn about the view direction decides it. View (-1, 0, 0) with up
  // (0, -1, 0) gives +90, the roll from which CalcViewVectors makes that same up vector.
  if (Dot(Cross(w, u), v) > 0.0) r = -r;
  *roll = r;
}

void CalcViewFrameSize(const ViewProj* rec, double width, double height, double* halfWidth, double* halfHeight) {
  // Half extent for the longer side of the window; the shorter side gets its share. With c 10, a
  // 400 x 200 window gives 10 and 5, a 200 x 400 window 5 and 10.
  double c = rec->b2.lens.tangent * rec->b2.lens.projDist;
  double ratio = width != 0.0 ? height / width : 1.0;
  if (ratio < 1.0) {
    *halfWidth = c;
    *halfHeight = ratio * c;
  } else {
    *halfWidth = c / ratio;
    *halfHeight = c;
  }
}

void CalcPanoFrameSize(const ViewProj* rec, double width, double height, double* halfWidth, double* halfHeight) {
  double ratio = width != 0.0 ? height / width : 1.0;
  *halfWidth = kPi * rec->b2.lens.projDist;
  *halfHeight = ratio * *halfWidth;
}

void PanoImageSize(int16_t imageSize, int16_t steps, double tangent, int16_t* size, int16_t* fullWidth) {
  double n4 = 4.0 * std::max<int16_t>(steps, 1);
  double w0 = tangent > LenEps ? std::trunc(kPi * imageSize / tangent) : n4;
  double full = n4;
  // Rounds to whole groups of four steps. imageSize 100, tangent 0.5 and steps 16 give 628 / 64 =
  // 9.8, so the full width is 640 and the size derived from it is 100.
  if (w0 >= n4) full = n4 * RoundDbl(w0 / n4);
  // 32764 is the largest multiple of 4 that an int16_t can hold.
  full = std::min(full, 32764.0);
  double s = tangent > LenEps ? std::trunc(full * tangent / kPi) : 0.0;
  int32_t si = static_cast<int32_t>(std::min(s, 32764.0));
  *size = static_cast<int16_t>((si + 2) & ~3);
  *fullWidth = static_cast<int16_t>(full);
}

bool StdViewAngles(int16_t kind, double angle, ViewAxis axes[3]) {
  if (IsCameraKind(kind) || kind == kProjNoMatrix) return false;
  double m[9], inv[9];
  StdViewMatrix(kind, m, angle, inv);
  for (int i = 0; i < 3; i++) {
    // Reads AxesMatrix backwards: column i holds length * cos and -length * sin.
    axes[i].length = std::hypot(m[i], m[3 + i]);
    double a = SafeArcTan2(-m[3 + i], m[i]) / kDeg;
    axes[i].angle = a < 0.0 ? a + 360.0 : a;
  }
  return true;
}

bool GetStdViewAngles(int16_t viewNum, double angle, ViewAxis axes[3]) {
  return StdViewAngles(GetProjKind(viewNum), angle, axes);
}

int16_t FindStdView(double angle, const ViewAxis axes[3]) {
  // The lowest matching number wins. Views 14 and 15 are not tried, as their kinds lie outside the
  // table of fixed matrices.
  for (int16_t num = 1; num <= 13; num++) {
    ViewAxis std3[3];
    if (!GetStdViewAngles(num, angle, std3)) continue;
    bool match = true;
    for (int i = 0; i < 3 && match; i++) {
      double da = std::fmod(std::fabs(std3[i].angle - axes[i].angle), 360.0);
      // Takes the short way round: 359.999 against 0.001 differs by 0.002.
      da = std::min(da, 360.0 - da);
      // An axis seen end-on has no angle of its own.
      match = std::fabs(std3[i].length - axes[i].length) < 0.005 && (std3[i].length < 0.005 || da < 0.008);
    }
    if (match) return num;
  }
  return 0;
}

void SplitFrameAtHorizon(const double* frame, int16_t* nAbove, int16_t* nBelow, Coord* above, Coord* below,
                         double* rightZ, double* upZ, double* heightTerm) {
  ViewProj* p = CurViewProj();
  uint16_t sky[3], ground[3];
  gViewRefs.backgroundColors(sky, ground);
  bool differ = std::memcmp(sky, ground, sizeof sky) != 0;
  *nAbove = *nBelow = 0;
  if (p->kind != kProjPersp || !differ) {
    *rightZ = 0.0;
    *upZ = 1.0;
    *heightTerm = 0.0;
    return;
  }
  *rightZ = p->b1.cam.right.z;
  *upZ = p->b1.cam.up.z;
  *heightTerm = p->b2.lens.projDist * p->b2.lens.viewDir.z;
  const Coord corners[4] = {{frame[0], frame[1]}, {frame[2], frame[1]}, {frame[2], frame[3]}, {frame[0], frame[3]}};
  // Vertical part of the ray from the eye through picture point c. Zero is the horizon and
  // positive values are sky; a corner exactly on it counts as ground.
  auto h = [&](const Coord& c) { return *rightZ * c.x + *upZ * c.y + *heightTerm; };
  int nPos = 0;
  for (const Coord& c : corners) nPos += h(c) > 0.0 ? 1 : 0;
  auto closeInto = [](Coord* out, int16_t* n, const Coord* pts, int count) {
    for (int i = 0; i < count; i++) out[i] = pts[i];
    // The first point is repeated to close the outline. A part can have three corners and two
    // crossings, so above and below each need room for six points.
    out[count] = pts[0];
    *n = static_cast<int16_t>(count + 1);
  };
  if (nPos == 4) {
    closeInto(above, nAbove, corners, 4);
    return;
  }
  if (nPos == 0) {
    closeInto(below, nBelow, corners, 4);
    return;
  }
  Coord up[6], dn[6];
  int nu = 0, nd = 0;
  for (int i = 0; i < 4; i++) {
    const Coord& a = corners[i];
    const Coord& b = corners[(i + 1) % 4];
    double ha = h(a), hb = h(b);
    if (ha > 0.0) {
      up[nu++] = a;
    } else {
      dn[nd++] = a;
    }
    if ((ha > 0.0) != (hb > 0.0)) {
      // The two heights lie on different sides of zero, so the divisor is not 0: 3 and -1 give t =
      // 0.75. Both outlines take the point and so share the horizon edge.
      double t = ha / (ha - hb);
      Coord x{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      up[nu++] = x;
      dn[nd++] = x;
    }
  }
  closeInto(above, nAbove, up, nu);
  closeInto(below, nBelow, dn, nd);
}

void ProjAxes(Coord3D* origin, Coord3D* xAxis, Coord3D* yAxis) {
  Transf tr;
  GetGlobTransf(&tr);
  Coord3D o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
  TransfCoord3D(&tr, &o.x, &o.y, &o.z);
  TransfCoord3D(&tr, &x.x, &x.y, &x.z);
  TransfCoord3D(&tr, &y.x, &y.y, &y.z);
  *origin = o;
  *xAxis = Sub(x, o);
  *yAxis = Sub(y, o);
}

// ---- Clip planes ----

void NormPlanes(CutRec* recs, int16_t count) {
  // The values are copied into the arguments before the record is reset, so a record can supply
  // its own normal and offset.
  for (int16_t i = 0; i < count; i++) PutPlane(&recs[i], Coord3D{recs[i].a, recs[i].b, recs[i].c}, recs[i].d);
}

namespace {

// Callers point n out of the kept space, so the inside has n·x <= d. The length of n does not
// matter until NormPlanes.
void SetRaw(CutRec* rec, Coord3D n, double d) {
  *rec = CutRec{};
  rec->a = n.x;
  rec->b = n.y;
  rec->c = n.z;
  rec->d = d;
}

void SetRawThrough(CutRec* rec, Coord3D n, Coord3D p) { SetRaw(rec, n, Dot(n, p)); }

}  // namespace

void PerspClipPlanes(const double* frame, int16_t* count, int16_t* flag, CutRec* recs) {
  const ViewProj* p = CurViewProj();
  Coord3D r = p->b1.cam.right, u = p->b1.cam.up, v = p->b2.lens.viewDir, R = p->b1.cam.refPt;
  double d = p->b2.lens.projDist;
  double x0 = frame[0], y0 = frame[1], x1 = frame[2], y1 = frame[3];
  // Apex just past the eye, shared by the four side planes; the first plane cuts off the tip 0.01
  // further on.
  Coord3D e = Add(R, Mul(v, d + 0.0001));
  SetRawThrough(&recs[0], Mul(v, -1.0), Add(e, Mul(v, 0.01)));
  // Contains the apex and the lower frame edge at projDist. With d 10 and y0 -5, points one unit
  // past the apex are kept from -0.5 upwards.
  SetRawThrough(&recs[1], Sub(Mul(v, y0), Mul(u, d)), e);
  SetRawThrough(&recs[2], Sub(Mul(u, d), Mul(v, y1)), e);
  SetRawThrough(&recs[3], Sub(Mul(v, x0), Mul(r, d)), e);
  SetRawThrough(&recs[4], Sub(Mul(r, d), Mul(v, x1)), e);
  *count = 5;
  *flag = 1;
  NormPlanes(recs, 5);
}

void ParClipPlanes(const double* frame, int16_t* count, int16_t* flag, CutRec* recs) {
  const ViewProj* p = CurViewProj();
  Coord3D r = p->b1.cam.right, u = p->b1.cam.up;
  // Frame limits serve directly as offsets because parallel views have their reference point at
  // the model origin.
  SetRaw(&recs[0], Mul(r, -1.0), -frame[0]);
  SetRaw(&recs[1], r, frame[2]);
  SetRaw(&recs[2], Mul(u, -1.0), -frame[1]);
  SetRaw(&recs[3], u, frame[3]);
  *count = 4;
  *flag = 0;
  NormPlanes(recs, 4);
}

void PanoClipRec(int16_t* count, int16_t* flag, CutRec* recs) {
  const ViewProj* p = CurViewProj();
  Coord3D r = p->b1.cam.right, v = p->b2.lens.viewDir, R = p->b1.cam.refPt;
  double d = p->b2.lens.projDist;
  Coord3D axis = Mul(v, -1.0);
  Coord3D point = Add(R, Mul(Sub(v, r), d));
  m3d::InitBoundedCutRec(&recs[0], axis.x, axis.y, axis.z, point.x, point.y, point.z, r.x, r.y, r.z, 2.0 * d);
  m3d::SetCutRecAttrs(&recs[0], true, 1, 1, 1);
  *count = 1;
  *flag = 1;
}

void PanoClipPlanes(int16_t* count, int16_t* flag, CutRec* recs) {
  const ViewProj* p = CurViewProj();
  Coord3D r = p->b1.cam.right, u = p->b1.cam.up, v = p->b2.lens.viewDir, R = p->b1.cam.refPt;
  double d = p->b2.lens.projDist, m = std::max(p->b2.lens.tangent, 1.0);
  Coord3D q = Add(R, Mul(v, 0.0001));
  PutPlaneThrough(&recs[0], Mul(v, -1.0), Add(R, Mul(v, d + 0.0001)));
  // The two upright sides stand at 45 degrees to the view, a 90 degree sector moved one unit
  // outwards at the eye. recs needs room for five records although three are counted.
  PutPlaneThrough(&recs[1], Mul(Add(v, r), -1.0), Sub(q, r));
  PutPlaneThrough(&recs[2], Sub(r, v), Add(q, r));
  PutPlaneThrough(&recs[3], Mul(Add(Mul(u, m), v), -1.0), Sub(q, Mul(u, m)));
  PutPlaneThrough(&recs[4], Sub(Mul(u, m), v), Add(q, Mul(u, m)));
  // Only the near plane and the planes of the two vertical edges take part.
  *count = 3;
  *flag = 1;
}

void ViewClipPlanes(const double* frame, int16_t* count, int16_t* flag, CutRec* recs) {
  const ViewProj* p = CurViewProj();
  switch (p->kind) {
    case kProjPersp:
      PerspClipPlanes(frame, count, flag, recs);
      return;
    case kProjParallel:
      ParClipPlanes(frame, count, flag, recs);
      return;
    case kProjPano:
      PanoClipRec(count, flag, recs);
      return;
    default:
      break;
  }
  const double* m = p->b1.matrix;
  // These rows turn a model point into picture x and y, so they serve as normals and the frame
  // limits as offsets. The y pair comes first, unlike in ParClipPlanes.
  Coord3D m1{m[0], m[1], m[2]}, m2{m[3], m[4], m[5]};
  SetRaw(&recs[0], Mul(m2, -1.0), -frame[1]);
  SetRaw(&recs[1], m2, frame[3]);
  SetRaw(&recs[2], Mul(m1, -1.0), -frame[0]);
  SetRaw(&recs[3], m1, frame[2]);
  *count = 4;
  *flag = 0;
  NormPlanes(recs, 4);
}

void DepthClipPlanes(int16_t* count, int16_t* count2, float scale, float nearDepth, float farDepth,
                     float depthOffset, CutRec* recs) {
  const ViewProj* p = CurViewProj();
  if (p->kind != kProjPersp) {
    *count = 0;
    return;
  }
  Coord3D r = p->b1.cam.right, u = p->b1.cam.up, v = p->b2.lens.viewDir, R = p->b1.cam.refPt;
  double d = p->b2.lens.projDist, t = p->b2.lens.tangent;
  // Scale 0 means no offset; an offset of 2 at scale 0.5 moves the near and far planes by 4.
  double h = std::fabs(scale) > 0.0f ? static_cast<double>(depthOffset) / scale : 0.0;
  SetRawThrough(&recs[0], Mul(v, -1.0), Add(R, Mul(v, d + h + nearDepth + 0.01)));
  SetRawThrough(&recs[1], v, Add(R, Mul(v, d + h + farDepth + 0.01)));
  Coord3D side = Add(R, Mul(v, d + 0.00001));
  Coord3D tv = Mul(v, t * d);
  SetRawThrough(&recs[2], Mul(Add(Mul(r, d), tv), -1.0), side);
  SetRawThrough(&recs[3], Sub(Mul(r, d), tv), side);
  SetRawThrough(&recs[4], Mul(Add(Mul(u, d), tv), -1.0), side);
  SetRawThrough(&recs[5], Sub(Mul(u, d), tv), side);
  *count = *count2 = 6;
  NormPlanes(recs, 6);
}

void SectionClipPlanes(const Coord3D* dir, const Coord3D* point, float a, float b, float c, int16_t* count,
                       int16_t* count2, CutRec* recs) {
  Coord3D V = *dir, P = *point;
  Coord3D w1, w2;
  Coord3D vx = Cross(V, Coord3D{1, 0, 0});
  // For a unit dir within about 2 degrees of the x axis this product is too short to normalise
  // well, so the z axis is used instead.
  if (Dot(vx, vx) >= 0.001) {
    w2 = Mul(vx, 1.0 / Len(vx));
    w1 = Cross(V, w2);
    w1 = Mul(w1, 1.0 / Len(w1));
  } else {
    w1 = Cross(V, Coord3D{0, 0, 1});
    w1 = Mul(w1, 1.0 / Len(w1));
    w2 = Cross(V, w1);
    w2 = Mul(w2, 1.0 / Len(w2));
  }
  // a and b are multiples of dir, so they are distances only when dir has unit length; c is a
  // distance because w1 and w2 are normalised.
  Coord3D base = Add(P, Mul(V, a));
  SetRawThrough(&recs[0], Mul(V, -1.0), base);
  SetRawThrough(&recs[1], V, Add(P, Mul(V, b + 0.01)));
  SetRawThrough(&recs[2], w2, Add(base, Mul(w2, c)));
  SetRawThrough(&recs[3], Mul(w2, -1.0), Sub(base, Mul(w2, c)));
  SetRawThrough(&recs[4], w1, Add(base, Mul(w1, c)));
  SetRawThrough(&recs[5], Mul(w1, -1.0), Sub(base, Mul(w1, c)));
  *count = *count2 = 6;
  NormPlanes(recs, 6);
}

void BoxClipPlanes(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax,
                   int16_t* count, CutRec* recs) {
  // Margin of 1 % of the size on each side: x from 0 to 100 gives planes at -1 and 101.
  double mx = 0.01 * (xMax - xMin), my = 0.01 * (yMax - yMin), mz = 0.01 * (zMax - zMin);
  SetRaw(&recs[0], Coord3D{-1, 0, 0}, mx - xMin);
  SetRaw(&recs[1], Coord3D{1, 0, 0}, mx + xMax);
  SetRaw(&recs[2], Coord3D{0, -1, 0}, my - yMin);
  SetRaw(&recs[3], Coord3D{0, 1, 0}, my + yMax);
  SetRaw(&recs[4], Coord3D{0, 0, -1}, mz - zMin);
  SetRaw(&recs[5], Coord3D{0, 0, 1}, mz + zMax);
  *count = 6;
  NormPlanes(recs, 6);
}

void LightClipPlanes(const Coord3D* dir, const Coord3D* origin, double tangent, int16_t lightKind,
                     float farDist, float nearDist, float radius, int16_t* count, CutRec* recs) {
  if (lightKind != 9300 && lightKind != 9200) return;
  Coord3D L = *dir, P = *origin;
  double cosT = 1.0 / std::sqrt(tangent * tangent + 1.0), sinT = tangent * cosT;
  auto append = [&](Coord3D n, Coord3D through) {
    // Adds behind the records already there, so the caller must set *count beforehand and leave
    // room for six more.
    PutPlaneThrough(&recs[*count], n, through);
    (*count)++;
  };
  append(L, Add(P, Mul(L, nearDist)));
  append(Mul(L, -1.0), Add(P, Mul(L, farDist * cosT)));
  // Moved back so that the sloping sides pass the origin at distance radius: radius 1 with sinT
  // 0.5 puts the apex 2 behind it.
  Coord3D apex = std::fabs(tangent) > kFine ? Sub(P, Mul(L, radius / sinT)) : P;
  Coord3D v{L.z, -L.x, L.y};
  for (int side = 0; side < 4; side++) {
    Coord3D w = Cross(v, L);
    double wl = Len(w);
    if (wl < kFine) break;
    w = Mul(w, 1.0 / wl);
    // Crossing the last normal with L turns it by a quarter, so four rounds go once round the
    // axis.
    v = w;
    if (lightKind == 9300) {
      append(Sub(Mul(w, cosT), Mul(L, sinT)), apex);
    } else {
      append(w, Add(apex, Mul(w, radius)));
    }
  }
}

// ---- Transformations ----

void BuildTransf(Transf* tr, int32_t n, const int32_t* kinds, const double* values) {
  InitTransf(tr);
  // Each row: three factors then the translation.
  double row[3][4] = {{tr->m11, tr->m12, tr->m13, tr->tx},
                      {tr->m21, tr->m22, tr->m23, tr->ty},
                      {tr->m31, tr->m32, tr->m33, tr->tz}};
  // Runs from last to first, so the last entry acts on a point first. Kinds {1, 7} with values {5,
  // 2} double x and then add 5: 3 becomes 11.
  for (int32_t i = n - 1; i >= 0; i--) {
    double v = values[i];
    int32_t k = kinds[i];
    if (k >= 1 && k <= 3) {
      row[k - 1][3] += v;
    } else if (k >= 4 && k <= 6) {
      // Rows (p, q) turned: 4 about x (rows 2, 3), 5 about y (rows 3, 1), 6 about z (rows 1, 2).
      int p = k == 4 ? 1 : (k == 5 ? 2 : 0);
      int q = k == 4 ? 2 : (k == 5 ? 0 : 1);
      double c = std::cos(v), s = std::sin(v);
      // The translation column turns as well, because shifts already gathered must swing with the
      // point.
      for (int j = 0; j < 4; j++) {
        double a = row[p][j], b = row[q][j];
        row[p][j] = c * a - s * b;
        row[q][j] = s * a + c * b;
      }
    } else if (k >= 7 && k <= 9) {
      for (int j = 0; j < 4; j++) row[k - 7][j] *= v;
    }
  }
  tr->m11 = row[0][0];
  tr->m12 = row[0][1];
  tr->m13 = row[0][2];
  tr->tx = row[0][3];
  tr->m21 = row[1][0];
  tr->m22 = row[1][1];
  tr->m23 = row[1][2];
  tr->ty = row[1][3];
  tr->m31 = row[2][0];
  tr->m32 = row[2][1];
  tr->m33 = row[2][2];
  tr->tz = row[2][3];
  CalcTransfStatus3D(tr);
}

int16_t InvertTransf(const Transf* tr, Transf* out) {
  if ((tr->status & kTransfIdentity) != 0) {
    *out = *tr;
    return 0;
  }
  const double m[9] = {tr->m11, tr->m12, tr->m13, tr->m21, tr->m22, tr->m23, tr->m31, tr->m32, tr->m33};
  double inv[9];
  if (!Invert3(m, inv)) return 1;
  // Built in a local copy, so out may be tr itself; a singular matrix has already returned 1 with
  // out untouched.
  Transf r = *tr;
  r.m11 = inv[0];
  r.m12 = inv[1];
  r.m13 = inv[2];
  r.m21 = inv[3];
  r.m22 = inv[4];
  r.m23 = inv[5];
  r.m31 = inv[6];
  r.m32 = inv[7];
  r.m33 = inv[8];
  // The shift is undone through the inverse factors: x' = 2x + 5 inverts to factor 0.5 and shift
  // -2.5.
  r.tx = -(inv[0] * tr->tx + inv[1] * tr->ty + inv[2] * tr->tz);
  r.ty = -(inv[3] * tr->tx + inv[4] * tr->ty + inv[5] * tr->tz);
  r.tz = -(inv[6] * tr->tx + inv[7] * tr->ty + inv[8] * tr->tz);
  CalcTransfStatus3D(&r);
  *out = r;
  return 0;
}

void RotVect90(double* x, double* y) {
  double t = *x;
  *x = -*y;
  *y = t;
}

void ArcToTransfPoints(int32_t* n, const Transf* tr, double cx, double cy, double startRadius, double endRadius,
                       double startAng, double endAng, Coord* out) {
  double sweep = endAng - startAng;
  while (sweep < 0.0) sweep += kTwoPi;
  // *n comes in as the segments of a full circle and goes out as the number used: 36 over a
  // quarter turn gives 9. out must hold one point more than that.
  int32_t segs = RoundDbl(*n * sweep / kTwoPi);
  if (segs < 1) segs = 1;
  *n = segs;
  double step = sweep / segs;
  // Pushes inner points out by half the height of the arc above its chord, so the polygon lies
  // partly outside and partly inside the curve; at 10 degree steps the factor is about 1.0019.
  double mean = 1.5 - 0.5 * std::cos(step / 2.0);
  for (int32_t i = 0; i <= segs; i++) {
    // The last angle is taken as given, so rounding in step does not shift the end.
    double ang = i == segs ? endAng : startAng + i * step;
    double r;
    if (i == 0) {
      r = startRadius;
    } else if (i == segs) {
      r = endRadius;
    } else {
      r = (startRadius + i * (endRadius - startRadius) / segs) * mean;
    }
    double x = cx + r * std::cos(ang), y = cy + r * std::sin(ang), z = 0.0;
    TransfCoord3D(tr, &x, &y, &z);
    out[i] = Coord{x, y};
  }
}
