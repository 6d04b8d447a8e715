// The arc and circle tool, driven through the event loop's nested point input with scripted points:
// each input method, the kind of element it makes (arc or circle, with its change code), the
// counter-clockwise storing of arcs entered clockwise, ellipse frames, the refusals and cancels that
// make nothing, the records' fields and arrows, and the tangent circle's picks and solutions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "shell/main_loop.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/arc_tool.h"
#include "tools/input_services.h"
#include "tools/loop_tools.h"
#include "tools/point_script.h"
#include "tools/rubber_band.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_startup.h"
#include "windows/info_box.h"
#include "windows/loop_windows.h"
#include "windows/window_updates.h"

namespace arc_tool_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;

constexpr double kPi = 3.141592653589793;

// Each test sets the tool's method and defaults, queues the points the tool will ask for, calls
// InputArcCirc with the first click, and then reads the element tables and the undo log. Some
// tests call NewArc, NewCirc or the tangent solver directly instead.
class ArcToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(22);
    ResetToolDefaults();
    ResetToolDispatch();
    // These routines and methods are global; clearing them here and in TearDown keeps a lambda
    // installed by one test from being called in another.
    ArcChainRoutines() = ArcChainInputs{};
    GetToolMethods() = ToolMethods{};
    SetUnIdCounter(100);
  }
  void TearDown() override {
    // The window closes before the base class takes down the database under it.
    window_.Close();
    ResetToolDispatch();
    ArcChainRoutines() = ArcChainInputs{};
    ResetToolDefaults();
    UndoFixture::TearDown();
  }

  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  // Returns a copy, so it stays valid when a later element makes the table grow. Circles are read
  // through the same Arc layout as arcs.
  static Arc Rec(ElemTypeCode type, int32_t ind) {
    Arc a;
    std::memcpy(&a, GetElemRec(type, ind), sizeof a);
    return a;
  }
  // The change entries of the undo log (code, value), step markers left out.
  static std::vector<std::pair<int16_t, int32_t>> Changes() {
    std::vector<std::pair<int16_t, int32_t>> out;
    const UndoLogRec& log = CurUndoLog();
    for (int32_t i = 0; i < log.count; ++i) {
      UndoEntry e{};
      if (GetUndoEntry(i, &e) && e.code != kStepBegCode && e.code != kStepEndCode) out.emplace_back(e.code, e.value);
    }
    return out;
  }
  // The click is the first point and is passed directly; pts are the answers to the nested input
  // that follows. Points the tool did not ask for are dropped at the end, so that they cannot
  // answer the next run.
  static void Run(int16_t method, Coord click, std::initializer_list<Coord> pts) {
    GetToolMethods().arcMethod = method;
    for (const Coord& p : pts) Give(p);
    InputArcCirc(click);
    Pending().clear();
  }
  static void ExpectNear(Coord got, Coord want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  }

  pointscript::PlanInputWindow window_;
};

// Method 0 takes the centre, a point that sets the radius and begin angle, and an end of which
// only the direction counts.
TEST_F(ArcToolTest, CentreMethodMakesAnArcOrAFullCircle) {
  ArcSettings& set = ToolDefaults().arc;
  set.pen = 4;
  set.layer = 1;
  set.lineType = 3;
  std::strcpy(ToolDefaults().lineIdText, "A-1");
  // The end on the radius point's direction closes the circle.
  Run(0, {100, 100}, {{140, 100}, {180, 100}});
  // The radius is 140 - 100 = 40; the end at (180, 100) has the same direction, so the sweep
  // closes although it is 80 away.
  ASSERT_EQ(Count(kCircType), 1);
  EXPECT_EQ(Count(kArcType), 0);
  const Arc c = Rec(kCircType, 1);
  ExpectNear(c.centre, {100, 100}, "centre");
  EXPECT_DOUBLE_EQ(c.radius, 40.0);
  EXPECT_EQ(c.axisRatio, 1.0) << "ratio";
  EXPECT_EQ(c.elliptic, 0) << "no ellipse";
  // The state byte of a finished element carries the pen number set above.
  EXPECT_EQ(c.head.state, 4);
  EXPECT_EQ(c.lineType, 3);
  EXPECT_STREQ(c.text, "A-1");
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kCircChange, 1}}));
  // Making the element counts the id text on, so the next one would get A-2.
  EXPECT_STREQ(ToolDefaults().lineIdText, "A-2");

  // A quarter: from the radius point counter-clockwise to the end, which is pulled onto the circle.
  Run(0, {100, 100}, {{140, 100}, {100, 180}});
  ASSERT_EQ(Count(kArcType), 1);
  const Arc a = Rec(kArcType, 1);
  ExpectNear(a.beg, {140, 100}, "begin");
  // The end was given at distance 80 and is stored at 40 in the same direction, straight up from
  // the centre, which gives the end angle of pi/2.
  ExpectNear(a.end, {100, 140}, "end on the circle");
  EXPECT_DOUBLE_EQ(a.radius, 40.0);
  EXPECT_NEAR(a.begAng, 0.0, 1e-12);
  EXPECT_NEAR(a.endAng, kPi / 2.0, 1e-12);
  EXPECT_EQ(a.axisRatio, 1.0);
  // Arcs and circles are numbered in tables of their own, so this is index 1 again, and the change
  // code tells the two apart.
  EXPECT_EQ(Changes().back(), (std::pair<int16_t, int32_t>{kArcChange, 1}));
}

