// Edge and contour offsets of element polygons: the small helpers by tables, offsets that grow,
// shrink, turn an edge round, remove overlaps, split a polygon into pieces or leave nothing, and the
// element's POLY block, renumbering table and split tables after OffsetPolyEdge.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/handle_utils.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "edit/poly_edit_installs.h"
#include "platform/toolbox/misc.h"
#include "support/database_fixture.h"
#include "tools/poly_blocks.h"
#include "tools/poly_edge_offset.h"
#include "tools/poly_edit_hooks.h"
#include "tools/poly_edit_state.h"

namespace poly_edge_offset_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Points count from 1 and slot 0 stays unused, so a square fills points 1 to 5, the fifth
// repeating the first, and ends[1] is 5; a triangle after it would take points 6 to 9. Arc begin
// indexes are taken as given, in this same count. A contour must hold at least one point, since
// its front is read.
PolyBufs MakePoly(const std::vector<std::vector<Coord>>& contours, const std::vector<PolyArc>& arcs = {}) {
  PolyBufs p;
  for (const std::vector<Coord>& c : contours) {
    p.coords.insert(p.coords.end(), c.begin(), c.end());
    p.coords.push_back(c.front());
    p.ends.push_back(p.PointCount());
  }
  p.arcs = arcs;
  return p;
}

// The counts come from the buffers while the block index stays 0: OffsetContourEdge is handed the
// polygon in memory, so no stored block is needed.
PolySubRec Desc(const PolyBufs& p) {
  PolySubRec d{};
  d.pointCount = p.PointCount();
  d.contourCount = p.ContourCount();
  d.arcCount = p.ArcCount();
  return d;
}

// The sum is signed. Entry 0 of the areas is skipped, a counter-clockwise contour adds and a
// clockwise one subtracts, so an outline of 36 with a hole of 4 gives 32.
double Area(const PolyBufs& p) {
  double s = 0.0;
  std::vector<double> a = ContourAreas(p);
  for (size_t i = 1; i < a.size(); ++i) s += a[i];
  return s;
}

// Counter-clockwise, area 16. Vertex 2 begins the right edge, from (4, 0) to (4, 4), which the
// single-edge offsets of this square move.
const std::vector<Coord> kSquare{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// A U open at the top: its inner base edge starts at vertex 5.
const std::vector<Coord> kU{{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};


}  // namespace

class PolyEdgeOffsetTest : public DatabaseFixture {
 protected:
  // The hooks are installed afresh for each test, because one test sets a routine to null and the
  // next must not inherit that. The warning flag starts set; the U test clears it to expect the
  // beep.
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
    InstallPolyEditHooks();
    ClearPolyEdit();
    OffsetWarnFlag() = 1;
  }
};

// The count n includes the closing point, so a contour of 5 has four distinct vertices and indexes
// repeat every 4: 0 becomes 4, -1 becomes 3, and the closing point 5 becomes 1.
TEST(PolyEdgeOffsetHelpers, WrapVertexIndexCyclesWithinTheContour) {
  struct Case {
    int32_t i, n, want;
  };
  for (const Case& c : std::vector<Case>{{0, 5, 4}, {-1, 5, 3}, {1, 5, 1}, {4, 5, 4}, {5, 5, 1}, {6, 5, 2}}) {
    EXPECT_EQ(WrapVertexIndex(c.i, c.n), c.want) << c.i << " of " << c.n;
  }
}

// Two points on a circle allow two sweeps, one each way round; the sign of the old angle picks
// between them. From (1, 0) to (0, -1) the choice is -90 or 270 degrees, and an old sweep of +162
// degrees makes it 270.
TEST(PolyEdgeOffsetHelpers, FixArcAngleKeepsTheOldTurningSense) {
  struct Case {
    const char* name;
    Coord b, e;
    double oldAng, want;
  };
  const Coord centre{0, 0};
  const std::vector<Case> cases = {
      {"quarter ccw", {1, 0}, {0, 1}, kPi / 2, kPi / 2},
      {"quarter cw", {0, 1}, {1, 0}, -kPi / 2, -kPi / 2},
      {"ccw grown past half", {1, 0}, {0, -1}, kPi * 0.9, kPi * 1.5},
      {"cw grown past half", {1, 0}, {0, 1}, -kPi * 0.9, -kPi * 1.5},
  };
  for (const Case& c : cases) {
    // No expected sweep is near 99, so a call that leaves the output unwritten fails.
    double out = 99.0;
    FixArcAngle(c.b, c.e, centre, c.oldAng, 0, &out);
    EXPECT_NEAR(out, c.want, 1e-12) << c.name;
  }
  // With -1 in place of 0 as the fifth argument the routine must leave the output alone.
  double untouched = 7.0;
  FixArcAngle({1, 0}, {0, 1}, centre, 1.0, -1, &untouched);
  EXPECT_EQ(untouched, 7.0);
}

