// The faceted arc that stands in for a circle in 3D bodies: corners lie on both facets they join and
// at the half-step angles, facet numbers round halves away from zero, facet points lie on their facet
// and on the radial line through the exact point.
#include "geom/faceted_arcs.h"

#include <cmath>

#include <gtest/gtest.h>

namespace faceted_arcs_test {

namespace {

// Signed distance of (x, y) from facet n of the circle of radius R - offset about (0, R).
double FacetDist(int64_t n, double x, double y, double offset, double R, double step) {
  const double a = static_cast<double>(n) * step;
  return (x * std::sin(a) - (y - R) * std::cos(a)) - (R - offset);
}

TEST(FacetedArcs, CornersLieOnBothFacetsAtTheHalfStepAngles) {
  const double R = 2, step = 2 * M_PI / 36;
  for (double offset : {0.0, 0.3, -0.4}) {
    for (int64_t k = -3; k <= 40; k++) {
      double x, y;
      FacetCorner(k, &x, &y, offset, R, step);
      EXPECT_NEAR(FacetDist(k - 1, x, y, offset, R, step), 0, 1e-12) << k;
      EXPECT_NEAR(FacetDist(k, x, y, offset, R, step), 0, 1e-12) << k;
      // Seen from the centre, corner k lies at (k - 1/2) steps.
      const double ang = std::atan2(x, R - y);
      EXPECT_NEAR(std::remainder(ang - (static_cast<double>(k) - 0.5) * step, 2 * M_PI), 0, 1e-12) << k;
    }
  }
  // A quarter circle of radius 2 at 36 facets: corner 1 at 5 degrees, corner 9 at 85.
  double x, y;
  FacetCorner(1, &x, &y, 0, R, step);
  EXPECT_NEAR(std::atan2(x, R - y) * 180 / M_PI, 5, 1e-9);
  FacetCorner(9, &x, &y, 0, R, step);
  EXPECT_NEAR(std::atan2(x, R - y) * 180 / M_PI, 85, 1e-9);
}

TEST(FacetedArcs, FacetNumbersAndPoints) {
  const double R = 2, step = 2 * M_PI / 36, facet = step * R;
  struct Case {
    double s;
    int64_t n;
  };
  const Case cases[] = {{0, 0},           {0.49 * facet, 0}, {0.5 * facet, 1},   {-0.5 * facet, -1},
                        {-0.49 * facet, 0}, {8.7 * facet, 9}, {NAN, 0},           {1e300, 0}};
  for (const Case& c : cases) {
    double x, y;
    EXPECT_EQ(CalcArcSegCount(&x, &y, c.s, 0, R, step, true), c.n) << c.s;
  }
  for (double s : {0.1, 0.7, 1.3, 3.1}) {
    for (double offset : {0.0, 0.25}) {
      double ex, ey, fx, fy;
      const int64_t n = CalcArcSegCount(&ex, &ey, s, offset, R, step, true);
      double ax, ay;
      ArcPoint(&ax, &ay, s, offset, R);
      EXPECT_EQ(ex, ax);
      EXPECT_EQ(ey, ay);
      EXPECT_NEAR(std::hypot(ex, ey - R), R - offset, 1e-12);
      EXPECT_EQ(CalcArcSegCount(&fx, &fy, s, offset, R, step, false), n);
      EXPECT_NEAR(FacetDist(n, fx, fy, offset, R, step), 0, 1e-12) << s;
      // On the radial line through the exact point, outside the circle.
      EXPECT_NEAR(fx * (ey - R) - (fy - R) * ex, 0, 1e-12) << s;
      EXPECT_GE(std::hypot(fx, fy - R), R - offset - 1e-12);
    }
  }
}

}  // namespace

}  // namespace faceted_arcs_test
