/*
 * Checks the plan vector helpers and the boxes built from points, segments and circles. The vector
 * cases cover directions of no length, two grades of equality, projection, mirroring, rotation and
 * polar offsets. Boxes start inside out, grow point by point, and are then intersected, united and
 * tested for membership with different tolerances. The last case carries coordinates into single
 * precision, where range matters more than digits.
 */
#include "geom/points_boxes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace points_boxes_test {

namespace {

TEST(PointsVectors, UnitVectorsFallBackOnlyForZeroLength) {
  Coord out;
  UnitVect(&out, 0.0, 0.0);
  EXPECT_EQ(out.x, 1.0);
  EXPECT_EQ(out.y, 0.0);
  Coord zero = {0.0, 0.0};
  NormCoord(&out, &zero);
  EXPECT_EQ(out.x, 1.0);
  EXPECT_EQ(out.y, 0.0);
  // 2e-12 is above LenEps: a real direction, normalised.
  UnitVect(&out, 0.0, -2e-12);
  EXPECT_DOUBLE_EQ(out.x, 0.0);
  EXPECT_DOUBLE_EQ(out.y, -1.0);
  Coord v = {3.0, 4.0};
  Coord r = NormCoord(&v, &v);  // out may be the input
  EXPECT_DOUBLE_EQ(v.x, 0.6);
  EXPECT_DOUBLE_EQ(r.y, 0.8);
}

TEST(PointsVectors, EqualityTolerances) {
  Coord a = {0.0, 0.0};
  // The looser test accepts 0.00005 in each coordinate but no longer 0.0001; SameCoord accepts
  // only about rounding error, such as 5e-13.
  Coord b = {0.00005, -0.00005};
  Coord c = {0.0001, 0.0};
  EXPECT_TRUE(EqualCoord(&a, &b));
  EXPECT_FALSE(EqualCoord(&a, &c));
  EXPECT_FALSE(SameCoord(&a, &b));
  Coord d = {5e-13, 0.0};
  EXPECT_TRUE(SameCoord(&a, &d));
  EXPECT_TRUE(EqualVect(a, b));
}

TEST(PointsVectors, CrossPerpAndProjection) {
  Coord x = {1.0, 0.0}, y = {0.0, 1.0};
  EXPECT_GT(CrossVect(x, y), 0.0);  // y lies counter-clockwise of x
  Coord p;
  PerpVect(&p, x);
  // Zero of either sign compares equal, so this does not pin down the sign.
  EXPECT_EQ(p.x, -0.0);
  EXPECT_EQ(p.y, 1.0);

  Coord foot;
  // Along (2, 2) from (0, 1) the foot lies at (3 * 2 + 4 * 2) / 8 = 1.75, which gives (3.5, 4.5).
  ProjToLine(&foot, {3.0, 5.0}, {0.0, 1.0}, {2.0, 3.0});  // the line y = x + 1
  EXPECT_NEAR(foot.x, 3.5, 1e-12);
  EXPECT_NEAR(foot.y, 4.5, 1e-12);
  // Coinciding line points: the horizontal line through them.
  ProjToLine(&foot, {3.0, 5.0}, {1.0, 2.0}, {1.0, 2.0});
  EXPECT_DOUBLE_EQ(foot.x, 3.0);
  EXPECT_DOUBLE_EQ(foot.y, 2.0);

  Coord m;
  // Here the point comes last, after the line, whereas ProjToLine takes it first. Twice the foot
  // (3.5, 4.5) less the point (3, 5) is (4, 4).
  MirrorVect(&m, {0.0, 1.0}, {2.0, 3.0}, {3.0, 5.0});
  EXPECT_NEAR(m.x, 4.0, 1e-12);
  EXPECT_NEAR(m.y, 4.0, 1e-12);
}

TEST(PointsVectors, RotationAndPolar) {
  Coord centre = {1.0, 1.0}, pt = {2.0, 1.0}, out;
  // The sine comes before the cosine; swapped, the point would stay where it is.
  RotCoordAround(&centre, &pt, &out, 1.0, 0.0);  // +90 degrees
  EXPECT_NEAR(out.x, 1.0, 1e-15);
  EXPECT_NEAR(out.y, 2.0, 1e-15);
  PolarCoord(&centre, &out, 2.0, kPi);
  EXPECT_NEAR(out.x, -1.0, 1e-15);
  EXPECT_NEAR(out.y, 1.0, 1e-15);
  Coord same;
  PolarVect(&same, centre, kPi, 2.0);  // the same computation with the other argument order
  EXPECT_EQ(same.x, out.x);
  EXPECT_EQ(same.y, out.y);
  ScaleCoordAround(&centre, &pt, 3.0);
  EXPECT_DOUBLE_EQ(pt.x, 4.0);
  EXPECT_DOUBLE_EQ(pt.y, 1.0);
}

TEST(Boxes, GrowingFromTheStartBox) {
  Box box;
  // The minimum lies above the maximum, so the box is empty until a first point replaces both.
  SetBox(&box, 1e6, 1e6, -1e6, -1e6);
  EXPECT_TRUE(IsEmptyBox(&box));
  Coord p = {3.0, -2.0};
  AddCoordToBox(&box, &p);  // the first point sets both corners
  EXPECT_EQ(box.xMin, 3.0);
  EXPECT_EQ(box.xMax, 3.0);
  EXPECT_EQ(box.yMin, -2.0);
  EXPECT_EQ(box.yMax, -2.0);
  Coord q = {-1.0, 4.0};
  AddCoordToBox(&box, &q);
  EXPECT_EQ(box.xMin, -1.0);
  EXPECT_EQ(box.yMax, 4.0);

  Coord one = {7.0, 8.0};
  Box b2 = {0.0, 0.0, 100.0, 100.0};
  // With true the old contents are dropped, so the box shrinks to the single point.
  CalcCoordsBox(1, &one, &b2, true);
  EXPECT_EQ(b2.xMin, 7.0);
  EXPECT_EQ(b2.xMax, 7.0);
  EXPECT_EQ(b2.yMin, 8.0);
  EXPECT_EQ(b2.yMax, 8.0);
  Box b3 = {0.0, 0.0, 1.0, 1.0};
  CalcCoordsBox(1, &one, &b3, false);  // only grows
  EXPECT_EQ(b3.xMin, 0.0);
  EXPECT_EQ(b3.xMax, 7.0);

  Box b4;
  SetBox(&b4, 1e6, 1e6, -1e6, -1e6);
  Coord centre = {1.0, 1.0};
  // The radius counts by its size: 1 - 2 = -1 and 1 + 2 = 3.
  AddCircleToBox(&b4, &centre, -2.0);
  EXPECT_EQ(b4.xMin, -1.0);
  EXPECT_EQ(b4.yMin, -1.0);
  EXPECT_EQ(b4.xMax, 3.0);
  EXPECT_EQ(b4.yMax, 3.0);
}

TEST(Boxes, Intersection) {
  Box a = {0.0, 0.0, 2.0, 2.0};
  Box apart = {3.0, 1.0, 4.0, 3.0};  // apart in x, overlapping in y
  // The preset 9 shows that a failed intersection writes a zero box instead of leaving the output
  // alone.
  Box out = {9.0, 9.0, 9.0, 9.0};
  EXPECT_FALSE(SectBox(&a, &apart, &out));
  EXPECT_EQ(out.xMin, 0.0);
  EXPECT_EQ(out.yMin, 0.0);
  EXPECT_EQ(out.xMax, 0.0);
  EXPECT_EQ(out.yMax, 0.0);

  Box touching = {2.0, 1.0, 4.0, 3.0};
  // A shared edge has no width but still has length, from y = 1 to 2, so it counts as an
  // intersection.
  EXPECT_TRUE(SectBox(&a, &touching, &out));
  EXPECT_EQ(out.xMin, 2.0);
  EXPECT_EQ(out.xMax, 2.0);
  EXPECT_EQ(out.yMin, 1.0);
  EXPECT_EQ(out.yMax, 2.0);

  Box corner = {2.0, 2.0, 3.0, 3.0};  // meets in a point only: empty
  EXPECT_FALSE(SectBox(&a, &corner, &out));

  Box seg = {0.0, 0.0, 5.0, 0.0};
  EXPECT_FALSE(IsEmptyBox(&seg));

  Box u;
  UnionBoxes(&a, &apart, &u);
  EXPECT_EQ(u.xMin, 0.0);
  EXPECT_EQ(u.yMin, 0.0);
  EXPECT_EQ(u.xMax, 4.0);
  EXPECT_EQ(u.yMax, 3.0);
}

TEST(Boxes, MembershipTolerances) {
  Box b = {0.0, 0.0, 1.0, 1.0};
  struct Case {
    Coord pt;
    bool exact, eps;
  } cases[] = {
      {{1.0, 1.0}, true, true},          // edges are inside
      {{1.0 + 5e-7, 0.5}, false, true},  // within InterEps
      {{-2e-6, 0.5}, false, false},
      {{0.5, 0.5}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoordInBox(&c.pt, &b), c.exact) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(CoordInBoxEps(&c.pt, &b), c.eps) << c.pt.x << "," << c.pt.y;
  }
  Coord far = {1.3, 0.5};
  // The point is 0.3 outside the right edge.
  EXPECT_TRUE(CoordInBoxTol(&far, &b, 0.5));
  EXPECT_FALSE(CoordInBoxTol(&far, &b, 0.2));

  // The ends are given with x falling and y rising, so each axis has to be sorted separately.
  LineSeg s = {{3.0, -1.0}, {1.0, 2.0}};
  Box sb;
  LineSegBox(&s, &sb);
  EXPECT_EQ(sb.xMin, 1.0);
  EXPECT_EQ(sb.yMin, -1.0);
  EXPECT_EQ(sb.xMax, 3.0);
  EXPECT_EQ(sb.yMax, 2.0);
}

TEST(Boxes, FloatConversionsKeepRange) {
  // These exceed the largest float, about 3.4e38, so the conversion has to limit them to stay
  // finite.
  Coord big = {1e300, -1e300};
  FCoord f;
  CoordToFCoord(&f, &big);
  EXPECT_TRUE(std::isfinite(f.x));
  EXPECT_GT(f.x, 1e38f);
  EXPECT_LT(f.y, -1e38f);
  // Halves are exact in single precision, so the box comes back unchanged.
  Box b = {0.5, 1.5, 2.5, 3.5};
  FBox fb;
  BoxToFBox(&fb, &b);
  Box back;
  FBoxToBox(&back, &fb);
  EXPECT_TRUE(EqualBox(&b, &back));
}

}  // namespace

}  // namespace points_boxes_test
