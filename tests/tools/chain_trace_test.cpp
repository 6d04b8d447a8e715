// Chain tracing of end-to-end connected lines and arcs: closed outlines, open chains followed both
// ways, branchings, elements that must not join, the end-point tolerance and corrupted node lists.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "geom/splines.h"
#include "platform/toolbox/memory.h"
#include "support/undo_fixture.h"
#include "tools/chain_trace.h"

namespace chain_trace_test {

namespace {

using Pts = std::vector<Coord>;

class ChainTraceTest : public UndoFixture {
 protected:
  static int32_t AddLine(Coord beg, Coord end) {
    const int32_t i = AddElem(kLineType);
    Line* l = R<Line>(kLineType, i);
    l->beg = beg;
    l->end = end;
    l->head.layer = 1;
    l->head.story = GetCurStory();
    return i;
  }
  // A counter-clockwise arc from begAng to endAng (degrees).
  static int32_t AddArc(Coord centre, double radius, double begDeg, double endDeg) {
    const int32_t i = AddElem(kArcType);
    Arc* a = R<Arc>(kArcType, i);
    const double b = begDeg * std::numbers::pi / 180.0, e = endDeg * std::numbers::pi / 180.0;
    a->centre = centre;
    a->radius = radius;
    a->begAng = b;
    a->endAng = e;
    a->beg = {centre.x + radius * std::cos(b), centre.y + radius * std::sin(b)};
    a->end = {centre.x + radius * std::cos(e), centre.y + radius * std::sin(e)};
    a->head.layer = 1;
    a->head.story = GetCurStory();
    return i;
  }
  static Pts Trace(bool closedOnly, int16_t kind, int32_t index) {
    Pts pts;
    const int32_t n = TraceChain(&pts, closedOnly, kind, index);
    EXPECT_EQ(n, static_cast<int32_t>(pts.size()));
    return pts;
  }
};

void ExpectPoints(const Pts& got, const Pts& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
  }
}

// A closed rectangle whose lines are stored in mixed directions: the outline comes back whichever
// way each line runs, without the closing point for the polygon input and with it for walls.
TEST_F(ChainTraceTest, ClosedRectangleOfLinesIsFoundWhateverWayTheLinesRun) {
  const int32_t bottom = AddLine({0, 0}, {4, 0});
  AddLine({4, 3}, {4, 0});  // stored against the loop
  AddLine({4, 3}, {0, 3});
  AddLine({0, 0}, {0, 3});  // stored against the loop
  const Pts outline{{0, 0}, {0, 3}, {4, 3}, {4, 0}};
  ExpectPoints(Trace(true, kChainLine, bottom), outline, "magic wand");
  Pts closed = outline;
  closed.push_back(outline.front());
  ExpectPoints(Trace(false, kChainLine, bottom), closed, "walls along the chain");
}

TEST_F(ChainTraceTest, ClosedChainOfLinesAndAnArcDividesTheArcIntoChords) {
  AddLine({0, 0}, {2, 0});
  const int32_t cap = AddArc({2, 1}, 1.0, -90.0, 90.0);  // from (2,0) round (3,1) to (2,2)
  AddLine({2, 2}, {0, 2});
  AddLine({0, 2}, {0, 0});
  const Pts pts = Trace(true, kChainArc, cap);
  ASSERT_GE(pts.size(), 6u);
  // Every point lies on the outline, the arc's points on its circle, and the pieces join.
  bool apex = false;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Coord p = pts[i];
    const bool onLines = std::fabs(p.y) < 1e-9 || std::fabs(p.y - 2) < 1e-9 || std::fabs(p.x) < 1e-9;
    const bool onArc = p.x >= 2 - 1e-9 && std::fabs(std::hypot(p.x - 2, p.y - 1) - 1.0) < 1e-9;
    EXPECT_TRUE(onLines || onArc) << "point " << i << " (" << p.x << ", " << p.y << ")";
    if (std::hypot(p.x - 3, p.y - 1) < 1e-9) apex = true;
    const Coord q = pts[(i + 1) % pts.size()];
    EXPECT_GT(std::hypot(q.x - p.x, q.y - p.y), 1e-6) << "no repeated point at " << i;
  }
  EXPECT_TRUE(apex) << "the arc's middle is among its chord points";
  int corners = 0;
  for (Coord c : {Coord{0, 0}, Coord{2, 0}, Coord{2, 2}, Coord{0, 2}})
    for (Coord p : pts) corners += std::hypot(p.x - c.x, p.y - c.y) < 1e-9;
  EXPECT_EQ(corners, 4);
}

