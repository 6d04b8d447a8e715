// Walls drawn on screen through their computed outline: the mitred corner in the pixels, the corner
// and reference-line snap points, and the thin-wall rule.
#include <cmath>

#include "geom/geom_tolerances.h"
#include "geom/wall_geometry.h"
#include "plandraw/plan_draw_rig.h"
#include "walls/wall_geom_work.h"
#include "walls/wall_outline.h"

namespace wall_screen_test {

namespace {

class WallScreen : public planrig::PlanDrawRig {
 protected:
  void SetUp() override {
    PlanDrawRig::SetUp();
    gDrawTarget() = kTargetScreenAlt;
  }
  // An L corner: along x from (0.2, 0.2) to (1.2, 0.2), then up to (1.2, 1.2), bodies inside.
  void MakeCorner(double thick) {
    corner_ = AddNode({1.2, 0.2});
    along_ = WallOn(AddNode({0.2, 0.2}), corner_, thick);
    up_ = WallOn(corner_, AddNode({1.2, 1.2}), thick);
  }
  static int32_t WallOn(int32_t b, int32_t e, double thick) {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = Rec<Wall>(kWallType, w);
    wall->begNode = b;
    wall->endNode = e;
    wall->thick = thick;
    wall->height = 3.0;
    wall->fillInd = 1;
    UpdWallDir(wall);
    return w;
  }
  int32_t corner_ = 0, along_ = 0, up_ = 0;
};

TEST_F(WallScreen, CornerIsDrawnMitred) {
  MakeCorner(0.1);
  DrwWall(along_);
  DrwWall(up_);
  // (1.15, 0.3): the inner face of the along wall would run on to x 1.2 as a square band.
  EXPECT_FALSE(Ink(115, 120)) << "the inner face stops at the inner corner";
  EXPECT_TRUE(Ink(50, 120)) << "the inner face before the corner";
  EXPECT_FALSE(Ink(115, 125)) << "no line across the joined corner at (1.15, 0.25)";
  EXPECT_TRUE(Ink(120, 125)) << "the outer face of the upward wall";
  EXPECT_GE(WallGeom().pixThick, 3);
  const Wall* rec = Rec<Wall>(kWallType, up_);
  EXPECT_NEAR(rec->polyCorners[3].x, 1.1, 1e-9);
  EXPECT_NEAR(rec->polyCorners[3].y, 0.3, 1e-9);
}

TEST_F(WallScreen, WallEndingOnAFaceLeavesThatFaceOpen) {
  // Host along x at y 0.5 (body up to 0.6); a wall of the same fill rests on its upper face at x 1.
  const int32_t host = WallOn(AddNode({0.2, 0.5}), AddNode({1.8, 0.5}), 0.1);
  const int32_t tee = WallOn(AddNode({1.0, 0.6}), AddNode({1.0, 1.3}), 0.1);
  Rec<Wall>(kWallType, tee)->offset = -0.05;
  Rec<Wall>(kWallType, tee)->conWall1 = host;
  DrwWall(host);
  DrwWall(tee);
  EXPECT_TRUE(Ink(80, 90)) << "the host's upper face beside the joint";
  EXPECT_FALSE(Ink(100, 90)) << "open where the wall joins, and no end line across it";
  EXPECT_TRUE(Ink(95, 80)) << "the resting wall's face";
  EXPECT_TRUE(Ink(100, 100)) << "the host's lower face runs through";
  // Another fill: the host's face is drawn through and the resting wall closes its end.
  Rec<Wall>(kWallType, tee)->fillInd = 2;
  Clear();
  DrwWall(host);
  DrwWall(tee);
  EXPECT_TRUE(Ink(100, 90));
}

TEST_F(WallScreen, OutlineRegistersCornersAndReferenceLineForSnapping) {
  // The snap grid takes points on the plain screen target only: the outline is computed there.
  MakeCorner(0.1);
  gDrawTarget() = kTargetScreen;
  gRecording() = 1;
  std::vector<Coord> c(5);
  CalcWallPoly(along_, c.data(), nullptr, nullptr, 1);
  // Corners 1 and 2 lie on the nodes and are left out; with the reference side 0 the corners are
  // numbered from the other face, so corners 4 and 3 go in under the numbers 1 and 2.
  const auto corners = SnapPointsOf(3, along_);
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_EQ(SnapPointsOf(1, along_).size(), 2u) << "the two reference line ends";
  for (const SnapPointEntry& e : corners) {
    ASSERT_TRUE(e.ref.sub == 1 || e.ref.sub == 2) << e.ref.sub;
    const Coord at = c[static_cast<size_t>(5 - e.ref.sub)];
    EXPECT_EQ(e.h, XToPix(at.x));
    EXPECT_EQ(e.v, YToPix(at.y));
  }
  gRemoving() = 1;
  CalcWallPoly(along_, c.data(), nullptr, nullptr, 1);
  EXPECT_TRUE(SnapPointsOf(3, along_).empty());
  EXPECT_TRUE(SnapPointsOf(1, along_).empty());
}

TEST_F(WallScreen, CurvedWallRegistersItsEndsAndWallsOutOfViewAreSkipped) {
  gDrawTarget() = kTargetScreen;
  gRecording() = 1;
  // A quarter circle inside the view: its two ends go in as reference-line ends.
  const int32_t curved = WallOn(AddNode({1.5, 0.2}), AddNode({0.5, 1.2}), 0.1);
  Rec<Wall>(kWallType, curved)->arcAngle = kPi / 2;
  std::vector<Coord> c(5, Coord{-1, -1});
  CalcWallPoly(curved, c.data(), nullptr, nullptr, 1);
  EXPECT_EQ(SnapPointsOf(1, curved).size(), 2u);
  EXPECT_NEAR(std::hypot(c[2].x - 0.5, c[2].y - 0.2), 1.0, 1e-9) << "face A on the reference arc";

  // Far outside the view (0, 0)-(2, 1.5): nothing computed, nothing registered.
  const int32_t away = WallOn(AddNode({5, 5}), AddNode({6, 5}), 0.1);
  Rec<Wall>(kWallType, away)->box3D = Box3D{5, 5, 6, 5.1, 0, 3};
  std::vector<Coord> d(5, Coord{-1, -1});
  CalcWallPoly(away, d.data(), nullptr, nullptr, 1);
  EXPECT_DOUBLE_EQ(d[1].x, -1.0);
  EXPECT_TRUE(SnapPointsOf(1, away).empty());
}

TEST_F(WallScreen, WallsAtMostTwoPixelsThickGetSquareEnds) {
  MakeCorner(0.015);  // 1.5 pixels: trunc(1.5 + 1.5) = 3 pixels ... rounded up
  std::vector<Coord> c(5);
  CalcWallPoly(along_, c.data(), nullptr, nullptr, 1);
  EXPECT_EQ(WallGeom().pixThick, 3);
  EXPECT_NEAR(c[3].x, 1.185, 1e-9) << "three pixels: mitred";
  Rec<Wall>(kWallType, along_)->thick = 0.005;
  CalcWallPoly(along_, c.data(), nullptr, nullptr, 1);
  EXPECT_EQ(WallGeom().pixThick, 2);
  EXPECT_NEAR(c[3].x, 1.2, 1e-9) << "two pixels: no junction";
}

}  // namespace

}  // namespace wall_screen_test
