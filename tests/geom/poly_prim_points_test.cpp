// Stored polygons flattened into primitive point lists: plain contours, arcs and their stand-in
// polygon, soft joints and inserted joint points, the point map, and damaged polygons refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geom/poly_prim_points.h"

namespace poly_prim_points_test {

namespace {

// Builds stored polygons by hand, flattens them with FlattenPolyPoints, and checks the resulting
// status, x, y and map vectors. Input points and contours count from 1 behind a filler entry,
// while the output vectors count from 0, so map links the two numberings. Inserted joint points
// and arc corners shift later output positions, and the arc tests follow those shifts through map.
// The last test bypasses the helper to pass counts and indices that contradict the point array.
constexpr double kPi = 3.141592653589793;

// Slot 0 of coords and ends is filler, which N() and C() subtract. One rectangle gives six coords,
// N() = 5 and ends {0, 5}.
struct Poly {
  std::vector<Coord> coords{{0, 0}};
  std::vector<int32_t> ends{0};
  std::vector<PolyArc> arcs;
  // Repeats the contour's first point as its closing point and records that point's index in ends;
  // c must not be empty, since c[0] is read. A triangle added after a rectangle takes points 6 to
  // 9, making ends {0, 5, 9}.
  void Add(const std::vector<Coord>& c) {
    for (const Coord& p : c) coords.push_back(p);
    coords.push_back(c[0]);
    ends.push_back(static_cast<int32_t>(coords.size()) - 1);
  }
  int32_t N() const { return static_cast<int32_t>(coords.size()) - 1; }
  int32_t C() const { return static_cast<int32_t>(ends.size()) - 1; }
  int16_t Flatten(PrimPoints* out, bool withMap = true) const {
    return FlattenPolyPoints(coords.data(), N(), ends.data(), C(), arcs.empty() ? nullptr : arcs.data(),
                             static_cast<int32_t>(arcs.size()), withMap, out);
  }
};

std::vector<int16_t> Statuses(const PrimPoints& p) { return p.status; }

TEST(PolyPrimPoints, RectangleGivesItsCornersAndTheClosingRepeat) {
  Poly p;
  p.Add({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
  PrimPoints out;
  ASSERT_EQ(p.Flatten(&out), kPolyPointsOk);
  EXPECT_EQ(Statuses(out), (std::vector<int16_t>{15, 15, 15, 15, -1}));
  EXPECT_EQ(out.x, (std::vector<double>{0, 4, 4, 0, 0}));
  EXPECT_EQ(out.y, (std::vector<double>{0, 0, 2, 2, 0}));
  // Entry 0 is filler; entry i holds the 0-based output position of stored point i, so point 5,
  // the closing repeat, maps to 4.
  EXPECT_EQ(out.map, (std::vector<int32_t>{0, 0, 1, 2, 3, 4}));
}

TEST(PolyPrimPoints, HolesFollowTheOutlineEachClosedOnItsOwn) {
  Poly p;
  p.Add({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  p.Add({{1, 1}, {1, 2}, {2, 2}});
  PrimPoints out;
  ASSERT_EQ(p.Flatten(&out), kPolyPointsOk);
  EXPECT_EQ(Statuses(out), (std::vector<int16_t>{15, 15, 15, 15, -1, 15, 15, 15, -1}));
  EXPECT_EQ(out.map[6], 5) << "the hole's first point";
  EXPECT_EQ(out.map[9], 8) << "the hole's closing point";
}

TEST(PolyPrimPoints, ArcOfRadiusOneIsCutAtTheMinimumResolution) {
  EXPECT_EQ(ArcResolForRadius(1.0), 36) << "31 computed, raised to the minimum";
  EXPECT_EQ(ArcResolForRadius(20.0), 140);
  EXPECT_EQ(ArcResolForRadius(1e9), 360);
  EXPECT_EQ(ArcResolForRadius(0.0), 36);

  // A quarter circle about (1, 1) from (1, 0) to (2, 1): 9 corners of the stand-in polygon, 10
  // degrees apart, each on the circle of radius 1 / cos(5 degrees) halfway between two steps.
  Poly p;
  p.Add({{0, 0}, {1, 0}, {2, 1}, {0, 1}});
  p.arcs.push_back(PolyArc{2, 3, kPi / 2});
  PrimPoints out;
  ASSERT_EQ(p.Flatten(&out), kPolyPointsOk);
  // Five stored points, nine arc corners and one inserted joint point make 15.
  ASSERT_EQ(out.Count(), 15);
  // The arc leaves the first edge tangentially: a joint point 0.0005 along that edge, then the arc's
  // start as a soft point.
  EXPECT_EQ(out.status[0], 15);
  EXPECT_EQ(out.status[1], 13);
  EXPECT_NEAR(out.x[1], 0.0005, 1e-12);
  EXPECT_EQ(out.status[2], 79);
  EXPECT_EQ(out.map[2], 2) << "the map points at the arc's start, after the joint point";
  const double rc = 1.0 / std::cos(kPi / 36.0);
  for (int k = 1; k <= 9; ++k) {
    const size_t e = static_cast<size_t>(2 + k);
    EXPECT_EQ(out.status[e], 79) << k;
    // Corners sit half a step off the arc's ends: k = 1 gives -85 degrees and k = 9 gives -5,
    // within the arc's -90 to 0.
    const double a = -kPi / 2 + (k - 0.5) * kPi / 18.0;
    EXPECT_NEAR(out.x[e], 1.0 + rc * std::cos(a), 1e-12) << k;
    EXPECT_NEAR(out.y[e], 1.0 + rc * std::sin(a), 1e-12) << k;
  }
  EXPECT_EQ(out.map[3], 12) << "the arc's end is the next point of the contour";
  EXPECT_EQ(out.x[12], 2.0);
  EXPECT_EQ(out.status[14], -1);
}

TEST(PolyPrimPoints, ClockwiseArcRunsItsCornersDownwards) {
  Poly p;
  p.Add({{0, 0}, {1, 0}, {2, 1}, {0, 1}});
  p.arcs.push_back(PolyArc{2, 3, -kPi / 2});  // about (2, 0)
  PrimPoints out;
  ASSERT_EQ(p.Flatten(&out), kPolyPointsOk);
  // Taking both ends from map keeps the count independent of points inserted before the arc.
  const int32_t from = out.map[2], to = out.map[3];
  ASSERT_EQ(to - from, 10) << "start and 9 corners";
  for (int32_t e = from + 1; e < to; ++e) {
    EXPECT_GT(std::hypot(out.x[static_cast<size_t>(e)] - 2.0, out.y[static_cast<size_t>(e)]), 1.0) << e;
    EXPECT_LT(out.x[static_cast<size_t>(e)], 2.0) << "corners lie on the side of the centre's arc";
  }
}

TEST(PolyPrimPoints, StraightRunBeforeAnArcGetsASoftJointAndAJointPoint) {
  Poly p;
  p.Add({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}});
  // A half circle from (2, 1) to (0, 1). It does not touch point 2 at (1, 0), yet that collinear
  // joint is softened, while the right angle at (2, 0) stays 15.
  p.arcs.push_back(PolyArc{4, 5, kPi});
  PrimPoints out;
  ASSERT_EQ(p.Flatten(&out), kPolyPointsOk);
  ASSERT_GE(out.Count(), 4);
  EXPECT_EQ((std::vector<int16_t>(out.status.begin(), out.status.begin() + 4)),
            (std::vector<int16_t>{15, 13, 79, 15}));
  EXPECT_NEAR(out.x[1], 0.0005, 1e-12);
  EXPECT_EQ(out.x[2], 1.0);
  EXPECT_EQ(out.x[3], 2.0);
  EXPECT_EQ(out.map[2], 2) << "the second point moved up with the insertion";
}

TEST(PolyPrimPoints, WithoutArcsNoJointIsSoftened) {
  Poly p;
  // Point 2 is exactly straight and point 3 turns by only about 0.001 radians, yet both keep
  // status 15.
  p.Add({{0, 0}, {1, 0}, {2, 0}, {3, 0.001}, {3, 1}, {0, 1}});
  PrimPoints out;
  ASSERT_EQ(p.Flatten(&out, false), kPolyPointsOk);
  EXPECT_EQ(Statuses(out), (std::vector<int16_t>{15, 15, 15, 15, 15, 15, -1}));
  EXPECT_TRUE(out.map.empty());
}

TEST(PolyPrimPoints, DamagedPolygonsAreRefusedBeforeAnyIndexing) {
  struct Case {
    const char* what;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
    // Passed separately from coords, so a case can claim a count that disagrees with its ends.
    int32_t n;
  } cases[] = {
      {"contour end beyond the points", {0, 9}, {}, 5},
      {"contour ends falling", {0, 5, 3}, {}, 5},
      {"contour of one point", {0, 1, 5}, {}, 5},
      {"first end not 0", {2, 5}, {}, 5},
      {"arc at point 0", {0, 5}, {{0, 1, 1.0}}, 5},
      {"arc at the closing point", {0, 5}, {{5, 6, 1.0}}, 5},
      {"arc beyond the points", {0, 5}, {{40, 41, 1.0}}, 5},
      {"arc angle not a number", {0, 5}, {{2, 3, std::nan("")}}, 5},
      {"point count too small", {0, 1}, {}, 1},
  };
  const std::vector<Coord> coords{{0, 0}, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
  for (const Case& c : cases) {
    PrimPoints out;
    // A leftover value makes the output non-fresh before the call; after the refusal Count() must
    // still be 0.
    out.x.push_back(7.0);
    EXPECT_EQ(FlattenPolyPoints(coords.data(), c.n, c.ends.data(), static_cast<int32_t>(c.ends.size()) - 1,
                                c.arcs.empty() ? nullptr : c.arcs.data(), static_cast<int32_t>(c.arcs.size()), true,
                                &out),
              kPolyPointsBad)
        << c.what;
    EXPECT_EQ(out.Count(), 0) << c.what;
  }
}

}  // namespace

}  // namespace poly_prim_points_test
