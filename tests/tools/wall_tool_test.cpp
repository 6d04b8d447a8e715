// The wall tool, driven through the nested point input with scripted points: chains of walls joined
// at their corners in one undo step and how a chain ends, single walls, rectangles whose walls always
// run counter-clockwise, the Wall2 mode's alternating thickness pairs, curved walls and full circles
// of two halves, the tangent chain, the tracing key's walls along a clicked fill, automatic grouping,
// the rubber wall's settings and prompts during the input, and the refusals that make nothing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/layer_checks.h"
#include "database/groups.h"
#include "shell/app/service_installs.h"
#include "tools/input_feedback.h"
#include "tools/rubber_band.h"
#include "tools/rubber_wall.h"
#include "tools/tool_dispatch.h"
#include "tools/wall_make_rig.h"
#include "tools/wall_tool.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"

namespace wall_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;
using Pts = std::vector<Coord>;
using Changes = std::vector<std::pair<int16_t, int32_t>>;

constexpr double kPi = std::numbers::pi;

// What the input showed while a step waited.
struct Seen {
  uint8_t wallOutline;
  uint8_t curvedBand;
  RubberWallSettings rubber;
  PromptEntry prompt;  // the top of the prompt stack
};
// The record is a function-local static because RecordStep, installed as the hook before a point
// is given, has no argument through which a fixture could reach it. SetUp clears it, and a test
// that counts the steps of a second Run in the same body must clear it again first.
std::vector<Seen>& SeenAtSteps() {
  static std::vector<Seen> seen;
  return seen;
}
void RecordStep() {
  // Seen is filled by position, so the order of these four values has to follow the order of its
  // members. The first two are both uint8_t flags, and exchanging them would still compile while
  // the checks read the wrong flag.
  SeenAtSteps().push_back(
      Seen{RubberWallOn(), RubberWallBand(), WallRubberSettings(), GetPromptEntry(PromptStackTop())});
}

// A test sets options and defaults, calls Run, which plays a whole input through InputWall, and
// then reads the results back from the element tables, the change log, the draw log and
// SeenAtSteps. None of these is returned by Run, so what one Run leaves behind is visible to the
// next one until undo or a new SetUp takes it away.
class WallToolTest : public WallMakeRig {
 protected:
  void SetUp() override {
    // The rig comes up first and the tool state is reset on top of it. Tool method, prompt stack
    // and rubber flags are reached through free functions rather than through the fixture, so a
    // new fixture object alone would not clear them.
    WallMakeRig::SetUp();
    SetToolCode(3);
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    ResetPromptStack();
    ClearRubberModes();
    RubberWallOn() = 0;
    RubberWallBand() = 0;
    SeenAtSteps().clear();
    pointscript::BeforeStep() = RecordStep;
  }
  void TearDown() override {
    // The group option is toggled, not set, so it is tested first: an unconditional call would
    // turn it on after a test that had left it off. A test that restarts the fixture inside a loop
    // therefore finds grouping off and has to turn it on again after SetUp.
    if (GroupOption()) ToggleGroupOption(true);
    ResetToolDispatch();
    GetToolMethods() = ToolMethods{};
    WallMakeRig::TearDown();
  }

  // The wall tool at the click with the method, the scripted points given one after the other.
  static void Run(int16_t method, Coord click, const Pts& pts, bool cancel = false, bool tracing = false) {
    // The method numbers as the tests use them: 0 a single wall, 1 a chain, 2 a rectangle, 3 a
    // rotated rectangle, 4 an arc from its centre, 5 an arc through three points with an end, 6 a
    // full circle through three points, 7 the tangent chain. The values -1 and 8 lie just outside
    // and make nothing.
    GetToolMethods().wallMethod = method;
    // The script has to be complete before InputWall is called, since that call runs the nested
    // input to its end and takes the points while it runs. A cancel is queued behind the last
    // point, so it answers the first request the points do not cover.
    for (const Coord& p : pts) Give(p);
    if (cancel) Cancel();
    InputWall(click, tracing);
    // An input may end before it has used its script: the single wall takes one of two points, and
    // the tracing key takes none. Without this the leftovers would be the first answers of the
    // next Run in the same test.
    Pending().clear();
  }
  static Coord Beg(int32_t wall) { return N(W(wall).begNode).pos; }
  static Coord End(int32_t wall) { return N(W(wall).endNode).pos; }
  static std::vector<int32_t> LiveWalls() {
    std::vector<int32_t> live;
    // Element records count from 1, and a deleted or undone one stays in the table with a state
    // that is not positive. The result is in ascending index order, which for newly made walls is
    // the order in which they were made.
    for (int32_t i = 1; i <= Count(kWallType); ++i) {
      if (GetElemRec(kWallType, i)->state > 0) live.push_back(i);
    }
    return live;
  }
  // The nodes that wall ends use.
  static int32_t NodesInUse() {
    int32_t n = 0;
    // A live node that no wall end uses is left out. Joined corners count once: a closed square
    // has eight wall ends but gives 4 here.
    for (int32_t i = 1; i <= Count(kNodeType); ++i) n += GetElemRec(kNodeType, i)->state > 0 && N(i).useCount > 0 ? 1 : 0;
    return n;
  }
  static Changes WallChanges(const std::vector<int32_t>& walls, int16_t code = kWallChange) {
    // Builds the log expected when each wall is recorded once, in the order given. Comparing the
    // whole list with LoggedChanges therefore also catches a missing entry, a second entry for one
    // wall and a changed order.
    Changes c;
    for (int32_t w : walls) c.emplace_back(code, w);
    return c;
  }
  // Every input ends with its prompts taken back and its feedback flags cleared.
  static void ExpectInputClosed() {
    EXPECT_EQ(PromptStackTop(), -1);
    EXPECT_EQ(RubberWallOn(), 0);
    EXPECT_EQ(RubberWallBand(), 0);
    EXPECT_EQ(PointInputKind(), 0);
  }
  static void ExpectNothingMade() {
    EXPECT_EQ(LiveCount(kWallType), 0);
    EXPECT_EQ(LiveCount(kWall2Type), 0);
    EXPECT_TRUE(LoggedChanges().empty());
    // The default id moves on as walls are made, four of them taking it from W-09 to W-13. Finding
    // W-09 still there shows that a refused or cancelled input has not used up a number.
    EXPECT_STREQ(ToolDefaults().wall.idText, "W-09");
  }
  static void ExpectEq(const Coord& got, const Coord& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  }
};

