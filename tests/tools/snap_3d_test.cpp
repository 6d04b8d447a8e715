// Snapping in the 3D window: misses with and without the 3D input plane, hits that keep the pixel
// point, the 3D points of the element kinds, and the exact search for wall ends.
#include <gtest/gtest.h>

#include <cmath>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "plandraw/draw_target.h"
#include "shell/main_loop.h"
#include "support/cur_win_rig.h"
#include "support/database_fixture.h"
#include "tools/cursor_snap.h"
#include "tools/snap_3d.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "windows/view_contexts.h"

namespace snap_3d_test {

namespace {

constexpr tb::Rect kGrid{0, 0, 200, 360};

template <typename T>
T* R(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}
tb::Point P(int h, int v) { return tb::Point{static_cast<int16_t>(v), static_cast<int16_t>(h)}; }

bool gPlaneOn = false;
Coord3D gRecorded{};

class Snap3DTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetScreenMapping();
    ResetDrawTarget();
    ResetSnapInputs();
    ResetRefPick3D();
    cur_.Use(27, false);  // the perspective 3D window
    Is3DInput() = true;
    SnapInputs().gravity = 4;
    ASSERT_TRUE(NewSnapGridMap());
    ASSERT_TRUE(InitSnapGrid(&kGrid));
    FullTypeSet(&all_);
    gPlaneOn = false;
    gRecorded = Coord3D{};
    // A view that drops z: the projection of (x, y, z) is (x, y).
    RefPick3D().project = [](const Coord3D& p) { return Coord{p.x, p.y}; };
    RefPick3D().planeActive = [] { return gPlaneOn; };
    RefPick3D().planePoint = [](Coord v) { return Coord3D{v.x, v.y, 7.5}; };
    RefPick3D().inPlane = [](const Coord3D& p) { return std::fabs(p.z - 7.5) < 1e-9; };
    RefPick3D().recordInputPoint = [](const Coord3D& p) { gRecorded = p; };
  }
  void TearDown() override {
    DisposeSnapGrid();
    DisposeSnapGridMap();
    ResetSnapInputs();
    ResetRefPick3D();
    Is3DInput() = false;
    LoopState() = MainLoopState{};
    cur_.Drop();
    DatabaseFixture::TearDown();
  }

  static int32_t AddWall(Coord a, Coord b, double bottom, double height) {
    const int32_t n1 = AddRecord(kNodeType, 1), n2 = AddRecord(kNodeType, 1);
    R<Node>(kNodeType, n1)->pos = a;
    R<Node>(kNodeType, n2)->pos = b;
    const int32_t w = AddRecord(kWallType, 1);
    R<Wall>(kWallType, w)->begNode = n1;
    R<Wall>(kWallType, w)->endNode = n2;
    R<Wall>(kWallType, w)->bottom = bottom;
    R<Wall>(kWallType, w)->height = height;
    R<Wall>(kWallType, w)->thick = 0.3;
    return w;
  }

  SnapResult Snap(tb::Point* pt, Coord* coord, SnapRef* hit, Coord3D* p3) {
    SnapInputs().modelPtValid = true;
    return SnapCursorPt(pt, coord, p3, &all_, hit, false, false);
  }

  CurWinRig cur_;
  TypeSet all_{};
};

TEST_F(Snap3DTest, AMissWithoutThePlaneHasNoPointAndClearsTheValidFlag) {
  Snap3DValid() = 1;
  tb::Point pt = P(100, 100);
  Coord coord{3, 4};
  SnapRef hit{};
  Coord3D p3{};
  EXPECT_EQ(Snap(&pt, &coord, &hit, &p3), 0);
  EXPECT_EQ(hit.kind, 0);
  EXPECT_EQ(p3.x, kNo3DPoint);
  EXPECT_EQ(p3.y, kNo3DPoint);
  EXPECT_EQ(p3.z, kNo3DPoint);
  EXPECT_EQ(Snap3DValid(), 0);

  gPlaneOn = true;
  EXPECT_EQ(Snap(&pt, &coord, &hit, &p3), 0);
  EXPECT_EQ(hit.kind, 0);
  EXPECT_EQ(p3.x, 3);
  EXPECT_EQ(p3.y, 4);
  EXPECT_EQ(p3.z, 7.5);
  EXPECT_EQ(Snap3DValid(), 1);
}

