// Cursor snap over a plan window's snap grid: registered points in cell order, the gravity square,
// exact-coincidence snapping, edges with their crossings, perpendicular feet and tangent points, the
// dimension input's own points and the x lock.
#include <gtest/gtest.h>

#include <cmath>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "plandraw/draw_target.h"
#include "support/database_fixture.h"
#include "tools/coord_lock.h"
#include "tools/cursor_snap.h"
#include "tools/edge_snap.h"
#include "windows/snap_grid.h"
#include "tools/input_services.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "support/cur_win_rig.h"
#include "shell/main_loop.h"
#include "tools/input_feedback.h"

namespace cursor_snap_test {

namespace {

constexpr tb::Rect kGrid{0, 0, 200, 360};  // 10 x 10 pixels a cell; model x = h, y = -v

template <typename T>
T* R(ElemTypeCode type, int32_t ind) {
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

Coord C(double h, double v) { return Coord{h, -v}; }  // the model point of pixel (h, v)
tb::Point P(int h, int v) { return tb::Point{static_cast<int16_t>(v), static_cast<int16_t>(h)}; }

class CursorSnapTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    ResetScreenMapping();
    ResetDrawTarget();
    ResetSnapInputs();
    ResetCoordLock();
    cur_.Use(20, false);  // a floor plan window current
    SnapInputs().gravity = 4;
    ASSERT_TRUE(NewSnapGridMap());
    ASSERT_TRUE(InitSnapGrid(&kGrid));
    FullTypeSet(&all_);
  }
  void TearDown() override {
    DisposeSnapGrid();
    DisposeSnapGridMap();
    ResetSnapInputs();
    ResetCoordLock();
    LoopState() = MainLoopState{};
    PointInputKind() = 0;
    cur_.Drop();
    DatabaseFixture::TearDown();
  }
  CurWinRig cur_;

  static int32_t AddLine(Coord a, Coord b) {
    const int32_t i = AddRecord(kLineType, 1);
    R<Line>(kLineType, i)->beg = a;
    R<Line>(kLineType, i)->end = b;
    return i;
  }
  static int32_t AddWall(Coord a, Coord b) {
    const int32_t n1 = AddRecord(kNodeType, 1);
    const int32_t n2 = AddRecord(kNodeType, 1);
    R<Node>(kNodeType, n1)->pos = a;
    R<Node>(kNodeType, n2)->pos = b;
    const int32_t w = AddRecord(kWallType, 1);
    R<Wall>(kWallType, w)->begNode = n1;
    R<Wall>(kWallType, w)->endNode = n2;
    return w;
  }
  static void RegisterSeg(Coord a, Coord b, SnapRef ref) { AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, ref); }

  // Snaps the cursor at pixel (h, v).
  SnapResult Snap(int h, int v, tb::Point* pt, Coord* coord, SnapRef* hit) {
    *pt = P(h, v);
    SnapInputs().modelPtValid = false;
    return SnapCursorPt(pt, coord, nullptr, &all_, hit, false, false);
  }

  TypeSet all_{};
};

TEST_F(CursorSnapTest, PointsAreFoundInCellOrderWithinTheGravitySquareOfTheCursorsCell) {
  const int32_t far = AddLine(C(18, 15), C(100, 100));
  const int32_t near = AddLine(C(15, 15), C(100, 120));
  const int32_t across = AddLine(C(21, 25), C(100, 140));
  AddSnapPoint(P(18, 15), SnapKey{25, 0, 1}, far);   // registered first, 3 pixels off
  AddSnapPoint(P(15, 15), SnapKey{25, 0, 1}, near);  // right under the cursor
  AddSnapPoint(P(21, 25), SnapKey{25, 0, 1}, across);

  tb::Point pt;
  Coord coord;
  SnapRef hit;
  EXPECT_EQ(Snap(15, 15, &pt, &coord, &hit), 0);
  EXPECT_EQ(hit.kind, 25);
  EXPECT_EQ(hit.index, far);
  EXPECT_EQ(coord.x, 18.0);
  EXPECT_EQ(pt.h, 18);

  // One pixel across the border of column 1: the point of column 2 is within the gravity but not
  // searched.
  EXPECT_EQ(Snap(19, 25, &pt, &coord, &hit), 0);
  EXPECT_EQ(hit.kind, 0);
  EXPECT_EQ(pt.h, 19);
  EXPECT_EQ(coord.x, 19.0);

  // Gravity 0: no snapping at all.
  SnapInputs().gravity = 0;
  EXPECT_EQ(Snap(15, 15, &pt, &coord, &hit), 0);
  EXPECT_EQ(hit.kind, 0);
  EXPECT_EQ(pt.h, 15);
  EXPECT_EQ(pt.v, 15);

  // A text window (not class 1) does not snap either.
  SnapInputs().gravity = 4;
  cur_.Use(39, false);
  EXPECT_EQ(Snap(15, 15, &pt, &coord, &hit), 0);
  EXPECT_EQ(hit.kind, 0);
}