// Method 1 takes three points that fix the circle and a fourth that fixes where the arc ends. The
// clockwise case runs from 180 degrees through 90 and 0 to 270, so it is stored with begin and end
// exchanged.
TEST_F(ArcToolTest, ThreePointArcsAreStoredCounterClockwise) {
  struct Case {
    const char* name;
    Coord p2, p3, end;
    Coord beg, stored;  // the stored begin and end
    bool reversed;
  } const cases[] = {
      // Through (150, 150) from (100, 100): the circle of centre (150, 100), radius 50.
      {"counter-clockwise", {150, 50}, {200, 100}, {150, 150}, {100, 100}, {150, 150}, false},
      {"clockwise", {150, 150}, {200, 100}, {150, 50}, {150, 50}, {100, 100}, true},
  };
  ToolDefaults().arcArrow.head.state = 1;  // an arrow at the begin end
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(1, {100, 100}, {c.p2, c.p3, c.end});
    // Each case adds one arc, so the running count is also the new record's index.
    ASSERT_EQ(Count(kArcType), ++n);
    const Arc a = Rec(kArcType, n);
    ExpectNear(a.centre, {150, 100}, "centre");
    EXPECT_NEAR(a.radius, 50.0, 1e-9);
    ExpectNear(a.beg, c.beg, "begin");
    ExpectNear(a.end, c.stored, "end");
    // Counter-clockwise from begin to end: three quarters of the circle either way.
    const double sweep = std::fmod(a.endAng - a.begAng + 2 * kPi, 2 * kPi);
    // Adding a full turn before fmod keeps the sweep positive: from 270 to 180 degrees the
    // difference is -90, which becomes 270.
    EXPECT_NEAR(sweep, 1.5 * kPi, 1e-9);
    ASSERT_GT(a.arrow, 0);
    const Arrow* arrow = reinterpret_cast<const Arrow*>(GetElemRec(kArrowType, a.arrow));
    // State 1 marks the begin end and 2 the other, so exchanging the arc's ends has to exchange
    // the arrow's as well.
    EXPECT_EQ(arrow->head.state, c.reversed ? 2 : 1) << "the arrow stays at the point where the input began";
  }
}

// Points on one line are refused with a beep, as no circle passes through them; a point on the
// same pixel as the one before it ends the input silently.
TEST_F(ArcToolTest, ThreePointRefusalsMakeNothing) {
  const int32_t beeps = tb::GetSysBeepCount();
  struct Case {
    const char* name;
    std::vector<Coord> pts;
    int32_t beeps;
  } const cases[] = {
      {"collinear", {{150, 100}, {200, 100}}, 1},
      {"second on the first's pixel", {{100.3, 100.2}}, 0},
      {"third on the second's pixel", {{150, 150}, {150.2, 150}}, 0},
  };
  // The beep counter runs on through all cases, so the expected value is accumulated from its
  // reading at the start.
  int32_t expectBeeps = beeps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same steps as Run, which takes an initializer list and so cannot be given the vector of
    // a case.
    GetToolMethods().arcMethod = 1;
    for (const Coord& p : c.pts) Give(p);
    InputArcCirc({100, 100});
    Pending().clear();
    expectBeeps += c.beeps;
    EXPECT_EQ(tb::GetSysBeepCount(), expectBeeps);
  }
  EXPECT_EQ(Count(kArcType) + Count(kCircType), 0);
  EXPECT_TRUE(Changes().empty());
}

