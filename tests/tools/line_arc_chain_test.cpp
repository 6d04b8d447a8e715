// Lines, arcs and walls made piece by piece: outlines made lines (line tool) or lines and arcs (arc
// tool) with clockwise arc pieces stored counter-clockwise, the traced outline of a clicked element in
// one undo step, the tangent chain of lines and arcs (right turns stored from their end, the roof's
// unlogged list, the end arrow on the last piece), and the chain's walls, straight or curved about a
// centre with the reference side of right turns flipped.
#include <cmath>

#include "tools/line_arc_chain.h"
#include "tools/line_services.h"
#include "tools/point_script.h"
#include "tools/tool_dispatch.h"
#include "tools/wall_make_rig.h"

namespace line_arc_chain_test {

namespace {

using LineArcChainTest = WallMakeRig;

Arc ArcRec(int32_t ind) {
  Arc a;
  std::memcpy(&a, GetElemRec(kArcType, ind), sizeof a);
  return a;
}
Line LineRec(int32_t ind) {
  Line l;
  std::memcpy(&l, GetElemRec(kLineType, ind), sizeof l);
  return l;
}

TEST_F(LineArcChainTest, OutlinesBecomeLinesOrLinesAndArcs) {
  const std::vector<Coord> square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const std::vector<PolyArc> arcs = {{1, 2, 0.5}, {3, 4, -0.4}};
  struct Case {
    const char* name;
    int16_t tool;
    bool closed;
    bool withArcs;
    int32_t lines, arcCount;
  } const cases[] = {
      {"line tool, open", 21, false, false, 3, 0},
      {"line tool, closed", 21, true, false, 4, 0},
      {"arc tool, closed with arcs", 22, true, true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    BeginToolStep(c.tool);
    const int32_t made = MakeContourLines(4, square.data(), c.withArcs ? &arcs : nullptr, c.closed, c.tool);
    EndToolStep(c.tool);
    EXPECT_EQ(made, c.lines + c.arcCount);
    EXPECT_EQ(LiveCount(kLineType), c.lines);
    EXPECT_EQ(LiveCount(kArcType), c.arcCount);
    EXPECT_EQ(static_cast<int32_t>(LoggedChanges().size()), made) << "each piece logged";
  }
  // The arc tool's pieces: (4, 0)-(4, 4) counter-clockwise as it stands; the closing piece
  // (0, 4)-(0, 0) turns clockwise, so it is stored from its end.
  const Arc ccw = ArcRec(1), cw = ArcRec(2);
  EXPECT_NEAR(ccw.beg.x, 4.0, 1e-9);
  EXPECT_NEAR(ccw.beg.y, 0.0, 1e-9);
  EXPECT_NEAR(cw.beg.x, 0.0, 1e-9);
  EXPECT_NEAR(cw.beg.y, 0.0, 1e-9);
  EXPECT_NEAR(cw.end.y, 4.0, 1e-9);
  EXPECT_NEAR(cw.radius, 2.0 / std::sin(0.2), 1e-9);
}

TEST_F(LineArcChainTest, TracingAFillMakesItsOutlineInOneStep) {
  const int32_t fill = AddFill({{0, 0}, {3, 0}, {3, 2}, {0, 2}});
  CursorHit() = SelItem{22, 0, 1, fill};
  TraceElemWithLines(21);
  ASSERT_EQ(LiveCount(kLineType), 4) << "a closed outline: four lines";
  EXPECT_EQ(LineRec(4).end.x, 0.0);
  EXPECT_EQ(LineRec(4).end.y, 0.0) << "the last one closes it";
  EXPECT_EQ(tb::GetSysBeepCount(), 1) << "the done sound (the system beep while its resource is missing)";
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveCount(kLineType), 0) << "one undo takes them all";

  // A single line traced: one line, no sound; another tool makes nothing.
  const int32_t line = AddLineElem({0, 5}, {2, 5});
  CursorHit() = SelItem{25, 0, 1, line};
  TraceElemWithLines(21);
  EXPECT_EQ(LiveCount(kLineType), 2);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  TraceElemWithLines(3);
  EXPECT_EQ(LiveCount(kLineType), 2);
}

TEST_F(LineArcChainTest, ChainWallsAreStraightOrCurvedAboutTheCentre) {
  const Coord centre{0, 0}, from{2, 0}, to{0, 2};
  struct Case {
    const char* name;
    bool reversed, isArc;
    Coord beg;
    double arc;
  } const cases[] = {
      {"straight", false, false, {2, 0}, 0.0},
      {"quarter circle", false, true, {2, 0}, std::acos(-1.0) / 2},
      {"quarter circle reversed", true, true, {0, 2}, 3 * std::acos(-1.0) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t ind = NewChainWall(centre, from, to, c.reversed, c.isArc);
    ASSERT_GT(ind, 0);
    const Wall w = W(ind);
    EXPECT_NEAR(N(w.begNode).pos.x, c.beg.x, 1e-12);
    EXPECT_NEAR(N(w.begNode).pos.y, c.beg.y, 1e-12);
    EXPECT_NEAR(w.arcAngle, c.arc, 1e-9);
    EXPECT_EQ(LoggedChanges().back(), (std::pair<int16_t, int32_t>{kWallChange, ind}));
  }
  EXPECT_EQ(NewChainWall(centre, from, from, false, true), 0) << "no wall of no length";
}

// Runs a chain from the start through the scripted points, then a cancel.
int32_t Chain(int16_t tool, Coord start, std::initializer_list<Coord> pts, std::vector<int32_t>* roofList = nullptr) {
  for (const Coord& p : pts) pointscript::Give(p);
  pointscript::Cancel();
  const int32_t made = InputLineArcChain(start, tool, roofList);
  pointscript::Pending().clear();
  return made;
}

TEST_F(LineArcChainTest, AChainTurnsEachPieceFromTheTangentOfTheOneBefore) {
  // Start, the first tangent along +x, a straight piece on it, a quarter circle turning left (centre
  // above), then a straight piece on along the quarter circle's end tangent.
  SetToolCode(22);
  const int32_t made = Chain(22, {0, 0}, {{100, 0}, {200, 0}, {400, 200}, {400, 400}});
  ASSERT_EQ(made, 3);
  ASSERT_EQ(LiveCount(kLineType), 2);
  ASSERT_EQ(LiveCount(kArcType), 1);
  EXPECT_EQ(LineRec(1).beg.x, 0.0);
  EXPECT_EQ(LineRec(1).end.x, 200.0);
  const Arc left = ArcRec(1);
  EXPECT_NEAR(left.centre.x, 200.0, 1e-6);
  EXPECT_NEAR(left.centre.y, 200.0, 1e-6);
  EXPECT_NEAR(left.beg.x, 200.0, 1e-6) << "counter-clockwise from the piece's start";
  EXPECT_EQ(LineRec(2).beg.x, 400.0);
  EXPECT_EQ(LineRec(2).end.y, 400.0);
  EXPECT_EQ(LoggedChanges(), (std::vector<std::pair<int16_t, int32_t>>{{kLineChange, 1}, {kArcChange, 1},
                                                                      {kLineChange, 2}}));
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveCount(kLineType) + LiveCount(kArcType), 0) << "one step for the chain";
}

TEST_F(LineArcChainTest, ARightTurnIsStoredFromItsEndAndTheRoofKeepsItsList) {
  SetToolCode(11);
  std::vector<int32_t> list;
  const int32_t made = Chain(11, {0, 0}, {{100, 0}, {200, -200}}, &list);
  ASSERT_EQ(made, 1);
  const Arc right = ArcRec(1);
  EXPECT_NEAR(right.centre.x, 0.0, 1e-6);
  EXPECT_NEAR(right.centre.y, -200.0, 1e-6);
  EXPECT_NEAR(right.beg.x, 200.0, 1e-6) << "from the piece's end";
  EXPECT_NEAR(right.beg.y, -200.0, 1e-6);
  EXPECT_EQ(list, (std::vector<int32_t>{1})) << "arcs as +index";
  EXPECT_TRUE(LoggedChanges().empty()) << "the roof's pieces are not logged";

  // A cancelled tangent point makes nothing.
  pointscript::Cancel();
  EXPECT_EQ(InputLineArcChain({0, 0}, 21, nullptr), 0);
  pointscript::Pending().clear();
  EXPECT_EQ(LiveCount(kLineType), 0);
}

TEST_F(LineArcChainTest, WallChainsFlipTheReferenceSideOfRightTurns) {
  SetToolCode(3);
  const int32_t made = Chain(3, {0, 0}, {{100, 0}, {200, 0}, {400, -200}});
  ASSERT_EQ(made, 2);
  ASSERT_EQ(LiveCount(kWallType), 2);
  EXPECT_EQ(W(1).arcAngle, 0.0);
  EXPECT_EQ(W(1).skinOrder, 0);
  const Wall curved = W(2);
  EXPECT_NEAR(curved.arcAngle, std::acos(-1.0) / 2, 1e-9);
  EXPECT_EQ(curved.skinOrder, 1) << "built from its end with the reference side flipped";
  EXPECT_EQ(N(curved.begNode).pos.x, 400.0);
  EXPECT_EQ(curved.endNode, W(1).endNode) << "joined to the straight wall";
  EXPECT_EQ(ToolDefaults().wall.refKind, 0);
}

TEST_F(LineArcChainTest, TheLastPieceGetsTheEndArrow) {
  SetToolCode(21);
  Arrow& set = ToolDefaults().lineArrow;
  set.head.state = 3;  // both ends
  set.end1.vals[0] = 2.5;
  set.end2.vals[0] = 4.0;
  struct Case {
    const char* name;
    std::vector<Coord> pts;
    int32_t firstKind, lastKind;
  } const cases[] = {
      {"one piece: both arrows", {{100, 0}, {200, 0}}, 3, 3},
      {"two pieces: begin on the first, end on the last", {{100, 0}, {200, 0}, {300, 0}}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Coord& p : c.pts) pointscript::Give(p);
    pointscript::Cancel();
    const int32_t made = InputLineArcChain({0, 0}, 21, nullptr);
    pointscript::Pending().clear();
    ASSERT_EQ(made, static_cast<int32_t>(c.pts.size()) - 1);
    const int32_t first = Count(kLineType) - made + 1, last = Count(kLineType);
    const int32_t firstArrow = LineRec(first).arrow, lastArrow = LineRec(last).arrow;
    ASSERT_GT(firstArrow, 0);
    ASSERT_GT(lastArrow, 0);
    const Arrow* fa = R<Arrow>(kArrowType, firstArrow);
    const Arrow* la = R<Arrow>(kArrowType, lastArrow);
    EXPECT_EQ(fa->head.state, c.firstKind);
    EXPECT_EQ(la->head.state, c.lastKind);
    EXPECT_EQ(la->end2.vals[0], 4.0) << "the end arrow's size";
  }
  EXPECT_EQ(LiveCount(kArrowType), 3) << "no arrow left over from the pieces that got a new one";
}

}  // namespace

}  // namespace line_arc_chain_test