TEST_F(WallToolTest, AChainBackToItsStartMakesFourJoinedWallsDrawnInOneUndoStep) {
  // The fifth point closes the square; clicking it again ends the chain.
  Run(1, {0, 0}, {{5, 0}, {5, 4}, {0, 4}, {0, 0}, {0, 0}});
  const Pts corners = {{0, 0}, {5, 0}, {5, 4}, {0, 4}};
  const std::vector<int32_t> walls = LiveWalls();
  ASSERT_EQ(walls.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectEq(Beg(walls[i]), corners[i], "begin");
    // The index wraps round, so the end of the fourth wall is compared with corner 0, where the
    // first wall began.
    ExpectEq(End(walls[i]), corners[(i + 1) % 4], "end");
    EXPECT_EQ(W(walls[i]).arcAngle, 0.0);
    EXPECT_EQ(W(walls[i]).head.layer, 1);
    EXPECT_EQ(W(walls[i]).thick, 0.3);
    // Joined at the corner: the next wall begins on this wall's end node, which both use.
    const int32_t shared = W(walls[(i + 1) % 4]).begNode;
    EXPECT_EQ(W(walls[i]).endNode, shared);
    EXPECT_EQ(N(shared).useCount, 2);
  }
  // Each wall is drawn when it is made and again after its neighbours joined it (its corners at
  // the joints change): its last drawing comes after both neighbours' first.
  auto first = [](int32_t w) {
    // Gives the position in the draw log of the wall's first drawing that is not an erasure, or -1
    // when there is none. The positions serve as times, so comparing two of them tells which
    // drawing came first.
    const std::vector<ProbeDraw>& d = ProbeDraws();
    for (size_t k = 0; k < d.size(); ++k) {
      if (d[k].type == kWallType && d[k].index == w && !d[k].erase) return static_cast<int64_t>(k);
    }
    return int64_t{-1};
  };
  auto last = [](int32_t w) {
    const std::vector<ProbeDraw>& d = ProbeDraws();
    // Walks the log backwards with an unsigned index. The test compares before it decrements, so
    // the body sees size - 1 down to 0, and an empty log ends the loop at once instead of wrapping
    // round to a huge index.
    for (size_t k = d.size(); k-- > 0;) {
      if (d[k].type == kWallType && d[k].index == w && !d[k].erase) return static_cast<int64_t>(k);
    }
    return int64_t{-1};
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(first(walls[i]), 0) << "drawn";
    EXPECT_GT(last(walls[i]), first(walls[(i + 1) % 4]));
    // Adding 3 modulo 4 gives the wall before this one: for wall 0 it is wall 3, whose end joins
    // wall 0's begin when the square closes.
    EXPECT_GT(last(walls[i]), first(walls[(i + 3) % 4]));
  }
  EXPECT_EQ(NodesInUse(), 4) << "one node at each corner";
  EXPECT_STREQ(W(walls[0]).idText, "W-09");
  EXPECT_STREQ(W(walls[3]).idText, "W-12");
  EXPECT_STREQ(ToolDefaults().wall.idText, "W-13");
  EXPECT_EQ(LoggedChanges(), WallChanges(walls));
  ExpectInputClosed();

  // One undo step holds the whole chain.
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveCount(kWallType), 0);
  EXPECT_EQ(NodesInUse(), 0);
  DoUndoRedo(1, &CurUndoLog().position);
  // The redo has to bring back the same record indices, not just four walls, because the saved
  // list is compared as it stands and is used again in the next check.
  EXPECT_EQ(LiveWalls(), walls);
  EXPECT_EQ(W(walls[3]).endNode, W(walls[0]).begNode) << "the redo brings the joins back";
}