// Three lines in a row: from the clicked middle one, the chain runs from one free end to the other.
TEST_F(ChainTraceTest, OpenChainIsFollowedBothWaysFromTheClickedElement) {
  AddLine({0, 0}, {1, 0});
  const int32_t mid = AddLine({2, 0}, {1, 0});  // stored backwards
  const int32_t arc = AddArc({2, 1}, 1.0, -90.0, 0.0);  // (2,0) to (3,1)
  const Pts pts = Trace(false, kChainLine, mid);
  ASSERT_GE(pts.size(), 4u);
  const Coord a = pts.front(), b = pts.back();
  EXPECT_NEAR(a.x, 0, 1e-9);
  EXPECT_NEAR(a.y, 0, 1e-9);
  EXPECT_NEAR(b.x, 3, 1e-9);
  EXPECT_NEAR(b.y, 1, 1e-9);
  // From the arc the same chain comes back, ends and all.
  const Pts fromArc = Trace(false, kChainArc, arc);
  ASSERT_EQ(fromArc.size(), pts.size());
  const bool sameWay = std::hypot(fromArc.front().x - a.x, fromArc.front().y - a.y) < 1e-9;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Coord q = sameWay ? fromArc[i] : fromArc[pts.size() - 1 - i];
    EXPECT_NEAR(q.x, pts[i].x, 1e-9) << i;
    EXPECT_NEAR(q.y, pts[i].y, 1e-9) << i;
  }
}

TEST_F(ChainTraceTest, AtABranchingAClosedLoopIsPreferredOtherwiseTheChainStops) {
  // A triangle with a spur at one corner: the loop is found past the branching.
  const int32_t a = AddLine({0, 0}, {1, 0});
  AddLine({1, 0}, {2, 0});  // spur
  AddLine({1, 0}, {1, 1});
  AddLine({1, 1}, {0, 0});
  ExpectPoints(Trace(true, kChainLine, a), {{0, 0}, {1, 1}, {1, 0}}, "loop past the spur");
}

TEST_F(ChainTraceTest, WithoutALoopOnlyTheUnbranchedPartsNextToTheClickedElementAreUsed) {
  AddLine({-1, 0}, {0, 0});  // unbranched run before the clicked line
  const int32_t a = AddLine({0, 0}, {1, 0});
  AddLine({1, 0}, {2, 0});  // two lines leave the clicked line's end
  AddLine({1, 0}, {1, 1});
  ExpectPoints(Trace(false, kChainLine, a), {{1, 0}, {0, 0}, {-1, 0}}, "stops at the branching");
}

