// The top plane of a pivot-line roof against the roof's stored elevation over plan points, on both
// sides, and the angles of its edge faces.
#include <gtest/gtest.h>

#include <cmath>

#include "geom/elem_extents.h"
#include "walls/roof_plane.h"
#include "walls/wall_fixture.h"

namespace roof_plane_test {

namespace {

constexpr double kDeg = 0.017453292519943295;

class RoofPlane : public WallFixture {
 protected:
  static int32_t Roof(Coord beg, Coord end, double slope, int16_t side, double thick = 0.3, double pivot = 1.0) {
    const int32_t r = AddRecord(kNewRoofType, 1);
    NewRoof* roof = Rec<NewRoof>(kNewRoofType, r);
    roof->pivotBeg = beg;
    roof->pivotEnd = end;
    roof->slopeAngle = slope;
    roof->side = side;
    roof->thick = thick;
    roof->pivotHeight = pivot;
    return r;
  }
  static double PlaneZ(const double p[4], double x, double y) { return (p[3] - p[0] * x - p[1] * y) / p[2]; }
};

// The plane is the roof's top: the stored elevation (its bottom) plus the thickness, at every plan
// point, for both side values and an oblique pivot line.
TEST_F(RoofPlane, TopPlaneFollowsTheStoredElevationOnBothSides) {
  struct Case {
    Coord beg, end;
    double slope;
    int16_t side;
  } cases[] = {
      {{0, 0}, {4, 0}, 45, 1}, {{0, 0}, {4, 0}, 45, 0}, {{1, 2}, {3, 5}, 30, 1}, {{1, 2}, {3, 5}, 30, -1},
      {{0, 0}, {0, 3}, 10, 2},
  };
  for (const Case& c : cases) {
    const int32_t r = Roof(c.beg, c.end, c.slope, c.side);
    double plane[4] = {};
    ASSERT_TRUE(GetRoofPlane(r, plane));
    const NewRoof* roof = Rec<NewRoof>(kNewRoofType, r);
    for (Coord p : {Coord{0, 0}, Coord{2, 3}, Coord{-1, 4}, Coord{5, -2}}) {
      double z = 0.0;
      GetNewRoofElev(roof, &z, p.x, p.y, nullptr);
      EXPECT_NEAR(PlaneZ(plane, p.x, p.y), z + roof->thick, 1e-9) << c.side << " at " << p.x << "," << p.y;
    }
  }
}

TEST_F(RoofPlane, SideOneRisesToTheLeftOfThePivotLine) {
  const int32_t r = Roof({0, 0}, {4, 0}, 45, 1, 0.0, 0.0);
  double plane[4] = {};
  ASSERT_TRUE(GetRoofPlane(r, plane));
  EXPECT_NEAR(PlaneZ(plane, 2, 2), 2.0, 1e-12);
  EXPECT_NEAR(PlaneZ(plane, 2, -2), -2.0, 1e-12);
  EXPECT_NEAR(plane[2], std::cos(45 * kDeg), 1e-12);
}

TEST_F(RoofPlane, PivotLineWithoutLengthHasNoPlane) {
  const int32_t r = Roof({1, 1}, {1, 1.00005}, 30, 1);
  double plane[4] = {7, 7, 7, 7};
  EXPECT_FALSE(GetRoofPlane(r, plane));
  EXPECT_EQ(plane[0], 7.0);
  EXPECT_FALSE(GetRoofPlane(99, plane)) << "no such roof";
}

TEST(RoofEdgeAngles, ByKindOrientationAndHole) {
  // A 45 degree roof rising towards +y: its unit normal leans towards -y.
  const Coord3D normal{0, -std::sin(45 * kDeg), std::cos(45 * kDeg)};
  const Coord3D alongPivot{1, 0, 0};
  struct Case {
    const char* what;
    Coord3D edge;
    int16_t kind;
    double custom;
    bool orient, hole;
    double degrees;
    bool degenerate;
  } cases[] = {
      {"square to the roof", alongPivot, 0, 0, false, false, 45, false},
      {"square, clockwise contour", alongPivot, 0, 0, true, false, -45, false},
      {"vertical", alongPivot, 1, 0, false, false, 0, false},
      {"level edge", alongPivot, 2, 0, false, false, -45, false},
      {"custom 30", alongPivot, 3, 30, false, false, -60, false},
      {"custom 30 in a hole", alongPivot, 3, 30, false, true, 60, false},
      {"too short", {0.00001, 0, 0}, 0, 0, false, false, 0, true},
      {"level kind on a rising edge", {0, 1, 1}, 2, 0, false, false, 0, true},
  };
  for (const Case& c : cases) {
    bool degenerate = false;
    const double a = RoofEdgeAngle(c.edge, normal, c.custom, c.kind, c.orient, c.hole, &degenerate);
    EXPECT_NEAR(a, c.degrees * kDeg, 1e-9) << c.what;
    EXPECT_EQ(degenerate, c.degenerate) << c.what;
  }
  // Once an entry of a polygon edge was degenerate, its later level entries are too.
  bool degenerate = true;
  EXPECT_EQ(RoofEdgeAngle(alongPivot, normal, 0, 2, false, false, &degenerate), 0.0);
  EXPECT_TRUE(degenerate);
}

}  // namespace

}  // namespace roof_plane_test