TEST_F(WallToolTest, HowEachStraightInputEnds) {
  struct Case {
    const char* name;
    int16_t method;
    Pts pts;
    bool cancel;
    Pts ends;  // the end point of every wall made, in order
  } const cases[] = {
      {"a click on the previous point's pixel ends the chain", 1, {{5, 0}, {5, 4}, {5.2, 4.1}, {9, 9}}, false,
       {{5, 0}, {5, 4}}},
      {"a cancel after three walls keeps the three", 1, {{5, 0}, {5, 4}, {0, 4}}, true, {{5, 0}, {5, 4}, {0, 4}}},
      {"a chain whose first point is cancelled makes nothing", 1, {}, true, {}},
      {"a chain ended at once makes nothing", 1, {{0.3, -0.2}}, false, {}},
      {"the single wall takes one point only", 0, {{5, 0}, {5, 4}}, false, {{5, 0}}},
      {"a single wall on the click's pixel makes nothing", 0, {{0.4, 0.4}}, false, {}},
      {"a cancelled single wall makes nothing", 0, {}, true, {}},
      {"an unknown method makes nothing", -1, {{5, 0}}, false, {}},
      {"and so does one above the curved methods", 8, {{5, 0}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework runs SetUp and TearDown once for the whole test, so the loop restarts the
    // fixture itself. Otherwise LiveWalls would still hold the walls of earlier cases. The
    // framework's own closing TearDown pairs with the last SetUp made here.
    TearDown();
    SetUp();
    Run(c.method, {0, 0}, c.pts, c.cancel);
    const std::vector<int32_t> walls = LiveWalls();
    ASSERT_EQ(walls.size(), c.ends.size());
    Coord from{0, 0};
    for (size_t i = 0; i < walls.size(); ++i) {
      ExpectEq(Beg(walls[i]), from, "begin");
      ExpectEq(End(walls[i]), c.ends[i], "end");
      EXPECT_GT(std::hypot(End(walls[i]).x - Beg(walls[i]).x, End(walls[i]).y - Beg(walls[i]).y), 0.5)
          << "no wall of no length";
      from = c.ends[i];
    }
    EXPECT_EQ(LoggedChanges(), WallChanges(walls));
    ExpectInputClosed();
    // A case that made no wall has no step of its own to take back, so the undo is tried only
    // where walls exist. One undo must remove them together; with a step for each wall, a chain of
    // three would leave two.
    if (!walls.empty()) {
      DoUndoRedo(-1, &CurUndoLog().position);
      EXPECT_EQ(LiveCount(kWallType), 0) << "the walls kept form one step";
    }
  }
}

TEST_F(WallToolTest, RectanglesRunCounterClockwiseWhicheverCornerComesSecond) {
  struct Case {
    const char* name;
    int16_t method;
    // In the rotated cases the first point gives the edge's direction, not its length. With the
    // edge drawn to (4, 4) and the width point at (1, 5), the width point's foot on the line is
    // (3, 3), which becomes the edge's end, and the remaining (-2, 2) is the width.
    Pts pts;      // (rotated: the first edge's end, then) the opposite corner
    // The click stays the first corner, and the sense is kept by exchanging the second and fourth.
    // For the opposite corner (-5, 4), starting along x would give (-5, 0), (-5, 4), (0, 4), which
    // runs clockwise, so the walls go to (0, 4) first and reach (-5, 0) last.
    Pts corners;  // the four corners in the walls' order, from the click
  } const cases[] = {
      {"up and right", 2, {{5, 4}}, {{0, 0}, {5, 0}, {5, 4}, {0, 4}}},
      {"up and left", 2, {{-5, 4}}, {{0, 0}, {0, 4}, {-5, 4}, {-5, 0}}},
      {"down and left", 2, {{-5, -4}}, {{0, 0}, {-5, 0}, {-5, -4}, {0, -4}}},
      {"down and right", 2, {{5, -4}}, {{0, 0}, {0, -4}, {5, -4}, {5, 0}}},
      {"rotated, width to the left of the edge", 3, {{4, 4}, {1, 5}}, {{0, 0}, {3, 3}, {1, 5}, {-2, 2}}},
      {"rotated, width to the right of the edge", 3, {{4, 4}, {5, 1}}, {{0, 0}, {2, -2}, {5, 1}, {3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Run(c.method, {0, 0}, c.pts);
    const std::vector<int32_t> walls = LiveWalls();
    ASSERT_EQ(walls.size(), 4u);
    double area2 = 0.0;
    for (size_t i = 0; i < 4; ++i) {
      ExpectEq(Beg(walls[i]), c.corners[i], "begin");
      ExpectEq(End(walls[i]), c.corners[(i + 1) % 4], "end");
      EXPECT_EQ(W(walls[i]).endNode, W(walls[(i + 1) % 4]).begNode) << "joined at corner " << i + 1;
      // Adds up the cross products of each wall's ends, which gives twice the signed area,
      // positive when the walls run counter-clockwise. For the corners (0, 0), (5, 0), (5, 4), (0,
      // 4) the terms are 0, 20, 20 and 0, so 40.
      area2 += Beg(walls[i]).x * End(walls[i]).y - End(walls[i]).x * Beg(walls[i]).y;
      // Exactly one drawing is allowed here. The corners of a rectangle are known before its walls
      // are made, so they need no second drawing when a neighbour joins, as the walls of a chain
      // do.
      EXPECT_EQ(CountProbeDraws(kWallType, walls[i], false), 1);
    }
    EXPECT_GT(area2, 0.0) << "counter-clockwise";
    EXPECT_EQ(LoggedChanges(), WallChanges(walls)) << "logged in their order";
    ExpectInputClosed();
    DoUndoRedo(-1, &CurUndoLog().position);
    EXPECT_EQ(LiveCount(kWallType), 0) << "one step";
  }
}

TEST_F(WallToolTest, DegenerateOrCancelledRectanglesMakeNothing) {
  struct Case {
    const char* name;
    int16_t method;
    Pts pts;
    bool cancel;
  } const cases[] = {
      {"second corner on the first corner's pixel", 2, {{0.3, 0.2}}, false},
      {"a rectangle of no height", 2, {{5, 0}}, false},
      {"rectangle cancelled", 2, {}, true},
      {"rotated: edge ending on the first pixel", 3, {{0.2, -0.3}, {4, 4}}, false},
      {"rotated: width point on the edge's line", 3, {{4, 4}, {6, 6}}, false},
      {"rotated: width cancelled", 3, {{4, 4}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Run(c.method, {0, 0}, c.pts, c.cancel);
    ExpectNothingMade();
    ExpectInputClosed();
    // ExpectNothingMade sees the final state only. Looking through the draw log as well catches a
    // wall that was made, shown and then taken away again.
    for (const ProbeDraw& d : ProbeDraws()) EXPECT_TRUE(d.type != kWallType && d.type != kWall2Type);
  }
}

TEST_F(WallToolTest, TheOrderOfRectangleCornersFollowsTheOppositeCornerInTheRectanglesFrame) {
  // A rectangle along (0, 1): "right" is -x.
  const Coord dir{0, 2};
  struct Case {
    Coord opposite;
    // Whether the corners on either side of the opposite one change places. With the opposite
    // corner at (3, 5) the given order (0, 0), (0, 5), (3, 5), (3, 0) runs clockwise, so they do;
    // at (-3, 5) the same construction already runs counter-clockwise.
    bool exchanged;
  } const cases[] = {{{-3, 5}, false}, {{3, -5}, false}, {{3, 5}, true}, {{-3, -5}, true}};
  for (const Case& c : cases) {
    Coord corners[5] = {{0, 0}, {0, c.opposite.y}, c.opposite, {c.opposite.x, 0}, {0, 0}};
    OrderWallRectCorners(corners, dir);
    const Coord second = c.exchanged ? Coord{c.opposite.x, 0} : Coord{0, c.opposite.y};
    ExpectEq(corners[1], second, "second corner");
    ExpectEq(corners[2], c.opposite, "the opposite corner stays");
    // The first corner is the origin, so the two products that contain it are zero and are left
    // out. What remains is twice the signed area: for (-3, 5) it is 15 + 15 = 30.
    const double area2 = corners[1].x * corners[2].y - corners[2].x * corners[1].y +
                         corners[2].x * corners[3].y - corners[3].x * corners[2].y;
    EXPECT_GT(area2, 0.0);
  }
}

TEST_F(WallToolTest, Wall2ChainsAndRectanglesAlternateTheThicknessPair) {
  SetWall2Switch(1);
  Wall2Settings& set = ToolDefaults().wall2;
  set.begThick = 0.3;
  set.endThick = 0.1;
  struct Case {
    const char* name;
    int16_t method;
    Pts pts;
    size_t walls;
  } const cases[] = {
      {"chain of three", 1, {{5, 0}, {5, 4}, {0, 4}, {0, 4}}, 3},
      {"rectangle", 2, {{5, 4}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.method, {0, 0}, c.pts);
    std::vector<int32_t> made;
    for (int32_t i = 1; i <= Count(kWall2Type); ++i) {
      if (GetElemRec(kWall2Type, i)->state > 0) made.push_back(i);
    }
    ASSERT_EQ(made.size(), c.walls);
    EXPECT_EQ(LiveCount(kWallType), 0) << "no Wall records in this mode";
    for (size_t i = 0; i < made.size(); ++i) {
      const Wall2 w = W2(made[i]);
      // The pair turns from wall to wall so that the thickness agrees at the joints: the first
      // wall runs from 0.3 to 0.1 and the second from 0.1 to 0.3. A rectangle has an even number
      // of walls, so it also closes with 0.3 meeting 0.3.
      EXPECT_EQ(w.begThick, i % 2 == 0 ? 0.3 : 0.1) << "wall " << i + 1;
      EXPECT_EQ(w.endThick, i % 2 == 0 ? 0.1 : 0.3) << "wall " << i + 1;
      EXPECT_EQ(w.forwardFlag, 1);
      // Joined Wall2s are drawn again as their neighbours come.
      EXPECT_GE(CountProbeDraws(kWall2Type, made[i], false), 1);
    }
    EXPECT_EQ(LoggedChanges(), WallChanges(made, kWall2Change));
    // The input turns the pair in the settings themselves while it runs, so it has to be put back
    // at the end. The two cases cover both situations, an odd number of walls (three) and an even
    // one (four).
    EXPECT_EQ(set.begThick, 0.3) << "the settings get their own pair back";
    EXPECT_EQ(set.endThick, 0.1);
    ExpectInputClosed();
    DoUndoRedo(-1, &CurUndoLog().position);
    EXPECT_EQ(LiveCount(kWall2Type), 0);
  }
}

TEST_F(WallToolTest, ThePairComesBackWhenTheWall2SwitchIsTurnedOffDuringTheInput) {
  SetWall2Switch(1);
  ToolDefaults().wall2.begThick = 0.3;
  ToolDefaults().wall2.endThick = 0.1;
  // While the second point is asked (the turned pair in the settings) the switch goes off.
  pointscript::BeforeStep() = [] {
    // The hook runs before the point is given and records afterwards, so a size of 1 means the
    // first step is over and the second is waiting. The first wall is already a Wall2 by then, and
    // the two that follow are made with the switch off.
    if (SeenAtSteps().size() == 1) SetWall2Switch(0);
    RecordStep();
  };
  Run(1, {0, 0}, {{5, 0}, {5, 4}, {0, 4}}, true);
  EXPECT_EQ(LiveCount(kWall2Type), 1);
  EXPECT_EQ(LiveCount(kWallType), 2) << "Wall records from then on";
  EXPECT_EQ(ToolDefaults().wall2.begThick, 0.3);
  EXPECT_EQ(ToolDefaults().wall2.endThick, 0.1);
}

TEST_F(WallToolTest, TheRubberShowsTheWallAboutToBeMadeAndThePromptOfEachStep) {
  // Wall mode, chain: the wall outline with the wall settings, prompt 522/2 at every point.
  ToolDefaults().wall.refKind = 2;
  Run(1, {0, 0}, {{5, 0}, {5, 4}}, true);
  // Two points and the cancel make three steps, since the request that the cancel answers is
  // recorded as well.
  ASSERT_EQ(SeenAtSteps().size(), 3u);
  for (const Seen& s : SeenAtSteps()) {
    EXPECT_EQ(s.wallOutline, 1);
    EXPECT_EQ(s.rubber.wallToolKind, 0);
    EXPECT_EQ(s.rubber.refKind, 2);
    EXPECT_EQ(s.rubber.thick, 0.3);
    EXPECT_EQ(s.rubber.offset, 0.1);
    EXPECT_EQ(s.prompt.listId, 522);
    EXPECT_EQ(s.prompt.index, 2);
  }

  // Wall2 mode, chain: the pair of the wall being drawn, turned for every second wall.
  SeenAtSteps().clear();
  SetWall2Switch(1);
  ToolDefaults().wall2.begThick = 0.3;
  ToolDefaults().wall2.endThick = 0.1;
  Run(1, {20, 20}, {{25, 20}, {25, 24}}, true);
  ASSERT_EQ(SeenAtSteps().size(), 3u);
  // The thickness at the begin of the wall being drawn at each step. The third step is back at
  // 0.3, because two walls have turned the pair twice.
  const double begs[] = {0.3, 0.1, 0.3};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(SeenAtSteps()[i].rubber.wallToolKind, 1);
    EXPECT_EQ(SeenAtSteps()[i].rubber.begThick, begs[i]) << "step " << i;
    EXPECT_EQ(SeenAtSteps()[i].rubber.endThick, begs[i] == 0.3 ? 0.1 : 0.3) << "step " << i;
  }
  SetWall2Switch(0);

  // Rotated rectangle: its first edge as a plain line under prompt 522/1, the width with the wall
  // outline under prompt 522/3; the rectangle asks no second point and shows 522/3 only.
  struct Case {
    int16_t method;
    Pts pts;
    std::vector<std::pair<int16_t, uint8_t>> steps;  // prompt index, wall outline flag
  } const cases[] = {
      {3, {{4, 4}, {1, 5}}, {{1, 0}, {3, 1}}},
      {2, {{5, 4}}, {{3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    SeenAtSteps().clear();
    Run(c.method, {40, 40}, c.pts);
    ASSERT_EQ(SeenAtSteps().size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(SeenAtSteps()[i].prompt.listId, 522);
      EXPECT_EQ(SeenAtSteps()[i].prompt.index, c.steps[i].first) << "step " << i;
      EXPECT_EQ(SeenAtSteps()[i].wallOutline, c.steps[i].second) << "step " << i;
    }
  }
  ExpectInputClosed();
}

TEST_F(WallToolTest, CurvedWallsFromEachArcInput) {
  struct Case {
    const char* name;
    int16_t method;
    Coord click;
    // The end point gives only a direction from the centre. With a radius of 50, a click at (0,
    // 80) ends the wall at (0, 50), and one at (0, -60) ends it at (0, -50).
    Pts pts;
    Coord beg, end;
    // The sweep is counted counter-clockwise from begin to end. The clockwise input goes from (50,
    // 0) through (0, -50) and (-50, 0) to (0, 50), three quarters of a turn, so the wall is stored
    // from (0, 50) to (50, 0) with the same positive sweep of 3 * kPi / 2.
    double sweep;
  } const cases[] = {
      {"from the centre: radius point, then end", 4, {0, 0}, {{50, 0}, {0, 80}}, {50, 0}, {0, 50}, kPi / 2},
      {"from the centre, going round the long way", 4, {0, 0}, {{50, 0}, {0, -50}}, {50, 0}, {0, -50}, 3 * kPi / 2},
      {"three points of the circle, then the end", 5, {50, 0}, {{0, 50}, {-50, 0}, {0, -60}}, {50, 0}, {0, -50},
       3 * kPi / 2},
      {"three points turning clockwise: made from the end", 5, {50, 0}, {{0, -50}, {-50, 0}, {0, 50}}, {0, 50},
       {50, 0}, 3 * kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Run(c.method, c.click, c.pts);
    const std::vector<int32_t> walls = LiveWalls();
    ASSERT_EQ(walls.size(), 1u);
    const Wall w = W(walls[0]);
    EXPECT_NEAR(Beg(walls[0]).x, c.beg.x, 1e-9);
    EXPECT_NEAR(Beg(walls[0]).y, c.beg.y, 1e-9);
    EXPECT_NEAR(End(walls[0]).x, c.end.x, 1e-9);
    EXPECT_NEAR(End(walls[0]).y, c.end.y, 1e-9);
    EXPECT_NEAR(w.arcAngle, c.sweep, 1e-9);
    EXPECT_EQ(w.head.group, 0) << "a single curved wall is not grouped";
    EXPECT_EQ(CountProbeDraws(kWallType, walls[0], false), 1);
    EXPECT_EQ(LoggedChanges(), WallChanges(walls));
    ExpectInputClosed();
  }
}

// MakeArcWall makes no wall when begin and end coincide, so a closed circle needs two arcs. It is
// divided at the point opposite the begin, here (-50, 0), which gives each half a sweep of kPi.
TEST_F(WallToolTest, ACurvedWallEndingAtItsBeginIsTwoHalfCirclesGroupedInOneStep) {
  if (!GroupOption()) ToggleGroupOption(true);
  struct Case {
    const char* name;
    int16_t method;
    Coord click;
    Pts pts;
  } const cases[] = {
      {"from the centre", 4, {0, 0}, {{50, 0}, {90, 0}}},
      {"three points, end on the first", 5, {50, 0}, {{0, 50}, {-50, 0}, {50, 0}}},
      {"circle through three picks", 6, {50, 0}, {{0, 50}, {-50, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Has to follow SetUp: the TearDown above has just switched grouping off, so the call before
    // the loop does not carry over into the cases.
    if (!GroupOption()) ToggleGroupOption(true);
    Run(c.method, c.click, c.pts);
    const std::vector<int32_t> walls = LiveWalls();
    ASSERT_EQ(walls.size(), 2u);
    const Wall a = W(walls[0]), b = W(walls[1]);
    ExpectEq(Beg(walls[0]), {50, 0}, "first half's begin");
    ExpectEq(End(walls[0]), {-50, 0}, "first half ends opposite");
    ExpectEq(Beg(walls[1]), {-50, 0}, "second half's begin");
    ExpectEq(End(walls[1]), {50, 0}, "second half ends at the begin");
    EXPECT_NEAR(a.arcAngle, kPi, 1e-9);
    EXPECT_NEAR(b.arcAngle, kPi, 1e-9);
    EXPECT_EQ(a.endNode, b.begNode) << "joined opposite";
    EXPECT_EQ(b.endNode, a.begNode) << "and where the circle closes";
    EXPECT_NE(a.head.group, 0);
    EXPECT_EQ(a.head.group, b.head.group) << "one group";
    EXPECT_NE(FindGroupRecById(a.head.group), 0);
    const Changes changes = LoggedChanges();
    ASSERT_GE(changes.size(), 2u);
    // Grouping is on, so the log may go on after the two walls. Only its first two entries are
    // compared, which still fixes the order of the halves.
    EXPECT_EQ(Changes(changes.begin(), changes.begin() + 2), WallChanges(walls));
    ExpectInputClosed();
    DoUndoRedo(-1, &CurUndoLog().position);
    EXPECT_EQ(LiveCount(kWallType), 0) << "one undo takes both halves";
    DoUndoRedo(1, &CurUndoLog().position);
    EXPECT_EQ(LiveCount(kWallType), 2);
  }
}

TEST_F(WallToolTest, AFullCircleOfWall2sRunsItsSecondHalfBackwards) {
  SetWall2Switch(1);
  ToolDefaults().wall2.begThick = 0.3;
  ToolDefaults().wall2.endThick = 0.1;
  Run(4, {0, 0}, {{50, 0}, {90, 0}});
  // The records are read by index below, which works because this is the first input in a fresh
  // database and its two Wall2s take the indices 1 and 2.
  ASSERT_EQ(LiveCount(kWall2Type), 2);
  const Wall2 a = W2(1), b = W2(2);
  EXPECT_EQ(a.forwardFlag, 1);
  EXPECT_EQ(a.begThick, 0.3);
  EXPECT_EQ(a.endThick, 0.1);
  EXPECT_EQ(b.forwardFlag, 0) << "entered backwards";
  EXPECT_EQ(b.begThick, 0.1) << "the thickness meets the first half's end";
  EXPECT_EQ(b.endThick, 0.3);
  EXPECT_NEAR(a.arcAngle, kPi, 1e-9);
  EXPECT_NEAR(b.arcAngle, kPi, 1e-9);
  EXPECT_EQ(LoggedChanges(), WallChanges({1, 2}, kWall2Change));
}

TEST_F(WallToolTest, MakeArcWallTurnsCounterClockwiseFromItsBegin) {
  struct Case {
    const char* name;
    Coord beg, end;
    bool clockwise;
    // The difference of the two angles, brought into the positive range: from (0, -10) to (10, 0)
    // it goes from -90 to 0 degrees, a quarter, and from (0, 10) to (10, 0) from 90 on to 360,
    // three quarters. Ends only 0.00005 apart count as one point and give no wall.
    double sweep;  // -1: no wall
  } const cases[] = {
      {"a quarter", {10, 0}, {0, 10}, false, kPi / 2},
      {"three quarters", {0, 10}, {10, 0}, false, 3 * kPi / 2},
      {"the flag keeps the sense", {10, 0}, {0, 10}, true, kPi / 2},
      {"across the zero angle", {0, -10}, {10, 0}, false, kPi / 2},
      {"begin on the end", {10, 0}, {10.00005, 0}, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The walls of earlier cases stay in the table during this loop, so a refusal is recognised by
    // an unchanged count rather than by a count of zero.
    const int32_t before = LiveCount(kWallType);
    const int32_t ind = MakeArcWall({0, 0}, c.beg, c.end, c.clockwise);
    if (c.sweep < 0) {
      EXPECT_EQ(ind, 0);
      EXPECT_EQ(LiveCount(kWallType), before);
      continue;
    }
    ASSERT_NE(ind, 0);
    EXPECT_NEAR(W(ind).arcAngle, c.sweep, 1e-9);
    ExpectEq(Beg(ind), c.beg, "begin");
    // Logging and drawing are left to the caller, which can thus make both halves of a circle,
    // join them and only then show them. Code that calls MakeArcWall directly has to do both
    // itself.
    EXPECT_TRUE(LoggedChanges().empty()) << "neither logged";
    EXPECT_EQ(CountProbeDraws(kWallType, ind, false), 0) << "nor drawn";
  }
  // For a Wall2 the flag means it was entered backwards.
  SetWall2Switch(1);
  ToolDefaults().wall2.endThick = 0.4;
  const int32_t ind = MakeArcWall({0, 0}, {10, 0}, {0, 10}, true);
  ASSERT_NE(ind, 0);
  EXPECT_EQ(W2(ind).forwardFlag, 0);
  // Entered backwards, the wall takes the pair exchanged, so the end thickness of the settings,
  // 0.4, appears at its begin.
  EXPECT_EQ(W2(ind).begThick, 0.4);
  EXPECT_NEAR(W2(ind).arcAngle, kPi / 2, 1e-9);
}

TEST_F(WallToolTest, ACancelledCurvedWallOpensNoStepAndKeepsTheRedo) {
  // A wall made and undone: its redo must survive inputs that make nothing.
  Run(0, {0, 0}, {{5, 0}});
  ASSERT_EQ(LiveCount(kWallType), 1);
  DoUndoRedo(-1, &CurUndoLog().position);
  ASSERT_EQ(LiveCount(kWallType), 0);
  // Read after the undo, while the undone step is still held for a redo. Opening a new step would
  // discard that redo, so the inputs below must leave this number as it is.
  const int32_t logged = CurUndoLog().count;
  struct Case {
    const char* name;
    int16_t method;
    Pts pts;
  } const cases[] = {
      {"radius point cancelled", 4, {}},
      {"end point cancelled", 4, {{50, 0}}},
      {"radius point on the centre", 4, {{0, 0}, {0, 50}}},
      {"three points in a line", 5, {{10, 0}, {20, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cancel stands behind the points of every case, so an input that goes on asking after its
    // last point ends without a wall.
    Run(c.method, {0, 0}, c.pts, true);
    EXPECT_EQ(CurUndoLog().count, logged) << "no step opened";
    EXPECT_EQ(LiveCount(kWallType), 0);
    ExpectInputClosed();
  }
  DoUndoRedo(1, &CurUndoLog().position);
  EXPECT_EQ(LiveCount(kWallType), 1) << "the redo is still there";
}

TEST_F(WallToolTest, TheTangentChainMakesStraightAndCurvedWallsInOneStep) {
  // Three points give two walls, because (10, 0) ends none of them. The straight wall ends at (20,
  // 0) heading along x, and the arc from there to (40, 20) has its centre at (20, 20) and radius
  // 20, which makes its sweep a quarter turn.
  Run(7, {0, 0}, {{10, 0}, {20, 0}, {40, 20}}, true);
  const std::vector<int32_t> walls = LiveWalls();
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_EQ(W(walls[0]).arcAngle, 0.0) << "along the tangent: straight";
  EXPECT_NEAR(W(walls[1]).arcAngle, kPi / 2, 1e-9) << "off it: an arc tangent to the first wall";
  ExpectEq(Beg(walls[1]), {20, 0}, "the arc begins where the straight wall ends");
  EXPECT_EQ(W(walls[0]).endNode, W(walls[1]).begNode);
  EXPECT_EQ(LoggedChanges(), WallChanges(walls));
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveCount(kWallType), 0);
}

TEST_F(WallToolTest, TheTracingKeyMakesWallsAlongTheClickedFill) {
  const int32_t fill = AddFill({{0, 0}, {6, 0}, {6, 4}, {0, 4}});
  struct Case {
    const char* name;
    uint8_t wall2;
    int32_t walls;
    int32_t wall2s;
  } const cases[] = {{"walls along its contour", 0, 4, 0}, {"a polygon Wall2 in the Wall2 mode", 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWall2Switch(c.wall2);
    // The hit is planted by hand for the tracing key to follow. It is set again for each case, so
    // neither depends on what the previous Run left there.
    CursorHit() = SelItem{22, 0, 1, fill};
    // Points queued for a chain are never asked for.
    Run(1, {3, 0}, {{9, 9}, {9, 12}}, false, true);
    EXPECT_EQ(LiveCount(kWallType), c.walls);
    EXPECT_EQ(LiveCount(kWall2Type), c.wall2s);
    EXPECT_TRUE(SeenAtSteps().empty()) << "no point input ran";
    const int32_t made = c.walls + c.wall2s;
    EXPECT_EQ(static_cast<int32_t>(LoggedChanges().size()), made);
    // The walls are removed by an undo instead of a restart of the fixture, because the fill was
    // added once before the loop and its index has to stay valid for the second case.
    DoUndoRedo(-1, &CurUndoLog().position);
    EXPECT_EQ(LiveCount(kWallType) + LiveCount(kWall2Type), 0) << "one step";
    ExpectInputClosed();
  }
  SetWall2Switch(0);
  // With nothing under the click the tracing key makes nothing.
  CursorHit() = SelItem{};
  Run(1, {30, 30}, {{40, 30}}, false, true);
  EXPECT_EQ(LiveCount(kWallType), 0);
}

TEST_F(WallToolTest, AutomaticGroupingJoinsTheWallsOfOneInputButNeverASingleWall) {
  if (!GroupOption()) ToggleGroupOption(true);
  struct Case {
    const char* name;
    int16_t method;
    Pts pts;
    bool cancel;
    size_t walls;
    bool grouped;
  } const cases[] = {
      {"chain", 1, {{5, 0}, {5, 4}}, true, 2, true},
      {"rectangle", 2, {{5, 4}}, false, 4, true},
      {"chain of one wall", 1, {{5, 0}}, true, 1, false},
      {"single wall", 0, {{5, 0}}, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (!GroupOption()) ToggleGroupOption(true);
    Run(c.method, {0, 0}, c.pts, c.cancel);
    const std::vector<int32_t> walls = LiveWalls();
    ASSERT_EQ(walls.size(), c.walls);
    const int32_t group = W(walls[0]).head.group;
    if (c.grouped) {
      EXPECT_NE(group, 0);
      for (int32_t w : walls) EXPECT_EQ(W(w).head.group, group);
      EXPECT_NE(FindGroupRecById(group), 0);
    } else {
      EXPECT_EQ(group, 0);
      // Looks at the group table as well, since a group record could have been made without the
      // wall being entered in it.
      EXPECT_EQ(LiveCount(kGroupType), 0);
    }
  }
}

TEST_F(WallToolTest, RefusalsMakeNothing) {
  struct Case {
    const char* name;
    void (*arrange)();
    int16_t method;
  } const cases[] = {
      {"wall layer refused", [] { ToolDefaults().wall.layer = 55; }, 1},
      {"Wall2 layer refused in the Wall2 mode",
       [] {
         SetWall2Switch(1);
         ToolDefaults().wall2.layer = 55;
       },
       1},
      {"label layer refused while labelling",
       [] {
         SetAutoLabel(kAutoLabelWalls, true);
         ToolDefaults().label.layer = 55;
       },
       4},
      {"no coordinate buffer",
       [] {
         tb::SetMemFaultHook([](tb::MemCall call, tb::Size requested) {
           // Fails just one request, the cleared handle of ten coordinate entries, and lets other
           // allocations through. The size has to match what the input asks for: if the buffer's
           // first size changes, the hook catches nothing and the chain makes its walls.
           return call == tb::MemCall::kNewHandleClear && requested == 10 * kCoordBufEntrySize ? tb::MemFault::kFail
                                                                                                : tb::MemFault::kNone;
         });
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const int32_t logged = CurUndoLog().count;
    c.arrange();
    // A layer dialog is left unanswered (cancel).
    Run(c.method, {0, 0}, {{5, 0}, {5, 4}}, true);
    // Taken out before the checks, so that neither they nor the next case run with failing memory.
    // For the cases that set no hook the call changes nothing.
    tb::SetMemFaultHook(nullptr);
    ExpectNothingMade();
    EXPECT_TRUE(SeenAtSteps().empty()) << "no point was asked";
    EXPECT_EQ(CurUndoLog().count, logged);
    ExpectInputClosed();
  }
}

TEST_F(WallToolTest, OnlyTheFloorPlanTakesWalls) {
  tb::GrafPtr port = reinterpret_cast<tb::GrafPtr>(tb::FrontWindow());
  ASSERT_NE(port, nullptr);
  UnlistPort(port);
  ListPortAsWindow(port, 22);  // a section window
  SetCurWin(port);
  // The same click, points and cancel make two walls in the floor plan, so an empty result here
  // comes from the kind of window and not from the script.
  Run(1, {0, 0}, {{5, 0}, {5, 4}}, true);
  ExpectNothingMade();
  EXPECT_TRUE(SeenAtSteps().empty());
}

TEST_F(WallToolTest, AWallThatCannotBeHadLeavesNothingHalfMadeAndTheChainGoesOn) {
  // The node table cannot grow beyond its first 50 nodes: the 26th wall finds no nodes.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    // Fails the one request that would enlarge the table to 100 node records. A new wall takes two
    // nodes, so 25 walls use up the first 50, although joined neighbours share a node afterwards.
    return requested == 100 * kNodeRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  Pts pts;
  // A zigzag that moves 5 along x with y changing between 5 and 0, so no point falls on the
  // previous one's pixel, which would end the chain before the table is full.
  for (int i = 1; i <= 28; ++i) pts.push_back(Coord{i * 5.0, (i % 2) * 5.0});
  Run(1, {0, 0}, pts, true);
  tb::SetMemFaultHook(nullptr);
  const std::vector<int32_t> walls = LiveWalls();
  ASSERT_EQ(walls.size(), 25u);
  for (int32_t w : walls) {
    ASSERT_GE(W(w).begNode, 1);
    ASSERT_LE(W(w).endNode, Count(kNodeType));
    EXPECT_GT(N(W(w).begNode).useCount, 0);
    EXPECT_GT(N(W(w).endNode).useCount, 0);
  }
  EXPECT_EQ(SeenAtSteps().size(), pts.size() + 1) << "every further point was still asked";
  EXPECT_EQ(LoggedChanges(), WallChanges(walls)) << "only the walls made are logged";
  ExpectInputClosed();
  DoUndoRedo(-1, &CurUndoLog().position);
  EXPECT_EQ(LiveCount(kWallType), 0);
}

TEST_F(WallToolTest, StartUpInstallsTheWallTool) {
  // Empties the routine table first, so the pointer found below must have been put there by
  // InstallLayerServices and cannot be left over from earlier.
  ResetToolDispatch();
  InstallLayerServices();
  EXPECT_EQ(ToolRoutines().inputWall, &InputWall);
}

}  // namespace

}  // namespace wall_tool_test
