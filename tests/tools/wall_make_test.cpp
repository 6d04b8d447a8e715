// Walls made from segments and contours: the Wall and its two nodes from the wall settings, the
// joins with the walls around it, the drawing with snap points, the Wall2 bands with their outline
// kind and reference face, walls along open and closed contours (clockwise arc pieces built from
// their end with the reference side flipped), one undo step for a whole run, and the failures that
// leave nothing behind.
#include "tools/wall_make_rig.h"

namespace wall_make_test {

namespace {

using WallMakeTest = WallMakeRig;

TEST_F(WallMakeTest, ASegmentMakesAWallBetweenTwoNewNodesFromTheSettings) {
  // The offsets 3 and 4 give a length of 5, hence the direction (0.6, 0.8) expected below.
  const Coord p1{1, 2}, p2{4, 6};
  const int32_t ind = NewWallFromSeg(&p1, &p2, 0.0, false);
  ASSERT_EQ(ind, 1);
  const Wall w = W(ind);
  // The wall's state holds the pen setting, 5. LiveCount relies on this being positive for a wall
  // that exists.
  EXPECT_EQ(w.head.state, 5);
  EXPECT_EQ(w.head.layer, 1);
  EXPECT_EQ(w.fillPen, 6);
  EXPECT_EQ(w.fillInd, -2);
  EXPECT_EQ(w.skinOrder, 0) << "the reference kind is taken";
  EXPECT_EQ(w.compPens, 1);
  EXPECT_EQ(w.height, 3.0);
  EXPECT_EQ(w.bottom, 0.5);
  EXPECT_EQ(w.thick, 0.3);
  // The settings' offset is not stored as it stands: it is converted for the reference kind 0 and
  // the thickness 0.3.
  EXPECT_DOUBLE_EQ(w.offset, GetWallSideOffsNeg(0, 0.3, 0.1));
  EXPECT_EQ(w.material1, 7);
  EXPECT_EQ(w.material3, 9);
  EXPECT_STREQ(w.idText, "W-09");
  EXPECT_STREQ(ToolDefaults().wall.idText, "W-10") << "the settings' ID text is counted up";
  EXPECT_NEAR(w.dirX, 0.6, 1e-12);
  EXPECT_NEAR(w.dirY, 0.8, 1e-12);
  EXPECT_EQ(w.arcAngle, 0.0);
  EXPECT_GT(w.head.unId, 100);
  EXPECT_DOUBLE_EQ(w.box3D.zMax - w.box3D.zMin, 3.0) << "the cached extent is computed";
  EXPECT_TRUE(w.box3D.xMin < 1.0 && w.box3D.xMax > 4.0 && w.box3D.yMin < 2.0 && w.box3D.yMax > 6.0)
      << "and takes the body on both sides of the reference line in";
  ASSERT_EQ(Count(kNodeType), 2);
  const Node n1 = N(w.begNode), n2 = N(w.endNode);
  EXPECT_EQ(n1.pos.x, 1.0);
  EXPECT_EQ(n1.pos.y, 2.0);
  EXPECT_EQ(n2.pos.x, 4.0);
  EXPECT_EQ(n2.pos.y, 6.0);
  for (const Node& n : {n1, n2}) {
    EXPECT_EQ(n.head.state, 1);
    EXPECT_EQ(n.head.tag, GetElemRec(kNodeType, 1)->tag);
    // Each node serves just this one wall; the count rises to 2 only when a neighbour shares the
    // node.
    EXPECT_EQ(n.useCount, 1);
    EXPECT_NE(n.head.unId, 0);
    EXPECT_NE(n.head.unId, w.head.unId);
  }

  // Drawn by the wall drawer with its snap points registered, and logged as a wall change.
  ClearProbeDraws();
  DrawNewWall(ind, true);
  EXPECT_EQ(CountProbeDraws(kWallType, ind, false), 1);
  EXPECT_TRUE(ProbeDraws().back().immediate);
  // The list holds the wall alone: its two new nodes add no change entries of their own.
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kWallChange, ind}}));
}