TEST_F(Snap3DTest, APointHitProjectsItsThreeDPointAndLeavesThePixelAlone) {
  const int32_t w = AddWall(Coord{10, 20}, Coord{30, 20}, 0.5, 3.0);
  AddSnapPoint(P(52, 51), SnapKey{1, 0, 2}, w);
  tb::Point pt = P(50, 50);
  Coord coord{0, 0};
  SnapRef hit{};
  Coord3D p3{};
  Snap(&pt, &coord, &hit, &p3);
  EXPECT_EQ(hit.kind, 1);
  EXPECT_EQ(pt.h, 50);
  EXPECT_EQ(pt.v, 50);
  EXPECT_EQ(p3.x, 30);
  EXPECT_EQ(p3.y, 20);
  EXPECT_EQ(p3.z, 0.5);
  EXPECT_EQ(coord.x, 30);
  EXPECT_EQ(coord.y, 20);
  EXPECT_EQ(Snap3DValid(), 1);

  // With the plane on, a point off the plane is no hit; the plane's point stands in.
  gPlaneOn = true;
  Snap(&pt, &coord, &hit, &p3);
  EXPECT_EQ(hit.kind, 0);
  EXPECT_EQ(p3.z, 7.5);
}

TEST_F(Snap3DTest, NegativeGravityHitsOnlyExactWallEnds) {
  SnapInputs().gravity = -1;
  const int32_t w = AddWall(Coord{10, 20}, Coord{30, 20}, 0, 3.0);
  AddSnapPoint(P(50, 50), SnapKey{1, 0, 1}, w);
  tb::Point pt = P(50, 50);
  Coord coord{10, 20 + 1e-9};
  SnapRef hit{};
  Coord3D p3{};
  Snap(&pt, &coord, &hit, &p3);
  EXPECT_EQ(hit.kind, 0);
  coord = Coord{10, 20};
  Snap(&pt, &coord, &hit, &p3);
  EXPECT_EQ(hit.kind, 1);
  EXPECT_EQ(p3.x, 10);
}

TEST_F(Snap3DTest, ThreeDPointsOfTheKinds) {
  const int32_t w = AddWall(Coord{0, 0}, Coord{10, 0}, 1.0, 3.0);
  Coord3D a{}, b{};
  // Wall corners: 3..6 at the bottom, 7..10 the same corners at the top.
  ASSERT_TRUE(Snap3DPointOf(SnapRef{1, 0, 4, w}, &a));
  ASSERT_TRUE(Snap3DPointOf(SnapRef{1, 0, 8, w}, &b));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, 1.0);
  EXPECT_EQ(b.z, 4.0);
  EXPECT_FALSE(Snap3DPointOf(SnapRef{1, 0, 11, w}, &a));

  // A column: up to 4 at its bottom, 5 and above the point four lower at its top.
  const int32_t c = AddRecord(kColuType, 1);
  R<Colu>(kColuType, c)->centre = Coord{5, 5};
  R<Colu>(kColuType, c)->bottom = 0.25;
  R<Colu>(kColuType, c)->height = 2.0;
  ASSERT_TRUE(Snap3DPointOf(SnapRef{52, 0, 1, c}, &a));
  ASSERT_TRUE(Snap3DPointOf(SnapRef{52, 0, 5, c}, &b));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.z, 0.25);
  EXPECT_EQ(b.z, 2.25);

  // A door: sub-index 5 is corner 1 at the top of the opening, 1 the same corner at its bottom.
  const int32_t d = AddRecord(kDoorType, 1);
  Wind* door = R<Wind>(kDoorType, d);
  door->ownerLink = -w;
  door->sillHeight = 0.1;
  door->height = 2.1;
  door->pos = 5.0;
  ASSERT_TRUE(Snap3DPointOf(SnapRef{8, 0, 1, d}, &a));
  ASSERT_TRUE(Snap3DPointOf(SnapRef{8, 0, 5, d}, &b));
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_DOUBLE_EQ(a.z, 1.0 + 0.1);
  EXPECT_DOUBLE_EQ(b.z, 1.0 + 0.1 + 2.1);

  EXPECT_FALSE(Snap3DPointOf(SnapRef{27, 0, 1, 1}, &a));  // arcs carry no 3D point
  EXPECT_FALSE(Snap3DPointOf(SnapRef{1, 0, 1, 99}, &a));   // no such wall
}

TEST_F(Snap3DTest, OutsideThe3DInputThePlanSearchRuns) {
  Is3DInput() = false;
  Snap3DValid() = 1;
  tb::Point pt = P(100, 100);
  Coord coord{3, 4};
  SnapRef hit{};
  Coord3D p3{1, 1, 1};
  EXPECT_EQ(Snap(&pt, &coord, &hit, &p3), 0);
  EXPECT_EQ(Snap3DValid(), 1);  // untouched: the 3D search did not run
}

}  // namespace

}  // namespace snap_3d_test
