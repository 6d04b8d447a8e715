// Walls from the selection and from fills: the selected lines made walls in one undo step, a clicked
// element used alone, nothing made from nothing, and a fill made one polygon Wall2 that runs
// counter-clockwise with its reference line on the clicked edge.
#include "tools/wall_make_rig.h"

namespace wall_make_sel_test {

namespace {

constexpr Coord kTwoPoints[2] = {{0, 0}, {1, 0}};

using WallMakeSelTest = WallMakeRig;

TEST_F(WallMakeSelTest, AFillBecomesOnePolygonWall2RunningCounterClockwise) {
  SetWall2Switch(1);
  // The same square with an arc on its top edge, entered both ways; vertex 2 of the counter-clockwise
  // entry ends the edge (4, 0)-(4, 4), vertex 3 of the clockwise entry ends the same edge backwards,
  // so that both give the reference line running up the right-hand edge.
  struct Case {
    const char* name;
    std::vector<Coord> pts;
    std::vector<PolyArc> arcs;
    int32_t hitVertex;
    Coord beg, end;
  } const cases[] = {
      {"counter-clockwise", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{2, 3, 0.5}}, 2, {4, 0}, {4, 4}},
      {"clockwise", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 2, -0.5}}, 3, {4, 0}, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetWall2Switch(1);
    ClearProbeDraws();
    BeginToolStep(kRunCmd);
    ASSERT_TRUE(Wall2FromFill(4, c.pts.data(), &c.arcs, c.hitVertex));
    EndToolStep(kRunCmd);
    ASSERT_EQ(Count(kWall2Type), 1);
    const Wall2 w = W2(1);
    EXPECT_EQ(w.outlineKind, 3);
    EXPECT_EQ(w.forwardFlag, 1);
    EXPECT_EQ(w.arcAngle, 0.0) << "the reference edge is straight";
    EXPECT_EQ(w.begC.x, c.beg.x);
    EXPECT_EQ(w.begC.y, c.beg.y);
    EXPECT_EQ(w.endC.x, c.end.x);
    EXPECT_EQ(w.endC.y, c.end.y);
    EXPECT_EQ(w.baseOutline.pointCount, 5);
    EXPECT_EQ(w.baseOutline.contourCount, 1);
    ASSERT_EQ(w.baseOutline.arcCount, 1);
    const Coord* pts = GetPolyCoords(w.baseOutline.poly);
    ASSERT_NE(pts, nullptr);
    // Points 1..4 run counter-clockwise from (0, 0); point 5 closes the contour.
    const Coord ccw[5] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(pts[i + 1].x, ccw[i].x) << i;
      EXPECT_EQ(pts[i + 1].y, ccw[i].y) << i;
    }
    const PolyArc arc = GetPolyArcs(w.baseOutline.poly)[0];
    EXPECT_EQ(arc.begInd, 3) << "the top edge, 1-based";
    EXPECT_EQ(arc.endInd, 4);
    EXPECT_DOUBLE_EQ(arc.arcAng, 0.5) << "bulging outwards either way";
    EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kWall2Change, 1}}));
    EXPECT_EQ(CountProbeDraws(kWall2Type, 1, false), 1);
    EXPECT_STREQ(ToolDefaults().wall2.idText, "B-2");
  }
  EXPECT_FALSE(Wall2FromFill(2, kTwoPoints, nullptr, 1)) << "two points make no polygon";
}

TEST_F(WallMakeSelTest, WallsFromTheSelectionFollowItsLinesOnly) {
  const int32_t a = AddLineElem({0, 0}, {3, 0});
  const int32_t b = AddLineElem({0, 5}, {0, 9});
  AddLineElem({10, 10}, {12, 10});  // not selected
  ASSERT_EQ(AppendSelElem(kLineType, a, 1), 0);
  ASSERT_EQ(AppendSelElem(kLineType, b, 1), 0);
  EXPECT_TRUE(WallsFromSelection(false, nullptr));
  ASSERT_EQ(LiveCount(kWallType), 2);
  EXPECT_EQ(N(W(1).begNode).pos.x, 0.0);
  EXPECT_EQ(N(W(1).endNode).pos.x, 3.0);
  EXPECT_EQ(N(W(2).begNode).pos.y, 5.0);
  EXPECT_EQ(N(W(2).endNode).pos.y, 9.0);
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kWallChange, 1}, {kWallChange, 2}}));
  EXPECT_EQ(tb::GetSysBeepCount(), 1) << "the done sound (the system beep while its resource is missing)";
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveCount(kWallType), 0) << "one step";
}

TEST_F(WallMakeSelTest, WallsFromNothingMakeNothing) {
  AddLineElem({0, 0}, {3, 0});
  // Nothing selected and no marquee.
  EXPECT_FALSE(WallsFromSelection(false, nullptr));
  EXPECT_EQ(Count(kWallType), 0);
  EXPECT_TRUE(LoggedChanges().empty());
  EXPECT_EQ(tb::GetSysBeepCount(), 0) << "no done sound";
  // A click on one line uses that line alone, even with another one selected.
  const int32_t other = AddLineElem({0, 4}, {3, 4});
  ASSERT_EQ(AppendSelElem(kLineType, other, 1), 0);
  const SnapRef hit{25, 0, 1, 1};
  EXPECT_TRUE(WallsFromSelection(true, &hit));
  ASSERT_EQ(LiveCount(kWallType), 1);
  EXPECT_EQ(N(W(1).begNode).pos.y, 0.0);
}

TEST_F(WallMakeSelTest, AClickedFillBecomesAWall2OnTheClickedEdge) {
  SetWall2Switch(1);
  // A fill entered clockwise; vertex 3 is (4, 4), which ends its top edge.
  const int32_t fill = AddFill({{0, 0}, {0, 4}, {4, 4}, {4, 0}});
  const SnapRef hit{22, 0, 3, fill};
  EXPECT_TRUE(WallsFromSelection(true, &hit));
  ASSERT_EQ(LiveCount(kWall2Type), 1);
  EXPECT_EQ(LiveCount(kWallType), 0);
  const Wall2 w = W2(1);
  EXPECT_EQ(w.outlineKind, 3);
  // The top edge, run the other way round now that the outline runs counter-clockwise.
  EXPECT_EQ(w.begC.x, 4.0);
  EXPECT_EQ(w.begC.y, 4.0);
  EXPECT_EQ(w.endC.x, 0.0);
  EXPECT_EQ(w.endC.y, 4.0);
  EXPECT_GT(ContourArea2(4, GetPolyCoords(w.baseOutline.poly) + 1, nullptr), 0.0);
}

}  // namespace

}  // namespace wall_make_sel_test