// Cancels each method at one or more stages; method 1, for instance, after none, one and two
// points beyond the click.
TEST_F(ArcToolTest, CancelledInputsMakeNothing) {
  struct Case {
    int16_t method;
    std::vector<Coord> given;  // then one cancel
  } const cases[] = {{0, {}}, {0, {{140, 100}}}, {1, {}}, {1, {{150, 50}}}, {1, {{150, 50}, {200, 100}}},
                     {2, {}}, {2, {{150, 50}}}, {4, {}}, {5, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "method " << c.method << " after " << c.given.size());
    GetToolMethods().arcMethod = c.method;
    for (const Coord& p : c.given) Give(p);
    // Queued behind the points, so the cancel answers the first request that they leave open.
    Cancel();
    InputArcCirc({100, 100});
    Pending().clear();
  }
  EXPECT_EQ(Count(kArcType) + Count(kCircType), 0);
  EXPECT_TRUE(Changes().empty());
}

// The same three points as in the counter-clockwise case of method 1, but no end point is asked
// for. All three lie 50 from (150, 100).
TEST_F(ArcToolTest, TangentMethodOfThreePointsMakesTheCircleThroughThem) {
  Run(2, {100, 100}, {{150, 50}, {200, 100}});
  ASSERT_EQ(Count(kCircType), 1);
  EXPECT_EQ(Count(kArcType), 0) << "always a full circle";
  const Arc c = Rec(kCircType, 1);
  ExpectNear(c.centre, {150, 100}, "centre");
  EXPECT_NEAR(c.radius, 50.0, 1e-9);
  EXPECT_EQ(Changes(), (std::vector<std::pair<int16_t, int32_t>>{{kCircChange, 1}}));
}

// Method 4 spans the frame from corner to corner, method 5 from the centre to a corner. The radius
// is half the width, even when the height is larger, and the ratio is half width over half height:
// (100, 100) to (180, 140) gives 40 and 40 / 20 = 2, while (110, 140) about (100, 100) gives 10
// and 10 / 40 = 0.25.
TEST_F(ArcToolTest, EllipseFramesGiveCirclesOrEllipses) {
  struct Case {
    const char* name;
    int16_t method;
    Coord click, pt;
    bool made;
    Coord centre;
    double radius, ratio;
    uint8_t ellipse;
  } const cases[] = {
      {"square from a corner", 4, {100, 100}, {160, 160}, true, {130, 130}, 30.0, 1.0, 0},
      {"wide from a corner", 4, {100, 100}, {180, 140}, true, {140, 120}, 40.0, 2.0, 1},
      {"tall about the centre", 5, {100, 100}, {110, 140}, true, {100, 100}, 10.0, 0.25, 1},
      {"no height", 4, {100, 100}, {180, 100}, false, {}, 0, 0, 0},
      {"no width", 5, {100, 100}, {100, 160}, false, {}, 0, 0, 0},
  };
  int32_t made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.method, c.click, {c.pt});
    if (!c.made) {
      // A frame without width or height has no usable ratio, so the count must stay where the
      // cases before left it.
      EXPECT_EQ(Count(kCircType), made);
      continue;
    }
    ASSERT_EQ(Count(kCircType), ++made);
    const Arc e = Rec(kCircType, made);
    ExpectNear(e.centre, c.centre, "centre");
    EXPECT_DOUBLE_EQ(e.radius, c.radius);
    EXPECT_EQ(e.axisRatio, c.ratio);
    EXPECT_EQ(e.elliptic, c.ellipse);
    EXPECT_EQ(e.wholeFigure, 1) << "a whole circle or ellipse";
    EXPECT_EQ(e.clockwise, 0);
  }
  EXPECT_EQ(Count(kArcType), 0);
}

