/*
 * Checks planes fitted to polygons, the coplanarity of four points, and the solving and inverting
 * of small linear systems. Polygon cases go through one helper that unpacks the points into
 * coordinate arrays and returns everything the fit wrote. A plane is held as a unit normal with a
 * * x + b * y + c * z = d, and the normal follows the winding by the right-hand rule. Matrices are
 * stored row by row.
 */
#include "geom/planes_matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace planes_matrices_test {

namespace {

struct PlaneFit {
  int16_t err;
  bool planar, degenerate;
  double a, b, c, d;
};

PlaneFit Fit(std::initializer_list<Coord3D> pts) {
  // The arrays hold 16 points, the most a case may pass.
  double xs[16], ys[16], zs[16];
  int32_t n = 0;
  for (const Coord3D& p : pts) {
    xs[n] = p.x;
    ys[n] = p.y;
    zs[n] = p.z;
    n++;
  }
  // No component of a unit normal can be 9, so a 9 that remains shows the fit did not write its
  // coefficients.
  PlaneFit f = {0, false, false, 9, 9, 9, 9};
  f.err = CalcPolyPlane(n, xs, ys, zs, &f.planar, &f.degenerate, &f.a, &f.b, &f.c, &f.d);
  return f;
}

TEST(PolyPlane, UnitSquareBothWindings) {
  PlaneFit f = Fit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  EXPECT_EQ(f.err, 0);
  EXPECT_TRUE(f.planar);
  EXPECT_FALSE(f.degenerate);
  EXPECT_NEAR(f.a, 0.0, 1e-12);
  EXPECT_NEAR(f.b, 0.0, 1e-12);
  EXPECT_NEAR(f.c, 1.0, 1e-12);
  EXPECT_NEAR(f.d, 0.0, 1e-12);
  PlaneFit r = Fit({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
  EXPECT_NEAR(r.c, -1.0, 1e-12);
}

TEST(PolyPlane, TiltedAndVerticalPolygons) {
  // A square in the plane x = 2, counter-clockwise seen from +x.
  PlaneFit v = Fit({{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}});
  EXPECT_TRUE(v.planar);
  EXPECT_NEAR(v.a, 1.0, 1e-12);
  EXPECT_NEAR(v.d, 2.0, 1e-12);
  // A roof plane z = 1 + y/2 seen from above counter-clockwise: the normal points up and out.
  PlaneFit t = Fit({{0, 0, 1}, {4, 0, 1}, {4, 2, 2}, {0, 2, 2}});
  double n = std::sqrt(1.25);
  // The plane is -y/2 + z = 1; dividing by the length of (0, -0.5, 1), which is sqrt(1.25), gives
  // these values.
  EXPECT_NEAR(t.a, 0.0, 1e-12);
  EXPECT_NEAR(t.b, -0.5 / n, 1e-12);
  EXPECT_NEAR(t.c, 1.0 / n, 1e-12);
  EXPECT_NEAR(t.d, 1.0 / n, 1e-12);
  // A twisted quadrilateral is not planar.
  PlaneFit w = Fit({{0, 0, 0}, {1, 0, 0}, {1, 1, 0.1}, {0, 1, 0}});
  EXPECT_FALSE(w.planar);
  EXPECT_FALSE(w.degenerate);
}

TEST(PolyPlane, DegenerateInputs) {
  PlaneFit two = Fit({{0, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(two.planar);
  EXPECT_TRUE(two.degenerate);
  EXPECT_EQ(two.a, 9.0);  // coefficients left alone
  PlaneFit line = Fit({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
  EXPECT_TRUE(line.planar);
  EXPECT_TRUE(line.degenerate);
}

TEST(Coplanarity, FourPoints) {
  // The fourth point lies far from the other three, so what counts is its height above their
  // plane; 0.001 is already too much.
  EXPECT_TRUE(AreCoplanar4({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 7, 0}));
  EXPECT_FALSE(AreCoplanar4({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 7, 0.001}));
}

TEST(LinearSolver, SolvesAndInverts) {
  // Needs pivoting: the first row's largest element is not on the diagonal.
  double m[9] = {0, 2, 1, 1, 1, 1, 2, 1, 3};
  double rhs[3] = {7, 6, 13};  // x = (1, 2, 3)
  double x[3];
  ASSERT_EQ(SolveLinSys(3, m, rhs, x), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 2.0, 1e-12);
  EXPECT_NEAR(x[2], 3.0, 1e-12);

  const double orig[16] = {4, 1, 0, 2, 0, 3, 1, 0, 1, 0, 5, 1, 2, 1, 0, 6};
  double work[16], inv[16];
  // The inversion gets a copy, since the original is needed for the product below, which must be
  // the identity.
  std::memcpy(work, orig, sizeof work);
  ASSERT_EQ(InvertMatrix(4, work, inv), 0);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double s = 0;
      for (int k = 0; k < 4; k++) s += orig[i * 4 + k] * inv[k * 4 + j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    }
}

TEST(LinearSolver, RefusesBadOrderAndZeroRows) {
  double m[49] = {1};
  double inv[49];
  // The marker shows that a refused order leaves the result matrix alone.
  for (double& v : inv) v = 42.0;
  EXPECT_EQ(InvertMatrix(7, m, inv), kGeomNoMemErr);
  EXPECT_EQ(inv[0], 42.0);  // untouched
  EXPECT_EQ(InvertMatrix(0, m, inv), kGeomNoMemErr);
  double z[4] = {1, 2, 0, 0};
  EXPECT_EQ(InvertMatrix(2, z, inv), kGeomNoMemErr);
  double dep[4] = {1, 2, 2, 4};  // rows exactly dependent: the second row reduces to zero
  double rhs[2] = {1, 2}, x[2];
  EXPECT_EQ(SolveLinSys(2, dep, rhs, x), kGeomNoMemErr);
}

}  // namespace

}  // namespace planes_matrices_test