// Elements that are dead, on a hidden layer, on another story or whose ends miss by more than the
// tolerance break the rectangle: what remains is an open chain.
TEST_F(ChainTraceTest, ElementsThatMustNotJoinBreakTheChain) {
  struct Case {
    const char* what;
    void (*spoil)(Line*, int16_t hiddenLayer);
    bool closes;
    Pts open;  // the open chain when the rectangle does not close
  };
  // From (4,3) down the right side, along the bottom and up the left side to (0,3).
  const Pts threeSides{{4, 3}, {4, 0}, {0, 0}, {0, 3}};
  const Case cases[] = {
      {"untouched", [](Line*, int16_t) {}, true, {}},
      {"deleted", [](Line* l, int16_t) { l->head.state = -1; }, false, threeSides},
      {"hidden layer", [](Line* l, int16_t h) { l->head.layer = h; }, false, threeSides},
      {"other story", [](Line* l, int16_t) { l->head.story = static_cast<int16_t>(GetCurStory() + 1); }, false,
       threeSides},
      {"end within tolerance", [](Line* l, int16_t) { l->end.x += 0.00004; }, true, {}},
      // The top still joins the right side; its far end misses the left side's.
      {"end beyond tolerance", [](Line* l, int16_t) { l->end.x += 0.001; }, false,
       {{0.001, 3}, {4, 3}, {4, 0}, {0, 0}, {0, 3}}},
  };
  int16_t hidden = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Hidden", kLayerHidden, nullptr, 0, &hidden), 0);
  for (const Case& c : cases) {
    const int32_t first = GetElemCount(kLineType, nullptr, false) + 1;
    const int32_t bottom = AddLine({0, 0}, {4, 0});
    AddLine({4, 0}, {4, 3});
    const int32_t top = AddLine({4, 3}, {0, 3});
    AddLine({0, 3}, {0, 0});
    c.spoil(R<Line>(kLineType, top), hidden);
    const Pts closedPts = Trace(true, kChainLine, bottom);
    const Pts openPts = Trace(false, kChainLine, bottom);
    if (c.closes) {
      EXPECT_EQ(closedPts.size(), 4u) << c.what;
      EXPECT_EQ(openPts.size(), 5u) << c.what;
    } else {
      ExpectPoints(openPts, c.open, c.what);
    }
    for (int32_t i = first; i < first + 4; ++i) R<Line>(kLineType, i)->head.state = -1;
  }
}

TEST_F(ChainTraceTest, SingleElementsAndBadClicks) {
  const int32_t lone = AddLine({0, 0}, {1, 0});
  ExpectPoints(Trace(false, kChainLine, lone), {{1, 0}, {0, 0}}, "a free line");
  ExpectPoints(Trace(true, kChainLine, lone), {{1, 0}, {0, 0}}, "a free line for the wand");
  // A second line over the same two points makes no loop of two.
  AddLine({1, 0}, {0, 0});
  EXPECT_EQ(Trace(true, kChainLine, lone).size(), 2u);
  EXPECT_EQ(Trace(false, kChainLine, 99).size(), 0u) << "no such line";
  EXPECT_EQ(Trace(false, 44, lone).size(), 0u) << "not a chain kind";
  R<Line>(kLineType, lone)->head.state = -1;
  EXPECT_EQ(Trace(false, kChainLine, lone).size(), 0u) << "a deleted line";
}

TEST_F(ChainTraceTest, ChildrenFormASiblingRingAndTheHandleGrows) {
  tb::Handle nodes = NewChainNodes();
  ASSERT_NE(nodes, nullptr);
  int32_t count = 0;
  ASSERT_TRUE(AddChainNode(nodes, &count, 0, kChainLine, 1, kChainForward));
  for (int32_t i = 2; i <= 14; ++i) ASSERT_TRUE(AddChainNode(nodes, &count, 1, kChainLine, i, kChainBackward));
  EXPECT_EQ(count, 14);
  EXPECT_EQ(ChainNodeAt(nodes, 1)->newestChild, 14);
  // Following the ring from the newest child visits every child once and comes back.
  int32_t n = 14, seen = 0;
  do {
    ASSERT_EQ(ChainNodeAt(nodes, n)->parent, 1);
    n = ChainNodeAt(nodes, n)->nextSibling;
    ++seen;
  } while (n != 14 && seen < 20);
  EXPECT_EQ(seen, 13);
  EXPECT_EQ(FindChainNode(nodes, count, kChainLine, 9), 9);
  EXPECT_EQ(FindChainNode(nodes, count, kChainArc, 9), 0);
  EXPECT_EQ(ChainNodeAt(nodes, count + 100), nullptr);
  tb::DisposeHandle(nodes);
}