TEST_F(ArcToolTest, ChainMethodAndTracingKeyGoToTheChainInput) {
  // Static, because the lambdas below capture nothing and still have to reach it; it is cleared
  // since it would outlive a repeated run of the test.
  static std::vector<int16_t> calls;
  calls.clear();
  GetToolMethods().arcMethod = 3;
  InputArcCirc({100, 100});  // nothing installed: nothing happens
  ArcChainRoutines().inputLineArcChain = [](Coord, int16_t tool) { calls.push_back(tool); };
  // The sign tells the two routes apart in the one list: chain input records the tool as it is,
  // tracing records it negated.
  ArcChainRoutines().traceElemWithLines = [](int16_t tool) { calls.push_back(static_cast<int16_t>(-tool)); };
  InputArcCirc({100, 100});
  LoopTools().key54 = true;
  // Method 0 would ask for points; the key takes precedence over it and leads to tracing.
  GetToolMethods().arcMethod = 0;
  InputArcCirc({100, 100});
  // Two entries for three calls: the first, made with no routine installed, leaves no trace.
  EXPECT_EQ(calls, (std::vector<int16_t>{22, -22}));
  GetToolMethods().arcMethod = 9;  // no such method
  // The key has to be off again, or the call would go to tracing before the method is looked at.
  LoopTools().key54 = false;
  InputArcCirc({100, 100});
  EXPECT_EQ(Count(kArcType) + Count(kCircType), 0);
  EXPECT_TRUE(Changes().empty());
}

TEST_F(ArcToolTest, RefusedLayerMakesNothing) {
  ToolDefaults().arc.layer = 55;  // no such layer; the dialog is left unanswered (cancel)
  // With a valid layer these very points make a quarter arc in the centre method's test, so the
  // layer alone is the reason that nothing is made.
  Run(0, {100, 100}, {{140, 100}, {100, 180}});
  EXPECT_EQ(Count(kArcType) + Count(kCircType), 0);
}

// A ratio within a small distance of 1 is stored as exactly 1 and not flagged as an ellipse. The
// cases bracket the limit: 0.00005 off is rounded away, 0.0002 off is kept.
TEST_F(ArcToolTest, NewCircKeepsOnlyARealRatio) {
  struct Case {
    double ratio;
    double stored;
    uint8_t ellipse;
  } const cases[] = {{1.0, 1.0, 0}, {1.00005, 1.0, 0}, {0.99995, 1.0, 0}, {1.0002, 1.0002, 1}, {0.5, 0.5, 1}};
  for (const Case& c : cases) {
    const int32_t ind = NewCirc({0, 0}, 2.0, c.ratio, 0.0);
    ASSERT_GT(ind, 0);
    const Arc rec = Rec(kCircType, ind);
    EXPECT_EQ(rec.axisRatio, c.stored) << c.ratio;
    EXPECT_EQ(rec.elliptic, c.ellipse) << c.ratio;
    // The check sum covers the record as stored, so it must be set after the last field is
    // written.
    EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kCircType, ind)));
  }
  // NewCirc leaves logging to its caller; through InputArcCirc the same kind of element does get
  // its change entry.
  EXPECT_TRUE(Changes().empty()) << "not logged";
}

// The settings ask for arrows at both ends, while the beg and end arguments decide which of them
// the arc receives. An end without an arrow gets size 0. With reversed, the begin arrow moves to
// the other end and takes its size of 2.5 along.
TEST_F(ArcToolTest, NewArcArrowsAndRoofSettings) {
  Arrow& arrows = ToolDefaults().arcArrow;
  arrows.head.state = 3;
  arrows.end1.vals[0] = 2.5;
  arrows.end2.vals[0] = 3.5;
  ToolDefaults().newRoof.pen = 9;
  ToolDefaults().newRoof.layer = 1;
  ToolDefaults().arc.lineType = 6;
  struct Case {
    bool beg, end, reversed, roof;
    int8_t kind;             // of the made arrow record; 0: none
    double begSize, endSize; // the arrow record's end sizes
  } const cases[] = {
      {true, true, false, false, 3, 2.5, 3.5},
      {false, true, false, false, 2, 0.0, 3.5},
      {true, false, false, false, 1, 2.5, 0.0},
      {true, false, true, false, 2, 0.0, 2.5},
      {false, false, false, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.beg << c.end << c.reversed << c.roof);
    const int32_t ind = NewArc({0, 0}, {1, 0}, {0, 1}, c.beg, c.end, c.reversed, c.roof);
    ASSERT_GT(ind, 0);
    const Arc a = Rec(kArcType, ind);
    // A roof arc takes the roof's pen 9 in place of the arc's default pen 1.
    EXPECT_EQ(a.head.state, c.roof ? 9 : 1);
    // The roof settings bring no line type along: the arc gets 1 instead of the 6 set above.
    EXPECT_EQ(a.lineType, c.roof ? 1 : 6);
    if (c.kind == 0) {
      EXPECT_EQ(a.arrow, 0);
      continue;
    }
    ASSERT_GT(a.arrow, 0);
    const Arrow* made = reinterpret_cast<const Arrow*>(GetElemRec(kArrowType, a.arrow));
    EXPECT_EQ(made->head.state, c.kind);
    EXPECT_EQ(made->end1.vals[0], c.begSize);
    EXPECT_EQ(made->end2.vals[0], c.endSize);
  }
  // Dropping or exchanging ends must happen on the new record alone, or the next arc would start
  // from altered defaults.
  EXPECT_EQ(arrows.head.state, 3) << "the settings stay as they are";
}

