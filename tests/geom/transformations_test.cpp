/*
 * Checks affine transformations in space against results worked out by hand: status bits,
 * builders, application to points, normals and planes, rotation matrices, decompositions and
 * direction frames. The tests build a Transf with Make, RotZ or a library builder, send points or
 * vectors through it and compare the outcome, with exact comparison for stored or untouched values
 * and a tolerance for computed ones. The status word matters throughout, because applying a
 * transformation consults it and it goes stale when fields are edited by hand. One test writes the
 * global slot and puts an identity back before it ends.
 */
#include "geom/transformations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/geom_tolerances.h"

namespace transformations_test {

namespace {

// Values run row by row, with each row's translation after its three linear terms. The status must
// be computed last: InitTransf leaves the identity status, and TransfCoord3D would then skip the
// new matrix altogether.
Transf Make(double m11, double m12, double m13, double tx, double m21, double m22, double m23,
            double ty, double m31, double m32, double m33, double tz) {
  Transf t;
  InitTransf(&t);
  t.m11 = m11, t.m12 = m12, t.m13 = m13, t.tx = tx;
  t.m21 = m21, t.m22 = m22, t.m23 = m23, t.ty = ty;
  t.m31 = m31, t.m32 = m32, t.m33 = m33, t.tz = tz;
  CalcTransfStatus3D(&t);
  return t;
}

// Counter-clockwise turn by a radians seen from +z, so (1, 0, 0) goes to (cos a, sin a, 0).
Transf RotZ(double a) {
  double c = std::cos(a), s = std::sin(a);
  return Make(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0);
}

TEST(TransfStatus, BitsOfTypicalTransformations) {
  Transf t = Make(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3);
  // Only the identity bit 1 is missing compared with the 139 that InitTransf stores. In the exact
  // sums of this test, 128 goes with a nonzero translation.
  EXPECT_EQ(t.status, 2 + 8 + 128);
  Transf r = RotZ(30.0 * kPi / 180.0);
  EXPECT_TRUE(r.status & 32);
  EXPECT_TRUE(r.status & 512);
  EXPECT_FALSE(r.status & 256);
  Transf s = Make(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0);
  EXPECT_EQ(s.status, 16 + 256);
  // A mirror keeps lengths, so it carries 32 and 512 like the rotation above, and 64 in addition.
  Transf m = Make(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(m.status, 32 + 64 + 512);
  Transf sing = Make(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(sing.status, 4 + 256);
  // Computing the status of an identity gives 11, while InitTransf stores 139; code that compares
  // whole status words has to allow for both.
  Transf id = Make(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(id.status, 1 + 2 + 8);
  // The same doubling as s, now shifted by 1 in x: 16 + 256 turns into 128 + 256.
  Transf moved = Make(2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0);
  EXPECT_EQ(moved.status, 128 + 256);  // the "only" bits need no translation
  // A value left in the reserved field must not survive the recomputation.
  moved.reserved[1] = 7;
  CalcTransfStatus3D(&moved);
  EXPECT_EQ(moved.reserved[1], 0);
}

TEST(TransfStatus, PlanPartStatus) {
  Transf t;
  InitTransf(&t);
  t.m11 = 2.0;
  t.m22 = 2.0;
  t.m33 = 5.0;  // ignored by the plan status
  CalcTransfStatus(&t);
  EXPECT_EQ(t.status, 16 + 256);
  // The z factor of 7 would spoil a rotation in space, yet the plan status still reports 32 and
  // 512. The mask limits the check to the scale and rotation bits.
  Transf r = RotZ(0.5);
  r.m33 = 7.0;
  CalcTransfStatus(&r);
  EXPECT_EQ(r.status & (16 | 32 | 256 | 512), 32 | 512);
  Transf u;
  InitTransf(&u);
  // Scaling z alone leaves the plan part a pure shift, hence the same 138 as a translation.
  u.m33 = 3.0;
  u.tx = 1.0;
  CalcTransfStatus(&u);
  EXPECT_EQ(u.status, 2 + 8 + 128);
}

TEST(TransfBuilders, FixedStatusesAndTranslation) {
  Transf t;
  InitTransf(&t);
  EXPECT_EQ(t.status, 139);
  // Negative zero counts as zero, so the result is still the full identity status.
  MakeTranslTransf(&t, 0.0, -0.0, 0.0);
  EXPECT_EQ(t.status, 139);
  MakeTranslTransf(&t, 1.0, 0.0, 0.0);
  EXPECT_EQ(t.status, 138);
  MakeRotXTransf(&t, 0.0);
  EXPECT_EQ(t.status, 139);
  // The builder stores a fixed 32, without the 512 that CalcTransfStatus3D adds for a rotation
  // built by RotZ.
  MakeRotYTransf(&t, 0.3);
  EXPECT_EQ(t.status, 32);
  MakeRotXTransf(nullptr, 1.0);  // nil does nothing

  // Each single-axis rotation turns the next axis into the one after it by a quarter turn.
  double x = 0, y = 1, z = 0;
  MakeRotXTransf(&t, kHalfPi);
  TransfCoord3D(&t, &x, &y, &z);
  EXPECT_NEAR(z, 1.0, 1e-15);
  x = 0, y = 0, z = 1;
  MakeRotYTransf(&t, kHalfPi);
  TransfCoord3D(&t, &x, &y, &z);
  EXPECT_NEAR(x, 1.0, 1e-15);
  x = 1, y = 0, z = 0;
  MakeRotZTransf(&t, kHalfPi);
  TransfCoord3D(&t, &x, &y, &z);
  EXPECT_NEAR(y, 1.0, 1e-15);
}

// Editing fields does not refresh the status, so the identity bit from InitTransf still wins.
// Applied, the matrix would give x = 5 * 1 + 3 = 8; the point stays at 1 instead. A null
// transformation likewise leaves the point alone.
TEST(TransfApply, IdentityBitSkipsEvenAnEditedMatrix) {
  Transf t;
  InitTransf(&t);
  t.m11 = 5.0;
  t.tx = 3.0;
  double x = 1, y = 2, z = 3;
  TransfCoord3D(&t, &x, &y, &z);
  TransfCoord2D(&t, &x, &y);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 2.0);
  TransfCoord3D(nullptr, &x, &y, &z);
  EXPECT_EQ(z, 3.0);
}

TEST(TransfApply, InvertAndComposeRoundTrip) {
  Transf a = Make(0.8, -0.6, 0.0, 1.0, 0.6, 0.8, 0.0, -2.0, 0.0, 0.0, 1.0, 0.5);
  Transf b = Make(2, 0, 0.5, 0, 0, 1.5, 0, 3, 0, 0, 1, 0);
  Transf ab;
  // The product applies b first and a second. For (1, 2, 3), b gives (3.5, 6, 3) and a turns that
  // into (0.2, 4.9, 3.5).
  MulTransf(&ab, &a, &b);
  // MulTransf leaves the status at 0 rather than deriving it, so the next line computes it for
  // callers that read the bits.
  EXPECT_EQ(ab.status, 0);
  CalcTransfStatus3D(&ab);
  const double pts[][3] = {{1, 2, 3}, {-4, 0.5, 2}, {0, 0, 0}};
  for (const auto& p : pts) {
    double x = p[0], y = p[1], z = p[2];
    TransfCoord3D(&b, &x, &y, &z);
    TransfCoord3D(&a, &x, &y, &z);
    double cx = p[0], cy = p[1], cz = p[2];
    TransfCoord3D(&ab, &cx, &cy, &cz);
    EXPECT_NEAR(x, cx, 1e-12);
    EXPECT_NEAR(y, cy, 1e-12);
    EXPECT_NEAR(z, cz, 1e-12);
    // The inverse linear part undoes the linear part: (M^-1 (M p)) + t == p + t.
    double lx = p[0], ly = p[1], lz = p[2];
    // Row by row and without the translation, the layout MulMatrixCoord3D expects.
    double m[9] = {b.m11, b.m12, b.m13, b.m21, b.m22, b.m23, b.m31, b.m32, b.m33};
    MulMatrixCoord3D(m, &lx, &ly, &lz);
    // For (1, 2, 3) the linear part gives (3.5, 3, 3); the inverse brings back (1, 2, 3) and
    // adding b's own translation (0, 3, 0) makes (1, 5, 3). This is therefore not the inverse of
    // the whole transformation.
    InvLinTransfCoord3D(&b, &lx, &ly, &lz);
    EXPECT_NEAR(lx, p[0] + b.tx, 1e-12);
    EXPECT_NEAR(ly, p[1] + b.ty, 1e-12);
    EXPECT_NEAR(lz, p[2] + b.tz, 1e-12);
  }
  // Plan part alone.
  double x = 1, y = 0;
  TransfCoord2D(&a, &x, &y);
  EXPECT_NEAR(x, 1.8, 1e-12);
  EXPECT_NEAR(y, -1.4, 1e-12);
}

TEST(TransfApply, NormalsAndDirections) {
  Transf s = Make(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0);
  double x = 1, y = 1, z = 0;
  // A normal goes through the inverse transpose and is then normalised: (1, 1, 0) becomes (0.5, 1,
  // 0), which is (1, 2, 0) / sqrt(5). A direction goes through the matrix itself and becomes (2,
  // 1, 0) / sqrt(5).
  TransfVect3D(&s, &x, &y, &z);
  EXPECT_NEAR(x, 1.0 / std::sqrt(5.0), 1e-12);
  EXPECT_NEAR(y, 2.0 / std::sqrt(5.0), 1e-12);
  x = 1, y = 1, z = 0;
  TransfDir3D(&s, &x, &y, &z);
  EXPECT_NEAR(x, 2.0 / std::sqrt(5.0), 1e-12);
  x = 1, y = 1, z = 0;
  InvTransfNormal3D(&s, &x, &y, &z);  // normals of the inverse scaling (0.5, 1, 1)
  EXPECT_NEAR(x, 2.0 / std::sqrt(5.0), 1e-12);
  // A rotation turns a normal like a vector.
  Transf r = RotZ(kHalfPi);
  x = 1, y = 0, z = 0;
  TransfVect3D(&r, &x, &y, &z);
  EXPECT_NEAR(x, 0.0, 1e-15);
  EXPECT_NEAR(y, 1.0, 1e-15);
  // A zero direction becomes the z axis.
  Transf flat = Make(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
  // The flattening sends (0, 0, 1) to the zero vector, which has no length to divide by.
  x = 0, y = 0, z = 1;
  TransfDir3D(&flat, &x, &y, &z);
  EXPECT_EQ(z, 1.0);
  x = 0, y = 0, z = 1;
  InvTransfNormal3D(&flat, &x, &y, &z);  // singular: unchanged
  EXPECT_EQ(z, 1.0);
}

TEST(TransfApply, PlanesFollowThePoints) {
  // The plane routines take a*x + b*y + c*z + d = 0 and answer a*x + b*y + c*z = d: the plane
  // z = -1 (d = 1) moved up by 2 comes back as z = 1.
  Transf up;
  MakeTranslTransf(&up, 0, 0, 2);
  double a = 0, b = 0, c = 1, d = 1;
  ASSERT_EQ(TransfPlaneInv(&up, &a, &b, &c, &d), 0);
  EXPECT_NEAR(c, 1.0, 1e-15);
  EXPECT_NEAR(d, 2.0 - 1.0, 1e-15);
  Transf id;
  InitTransf(&id);
  // Even the identity changes the form of the equation, so d goes from 1 to -1. A caller that
  // feeds the result back in must flip the sign of d first.
  a = 0, b = 0, c = 1, d = 1;
  EXPECT_EQ(TransfPlaneInv(&id, &a, &b, &c, &d), 0);
  EXPECT_EQ(d, -1.0);
  Transf sing = Make(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
  a = 0, b = 0, c = 1, d = 1;
  EXPECT_NE(TransfPlaneInv(&sing, &a, &b, &c, &d), 0);
  EXPECT_EQ(d, 1.0);  // nothing changed
  Transf s = Make(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0);
  a = 0, b = 0, c = 1, d = 1;
  // This one works the other way round: it yields the plane of the points that s carries onto the
  // given one. Points with 2z = -1 are doubled onto z = -1.
  TransfPlaneT(&s, &a, &b, &c, &d);
  EXPECT_EQ(c, 2.0);
  EXPECT_EQ(d, -1.0);
}

TEST(Matrices, AxisRotationAndColumns) {
  Coord3D axis = {0, 0, 1};
  double m[9];
  AxisRotMatrix(&axis, m, kHalfPi);
  Coord3D v = {1, 0, 0}, out;
  MulMatrixVect(m, &v, &out);
  EXPECT_NEAR(out.x, 0.0, 1e-15);
  EXPECT_NEAR(out.y, 1.0, 1e-15);
  // Adds the turn to the matrix in place, so (1, 0, 0) ends at (-1, 0, 0).
  RotateMatrixAxis(m, &axis, kHalfPi);  // now a half turn
  MulMatrixVect(m, &v, &out);
  EXPECT_NEAR(out.x, -1.0, 1e-15);

  double x = 0, y = 1, z = 0;
  RotCoordAxis(&x, &y, &z, 2, 0, 0, kHalfPi);  // axis normalised first
  EXPECT_NEAR(z, 1.0, 1e-15);
  x = 0, y = 1, z = 0;
  RotCoordAxis(&x, &y, &z, 1e-6, 0, 0, kHalfPi);  // too short: unchanged
  EXPECT_EQ(y, 1.0);

  Coord3D c1 = {1, 2, 3}, c2 = {4, 5, 6}, c3 = {7, 8, 9};
  // The matrix is stored by rows, so a column is spread over indices three apart: m[1] is c2.x and
  // m[3] is c1.y.
  MakeMatrixCols(m, &c1, &c2, &c3);
  EXPECT_EQ(m[1], 4.0);
  EXPECT_EQ(m[3], 2.0);
  Transf axes;
  // c1 + c3 equals twice c2, so the three axes lie in one plane and the determinant is 0.
  MakeTransfFromAxes(&axes, &c1, &c2, &c3);
  EXPECT_EQ(axes.m12, 4.0);
  EXPECT_TRUE(axes.status & 4);  // singular
}

TEST(Decomposition, PlanPartInto2DAndTwoAngleForms) {
  Transf r = RotZ(1.0);
  double sx, sy, a1, a2;
  // The plan part is read as R(a2) * R(a1) * diag(sx, sy) * R(-a1). A pure rotation has no stretch
  // direction, so the whole angle lands in a2.
  ASSERT_EQ(DecompTransf3D(&r, &sx, &sy, &a1, &a2), 0);
  EXPECT_NEAR(sx, 1.0, 1e-12);
  EXPECT_NEAR(sy, 1.0, 1e-12);
  EXPECT_NEAR(a1, 0.0, 1e-12);
  EXPECT_NEAR(a2, 1.0, 1e-12);

  // R(0.3) * R(0.2) * diag(2, 3) * R(-0.2), recomposed from the results.
  double c = std::cos(0.2), s = std::sin(0.2), c5 = std::cos(0.5), s5 = std::sin(0.5);
  // The k values form the symmetric stretch R(0.2) * diag(2, 3) * R(-0.2); g is that stretch
  // turned by a further 0.5.
  double k11 = 2 * c * c + 3 * s * s, k12 = (2 - 3) * c * s, k22 = 2 * s * s + 3 * c * c;
  Transf g = Make(c5 * k11 - s5 * k12, c5 * k12 - s5 * k22, 0, 0, s5 * k11 + c5 * k12,
                  s5 * k12 + c5 * k22, 0, 0, 0, 0, 1, 0);
  ASSERT_EQ(DecompTransf3D(&g, &sx, &sy, &a1, &a2), 0);
  // The results are multiplied out again instead of being compared with 2, 3 and 0.2, since
  // swapping the scales and moving a1 by a quarter turn describes the same matrix.
  double ca = std::cos(a1), sa = std::sin(a1), cb = std::cos(a2), sb = std::sin(a2);
  double q11 = sx * ca * ca + sy * sa * sa, q12 = (sx - sy) * ca * sa, q22 = sx * sa * sa + sy * ca * ca;
  EXPECT_NEAR(cb * q11 - sb * q12, g.m11, 1e-9);
  EXPECT_NEAR(cb * q12 - sb * q22, g.m12, 1e-9);
  EXPECT_NEAR(sb * q11 + cb * q12, g.m21, 1e-9);
  EXPECT_NEAR(sb * q12 + cb * q22, g.m22, 1e-9);
  EXPECT_NEAR(std::fabs(sx * sy), 6.0, 1e-9);

  // The 0.5 in m13 lets z leak into x, which a plan decomposition cannot express, hence -2. A plan
  // part with determinant 0 gives -1.
  Transf tilt = Make(1, 0, 0.5, 0, 0, 1, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(DecompTransf3D(&tilt, &sx, &sy, &a1, &a2), -2);
  Transf flat = Make(1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(DecompTransf3D(&flat, &sx, &sy, &a1, &a2), -1);

  double ang, tx, ty;
  Transf m = Make(0, -2, 0, 5, 2, 0, 0, 6, 0, 0, 1, 0);  // rotation by 90 degrees, scale 2
  DecompTransf2D(&m, &ang, &sx, &sy, &tx, &ty);
  EXPECT_NEAR(ang, kHalfPi, 1e-12);
  EXPECT_NEAR(sx, 2.0, 1e-12);
  EXPECT_EQ(tx, 5.0);
  // For a singular plan part the outputs are still set, to angle 0 and scale 1.
  DecompTransf2D(&flat, &ang, &sx, &sy, &tx, &ty);
  EXPECT_EQ(ang, 0.0);
  EXPECT_EQ(sx, 1.0);
  EXPECT_EQ(tx, 0.0);
}

TEST(Directions, AxesAlongADirection) {
  double ca, sa, se, ce;
  // A vertical direction has no plan angle; pointing down yields ca = -1 with sa = 0, and se is -3
  // / 3.
  DirSinCos(&ca, &sa, 0, 0, -3, &se, &ce);
  EXPECT_EQ(ca, -1.0);
  EXPECT_EQ(se, -1.0);
  EXPECT_EQ(sa, 0.0);
  // Kind 1 puts the x axis along the direction, kind 3 the z axis.
  Transf t;
  InitTransf(&t);
  // The first triple is the origin and the second the direction, which need not be a unit vector.
  // The tip of the x axis lands at the origin plus 1 / sqrt(3) in each coordinate.
  MakeDirTransf(1, &t, 1, 2, 3, 1, 1, 1);
  double x = 1, y = 0, z = 0;
  TransfCoord3D(&t, &x, &y, &z);
  double k = 1 / std::sqrt(3.0);
  EXPECT_NEAR(x - 1, k, 1e-12);
  EXPECT_NEAR(y - 2, k, 1e-12);
  EXPECT_NEAR(z - 3, k, 1e-12);
  MakeDirTransf(3, &t, 0, 0, 0, 0, 1, 0);
  x = 0, y = 0, z = 1;
  TransfCoord3D(&t, &x, &y, &z);
  EXPECT_NEAR(y, 1.0, 1e-12);

  double a1, a2;
  DirAngles(&a1, &a2, 0, 0, 0);
  EXPECT_EQ(a1, 0.0);
  DirAngles(&a1, &a2, 1, 0, 0);
  EXPECT_NEAR(a1, kHalfPi, 1e-15);
  EXPECT_NEAR(a2, 0.0, 1e-15);
  DirAngles(&a1, &a2, 0, -1, 0);
  EXPECT_NEAR(a1, kPi, 1e-15);
  EXPECT_NEAR(a2, -kHalfPi, 1e-15);
}

TEST(Directions, FrameFollowsAPath) {
  Coord3D frameX = {1, 0, 0}, frameDir = {0, 0, 1};
  Transf t;
  // Turning the path from up to along +y keeps the frame's x axis.
  MakeTransfFromDir(&t, &frameX, 0.0, 1.0, 0, 0, 0, &frameDir, 0, 1, 0);
  EXPECT_NEAR(frameDir.y, 1.0, 1e-12);
  EXPECT_NEAR(frameX.x, 1.0, 1e-12);
  EXPECT_NEAR(t.m23, 1.0, 1e-12);  // third column along the new direction
  // The columns form a right-handed orthonormal frame scaled by scale.
  MakeTransfFromDir(&t, &frameX, 0.4, 2.0, 0, 0, 0, &frameDir, 1, 1, 0);
  double m[9] = {t.m11, t.m12, t.m13, t.m21, t.m22, t.m23, t.m31, t.m32, t.m33};
  // Scaling three orthonormal columns by 2 gives a determinant of 2 * 2 * 2 = 8; a left-handed
  // frame would give -8.
  double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
  EXPECT_NEAR(det, 8.0, 1e-9);
  EXPECT_TRUE(t.status & 256);
}

TEST(GlobalTransf, SlotKeepsACopy) {
  Transf t, back;
  MakeTranslTransf(&t, 1, 2, 3);
  SetGlobTransf(&t);
  // Changed after the store, so a slot that merely kept the pointer would return 99.
  t.tx = 99;
  GetGlobTransf(&back);
  EXPECT_EQ(back.tx, 1.0);
  InitTransf(&t);
  SetGlobTransf(&t);  // leave the slot as the other tests expect
}

TEST(ScaleTransf, PlanScaleClearsRotationBits) {
  Transf t = RotZ(0.3);
  // The first pair becomes the translation. The plan terms of the old rotation are overwritten, so
  // its bits 32 and 512 have to go as well, or later code would take the matrix for a rotation.
  SetTransfScale2D(&t, 2, 3, 1, 1);
  EXPECT_EQ(t.status & (32 | 512), 0);
  EXPECT_EQ(t.tx, 2.0);
  EXPECT_EQ(t.ty, 3.0);
  EXPECT_EQ(t.m12, 0.0);
}

}  // namespace

}  // namespace transformations_test