TEST_F(WallMakeTest, OpenAndClosedContoursMakeJoinedWallsInOneUndoStep) {
  const std::vector<Coord> square = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  struct Case {
    const char* name;
    bool closed;
    int32_t walls;
  } const cases[] = {{"open polyline", false, 3}, {"closed polygon", true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting afresh for each case empties the tables and the log, so the counts and the expected
    // change list cover this run alone.
    TearDown();
    SetUp();
    ClearProbeDraws();
    const std::vector<int32_t> made = Run(square, {}, c.closed);
    ASSERT_EQ(static_cast<int32_t>(made.size()), c.walls);
    EXPECT_EQ(LiveCount(kWallType), c.walls);
    for (int32_t i = 0; i < c.walls; ++i) {
      const Wall w = W(made[i]);
      EXPECT_EQ(N(w.begNode).pos.x, square[i].x);
      EXPECT_EQ(N(w.begNode).pos.y, square[i].y);
      // The remainder lets the fourth wall of the closed square end at corner 0, since (3 + 1) % 4
      // = 0.
      EXPECT_EQ(N(w.endNode).pos.x, square[(i + 1) % 4].x);
      EXPECT_EQ(N(w.endNode).pos.y, square[(i + 1) % 4].y);
      EXPECT_EQ(CountProbeDraws(kWallType, made[i], false), 1) << "every wall is drawn once";
    }
    // Neighbours meet at one shared node, used by both walls.
    for (int32_t i = 0; i + 1 < c.walls; ++i) {
      const int32_t shared = W(made[i + 1]).begNode;
      EXPECT_EQ(W(made[i]).endNode, shared) << "wall " << i;
      EXPECT_EQ(N(shared).useCount, 2);
    }
    if (c.closed) {
      EXPECT_EQ(W(made[3]).endNode, W(made[0]).begNode) << "the closing wall joins the first";
    }
    std::vector<std::pair<int16_t, int32_t>> expected;
    // Changes are expected in the order in which the walls were made.
    for (int32_t ind : made) expected.emplace_back(kWallChange, ind);
    EXPECT_EQ(LoggedChanges(), expected);

    DoUndoRedo(-1, &CurUndoLog().position);
    EXPECT_EQ(LiveCount(kWallType), 0) << "one undo takes the whole run away";
    DoUndoRedo(1, &CurUndoLog().position);
    EXPECT_EQ(LiveCount(kWallType), c.walls);
  }
}

TEST_F(WallMakeTest, AClockwiseArcPieceIsBuiltFromItsEndWithTheReferenceSideFlipped) {
  const std::vector<Coord> pts = {{0, 0}, {4, 0}, {8, 0}, {8, 4}};
  // The arcs name their points from 0: the first piece bulges by +0.5, the second by -0.7, which
  // makes it the clockwise one, and the third has no arc.
  const std::vector<PolyArc> arcs = {{0, 1, 0.5}, {1, 2, -0.7}};
  for (uint8_t refKind : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(static_cast<int>(refKind));
    TearDown();
    SetUp();
    // Has to come after SetUp, which puts the kind back to 0.
    ToolDefaults().wall.refKind = refKind;
    const std::vector<int32_t> made = Run(pts, arcs, false);
    ASSERT_EQ(made.size(), 3u);
    const Wall ccw = W(made[0]), cw = W(made[1]), straight = W(made[2]);
    EXPECT_DOUBLE_EQ(ccw.arcAngle, 0.5);
    EXPECT_EQ(ccw.skinOrder, refKind);
    EXPECT_EQ(N(ccw.begNode).pos.x, 0.0);
    EXPECT_DOUBLE_EQ(cw.arcAngle, 0.7) << "a positive angle";
    // The exclusive or with 1 turns kind 0 into 1 and 1 into 0, so both passes of the loop see a
    // flip.
    EXPECT_EQ(cw.skinOrder, refKind ^ 1) << "the reference side flipped";
    EXPECT_EQ(N(cw.begNode).pos.x, 8.0) << "from the piece's end";
    EXPECT_EQ(N(cw.endNode).pos.x, 4.0);
    EXPECT_EQ(straight.arcAngle, 0.0);
    EXPECT_EQ(straight.skinOrder, refKind);
    EXPECT_EQ(ToolDefaults().wall.refKind, refKind) << "the settings get their kind back";
    // The flipped wall's body lies where the unflipped one's would: its first face is as far from
    // the contour as the straight wall's, only seen from the other end.
    EXPECT_DOUBLE_EQ(cw.offset, -0.3 - straight.offset);
  }
}

TEST_F(WallMakeTest, Wall2SegmentsTakeTheirOutlineKindAndReferenceFace) {
  struct Case {
    const char* name;
    uint8_t refKind;
    double begThick, endThick, offset;
    bool reversed;
    uint8_t outlineKind;
    // refFace equals face1 when the reference line lies on that face and is its negative when the
    // line lies on neither; face2 is the opposite face.
    int32_t refFace, face1, face2;
    // With a zero offset setting, kind 1 gives 0, kind 0 the full thickness at each end, and kinds
    // 2 and 3 half of it, such as -0.4 / 2 = -0.2. In the reversed case the two thicknesses change
    // ends, so -0.2, -0.4 becomes -0.4, -0.2.
    double begOffset, endOffset;
  } const cases[] = {
      {"equal thicknesses, line on the first face", 1, 0.2, 0.2, 0.0, false, 0, 1, 1, 3, 0.0, 0.0},
      {"thicknesses within the tolerance", 1, 0.2, 0.20005, 0.0, false, 0, 1, 1, 3, 0.0, 0.0},
      {"tapering, line on the other face", 0, 0.2, 0.4, 0.0, false, 1, 3, 3, 1, -0.2, -0.4},
      {"reversed swaps the ends", 0, 0.2, 0.4, 0.0, true, 1, 3, 3, 1, -0.4, -0.2},
      {"middle line on neither face", 2, 0.2, 0.2, 0.0, false, 0, -3, 3, 1, -0.1, -0.1},
      {"kind 3 on neither face", 3, 0.4, 0.4, 0.0, false, 0, -1, 1, 3, -0.2, -0.2},
  };
  SetWall2Switch(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wall2Settings& s = ToolDefaults().wall2;
    s.refKind = c.refKind;
    s.begThick = c.begThick;
    s.endThick = c.endThick;
    s.offset = c.offset;
    // The count is read before the new element is added, so the bands lie at y = 0, 10, 20 and so
    // on, too far apart to join one another.
    const Coord p1{0, 10.0 * Count(kWall2Type)}, p2{6, 10.0 * Count(kWall2Type)};
    const int32_t ind = NewWallFromSeg(&p1, &p2, 0.0, c.reversed);
    ASSERT_GT(ind, 0);
    const Wall2 w = W2(ind);
    EXPECT_EQ(w.outlineKind, c.outlineKind);
    EXPECT_EQ(w.refFaceVertex, c.refFace);
    EXPECT_EQ(w.faceVertex1, c.face1);
    EXPECT_EQ(w.faceVertex2, c.face2);
    EXPECT_NEAR(w.begOffset, c.begOffset, 1e-9);
    EXPECT_NEAR(w.endOffset, c.endOffset, 1e-9);
    // Reversing clears this flag but leaves the end points as given, which the next two checks
    // confirm.
    EXPECT_EQ(w.forwardFlag, c.reversed ? 0 : 1);
    EXPECT_EQ(w.begC.x, 0.0);
    EXPECT_EQ(w.endC.x, 6.0);
    EXPECT_EQ(w.baseOutline.pointCount, 5);
    EXPECT_EQ(w.baseOutline.contourCount, 1);
    EXPECT_EQ(w.baseOutline.arcCount, 0);
    EXPECT_NE(w.baseOutline.poly, 0);
    // As for a Wall, the state holds the pen setting, here 4.
    EXPECT_EQ(w.head.state, 4);
    EXPECT_EQ(w.fillInd, 2);
  }
  EXPECT_EQ(Count(kWallType), 0) << "no Wall while the second kind is set";
  EXPECT_EQ(Count(kNodeType), 0);
}

TEST_F(WallMakeTest, CurvedWall2RunsAreLinkedLoggedAndDrawn) {
  SetWall2Switch(1);
  const std::vector<Coord> pts = {{0, 0}, {4, 0}, {4, 4}};
  const std::vector<PolyArc> arcs = {{0, 1, 0.6}};
  ClearProbeDraws();
  const std::vector<int32_t> made = Run(pts, arcs, false);
  // Three points of an open contour give two pieces, the first curved and the second straight.
  ASSERT_EQ(made.size(), 2u);
  const Wall2 curved = W2(made[0]);
  EXPECT_DOUBLE_EQ(curved.arcAngle, 0.6);
  EXPECT_EQ(curved.baseOutline.arcCount, 2) << "both faces are arcs";
  EXPECT_EQ(W2(made[1]).conn[kBegJoins] != 0, true) << "the second joins the first at its begin";
  EXPECT_EQ(LoggedChanges(),
            (std::vector<std::pair<int16_t, int32_t>>{{kWall2Change, made[0]}, {kWall2Change, made[1]}}));
  for (int32_t ind : made) EXPECT_EQ(CountProbeDraws(kWall2Type, ind, false), 1);
  // Counted up once for each of the two elements, from B-1.
  EXPECT_STREQ(ToolDefaults().wall2.idText, "B-3");
}

TEST_F(WallMakeTest, FailuresLeaveNothingBehind) {
  // Two coinciding points make no wall; in a contour they are passed over.
  const Coord p{3, 3};
  EXPECT_EQ(NewWallFromSeg(&p, &p, 0.0, false), 0);
  // The repeated first point yields no wall of its own, so three points leave a single wall.
  EXPECT_EQ(Run({{0, 0}, {0, 0}, {2, 0}}, {}, false).size(), 1u);
  // A segment without length is not a memory failure, so it must not raise the flag that stops a
  // run.
  EXPECT_EQ(MemFullFlag(), 0);

  // The node table must be empty again, because the fault below strikes only at its first growth.
  TearDown();
  SetUp();
  // The first growth of the (empty) node table fails: the run stops with the memory-abort flag and
  // the command is rolled back.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    // Picks out that one request by its exact size, room for 50 node records, and lets all others
    // through. A change to the table's growth step would make the hook miss it.
    return requested == 50 * kNodeRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  const std::vector<int32_t> made = Run({{0, 0}, {2, 0}, {2, 2}}, {}, false);
  tb::SetMemFaultHook(nullptr);
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(LiveCount(kWallType), 0);
  EXPECT_EQ(LiveCount(kNodeType), 0);
  // The failed run uses up no ID text: the settings still hold the one they started with.
  EXPECT_STREQ(ToolDefaults().wall.idText, "W-09");
}

}  // namespace

}  // namespace wall_make_test