TEST_F(CursorSnapTest, NegativeGravityTakesOnlyExactlyCoincidingEnds) {
  SnapInputs().gravity = -1;
  const Coord exact{12.25, -13.5};
  const int32_t line = AddLine(Coord{0, 0}, exact);
  const int32_t wall = AddWall(Coord{12.25 + 1e-9, -13.5}, Coord{0, 0});
  AddSnapPoint(CoordToPt(exact), SnapKey{1, 0, 1}, wall);   // a wall begin 1e-9 off: never
  AddSnapPoint(CoordToPt(exact), SnapKey{27, 0, 2}, 1);     // an arc point: not of kinds 1, 25, 55
  AddSnapPoint(CoordToPt(exact), SnapKey{25, 0, 2}, line);  // the line's end: exact

  tb::Point pt = CoordToPt(exact);
  Coord coord = exact;
  SnapRef hit;
  SnapInputs().modelPtValid = true;
  EXPECT_EQ(SnapCursorPt(&pt, &coord, nullptr, &all_, &hit, false, false), 0);
  EXPECT_EQ(hit.kind, 25);
  EXPECT_EQ(hit.index, line);

  coord = Coord{12.25 + 1e-11, -13.5};
  SnapInputs().modelPtValid = true;
  SnapCursorPt(&pt, &coord, nullptr, &all_, &hit, false, false);
  EXPECT_EQ(hit.kind, 0);
}

TEST_F(CursorSnapTest, TwoWallEdgesCrossingInTheCellGiveTheirCrossing) {
  const int32_t w1 = AddWall(C(0, 25), C(50, 25));
  const int32_t w2 = AddWall(C(25, 0), C(25, 50));
  RegisterSeg(C(0, 25), C(50, 25), SnapRef{2, 0, 0, w1});
  RegisterSeg(C(25, 0), C(25, 50), SnapRef{2, 0, 0, w2});
  tb::Point pt;
  Coord coord;
  SnapRef hit;
  // Nearer to the first wall's edge (2 pixels) than to the second (1 pixel off in x, but the first
  // slot is tried first): the crossing within the gravity wins.
  EXPECT_EQ(Snap(26, 27, &pt, &coord, &hit), kSnapIntersection);
  EXPECT_EQ(hit.kind, 2);
  EXPECT_DOUBLE_EQ(coord.x, 25.0);
  EXPECT_DOUBLE_EQ(coord.y, -25.0);
  EXPECT_EQ(pt.h, 25);
  EXPECT_EQ(pt.v, 25);

  // Away from the crossing: a point on the edge.
  EXPECT_EQ(Snap(42, 27, &pt, &coord, &hit), kSnapOnEdge);
  EXPECT_EQ(hit.index, w1);
  EXPECT_DOUBLE_EQ(coord.x, 42.0);
  EXPECT_DOUBLE_EQ(coord.y, -25.0);
}