// A pick counts as a line when it hits a straight edge or a dimension; its direction point then
// lies one unit from the picked point along that line. Other picks are plain points the circle has
// to pass through.
TEST_F(ArcToolTest, TangentPicksTakeLinesFromEdgesAndDimensions) {
  const int32_t line = AddElem(kLineType);
  Line* l = R<Line>(kLineType, line);
  l->beg = {0, 0};
  l->end = {0, 10};
  const int32_t dim = AddElem(kDimType);
  // Already of unit length (0.36 + 0.64 = 1), so it can be added to the pick as it stands: (2, 2)
  // becomes (2.6, 2.8).
  R<Dim>(kDimType, dim)->dir = {0.6, 0.8};
  const int32_t arc = AddElem(kArcType);
  R<Arc>(kArcType, arc)->centre = {0, 0};
  R<Arc>(kArcType, arc)->radius = 5;

  const TangentPick onLine = TangentPickOf({0, 4}, 26, 0, 1, line);
  EXPECT_TRUE(onLine.line);
  ExpectNear(onLine.dirPt, {0, 5}, "along the line");
  const TangentPick onDim = TangentPickOf({2, 2}, 20, 0, 0, dim);
  EXPECT_TRUE(onDim.line);
  ExpectNear(onDim.dirPt, {2.6, 2.8}, "along the dimension");
  EXPECT_FALSE(TangentPickOf({5, 0}, 28, 0, 0, arc).line) << "curved edges stay points";
  // With no element hit at all the pick is a bare point.
  EXPECT_FALSE(TangentPickOf({5, 0}, 0, 0, 0, 0).line);
  // Index 99 has no record, so no direction can be read and the pick falls back to a point.
  EXPECT_FALSE(TangentPickOf({5, 0}, 20, 0, 0, 99).line) << "no such dimension";
}

