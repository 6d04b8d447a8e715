/*
 * Checks vector, line, plane, sphere and circle routines in space on small figures whose answers
 * can be found by hand. Planes are given as a*x + b*y + c*z = d, and the line routines treat two
 * points as an infinite line unless they are the segment variants. Several cases pin down what
 * happens to the outputs on degenerate input, so outputs are preset with marker values where they
 * must stay untouched. The tests share no state, only the comparison helper.
 */
#include "geom/vectors3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vectors3d_test {

namespace {

// A tolerance of 0 demands equal coordinates, which the tests use for fallback values and for
// outputs that must not be written.
void ExpectNear3(Coord3D a, Coord3D b, double tol = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Vectors3D, NormalisationFallbacks) {
  Coord3D tiny = {1e-11, 0.0, 0.0};
  Coord3D out = {7.0, 7.0, 7.0};
  EXPECT_EQ(NormCoord3D(&tiny, &out), 0.0);
  ExpectNear3(out, {7.0, 7.0, 7.0}, 0.0);  // left as it was
  Coord3D v = {0.0, 3.0, 4.0};
  // The result is the length before normalising, sqrt(9 + 16) = 5, and input and output may be the
  // same vector.
  EXPECT_DOUBLE_EQ(NormCoord3D(&v, &v), 5.0);  // in place
  ExpectNear3(v, {0.0, 0.6, 0.8});

  Coord3D u;
  // Unlike NormCoord3D, this always delivers a direction: a zero vector becomes the x axis.
  UnitVect3D(&u, 0.0, 0.0, 0.0);
  ExpectNear3(u, {1.0, 0.0, 0.0}, 0.0);

  double x = 1e-11, y = 0.0, z = 0.0;
  // The return value reads the other way round from what one might expect: true reports failure.
  EXPECT_TRUE(NormXYZ(&x, &y, &z));  // too short: failure, unchanged
  EXPECT_EQ(x, 1e-11);
  x = 2.0;
  EXPECT_FALSE(NormXYZ(&x, &y, &z));
  EXPECT_EQ(x, 1.0);
}

// The two angles of a direction: in the x-z plane from the z axis, then up out of that plane; each
// takes the sign of x and of y.
TEST(Vectors3D, DirectionAnglesFromTheZAxisAndTheXZPlane) {
  // For (1, sqrt(2), 1) the x-z part points 45 degrees from z and has length sqrt(2), equal to y,
  // so the rise is 45 degrees too.
  struct Case {
    double x, y, z, first, second;
  };
  const Case cases[] = {{0, 0, 1, 0, 0},           {1, 0, 0, kPi / 2, 0},       {-1, 0, 0, -kPi / 2, 0},
                        {0, 1, 0, 0, kPi / 2},     {0, -1, 0, 0, -kPi / 2},     {1, 0, 1, kPi / 4, 0},
                        {1, std::sqrt(2.0), 1, kPi / 4, kPi / 4}, {0, 0, -1, kPi, 0}};
  for (const Case& c : cases) {
    // -9 lies outside the range of expected angles, so an output that is never written fails the
    // check.
    double first = -9, second = -9;
    VectToAngles(&first, &second, c.x, c.y, c.z);
    EXPECT_NEAR(first, c.first, 1e-12) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(second, c.second, 1e-12) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(Vectors3D, ParallelTestRescalesTheSecondVector) {
  Coord3D a = {1.0, 0.0, 0.0}, b = {100.0, 1.0, 0.0}, out;
  // The vectors are about 0.01 radians apart, which is enough to count as not parallel. The call
  // changes b, whose length drops from about 100 to 1, and out receives the normalised cross
  // product.
  EXPECT_FALSE(IsParallel3D(&a, &b, &out));
  EXPECT_NEAR(std::sqrt(b.x * b.x + b.y * b.y), 1.0, 1e-12);  // b brought to the length of a
  ExpectNear3(out, {0.0, 0.0, 1.0});
  Coord3D c = {2.0, 0.0, 0.0}, d = {-5.0, 0.0, 0.0};
  // Opposite directions count as parallel, and so does a zero vector, so a caller may rely on out
  // only after a false result.
  EXPECT_TRUE(IsParallel3D(&c, &d, &out));
  Coord3D zero = {0.0, 0.0, 0.0};
  EXPECT_TRUE(IsParallel3D(&zero, &d, &out));
}

TEST(Vectors3D, TriangleNormalAndPlanes) {
  Coord3D n;
  TriNormal3D(&n, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  ExpectNear3(n, {0.0, 0.0, -1.0});  // counter-clockwise from above: pointing down
  // Three points on one line have no normal; the result is the zero vector, not a made-up
  // direction.
  TriNormal3D(&n, {0, 0, 0}, {1, 0, 0}, {2, 0, 0});
  ExpectNear3(n, {0.0, 0.0, 0.0}, 0.0);

  Coord3D normal;
  double d;
  // These points run clockwise seen from above, so the normal points up, and d = 2 is the height
  // along it.
  PlaneOf3Points(&normal, &d, {0, 0, 2}, {0, 1, 2}, {1, 0, 2});
  ExpectNear3(normal, {0.0, 0.0, 1.0});
  EXPECT_DOUBLE_EQ(d, 2.0);
  Plane3D plane = {normal.x, normal.y, normal.z, d};
  // The offsets of 0.00005 and 0.0002 bracket the distance tolerance from both sides.
  Coord3D on = {5.0, -3.0, 2.00005}, off = {5.0, -3.0, 2.0002};
  EXPECT_TRUE(IsOnPlane3D(&on, &plane));
  EXPECT_FALSE(IsOnPlane3D(&off, &plane));

  Plane3D slope = {0.0, -std::sqrt(0.5), std::sqrt(0.5), 0.0};  // z = y
  Coord p = {4.0, 3.0};
  Coord3D lifted;
  // Keeps x and y and solves the plane for z; on z = y the point (4, 3) gets height 3.
  CoordOnPlane3D(&p, &slope, &lifted);
  ExpectNear3(lifted, {4.0, 3.0, 3.0});
}

TEST(Vectors3D, PointOnLineAndProjection) {
  LineSeg3D seg = {{0, 0, 0}, {2, 2, 2}};
  Coord3D mid = {1, 1, 1}, beyond = {3, 3, 3}, off = {1, 1, 1.1}, nearEnd = {2.00005, 2, 2};
  EXPECT_TRUE(IsOnLine3D(&mid, &seg));
  EXPECT_TRUE(IsOnLine3D(&beyond, &seg));  // the infinite line counts
  EXPECT_FALSE(IsOnLine3D(&off, &seg));
  EXPECT_TRUE(IsOnLine3D(&nearEnd, &seg));
  Coord3D foot;
  // The line runs along (1, 1, 0); the projection parameter is (0 * 1 + 2 * 1) / 2 = 1, which
  // gives (1, 1, 0).
  ProjToLine3D(&foot, {0, 2, 0}, {0, 0, 0}, {1, 1, 0});
  ExpectNear3(foot, {1.0, 1.0, 0.0});
}

TEST(Vectors3D, LineMeetings) {
  LineSeg3D a = {{0, 0, 1}, {4, 0, 1}}, b = {{1, -1, 1}, {1, 1, 1}}, out2;
  Coord3D p;
  ASSERT_TRUE(LineLineInters3D(&a, &b, &p));
  ExpectNear3(p, {1.0, 0.0, 1.0});
  EXPECT_TRUE(SegSegInters3D(&a, &b, &p));
  // The infinite lines meet at (5, 0, 1), but a ends at x = 4, so the segment test rejects the
  // same pair.
  LineSeg3D farB = {{5, -1, 1}, {5, 1, 1}};
  EXPECT_TRUE(LineLineInters3D(&a, &farB, &p));
  EXPECT_FALSE(SegSegInters3D(&a, &farB, &p));  // beyond the end of a
  // Crosses a when seen from above but passes 1 higher, so there is no common point.
  LineSeg3D skew = {{1, -1, 2}, {1, 1, 2}};
  EXPECT_FALSE(LineLineInters3D(&a, &skew, &p));
  LineSeg3D parallel = {{0, 1, 1}, {4, 1, 1}};
  EXPECT_FALSE(LineLineInters3D(&a, &parallel, &p));

  Sphere s = {{0, 0, 0}, 2.0};
  LineSeg3D through = {{-5, 0, 0}, {5, 0, 0}};
  // The meeting point farther along the line's direction comes first: the line runs towards +x, so
  // beg is x = 2 and end is x = -2.
  ASSERT_TRUE(LineSphereInters3D(&s, &through, &out2));
  ExpectNear3(out2.beg, {2.0, 0.0, 0.0});
  ExpectNear3(out2.end, {-2.0, 0.0, 0.0});
  LineSeg3D missing = {{-5, 0, 3}, {5, 0, 3}};
  EXPECT_FALSE(LineSphereInters3D(&s, &missing, &out2));

  bool found = true;
  Coord3D hit;
  LinePlaneInters3P(&found, &hit, {1, 1, 5}, {1, 1, 4}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_TRUE(found);
  ExpectNear3(hit, {1.0, 1.0, 2.0});
  LinePlaneInters3P(&found, &hit, {1, 1, 5}, {2, 1, 5}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_FALSE(found);  // parallel to the plane
  // Two equal points define no line, which is reported as not found.
  LinePlaneInters3P(&found, &hit, {1, 1, 5}, {1, 1, 5}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_FALSE(found);
}

TEST(Vectors3D, LineMeetsPlaneGivenByItsEquation) {
  // The plane z = y + 3 through the same points as its three-point form: both give the same point.
  const Plane3D tilted = {0.0, -2.0, 2.0, 6.0};
  const LineSeg3D line = {{1, -1, 0}, {2, 1, 1}};
  Coord3D hit{}, hit3{};
  ASSERT_TRUE(LinePlaneInters3D(&line, &tilted, &hit));
  bool found = false;
  LinePlaneInters3P(&found, &hit3, line.beg, line.end, {0, 0, 3}, {1, 0, 3}, {0, 1, 4});
  ASSERT_TRUE(found);
  ExpectNear3(hit, hit3);
  EXPECT_NEAR(hit.z, hit.y + 3.0, 1e-12);
  // Almost parallel within the length tolerance counts as parallel; the output is left alone.
  const LineSeg3D along = {{0, 0, 3}, {1, 1, 4}};
  Coord3D kept{9, 9, 9};
  EXPECT_FALSE(LinePlaneInters3D(&along, &tilted, &kept));
  ExpectNear3(kept, {9.0, 9.0, 9.0});
}

TEST(Vectors3D, CirclesLiftedOntoPlanes) {
  Circle c = {{0.0, 0.0}, 1.0};
  Plane3D flat = {0.0, 0.0, 1.0, 3.0};  // z = 3
  LineSeg3D seg = {{-2, 0, 3}, {0.5, 0, 3}};
  LineSeg3D out2;
  EXPECT_EQ(CircleSeg3DInters(&c, &flat, &seg, &out2), 3);  // both on the infinite line
  // The result is a bit mask, 1 for beg and 2 for end. The meeting at x = 1 lies past the
  // segment's end at 0.5, so only bit 2 remains and only end is checked.
  EXPECT_EQ(CircleSeg3DIntersIn(&c, &flat, &seg, &out2), 2);  // only (-1, 0) lies between the ends
  ExpectNear3(out2.end, {-1.0, 0.0, 3.0});

  Circle c2 = {{1.0, 0.0}, 1.0};
  Plane3D tilted = {0.0, -std::sqrt(0.5), std::sqrt(0.5), 3.0 * std::sqrt(0.5)};  // z = y + 3
  EXPECT_EQ(CircleCircle3DInters(&c, &flat, &c2, &flat, &out2), 3);
  // In plan the circles meet at (0.5, +-0.866). On the tilted plane those points sit at 3 +-
  // 0.866, never at the height 3 of the flat one, so the lifted circles do not touch.
  EXPECT_EQ(CircleCircle3DInters(&c, &flat, &c2, &tilted, &out2), 0);
}

TEST(Vectors3D, HeightOverPivotLine) {
  // The point lies 2 away from the pivot line, and a slope of 45 degrees raises it by 2 * tan(45)
  // = 2.
  EXPECT_NEAR(HeightOverLine({0.0, 0.0}, {1.0, 0.0}, kPi / 4.0, {5.0, 2.0}), 2.0, 1e-12);
  Coord3D p = {2.0, 1.0, 7.0}, out;
  Coord centre = {1.0, 1.0};
  // The sine comes before the cosine, so 1, 0 is a quarter turn: the offset (1, 0) from the centre
  // becomes (0, 1), while z is carried over.
  RotCoord3DAround(&centre, &p, &out, 1.0, 0.0);
  ExpectNear3(out, {1.0, 2.0, 7.0});
}

}  // namespace

}  // namespace vectors3d_test