TEST(PolyEdgeOffsetHelpers, DropFlatArcsRemovesNoSweepAndFullTurns) {
  // The sweep of 0.00005 counts as none, and -6.28315 lies within 0.00004 of a full turn, so both
  // go whichever way they run. The arcs beginning at 2 and 4 stay in their order.
  std::vector<PolyArc> arcs{{1, 2, 0.00005}, {2, 3, 1.0}, {3, 4, -6.28315}, {4, 5, -0.5}};
  PolySubRec d{};
  d.arcCount = 4;
  DropFlatArcs(&d, &arcs);
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_EQ(arcs[0].begInd, 2);
  EXPECT_EQ(arcs[1].begInd, 4);
  EXPECT_EQ(d.arcCount, 2);
}

TEST(PolyEdgeOffsetHelpers, RemovePolyDupPtsKeepsAPointWhereAnArcBegins) {
  // Contour 1 repeats point 2 (straight) and point 4 (an arc begins at 4); contour 2 follows.
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}}, {{1, 1}, {1, 2}, {2, 2}}},
                        {{4, 5, 0.5}, {5, 6, 0.3}, {8, 9, 0.2}});
  // Point 3 goes, so the total falls from 11 to 10, both contour ends drop by one, and arcs
  // beginning behind it follow: 4 to 3, 5 to 4, and 8 to 7 in the second contour.
  EXPECT_EQ(RemovePolyDupPts(&p, 1), 1);
  EXPECT_EQ(p.PointCount(), 10);
  EXPECT_EQ(p.ends[1], 6);
  EXPECT_EQ(p.ends[2], 10);
  ASSERT_EQ(p.ArcCount(), 3);
  EXPECT_EQ(p.arcs[0].begInd, 3);  // the arc at the kept repeated point moved down with it
  EXPECT_EQ(p.arcs[1].begInd, 4);
  EXPECT_EQ(p.arcs[2].begInd, 7);
}

