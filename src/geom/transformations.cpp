/*
 * Builds, combines, classifies, applies and takes apart affine transformations, each a 3x3 matrix
 * acting on column vectors plus a translation. Builders fill the elements and record their kind in
 * status, directly in simple cases and through CalcTransfStatus3D in others. The mapping functions
 * for points, normals and planes return early on the identity bit, so code that changes elements
 * itself must refresh the status before mapping. Arrays of nine doubles are in row order. One
 * shared transformation is kept here and is replaced or copied whole.
 */
#include "geom/transformations.h"

#include <cmath>
#include <cstring>

#include "geom/angles_arcs.h"
#include "geom/geom_tolerances.h"
#include "geom/planes_matrices.h"

namespace {

Transf gGlobTransf = {139, {0, 0, 0}, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// The 3x3 part as nine doubles by rows.
void GetLinear(const Transf* tr, double* m) {
  m[0] = tr->m11;
  m[1] = tr->m12;
  m[2] = tr->m13;
  m[3] = tr->m21;
  m[4] = tr->m22;
  m[5] = tr->m23;
  m[6] = tr->m31;
  m[7] = tr->m32;
  m[8] = tr->m33;
}

void SetLinear(Transf* tr, const double* m) {
  tr->m11 = m[0];
  tr->m12 = m[1];
  tr->m13 = m[2];
  tr->m21 = m[3];
  tr->m22 = m[4];
  tr->m23 = m[5];
  tr->m31 = m[6];
  tr->m32 = m[7];
  tr->m33 = m[8];
}

// Relies on the status bit without looking at the elements; null stands for no transformation.
bool IsIdentity(const Transf* tr) { return tr == nullptr || (tr->status & kTransfIdentity) != 0; }

// Cofactor matrix: element (i, j) is the signed minor of element (i, j). Applied to a normal it
// gives the determinant times the inverse transpose, the way normals transform.
void Cofactors(const double* m, double* c) {
  // Nothing is divided, so a singular matrix passes too. A mirror has a negative determinant and
  // turns the normal round: diag(-1, 1, 1) takes (0, 0, 1) to (0, 0, -1).
  c[0] = m[4] * m[8] - m[5] * m[7];
  c[1] = m[5] * m[6] - m[3] * m[8];
  c[2] = m[3] * m[7] - m[4] * m[6];
  c[3] = m[2] * m[7] - m[1] * m[8];
  c[4] = m[0] * m[8] - m[2] * m[6];
  c[5] = m[1] * m[6] - m[0] * m[7];
  c[6] = m[1] * m[5] - m[2] * m[4];
  c[7] = m[2] * m[3] - m[0] * m[5];
  c[8] = m[0] * m[4] - m[1] * m[3];
}

void Apply(const double* m, double* x, double* y, double* z) {
  double px = *x, py = *y, pz = *z;
  *x = m[0] * px + m[1] * py + m[2] * pz;
  *y = m[3] * px + m[4] * py + m[5] * pz;
  *z = m[6] * px + m[7] * py + m[8] * pz;
}

void ApplyTransposed(const double* m, double* x, double* y, double* z) {
  double px = *x, py = *y, pz = *z;
  *x = m[0] * px + m[3] * py + m[6] * pz;
  *y = m[1] * px + m[4] * py + m[7] * pz;
  *z = m[2] * px + m[5] * py + m[8] * pz;
}

// A zero vector becomes the z axis.
void NormaliseOrZ(double* x, double* y, double* z) {
  double len = std::sqrt(*x * *x + *y * *y + *z * *z);
  if (len > 0.0) {
    *x /= len;
    *y /= len;
    *z /= len;
  } else {
    *x = 0.0;
    *y = 0.0;
    *z = 1.0;
  }
}

// The inverse of the 3x3 part; the inversion's result code.
int16_t InverseLinear(const Transf* tr, double* inv) {
  double work[9];
  GetLinear(tr, work);
  return InvertMatrix(3, work, inv);
}

// The plane a*x + b*y + c*z + d = 0 carried by the transformation whose normals transform with the
// transposed matrix mt: the new normal, and d = normal . translation - d.
void MovePlane(const Transf* tr, const double* mt, double* a, double* b, double* c, double* d) {
  // d changes sides: the plane comes in as n . p + d = 0 and leaves as n . p = d. The plane z = 3,
  // given as (0, 0, 1, -3) and moved up by 2, leaves with d = 2 + 3 = 5. The new normal is not
  // scaled to length 1.
  double na = *a, nb = *b, nc = *c;
  ApplyTransposed(mt, &na, &nb, &nc);
  *a = na;
  *b = nb;
  *c = nc;
  *d = na * tr->tx + nb * tr->ty + nc * tr->tz - *d;
}

void Mul3(const double* a, const double* b, double* out) {
  // The product is built aside because RotateMatrixAxis passes one matrix as both b and out.
  double r[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  std::memcpy(out, r, sizeof r);
}

}  // namespace

void InitTransf(Transf* tr) {
  std::memset(tr, 0, sizeof *tr);
  tr->m11 = 1.0;
  tr->m22 = 1.0;
  tr->m33 = 1.0;
  // The translated bit is set here although nothing is moved, while CalcTransfStatus3D leaves it
  // out for the same elements. Test the identity bit, not the whole status.
  tr->status = kTransfIdentity | kTransfDetOne | kTransfUnitMatrix | kTransfTranslated;
}

void MakeTranslTransf(Transf* tr, double dx, double dy, double dz) {
  InitTransf(tr);
  tr->tx = dx;
  tr->ty = dy;
  tr->tz = dz;
  bool moved = dx != 0.0 || dy != 0.0 || dz != 0.0;
  tr->status = moved ? (kTransfDetOne | kTransfUnitMatrix | kTransfTranslated)
                     : (kTransfIdentity | kTransfDetOne | kTransfUnitMatrix | kTransfTranslated);
}

// A positive angle turns y towards z. Angle 0 keeps the identity status; any other angle must
// replace it, or the mapping functions would skip the rotation.
void MakeRotXTransf(Transf* tr, double angle) {
  if (tr == nullptr) return;
  InitTransf(tr);
  if (angle == 0.0) return;
  double c = std::cos(angle), s = std::sin(angle);
  tr->m22 = c;
  tr->m23 = -s;
  tr->m32 = s;
  tr->m33 = c;
  tr->status = kTransfRotatedOnly;
}

// A positive angle turns z towards x, so the minus sign sits below the diagonal.
void MakeRotYTransf(Transf* tr, double angle) {
  if (tr == nullptr) return;
  InitTransf(tr);
  if (angle == 0.0) return;
  double c = std::cos(angle), s = std::sin(angle);
  tr->m11 = c;
  tr->m13 = s;
  tr->m31 = -s;
  tr->m33 = c;
  tr->status = kTransfRotatedOnly;
}

// A positive angle turns x towards y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
void MakeRotZTransf(Transf* tr, double angle) {
  if (tr == nullptr) return;
  InitTransf(tr);
  if (angle == 0.0) return;
  double c = std::cos(angle), s = std::sin(angle);
  tr->m11 = c;
  tr->m12 = -s;
  tr->m21 = s;
  tr->m22 = c;
  tr->status = kTransfRotatedOnly;
}

// The vectors become the columns, so they are where the unit axes land. They are neither
// normalised nor made perpendicular here.
void MakeTransfFromAxes(Transf* tr, const Coord3D* vx, const Coord3D* vy, const Coord3D* vz) {
  InitTransf(tr);
  double m[9];
  MakeMatrixCols(m, vx, vy, vz);
  SetLinear(tr, m);
  CalcTransfStatus3D(tr);
}

// Kinds 1 and 3 build a right-handed frame whose y axis stays horizontal. A kind outside 1 to 3
// keeps the 3x3 part that tr already holds, so tr must then be initialised by the caller.
void MakeDirTransf(int16_t kind, Transf* tr, double tx, double ty, double tz, double dx, double dy,
                   double dz) {
  double ca, sa, se, ce;
  DirSinCos(&ca, &sa, dx, dy, dz, &se, &ce);
  switch (kind) {
    case 1: {  // x axis along the direction
      double m[9] = {ce * ca, -sa, -se * ca, ce * sa, ca, -se * sa, se, 0.0, ce};
      SetLinear(tr, m);
      break;
    }
    case 2: {
      double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      SetLinear(tr, m);
      break;
    }
    case 3: {  // z axis along the direction
      double m[9] = {se * ca, -sa, ce * ca, se * sa, ca, ce * sa, -ce, 0.0, se};
      SetLinear(tr, m);
      break;
    }
    default:
      break;
  }
  tr->tx = tx;
  tr->ty = ty;
  tr->tz = tz;
  CalcTransfStatus3D(tr);
}

static void UnitOrKeep(Coord3D* v, const Coord3D* fallback) {
  double len = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  if (len >= kAreaEps) {
    v->x /= len;
    v->y /= len;
    v->z /= len;
  } else {
    *v = *fallback;
  }
}

static Coord3D Cross(const Coord3D& a, const Coord3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Carries a frame from call to call: frameDir and frameX come in with the previous direction and x
// axis and leave with the new ones, so the order of calls matters. The matrix columns are the new
// axes, turned by angle about the direction and multiplied by scale.
void MakeTransfFromDir(Transf* tr, Coord3D* frameX, double angle, double scale, double tx,
                       double ty, double tz, Coord3D* frameDir, double dx, double dy, double dz) {
  Coord3D n = {dx, dy, dz};
  if (dx * dx + dy * dy >= kAreaEps) {
    double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    n = {dx / len, dy / len, dz / len};
  } else {
    // Near the vertical the direction snaps to exactly up or down; a zero vector counts as down.
    n = {0.0, 0.0, dz <= 0.0 ? -1.0 : 1.0};
  }
  Coord3D q = *frameX;
  // The new x axis is the line about which the old direction swings into the new one. If the two
  // are parallel the product vanishes and the previous x axis is kept.
  Coord3D k = Cross(*frameDir, n);
  UnitOrKeep(&k, &q);
  Coord3D yAxis = Cross(n, k);
  const Coord3D yFallback = {0.0, 1.0, 0.0};
  UnitOrKeep(&yAxis, &yFallback);
  // The cross product changes sign with the sense of the bend. Negating both axes is half a turn
  // about n, which keeps the frame right-handed and x on its previous side.
  if (k.x * q.x + k.y * q.y + k.z * q.z < 0.0) {
    k = {-k.x, -k.y, -k.z};
    yAxis = {-yAxis.x, -yAxis.y, -yAxis.z};
  }
  *frameDir = n;
  *frameX = k;
  double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  Coord3D col1 = {c * k.x + s * yAxis.x, c * k.y + s * yAxis.y, c * k.z + s * yAxis.z};
  Coord3D col2 = {c * yAxis.x - s * k.x, c * yAxis.y - s * k.y, c * yAxis.z - s * k.z};
  Coord3D col3 = {scale * n.x, scale * n.y, scale * n.z};
  double m[9];
  MakeMatrixCols(m, &col1, &col2, &col3);
  SetLinear(tr, m);
  tr->tx = tx;
  tr->ty = ty;
  tr->tz = tz;
  CalcTransfStatus3D(tr);
}

// The result applies b first and then a: a scaling by 2 after a move by 5 gives tx = 10. Both
// inputs are read before out is cleared, so out may be either of them. The status is left at 0, so
// its kind bits say nothing until a status function has run.
void MulTransf(Transf* out, const Transf* a, const Transf* b) {
  double ma[9], mb[9], m[9];
  GetLinear(a, ma);
  GetLinear(b, mb);
  Mul3(ma, mb, m);
  double tx = b->tx, ty = b->ty, tz = b->tz;
  Apply(ma, &tx, &ty, &tz);
  tx += a->tx;
  ty += a->ty;
  tz += a->tz;
  std::memset(out, 0, sizeof *out);
  SetLinear(out, m);
  out->tx = tx;
  out->ty = ty;
  out->tz = tz;
}

// The offset is scaled too: sx = 2 and cx = 5 give tx = 10, so x maps to 2 * (x + 5). The third
// row, the third column and tz are not touched.
void SetTransfScale2D(Transf* tr, double sx, double sy, double cx, double cy) {
  tr->m11 = sx;
  tr->m12 = 0.0;
  tr->tx = cx * sx;
  tr->m21 = 0.0;
  tr->m22 = sy;
  tr->ty = cy * sy;
  tr->status = static_cast<int16_t>(tr->status & ~(kTransfRotatedOnly | kTransfRotated));
}

// The tests for the unit matrix and for determinant 1 are exact, so a rotation may miss
// kTransfDetOne through rounding; scale and rotation are tested with a tolerance.
void CalcTransfStatus3D(Transf* tr) {
  bool unit = tr->m11 == 1.0 && tr->m12 == 0.0 && tr->m13 == 0.0 && tr->m21 == 0.0 &&
              tr->m22 == 1.0 && tr->m23 == 0.0 && tr->m31 == 0.0 && tr->m32 == 0.0 &&
              tr->m33 == 1.0;
  bool moved = tr->tx != 0.0 || tr->ty != 0.0 || tr->tz != 0.0;
  int status = 0;
  if (unit) {
    status = kTransfDetOne | kTransfUnitMatrix;
    if (!moved) status |= kTransfIdentity;
  } else {
    double det = tr->m11 * (tr->m22 * tr->m33 - tr->m32 * tr->m23) -
                 tr->m12 * (tr->m21 * tr->m33 - tr->m31 * tr->m23) +
                 tr->m13 * (tr->m32 * tr->m21 - tr->m22 * tr->m31);
    if (det == 1.0) status |= kTransfDetOne;
    // The analysis must stop here, since a column of length zero would be a divisor below.
    if (std::fabs(det) < kAreaEps) {
      status |= kTransfSingular | kTransfScaled;
    } else {
      double c1 = std::sqrt(tr->m11 * tr->m11 + tr->m21 * tr->m21 + tr->m31 * tr->m31);
      double c2 = std::sqrt(tr->m12 * tr->m12 + tr->m22 * tr->m22 + tr->m32 * tr->m32);
      double c3 = std::sqrt(tr->m13 * tr->m13 + tr->m23 * tr->m23 + tr->m33 * tr->m33);
      bool scaled = !(std::fabs(c1 - 1.0) < kFineEps && std::fabs(c2 - 1.0) < kFineEps &&
                      std::fabs(c3 - 1.0) < kFineEps);
      // Row sums after each column is brought to length 1. Scaling by 2, 3 and 4 gives 1, 1, 1 and
      // counts as unrotated; a quarter turn about z gives -1, 1, 1.
      double r1 = tr->m11 / c1 + tr->m12 / c2 + tr->m13 / c3;
      double r2 = tr->m21 / c1 + tr->m22 / c2 + tr->m23 / c3;
      double r3 = tr->m31 / c1 + tr->m32 / c2 + tr->m33 / c3;
      bool rotated = !(std::fabs(r1 - r2) < kFineEps && r1 > 0.0 &&
                       std::fabs(r3 - r2) < kFineEps && r3 > 0.0);
      if (!moved && scaled && !rotated) status |= kTransfScaledOnly;
      if (!moved && !scaled && rotated) status |= kTransfRotatedOnly;
      if (det < 0.0) status |= kTransfMirror;
      if (scaled) status |= kTransfScaled;
      if (rotated) status |= kTransfRotated;
    }
  }
  if (moved) status |= kTransfTranslated;
  tr->status = static_cast<int16_t>(status);
  tr->reserved[0] = tr->reserved[1] = tr->reserved[2] = 0;
}

// The same bits from the plan part. A mirror counts here as a scale by -1: column 1 is measured
// with the sign of the determinant.
void CalcTransfStatus(Transf* tr) {
  bool unit = tr->m11 == 1.0 && tr->m12 == 0.0 && tr->m21 == 0.0 && tr->m22 == 1.0;
  bool moved = tr->tx != 0.0 || tr->ty != 0.0;
  int status = 0;
  if (unit) {
    status = kTransfDetOne | kTransfUnitMatrix;
    if (!moved) status |= kTransfIdentity;
  } else {
    double det = tr->m11 * tr->m22 - tr->m12 * tr->m21;
    if (det == 1.0) status |= kTransfDetOne;
    if (std::fabs(det) < kFineEps) {
      status |= kTransfSingular | kTransfScaled;
    } else {
      double c1 = std::sqrt(tr->m11 * tr->m11 + tr->m21 * tr->m21);
      if (det < 0.0) c1 = -c1;
      double c2 = std::sqrt(tr->m12 * tr->m12 + tr->m22 * tr->m22);
      bool scaled = !(std::fabs(c1 - 1.0) < kFineEps) || !(std::fabs(c2 - 1.0) < kFineEps);
      // With the sign on c1, diag(-1, 1) gives 1, a mirror without rotation, while diag(1, -1)
      // gives -1 and counts as rotated too.
      bool rotated = !(std::fabs(tr->m11 / c1 - 1.0) < kFineEps);
      if (!moved && scaled && !rotated) status |= kTransfScaledOnly;
      if (!moved && !scaled && rotated) status |= kTransfRotatedOnly;
      if (det < 0.0) status |= kTransfMirror;
      if (scaled) status |= kTransfScaled;
      if (rotated) status |= kTransfRotated;
    }
  }
  if (moved) status |= kTransfTranslated;
  tr->status = static_cast<int16_t>(status);
  tr->reserved[0] = tr->reserved[1] = tr->reserved[2] = 0;
}

void TransfCoord3D(const Transf* tr, double* x, double* y, double* z) {
  if (IsIdentity(tr)) return;
  double px = *x, py = *y, pz = *z;
  *x = tr->m11 * px + tr->m12 * py + tr->m13 * pz + tr->tx;
  *y = tr->m21 * px + tr->m22 * py + tr->m23 * pz + tr->ty;
  *z = tr->m31 * px + tr->m32 * py + tr->m33 * pz + tr->tz;
}

void TransfCoord2D(const Transf* tr, double* x, double* y) {
  if (IsIdentity(tr)) return;
  double px = *x, py = *y;
  *x = tr->m11 * px + tr->m12 * py + tr->tx;
  *y = tr->m21 * px + tr->m22 * py + tr->ty;
}

// Applies the inverse 3x3 part and then adds the translation as it stands: scale 2 and tx = 10
// take x = 6 to 3 + 10 = 13. A matrix that cannot be inverted leaves the point unchanged.
void InvLinTransfCoord3D(const Transf* tr, double* x, double* y, double* z) {
  if (IsIdentity(tr)) return;
  double inv[9];
  if (InverseLinear(tr, inv) != 0) return;
  Apply(inv, x, y, z);
  *x += tr->tx;
  *y += tr->ty;
  *z += tr->tz;
}

// Treats the vector as a surface normal and returns it with length 1, but under an identity it
// keeps its length. TransfDir3D is the one that sends a direction through the matrix itself.
void TransfVect3D(const Transf* tr, double* x, double* y, double* z) {
  if (IsIdentity(tr)) return;
  double m[9];
  GetLinear(tr, m);
  MatrixNormal3D(m, x, y, z);
}

void InvTransfNormal3D(const Transf* tr, double* x, double* y, double* z) {
  if (IsIdentity(tr)) return;
  double inv[9];
  if (InverseLinear(tr, inv) != 0) return;
  MatrixNormal3D(inv, x, y, z);
}

void TransfDir3D(const Transf* tr, double* x, double* y, double* z) {
  if (IsIdentity(tr)) return;
  double m[9];
  GetLinear(tr, m);
  Apply(m, x, y, z);
  NormaliseOrZ(x, y, z);
}

// Carries a plane along with points moved by TransfCoord3D, whose normals need the inverse
// transpose. Even an identity flips d, to match the output form of MovePlane. On an inversion
// error the plane stays as it was.
int16_t TransfPlaneInv(const Transf* tr, double* a, double* b, double* c, double* d) {
  if (IsIdentity(tr)) {
    *d = -*d;
    return 0;
  }
  double inv[9];
  int16_t err = InverseLinear(tr, inv);
  if (err != 0) return err;
  MovePlane(tr, inv, a, b, c, d);
  return 0;
}

// Uses the matrix where TransfPlaneInv uses its inverse, which fits points moved by
// InvLinTransfCoord3D.
void TransfPlaneT(const Transf* tr, double* a, double* b, double* c, double* d) {
  if (IsIdentity(tr)) {
    *d = -*d;
    return;
  }
  double m[9];
  GetLinear(tr, m);
  MovePlane(tr, m, a, b, c, d);
}

void MakeMatrixCols(double* out, const Coord3D* first, const Coord3D* second,
                    const Coord3D* third) {
  Coord3D a = *first, b = *second, c = *third;
  double m[9] = {a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z};
  std::memcpy(out, m, sizeof m);
}

void MulMatrixVect(const double* m, const Coord3D* v, Coord3D* out) {
  double x = v->x, y = v->y, z = v->z;
  Apply(m, &x, &y, &z);
  *out = {x, y, z};
}

void MulMatrixCoord3D(const double* m, double* x, double* y, double* z) { Apply(m, x, y, z); }

void MatrixNormal3D(const double* m, double* x, double* y, double* z) {
  double c[9];
  Cofactors(m, c);
  Apply(c, x, y, z);
  NormaliseOrZ(x, y, z);
}

// The axis must have length 1, as it is not normalised here; RotCoordAxis does that before
// calling. For the z axis this is the matrix of MakeRotZTransf.
void AxisRotMatrix(const Coord3D* axis, double* out, double angle) {
  double x = axis->x, y = axis->y, z = axis->z;
  double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  double m[9] = {c + k * x * x,     k * x * y - s * z, k * x * z + s * y,
                 k * x * y + s * z, c + k * y * y,     k * y * z - s * x,
                 k * x * z - s * y, k * y * z + s * x, c + k * z * z};
  std::memcpy(out, m, sizeof m);
}

void RotateMatrixAxis(double* m, const Coord3D* axis, double angle) {
  double r[9];
  AxisRotMatrix(axis, r, angle);
  // r stands on the left, so the turn comes after what m already does.
  Mul3(r, m, m);
}

void RotCoordAxis(double* x, double* y, double* z, double ax, double ay, double az, double angle) {
  double sq = ax * ax + ay * ay + az * az;
  if (!(sq >= kAreaEps)) return;
  double len = std::sqrt(sq);
  Coord3D axis = {ax / len, ay / len, az / len};
  double r[9];
  AxisRotMatrix(&axis, r, angle);
  Apply(r, x, y, z);
}

// Reads the plan part as a rotation after diag(sx, sy). A mirror goes into sx, so diag(1, -1)
// gives sx = -1, sy = 1 and half a turn. Shear has no place in these values and is lost. A
// singular part gives neutral values, zero translation included.
void DecompTransf2D(const Transf* tr, double* angle, double* sx, double* sy, double* tx,
                    double* ty) {
  double det = tr->m11 * tr->m22 - tr->m12 * tr->m21;
  if (!(std::fabs(det) >= kFineEps)) {
    *angle = 0.0;
    *sx = 1.0;
    *sy = 1.0;
    *tx = 0.0;
    *ty = 0.0;
    return;
  }
  double scaleX = std::sqrt(tr->m11 * tr->m11 + tr->m21 * tr->m21);
  if (det < 0.0) scaleX = -scaleX;
  *sx = scaleX;
  *sy = std::sqrt(tr->m12 * tr->m12 + tr->m22 * tr->m22);
  double a = SafeArcTan2(tr->m21 / scaleX, tr->m11 / scaleX);
  if (a < 0.0) a += kTwoPi;
  *angle = a;
  *tx = tr->tx;
  *ty = tr->ty;
}

// The plan part is split as R(angle2) * R(angle1) * diag(sx, sy) * R(-angle1): angle1 is the
// direction of the smaller singular vector, angle2 the rotation that remains.
int16_t DecompTransf3D(const Transf* tr, double* sx, double* sy, double* angle1, double* angle2) {
  *sx = 1.0;
  *sy = 1.0;
  *angle1 = 0.0;
  *angle2 = 0.0;
  // The neutral values just set are what the early returns leave: -2 when z would shift the plan,
  // -1 when the plan part is singular.
  if (IsIdentity(tr)) return 0;
  if (std::fabs(tr->m13) > kFineEps || std::fabs(tr->m23) > kFineEps) return -2;
  double a = tr->m11, b = tr->m12, c = tr->m21, d = tr->m22;
  double det = a * d - b * c;
  // u and v are the squared column lengths and w their dot product; the squared scales are the
  // eigenvalues they define. diag(2, 3) gives u = 9, v = 4, q = 6.25, root = 2.5 and scales 2 and
  // 3.
  double u = b * b + d * d, v = a * a + c * c, w = a * b + c * d;
  double q = (u + v) * (u + v) / 4.0 - det * det;
  // Rounding can push q slightly below zero, which sqrt would turn into NaN.
  double root = std::fabs(q) >= kFineEps ? std::sqrt(q) : 0.0;
  if (!(std::fabs(det) >= kFineEps)) return -1;
  double small = (u + v) / 2.0 - root;
  double scaleX = std::sqrt(small > 0.0 ? small : 0.0);
  if (det <= 0.0) scaleX = -scaleX;
  double scaleY = std::sqrt((u + v) / 2.0 + root);

  // (bb, g) is the direction of the smaller scale. If it vanishes, the other row of the same
  // equation supplies the direction, and if that vanishes too the scale is uniform and the x axis
  // will do.
  double g = -w, bb = u - scaleX * scaleX;
  double ex = 1.0, ey = 0.0;
  double n = std::sqrt(g * g + bb * bb);
  if (n >= kFineEps) {
    ex = bb / n;
    ey = g / n;
  } else {
    double v2 = v - scaleX * scaleX;
    double n2 = std::sqrt(v2 * v2 + g * g);
    if (n2 >= kFineEps) {
      ex = g / n2;
      ey = v2 / n2;
    }
  }
  double a1 = SafeArcTan2(ey, ex);

  // The remaining rotation: the plan part times R(a1) * diag(1/sx, 1/sy) * R(-a1), applied to the
  // x axis.
  double c1 = std::cos(a1), s1 = std::sin(a1);
  double px = c1 / scaleX, py = -s1 / scaleY;        // diag(1/sx, 1/sy) * R(-a1) * (1, 0)
  double rx = c1 * px - s1 * py, ry = s1 * px + c1 * py;  // R(a1) * that
  double a2 = SafeArcTan2(c * rx + d * ry, a * rx + b * ry);

  // The same stretch can be written with axes a quarter turn away and the scales exchanged.
  // diag(3, 2) arrives with 90 degrees and scales 2 and 3, and leaves with 0 degrees and 3 and 2.
  if (std::fabs(a1) > 0.7853981633974483 && std::fabs(a1) < 2.356194490192345) {
    a1 += a1 > 0.0 ? -kHalfPi : kHalfPi;
    double t = scaleX;
    scaleX = scaleY;
    scaleY = t;
  }
  // Half a turn equals negating both axes, so diag(-2, -3) ends with those scales and no rotation.
  if (std::fabs(a2 - kPi) < kFineEps || std::fabs(a2 + kPi) < kFineEps) {
    a2 = 0.0;
    scaleX = -scaleX;
    scaleY = -scaleY;
  }
  *sx = scaleX;
  *sy = scaleY;
  *angle1 = a1;
  *angle2 = a2;
  return 0;
}

// A vertical direction has no azimuth; giving cosAz the sign of sinEl keeps the x axis of
// MakeDirTransf kind 3 at (1, 0, 0) for both up and down. A zero vector counts as down.
void DirSinCos(double* cosAz, double* sinAz, double dx, double dy, double dz, double* sinEl,
               double* cosEl) {
  double h = std::sqrt(dx * dx + dy * dy);
  if (h >= kAreaEps) {
    double l = std::sqrt(h * h + dz * dz);
    *cosAz = dx / h;
    *sinAz = dy / h;
    *sinEl = dz / l;
    *cosEl = h / l;
  } else {
    *cosAz = dz > 0.0 ? 1.0 : -1.0;
    *sinEl = dz > 0.0 ? 1.0 : -1.0;
    *sinAz = 0.0;
    *cosEl = 0.0;
  }
}

// angle1 turns from z towards x and angle2 rises towards y, unlike the azimuth and elevation of
// DirSinCos: (1, 0, 0) gives pi/2 and 0, (0, 1, 0) gives 0 and pi/2.
void DirAngles(double* angle1, double* angle2, double x, double y, double z) {
  if (std::fabs(x) + std::fabs(y) + std::fabs(z) < kAreaEps) {
    *angle1 = 0.0;
    *angle2 = 0.0;
    return;
  }
  double h = std::sqrt(x * x + z * z);
  double l = std::sqrt(x * x + y * y + z * z);
  double a1;
  if (h < kAreaEps) {
    a1 = y < 0.0 ? kPi : 0.0;
  } else {
    double cz = z / h;
    a1 = std::acos(cz > 1.0 ? 1.0 : cz < -1.0 ? -1.0 : cz);
  }
  if (x < 0.0) a1 = -a1;
  double ch = h / l;
  double a2 = std::acos(ch > 1.0 ? 1.0 : ch);
  if (y < 0.0) a2 = -a2;
  *angle1 = a1;
  *angle2 = a2;
}

void SetGlobTransf(const Transf* tr) { gGlobTransf = *tr; }

void GetGlobTransf(Transf* tr) { *tr = gGlobTransf; }

// Writes the same single slot as SetGlobTransf, so a second save replaces the first.
void SaveTransf(const Transf* tr) { SetGlobTransf(tr); }

// Scales, then rotates, then moves: 90 degrees, sx = 2 and pos (10, 0) take the local point (1, 0)
// to (10, 2). Heights keep their size, and a null pos means the origin.
int16_t BuildSymbolTransf(const Coord* pos, Transf* transfOut, double angle, double sx, double sy) {
  InitTransf(transfOut);
  const double c = std::cos(angle), s = std::sin(angle);
  transfOut->m11 = c * sx;
  transfOut->m12 = -s * sy;
  transfOut->m21 = s * sx;
  transfOut->m22 = c * sy;
  transfOut->m33 = 1.0;
  transfOut->tx = pos != nullptr ? pos->x : 0.0;
  transfOut->ty = pos != nullptr ? pos->y : 0.0;
  transfOut->tz = 0.0;
  CalcTransfStatus3D(transfOut);
  return 0;
}