// Checks what makes a circle tangent instead of fixed centres. For two points and a line, the
// centre is at x = 2 between the points and as far from y = 0 as from (1, 2), which gives (2,
// 1.25) with the contact at (2, 0). With two lines and the point (2, 1), circles about (1, 1) and
// (5, 5) both fit, and the choice point decides between them.
TEST_F(ArcToolTest, TangentSolutionsTouchTheirLinesAndPassTheirPoints) {
  // A point pick repeats its own position as the direction point, as it has no direction.
  auto P = [](Coord p) { return TangentPick{p, p, false}; };
  auto L = [](Coord a, Coord b) { return TangentPick{a, b, true}; };
  struct Case {
    const char* name;
    TangentPick picks[3];
    Coord choice;
  } const cases[] = {
      {"three points", {P({0, 0}), P({4, 0}), P({0, 4})}, {0, 0}},
      {"two points, one line", {P({1, 2}), L({0, 0}, {1, 0}), P({3, 2})}, {2, 1}},
      {"one point, two lines", {L({0, 0}, {1, 0}), L({0, 0}, {0, 1}), P({2, 1})}, {2, 2}},
      {"three lines", {L({0, 0}, {1, 0}), L({0, 0}, {0, 1}), L({4, 0}, {0, 4})}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coord centre{}, contacts[3];
    ASSERT_TRUE(SolveTangentCircle(c.picks, c.choice, &centre, contacts));
    const double r = std::hypot(contacts[0].x - centre.x, contacts[0].y - centre.y);
    // A circle shrunk to a point would pass the distance checks below, so it is ruled out first.
    EXPECT_GT(r, 0.0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(std::hypot(contacts[i].x - centre.x, contacts[i].y - centre.y), r, 1e-9) << i;
      const TangentPick& p = c.picks[i];
      if (!p.line) {
        ExpectNear(contacts[i], p.pt, "a point stays its own contact");
        continue;
      }
      // The contact lies on the line and its radius is perpendicular to it.
      const Coord d{p.dirPt.x - p.pt.x, p.dirPt.y - p.pt.y};
      // The cross product is zero when the contact is on the line, the dot product in the next
      // check when the radius meets it at a right angle.
      EXPECT_NEAR(d.x * (contacts[i].y - p.pt.y) - d.y * (contacts[i].x - p.pt.x), 0.0, 1e-9) << i;
      EXPECT_NEAR(d.x * (contacts[i].x - centre.x) + d.y * (contacts[i].y - centre.y), 0.0, 1e-9) << i;
    }
  }
  // A circle can touch two parallel lines but not a third, so there is no solution for any choice.
  const TangentPick parallel[3] = {TangentPick{{0, 0}, {1, 0}, true}, TangentPick{{0, 2}, {1, 2}, true},
                                   TangentPick{{0, 4}, {1, 4}, true}};
  Coord centre{}, contacts[3];
  EXPECT_FALSE(SolveTangentCircle(parallel, {0, 1}, &centre, contacts)) << "three parallel lines";
  const TangentPick collinear[3] = {P({0, 0}), P({1, 1}), P({2, 2})};
  EXPECT_FALSE(SolveTangentCircle(collinear, {0, 0}, &centre, contacts));
}

TEST_F(ArcToolTest, TangentCircleTouchesAPickedLineEdge) {
  // A line along y = -100, registered in the snap grid as the plan drawing registers it.
  const tb::Rect grid{0, 0, 300, 400};
  // The map has to exist before the grid is initialised over it, and both before a segment can be
  // registered.
  ASSERT_TRUE(NewSnapGridMap());
  ASSERT_TRUE(InitSnapGrid(&grid));
  SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));  // the plan window in front
  SnapInputs().gravity = 4;
  const int32_t line = AddElem(kLineType);
  R<Line>(kLineType, line)->beg = {0, -100};
  R<Line>(kLineType, line)->end = {200, -100};
  const Coord a{0, -100}, b{200, -100};
  // The segment is entered with its pixel ends and its model ends, and with a reference to the
  // same line that the cursor hit names.
  AddSnapSegment(CoordToPt(a), CoordToPt(b), a, b, SnapRef{26, 0, 0, line});
  // The click lies on the line; the two further picks lie off it (no edge near them) and the last
  // point chooses among the circles through both that touch the line.
  CursorHit() = SelItem{26, 0, 0, line};
  // The centre is midway between the two picks at x = 100. At y = -75 it is 25 above the line, and
  // the distance to (80, -60) is the root of 20 x 20 + 15 x 15, also 25.
  Run(2, {60, -100}, {{80, -60}, {120, -60}, {100, -80}});
  // Both are disposed before the ASSERT below, which leaves the test at once when it fails and
  // would skip them.
  DisposeSnapGrid();
  DisposeSnapGridMap();
  ASSERT_EQ(Count(kCircType), 1);
  const Arc c = Rec(kCircType, 1);
  ExpectNear(c.centre, {100, -75}, "centre");
  EXPECT_NEAR(c.radius, 25.0, 1e-9) << "from the centre to the contact with the line";
}

TEST_F(ArcToolTest, NoRecordSlotMakesNothing) {
  ToolDefaults().arcArrow.head.state = 3;
  // The first growth of the (empty) arc and circle tables fails; the arrow table's does not.
  tb::SetMemFaultHook([](tb::MemCall, tb::Size requested) {
    // Picks out the growth by its exact size, 50 records of an arc or circle table; requests of
    // other sizes go through.
    return requested == 50 * kArcRecSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  // Arrows are wanted at both ends, so an arrow record would be due here if the arc could be made.
  EXPECT_EQ(NewArc({0, 0}, {1, 0}, {0, 1}, true, true, false, false), 0);
  EXPECT_EQ(NewCirc({0, 0}, 1.0, 1.0, 0.0), 0);
  // The hook is global and must be gone before the tear-down and later tests allocate memory.
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(Count(kArcType) + Count(kCircType), 0);
  EXPECT_EQ(Count(kArrowType), 0) << "no arrow is left without its arc";
  EXPECT_TRUE(Changes().empty()) << "not logged";
}

}  // namespace

}  // namespace arc_tool_test