TEST_F(CursorSnapTest, FurtherPointInputFindsPerpendicularFeetAndTangentPoints) {
  LoopState().furtherPointInput = 1;  // a further point is being input
  PointInputKind() = 1;
  const int32_t line = AddLine(C(0, 20), C(50, 20));
  RegisterSeg(C(0, 20), C(50, 20), SnapRef{26, 0, 0, line});
  CoordLockVars().inputRefCoord = C(10, 40);
  tb::Point pt;
  Coord coord;
  SnapRef hit;
  EXPECT_EQ(Snap(12, 22, &pt, &coord, &hit), kSnapPerpendicular);
  EXPECT_DOUBLE_EQ(coord.x, 10.0);
  EXPECT_DOUBLE_EQ(coord.y, -20.0);

  // Kind 9 of point input takes plain edge points.
  PointInputKind() = 9;
  EXPECT_EQ(Snap(12, 22, &pt, &coord, &hit), kSnapOnEdge);
  EXPECT_DOUBLE_EQ(coord.x, 12.0);

  // A circle about (130, 30) of radius 10 seen from (130, 60): its tangent point near (139.4, 33.3).
  PointInputKind() = 1;
  const int32_t circ = AddRecord(kCircType, 1);
  R<Circ>(kCircType, circ)->centre = C(130, 30);
  R<Circ>(kCircType, circ)->radius = 10;
  AddSnapCircle(Circle{C(130, 30), 10}, SnapRef{30, 0, 0, circ});
  CoordLockVars().inputRefCoord = C(130, 60);
  EXPECT_EQ(Snap(139, 33, &pt, &coord, &hit), kSnapTangent);
  EXPECT_EQ(hit.kind, 30);
  const double dx = coord.x - 130, dy = coord.y + 30;
  EXPECT_NEAR(std::hypot(dx, dy), 10.0, 1e-9);
  // The radius to a tangent point is perpendicular to the line from the reference point.
  EXPECT_NEAR(dx * (coord.x - 130) + dy * (coord.y + 60), 0.0, 1e-9);
}

TEST_F(CursorSnapTest, DimensionInputPointsWinAndTheXLockHolds) {
  const int32_t line = AddLine(C(50, 50), C(90, 90));
  AddSnapPoint(P(55, 55), SnapKey{25, 0, 1}, line);
  // The input's fixed point, registered as the input snap point (kind 34) as the point inputs do.
  const Coord entered{56.5, -56.25};
  ToggleInputSnapPoint(&entered, true);
  SnapInputs().dimInputOn = true;
  tb::Point pt;
  Coord coord;
  SnapRef hit;
  Snap(55, 55, &pt, &coord, &hit);
  EXPECT_EQ(hit.kind, 34);
  EXPECT_EQ(coord.x, 56.5);
  EXPECT_EQ(coord.y, -56.25);
  SnapInputs().dimInputOn = false;
  ToggleInputSnapPoint(nullptr, true);
  EXPECT_FALSE(IsInputSnapPointOn());

  // The x lock: on a sloped line the snapped point keeps the locked x.
  const int32_t sloped = AddLine(C(100, 120), C(150, 130));
  RegisterSeg(C(100, 120), C(150, 130), SnapRef{26, 0, 0, sloped});
  CoordLockVars().coordLock = kLockX;
  CoordLockVars().lockValue = 120;
  Snap(121, 124, &pt, &coord, &hit);
  EXPECT_EQ(hit.index, sloped);
  EXPECT_EQ(coord.x, 120.0);
  EXPECT_DOUBLE_EQ(coord.y, -124.0);
}

TEST_F(CursorSnapTest, ArcsCountOnlyWithinTheirRangeAndFullCirclesEverywhere) {
  const int32_t arc = AddRecord(kArcType, 1);
  R<Arc>(kArcType, arc)->centre = C(100, 100);
  R<Arc>(kArcType, arc)->radius = 20;
  R<Arc>(kArcType, arc)->beg = C(120, 100);  // the upper half, counter-clockwise
  R<Arc>(kArcType, arc)->end = C(80, 100);
  ElemEdge e{};
  e.centre = C(100, 100);
  e.begPt = C(120, 100);
  e.endPt = C(80, 100);
  AddSnapArc(e, SnapRef{28, 0, 0, arc});
  const SnapRef ref{28, 0, 0, arc};
  Coord out;
  EXPECT_TRUE(TestSnapEdge(ref, nullptr, false, C(100, 81), &out));    // on the upper half
  EXPECT_FALSE(TestSnapEdge(ref, nullptr, false, C(100, 119), &out));  // on the lower half
  const int32_t circ = AddRecord(kCircType, 1);
  R<Circ>(kCircType, circ)->centre = C(100, 100);
  R<Circ>(kCircType, circ)->radius = 20;
  EXPECT_TRUE(TestSnapEdge(SnapRef{30, 0, 0, circ}, nullptr, false, C(100, 119), &out));
  EXPECT_NEAR(out.y, -120.0, 1e-12);
  // A deleted element is no edge.
  SetRecState(kCircType, circ, -1);
  EXPECT_FALSE(TestSnapEdge(SnapRef{30, 0, 0, circ}, nullptr, false, C(100, 119), &out));
}

}  // namespace

}  // namespace cursor_snap_test