// Parent links that run in a circle (a corrupted list) end the walk instead of looping for ever.
TEST_F(ChainTraceTest, WalkOverCircularParentLinksIsBounded) {
  AddLine({0, 0}, {1, 0});
  AddLine({1, 0}, {2, 0});
  AddLine({2, 0}, {3, 0});
  tb::Handle nodes = NewChainNodes();
  ASSERT_NE(nodes, nullptr);
  int32_t count = 0;
  ASSERT_TRUE(AddChainNode(nodes, &count, 0, kChainLine, 1, kChainForward));
  ASSERT_TRUE(AddChainNode(nodes, &count, 1, kChainLine, 2, kChainForward));
  ASSERT_TRUE(AddChainNode(nodes, &count, 2, kChainLine, 3, kChainForward));
  Pts pts;
  Coord dir{};
  ASSERT_TRUE(WriteChainBack(nodes, count, 3, &pts, &dir)) << "the sound list";
  ExpectPoints(pts, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}, "sound list");
  ChainNodeAt(nodes, 2)->parent = 3;  // 3 -> 2 -> 3 -> ...
  pts.clear();
  EXPECT_FALSE(WriteChainBack(nodes, count, 3, &pts, &dir));
  ChainNodeAt(nodes, 2)->parent = 77;  // beyond the list
  pts.clear();
  EXPECT_FALSE(WriteChainBack(nodes, count, 3, &pts, &dir));
  // Expanding a node beyond the list changes nothing.
  EXPECT_EQ(ExpandChainNode(nodes, &count, 40), 0);
  EXPECT_EQ(count, 3);
  tb::DisposeHandle(nodes);
}

}  // namespace

namespace {

// The node handle moves when it grows (stale node pointers would show under the sanitizer), and a
// handle that cannot grow ends the trace with no points rather than a partial outline.
TEST_F(ChainTraceTest, GrowingNodeListMovesAndAFailedGrowthGivesNoPoints) {
  const int32_t first = AddLine({0, 0}, {1, 0});
  for (int i = 1; i < 12; ++i) AddLine({static_cast<double>(i), 0}, {static_cast<double>(i + 1), 0});
  tb::SetMoveOnResize(true);
  Pts pts = Trace(false, kChainLine, first);
  tb::SetMoveOnResize(false);
  ASSERT_EQ(pts.size(), 13u);
  EXPECT_NEAR(pts.front().x, 12, 1e-9);
  EXPECT_NEAR(pts.back().x, 0, 1e-9);
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 100);  // room for the first two nodes, not for more
  pts = Trace(false, kChainLine, first);
  tb::SetMemoryCeiling(0);
  EXPECT_TRUE(pts.empty());
}

}  // namespace

namespace {

// An open spline joins a chain like any line, sampled in the direction it is run; a closed spline
// never does.
TEST_F(ChainTraceTest, OpenSplinesJoinTheChainClosedOnesDoNot) {
  InitMemoHeap();
  const Coord sp[3] = {{2, 0}, {1, 1}, {0, 0}};  // stored from the right to the left
  SplineDir dirs[3] = {};
  ASSERT_TRUE(CalcSplineDirs(sp, dirs, 3, false));
  const int32_t memo = NewBezierMemoInd();
  ASSERT_TRUE(PutBezierMemoPtrs(memo, sp, dirs, sizeof sp, sizeof dirs));
  const int32_t s = AddElem(kSplineType);
  Spline* rec = R<Spline>(kSplineType, s);
  rec->bezier = memo;
  rec->head.layer = 1;
  rec->head.story = GetCurStory();
  const int32_t left = AddLine({-1, 0}, {0, 0});
  AddLine({2, 0}, {3, 0});
  const Pts pts = Trace(false, kChainLine, left);
  ASSERT_GT(pts.size(), 6u);
  const bool fromLeft = std::hypot(pts.front().x + 1, pts.front().y) < 1e-9;
  const Coord first = fromLeft ? pts.front() : pts.back(), last = fromLeft ? pts.back() : pts.front();
  EXPECT_NEAR(first.x, -1, 1e-9);
  EXPECT_NEAR(last.x, 3, 1e-9);
  bool top = false;
  for (Coord p : pts) top |= std::hypot(p.x - 1, p.y - 1) < 1e-9;
  EXPECT_TRUE(top) << "the spline's middle point is among its samples";
  for (size_t i = 1; i < pts.size(); ++i)
    EXPECT_GT((pts[i].x - pts[i - 1].x) * (fromLeft ? 1 : -1), 0.0) << "the points run one way, at " << i;
  rec->bytes104[0] = 1;  // closed
  EXPECT_EQ(Trace(false, kChainLine, left).size(), 2u);
}

}  // namespace

}  // namespace chain_trace_test