TEST(PolyEdgeOffsetHelpers, RemovePolyDupPtsMapsEachKeptPointToTheOneWhoseEdgeItKeeps) {
  // Points 2, 3 and 4 are one point: the kept point 2 leaves along the edge that left point 4.
  PolyBufs p = MakePoly({{{0, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}}, {});
  std::vector<int32_t> kept;
  EXPECT_EQ(RemovePolyDupPts(&p, 1, &kept), 2);
  ASSERT_EQ(p.PointCount(), 5);
  // The list is indexed by the new point number and holds the old one, with slot 0 as filler. New
  // point 2 maps to old point 4, so data stored by an edge's first point can be carried over
  // correctly.
  EXPECT_EQ(kept, (std::vector<int32_t>{0, 1, 4, 5, 6, 7}));
  // Nothing removed: every point maps to itself.
  PolyBufs q = MakePoly({{{0, 0}, {4, 0}, {4, 4}}}, {});
  // The list still holds six entries from the call before; it must be rewritten even when no point
  // is removed.
  EXPECT_EQ(RemovePolyDupPts(&q, 1, &kept), 0);
  EXPECT_EQ(kept, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// The results are 1 inside, 0 outside and 2 on an edge or vertex. The arc is about (2, 2) with
// radius 2.83, so (4.5, 2) counts as inside although it lies beyond the straight chord at x = 4.
TEST(PolyEdgeOffsetHelpers, PtInContourTellsInsideOutsideAndOn) {
  PolyBufs p = MakePoly({kSquare}, {{2, 3, kPi / 2}});  // the right edge bulges out to x = 4.83
  struct Case {
    Coord pt;
    int16_t want;
  };
  for (const Case& c : std::vector<Case>{{{2, 2}, 1}, {{4.5, 2}, 1}, {{5, 2}, 0}, {{-1, 2}, 0}, {{2, 0}, 2}, {{0, 0}, 2}}) {
    EXPECT_EQ(PtInContour(1, p.ends[1], p, c.pt), c.want) << c.pt.x << "," << c.pt.y;
  }
}

TEST_F(PolyEdgeOffsetTest, OffsetsMoveOneEdgeOrTheWholeContour) {
  struct Case {
    const char* name;
    PolyBufs poly;
    int32_t vertex;
    bool single;
    double dist;
    PolyEditStatus want;
    double area;
  };
  // The vertex is the one that begins the edge, and a positive distance moves away from the
  // contour's own inside whichever way it turns: the clockwise square goes from -16 to -20. A tiny
  // distance reports done without moving, as a real move would give 16.0002. Vertex 6 is the
  // hole's first point, behind the five of the outline; grown by 3 the hole spans -1 to 7 and
  // covers the outline from 0 to 6.
  const std::vector<Case> cases = {
      {"tiny distance", MakePoly({kSquare}), 2, true, 0.00005, kPolyEditDone, 16},
      {"edge out", MakePoly({kSquare}), 2, true, 1.0, kPolyEditDone, 20},
      {"edge in", MakePoly({kSquare}), 2, true, -1.0, kPolyEditDone, 12},
      {"clockwise contour edge out", MakePoly({{{0, 0}, {0, 4}, {4, 4}, {4, 0}}}), 3, true, 1.0, kPolyEditDone, -20},
      {"contour out", MakePoly({kSquare}), 1, false, 1.0, kPolyEditDone, 36},
      {"contour in", MakePoly({kSquare}), 3, false, -1.0, kPolyEditDone, 4},
      {"narrow rectangle past its width", MakePoly({{{0, 0}, {4, 0}, {4, 0.5}, {0, 0.5}}}), 3, true, -1.0,
       kPolyEditRejected, 2},
      {"contour turned inside out", MakePoly({kSquare}), 1, false, -3.0, kPolyEditRejected, 16},
      {"hole grown over the outline", MakePoly({{{0, 0}, {6, 0}, {6, 6}, {0, 6}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}}),
       6, false, 3.0, kPolyEditGone, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolyBufs p = c.poly;
    PolySubRec d = Desc(p);
    EXPECT_EQ(OffsetContourEdge(&d, c.vertex, c.single, c.dist, &p, false, false, nullptr, nullptr), c.want);
    // When nothing is left of the polygon, the buffers' contents are not part of what is checked.
    if (c.want != kPolyEditGone) {
      EXPECT_NEAR(Area(p), c.area, 1e-9);
    }
    // The descriptor follows the buffers when the offset is done; on a rejected or vanished result
    // it must still hold the starting count.
    EXPECT_EQ(d.pointCount, c.want == kPolyEditDone ? p.PointCount() : c.poly.PointCount());
  }
}

TEST_F(PolyEdgeOffsetTest, ArcEdgeMovesConcentricallyAndItsNeighboursFollow) {
  // The right edge is a quarter circle about (2, 2) bulging out to the right; moved out by 1 its
  // radius grows by 1 and the bottom and top edges, which stay, end where they meet the new circle.
  PolyBufs p = MakePoly({kSquare}, {{2, 3, kPi / 2}});
  PolySubRec d = Desc(p);
  ASSERT_EQ(OffsetContourEdge(&d, 2, true, 1.0, &p, false, false, nullptr, nullptr), kPolyEditDone);
  // The radius goes from 2.83 to 3.83. The bottom edge lies 2 below the centre, so it meets the
  // new circle at x = 2 + sqrt(r * r - 4), about 5.26.
  const double r = 2 * std::sqrt(2.0) + 1.0;
  const double x = 2.0 + std::sqrt(r * r - 4.0);
  EXPECT_NEAR(p.coords[2].x, x, 1e-9);
  EXPECT_NEAR(p.coords[2].y, 0.0, 1e-9);
  EXPECT_NEAR(p.coords[3].x, x, 1e-9);
  EXPECT_NEAR(p.coords[3].y, 4.0, 1e-9);
  ASSERT_EQ(p.ArcCount(), 1);
  // The sweep shrinks from 90 to about 63 degrees: the ends stay 4 apart in height while the
  // radius grows.
  EXPECT_NEAR(p.arcs[0].arcAng, 2.0 * std::atan2(2.0, x - 2.0), 1e-9);
  EXPECT_EQ(d.arcCount, 1);
}

TEST_F(PolyEdgeOffsetTest, WithoutTheCornerRoutineTheOffsetIsRejected) {
  PolyEditRoutines().offsetPolyVertex = nullptr;
  PolyBufs p = MakePoly({kSquare});
  PolySubRec d = Desc(p);
  EXPECT_EQ(OffsetContourEdge(&d, 2, true, 1.0, &p, false, false, nullptr, nullptr), kPolyEditRejected);
  EXPECT_NEAR(Area(p), 16.0, 1e-12);
}

TEST_F(PolyEdgeOffsetTest, ElementPolygonIsReplacedAndItsVerticesRenumbered) {
  PolySubRec sub = NewPolySub({kSquare});
  ASSERT_EQ(OffsetPolyEdge(&sub, 2, true, 1.0, false), kPolyEditDone);
  PolyBufs after;
  ASSERT_TRUE(ReadPolyBufs(sub, &after));
  EXPECT_NEAR(Area(after), 20.0, 1e-9);
  const std::vector<PolyRenumber>& map = EditVertexMap();
  // One entry for each old point, the closing one included, and entry v - 1 belongs to old vertex
  // v. An elemInd of 0 means the vertex stays with the element.
  ASSERT_EQ(map.size(), 5u);
  for (int32_t v = 1; v <= 5; ++v) {
    EXPECT_EQ(map[v - 1].elemInd, 0);
    EXPECT_GE(map[v - 1].vertex, 1);
  }
  EXPECT_NEAR(after.coords[map[1].vertex].x, 5.0, 1e-9);  // old vertex 2 moved out
  EXPECT_TRUE(CurPolyEdit().hasTable);
}

TEST_F(PolyEdgeOffsetTest, RejectedOffsetLeavesTheBlockAsItWas) {
  PolySubRec sub = NewPolySub({{{0, 0}, {4, 0}, {4, 0.5}, {0, 0.5}}});
  // The block index is noted so that a rejected offset can be shown to keep the same block, not
  // just an equal polygon.
  const int32_t block = sub.poly;
  ASSERT_EQ(OffsetPolyEdge(&sub, 3, true, -1.0, false), kPolyEditRejected);
  PolyBufs after;
  ASSERT_TRUE(ReadPolyBufs(sub, &after));
  EXPECT_EQ(sub.poly, block);
  EXPECT_NEAR(Area(after), 2.0, 1e-12);
}

TEST_F(PolyEdgeOffsetTest, BaseOfAUCutThroughSplitsOffTheSecondArm) {
  PolySubRec sub = NewPolySub({kU});
  OffsetWarnFlag() = 0;
  const int32_t beeps = tb::GetSysBeepCount();
  // The inner base edge lies at y = 1 and the base at y = 0, so moving it 2 down puts it at -1,
  // below the base. What remains is two arms of 1 by 3.
  ASSERT_EQ(OffsetPolyEdge(&sub, 5, true, -2.0, false), kPolyEditSplit);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);  // the warning flag was clear
  PolyBufs after;
  ASSERT_TRUE(ReadPolyBufs(sub, &after));
  EXPECT_EQ(after.ContourCount(), 1);
  EXPECT_NEAR(Area(after), 3.0, 1e-9);
  // The element keeps one arm of area 3, while the split tables hold both, 6 in all. The mark on
  // contour 2 says it is to become an element of its own.
  const SplitTablesRec& split = SplitTables();
  ASSERT_TRUE(split.valid);
  ASSERT_EQ(split.poly.ContourCount(), 2);
  EXPECT_EQ(split.separate[2], 1);
  EXPECT_NEAR(Area(split.poly), 6.0, 1e-9);
  // An elemInd of -1 marks vertices that went to the cut-off piece; 0 with a positive vertex marks
  // those still in the element. Both kinds must appear, or the caller could not carry vertex data
  // to each side.
  int pieces = 0, kept = 0;
  for (const PolyRenumber& r : EditVertexMap()) {
    pieces += r.elemInd == -1 ? 1 : 0;
    kept += r.elemInd == 0 && r.vertex > 0 ? 1 : 0;
  }
  EXPECT_GT(pieces, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(PolyEdgeOffsetTest, CleanPassRemovesRepeatedPointsOrGivesUpOnADegenerateContour) {
  PolySubRec sub = NewPolySub({{{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}}});
  // A distance of 0 with the last argument true runs the clean pass alone: six points, counting
  // the closing one, become five.
  ASSERT_EQ(OffsetPolyEdge(&sub, 1, true, 0.0, true), kPolyEditDone);
  EXPECT_EQ(sub.pointCount, 5);
  ClearMemFullFlag();
  // Besides the repeated point, the last corner lies just 0.00001 from the first, so no real area
  // is left. The flag is cleared beforehand so that a set flag must come from this call, and again
  // afterwards so it does not leak into other tests.
  PolySubRec flat = NewPolySub({{{0, 0}, {4, 0}, {4, 0}, {0, 0.00001}}});
  EXPECT_EQ(OffsetPolyEdge(&flat, 1, true, 0.0, true), kPolyEditRejected);
  EXPECT_NE(MemFullFlag(), 0);
  ClearMemFullFlag();
}

TEST_F(PolyEdgeOffsetTest, UnsoundBlocksAreRefusedWithABeep) {
  struct Case {
    const char* name;
    void (*spoil)(PolySubRec*);
  };
  // The block itself is sound here and the descriptor disagrees with it, so the refusal must come
  // from comparing the two.
  const std::vector<Case> cases = {
      {"point count one too many", [](PolySubRec* s) { ++s->pointCount; }},
      {"contour count one too many", [](PolySubRec* s) { ++s->contourCount; }},
      {"arc count above the block's", [](PolySubRec* s) { s->arcCount = 3; }},
      {"no block", [](PolySubRec* s) { s->poly = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolySubRec sub = NewPolySub({kSquare});
    c.spoil(&sub);
    const int32_t beeps = tb::GetSysBeepCount();
    EXPECT_EQ(OffsetPolyEdge(&sub, 2, true, 1.0, false), kPolyEditFailed);
    EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  }
  // Ends that fall back, and an arc that leaves its contour, written straight into a block.
  struct Raw {
    const char* name;
    std::vector<int32_t> ends;
    std::vector<PolyArc> arcs;
  };
  // Slot 0 is filler; points 1 to 4 and 5 to 8 are two closed triangles. Point 4 ends the first
  // and 5 begins the second, so an arc from 4 to 5 belongs to neither, and one from 1 to 3 is not
  // an edge.
  const std::vector<Coord> coords{{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 0}, {1, 1}, {2, 1}, {1, 2}, {1, 1}};
  for (const Raw& r : std::vector<Raw>{{"ends falling", {0, 8, 4}, {}},
                                       {"arc across contours", {0, 4, 8}, {{4, 5, 1.0}}},
                                       {"arc skipping a point", {0, 4, 8}, {{1, 3, 1.0}}}}) {
    SCOPED_TRACE(r.name);
    PolySubRec sub{};
    sub.poly = NewPolyMemoInd();
    sub.pointCount = 8;
    sub.contourCount = 2;
    sub.arcCount = static_cast<int32_t>(r.arcs.size());
    // The write accepts these lists and the counts agree with the block, so it is left to
    // ReadPolyBufs to refuse the order of the ends or the arc.
    ASSERT_TRUE(WritePolyMemoFromPtrs(sub.poly, coords.data(), r.ends.data(), r.arcs.empty() ? nullptr : r.arcs.data(),
                                      8, 2, sub.arcCount));
    PolyBufs out;
    EXPECT_FALSE(ReadPolyBufs(sub, &out));
  }
}

}  // namespace poly_edge_offset_test
