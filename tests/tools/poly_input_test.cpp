// Polygon contour input, driven through the nested point input with scripted points: free vertices
// closed on the start vertex or on the last vertex, the refusals, rectangles, the magic wand, the
// contour appended as a new polygon or a hole with its limits, and the normalised turning of the
// contours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "base/story_lookups.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/sound.h"
#include "support/undo_fixture.h"
#include "tools/elem_contour.h"
#include "tools/input_services.h"
#include "tools/point_script.h"
#include "tools/poly_blocks.h"
#include "tools/poly_input.h"
#include "tools/tool_dispatch.h"
#include "windows/window_updates.h"

namespace poly_input_test {

namespace {

using pointscript::Cancel;
using pointscript::Give;
using pointscript::Pending;
using Pts = std::vector<Coord>;

double Dist(Coord a, Coord b) { return std::hypot(a.x - b.x, a.y - b.y); }

::testing::AssertionResult SamePts(const Pts& got, const Pts& want) {
  // Sizes are compared first, so the loop can index both lists. Points match within a distance of
  // 1e-9, which absorbs rounding but no real shift, and the order of the points counts too.
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " points, not " << want.size();
  for (size_t i = 0; i < want.size(); ++i)
    if (Dist(got[i], want[i]) > 1e-9)
      return ::testing::AssertionFailure() << "point " << i << " is (" << got[i].x << ", " << got[i].y << ")";
  return ::testing::AssertionSuccess();
}

// Fixture for polygon input with an open plan window and scripted points. The tool, the flags and
// the cursor hit are reached through accessors that outlive a test, so SetUp puts known values in
// and TearDown takes back the ones that would disturb a later test.
class PolyInputTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(9);  // the slab tool
    // Needs the window just opened: the front window becomes the current one, and TearDown clears
    // that pointer before it closes the window.
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    MagicWandFlag() = false;
    // The cases below are built round this distance of 3: a click at (101, 101) is about 1.41 from
    // the start (100, 100) and closes, one at (104, 100) is 4 away and becomes a vertex.
    PolyCloseTolerance() = 3;
    ResetContourSettings();
  }
  void TearDown() override {
    MagicWandFlag() = false;
    CursorHit() = SelItem{};
    SetCurWin(nullptr);
    window_.Close();
    UndoFixture::TearDown();
  }

  // Runs one free polygon. The clicks are queued before the input starts, with the cancel behind
  // them, because the input takes its points from that queue. Points left over are dropped at the
  // end so that they cannot feed the next run. Returns the count InputFreePolygon gives.
  static int32_t Free(Coord start, const Pts& clicks, bool cancel, Pts* out) {
    for (const Coord& p : clicks) Give(p);
    if (cancel) Cancel();
    Coord s = start;
    const int32_t n = InputFreePolygon(&s, out);
    Pending().clear();
    return n;
  }
  // The POLY block of a sub-record as coordinates (entry 0 left out) and contour ends.
  static void ReadPoly(const PolySubRec& sub, Pts* coords, std::vector<int32_t>* ends, std::vector<PolyArc>* arcs) {
    Pts all;
    // A failed ASSERT leaves just this helper: the calling test goes on, with coords as they were.
    ASSERT_TRUE(ReadPolyMemo(sub.poly, &all, ends, arcs));
    coords->assign(all.begin() + 1, all.end());
  }
  // Takes the points without a closing one; the block gets it added, so 9 points are stored as 10.
  static PolySubRec Polygon(const Pts& pts) { return NewPolySub({pts}); }

  pointscript::PlanInputWindow window_;
};

// ---- Free vertices --------------------------------------------------------------------------------

TEST_F(PolyInputTest, FreeVerticesCloseOnTheStartOrTheLastVertex) {
  struct Case {
    const char* what;
    Pts clicks;
    bool cancel;
    Pts want;  // empty: nothing
    int32_t beeps;
  } const cases[] = {
      {"closed on the start vertex", {{150, 100}, {150, 150}, {100, 150}, {101, 101}}, false,
       {{100, 100}, {150, 100}, {150, 150}, {100, 150}}, 0},
      {"closed by clicking the last vertex again", {{150, 100}, {150, 150}, {150.3, 150.2}}, false,
       {{100, 100}, {150, 100}, {150, 150}}, 0},
      {"closing click just outside the tolerance goes on", {{150, 100}, {150, 150}, {104, 100}, {104, 100}}, false,
       {{100, 100}, {150, 100}, {150, 150}, {104, 100}}, 0},
      {"two vertices closed on the start", {{150, 100}, {100, 100}}, false, {}, 1},
      {"two vertices and the last again", {{150, 100}, {150, 100}}, false, {}, 0},
      {"cancelled", {{150, 100}, {150, 150}}, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The beep counter runs on over the cases, so the difference is checked, not the total.
    const int32_t beeps = tb::GetSysBeepCount();
    // A stale point is put in beforehand: the cases that want nothing thereby prove that the
    // output list is emptied, not just left alone.
    Pts pts{{9, 9}};
    const int32_t n = Free({100, 100}, c.clicks, c.cancel, &pts);
    EXPECT_EQ(n, static_cast<int32_t>(c.want.size()));
    EXPECT_TRUE(SamePts(pts, c.want));
    EXPECT_EQ(tb::GetSysBeepCount() - beeps, c.beeps);
    // Every mark of the input is taken back.
    EXPECT_FALSE(IsInputSnapPointOn());
    EXPECT_FALSE(IsEndMarkShown());
    EXPECT_FALSE(InputIndicatorOn(0));
    EXPECT_FALSE(InputIndicatorOn(1));
    // The list of input points goes back to one entry, not to none.
    EXPECT_EQ(SnapInputs().inputPts.size(), 1u);
  }
}

TEST_F(PolyInputTest, TheRoomToolKeepsAWallHitPerVertex) {
  SetToolCode(19);
  Pts pts;
  // The start vertex counts as well: start and two clicks make three vertices, and the closing
  // click on the start adds neither a vertex nor a wall hit.
  ASSERT_EQ(Free({100, 100}, {{150, 100}, {150, 150}, {100, 100}}, false, &pts), 3);
  EXPECT_EQ(RoomVertexHits().size(), 3u);
  SetToolCode(9);
}

TEST_F(PolyInputTest, SplineVerticesWithoutSmoothingAskForTheirHandles) {
  SetToolCode(23);
  // With smoothing off the clicks alternate. In the first run (110, 100) is the handle of the
  // start, (150, 100) a vertex, (160, 110) its handle, (150, 150) a vertex, (140, 160) its handle,
  // and (100, 100) closes without asking for another. In the second run the cancel arrives where
  // the handle of (150, 100) is due.
  SplineInputSmooth() = false;
  Pts pts;
  // Vertex, handle, vertex, handle, ...
  EXPECT_EQ(Free({100, 100}, {{110, 100}, {150, 100}, {160, 110}, {150, 150}, {140, 160}, {100, 100}}, false, &pts), 3);
  EXPECT_EQ(InputHandlePts().size(), 3u);
  // Cancelling a handle cancels the polygon.
  EXPECT_EQ(Free({100, 100}, {{110, 100}, {150, 100}}, true, &pts), 0);
  SplineInputSmooth() = true;
  SetToolCode(9);
}

// ---- Contours appended to polygons ----------------------------------------------------------------

TEST_F(PolyInputTest, ARectangleMakesANewPolygon) {
  PolySubRec sub{};
  // The start is one corner and this single click the opposite one.
  Give({160, 140});
  Coord start{100, 100};
  ASSERT_TRUE(AppendPolyContour(&start, &sub, false, kPolyMethodRect));
  Pending().clear();
  Pts coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ReadPoly(sub, &coords, &ends, &arcs);
  ASSERT_EQ(coords.size(), 5u);
  // An entry holds the index of a contour's last point, counted from 1, with a leading 0. Contour
  // i therefore runs from ends[i - 1] + 1 to ends[i], here 1 to 5: four corners and the closing
  // point.
  EXPECT_EQ(ends, (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(sub.pointCount, 5);
  EXPECT_EQ(sub.contourCount, 1);
  EXPECT_TRUE(SamePts({coords.front()}, {coords.back()})) << "the first point closes the contour";
  // The extent is measured instead of the corners, so the test does not depend on their order: 160
  // - 100 = 60 wide and 140 - 100 = 40 high.
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (Coord p : coords) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  EXPECT_DOUBLE_EQ(maxX - minX, 60);
  EXPECT_DOUBLE_EQ(maxY - minY, 40);
}

TEST_F(PolyInputTest, AHoleIsAddedAsASecondContour) {
  Pts ten;
  // A nine-sided figure of radius 200 round (50, 50). The hole's farthest corner (120, 130) is
  // about 106 from that centre, well inside.
  for (int i = 0; i < 9; ++i) ten.push_back({50 + 200 * std::cos(i * 2 * std::numbers::pi / 9), 50 + 200 * std::sin(i * 2 * std::numbers::pi / 9)});
  PolySubRec sub = Polygon(ten);  // 9 points and the closing one
  // Kept before the call, since AppendPolyContour puts another block into sub.
  const int32_t oldBlock = sub.poly;
  Give({120, 130});
  Coord start{100, 100};
  ASSERT_TRUE(AppendPolyContour(&start, &sub, true, kPolyMethodRect));
  Pending().clear();
  EXPECT_NE(sub.poly, oldBlock) << "a new block; the old polygon stays for the old record";
  Pts coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ReadPoly(sub, &coords, &ends, &arcs);
  EXPECT_EQ(coords.size(), 15u);
  // The hole's five points follow the ten of the outline. In coords, where entry 0 is gone, they
  // are at 10 to 14.
  EXPECT_EQ(ends, (std::vector<int32_t>{0, 10, 15}));
  EXPECT_TRUE(SamePts({coords[10]}, {coords[14]}));
  EXPECT_TRUE(SamePts({coords[10]}, {{100, 100}}));
  Pts old;
  std::vector<int32_t> oldEnds;
  PolySubRec oldSub{};
  oldSub.poly = oldBlock;
  ReadPoly(oldSub, &old, &oldEnds, &arcs);
  EXPECT_EQ(old.size(), 10u);
}

TEST_F(PolyInputTest, RefusedContoursLeaveThePolygonAlone) {
  PolySubRec sub = Polygon({{0, 0}, {300, 0}, {300, 300}});
  const PolySubRec before = sub;
  Coord start{100, 100};
  // Cancelled, and too few vertices.
  Cancel();
  EXPECT_FALSE(AppendPolyContour(&start, &sub, true, 0));
  // Two vertices and a click on the start: the contour closes with too few points.
  Give({150, 100});
  Give({100, 100});
  EXPECT_FALSE(AppendPolyContour(&start, &sub, true, 0));
  Pending().clear();
  // A damaged block is not extended.
  PolySubRec broken = sub;
  // The rectangle itself would be accepted, so the refusal comes from the block that cannot be
  // read.
  broken.poly = 9999;
  Give({160, 140});
  EXPECT_FALSE(AppendPolyContour(&start, &broken, true, kPolyMethodRect));
  Pending().clear();
  // The whole record is compared byte by byte, so a changed block number or count would show as
  // well.
  EXPECT_EQ(std::memcmp(&sub, &before, sizeof sub), 0);
}

TEST_F(PolyInputTest, NoPolygonGrowsBeyondItsPointLimit) {
  Pts many;
  for (int i = 0; i < kMaxPolyPoints - 5; ++i) {
    const double a = i * 2 * std::numbers::pi / (kMaxPolyPoints - 5);
    many.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
  }
  PolySubRec sub = Polygon(many);  // kMaxPolyPoints - 4 points with the closing one
  Coord start{100, 100};
  Give({160, 140});
  // kMaxPolyPoints - 4 points are there and the rectangle brings 5, which makes kMaxPolyPoints +
  // 1.
  EXPECT_FALSE(AppendPolyContour(&start, &sub, true, kPolyMethodRect)) << "4 + 1 more would pass the limit";
  Pending().clear();
  // One corner fewer: kMaxPolyPoints - 6 points and the closing one give kMaxPolyPoints - 5, and
  // the 5 of the rectangle just fit.
  sub = Polygon(Pts(many.begin() + 1, many.end()));
  Give({160, 140});
  EXPECT_TRUE(AppendPolyContour(&start, &sub, true, kPolyMethodRect)) << "exactly at the limit";
  Pending().clear();
  EXPECT_EQ(sub.pointCount, kMaxPolyPoints);
}

// The magic wand takes the contour of the element under the cursor: a circle comes as two half arcs
// unless arcs are divided.
TEST_F(PolyInputTest, TheMagicWandTakesTheElementsContour) {
  const int32_t c = AddElem(kCircType);
  Circ* circ = R<Circ>(kCircType, c);
  circ->head.layer = 1;
  circ->head.story = GetCurStory();
  circ->centre = {200, 200};
  circ->radius = 50;
  MagicWandFlag() = true;
  CursorHit() = SelItem{29, 0, 1, c};
  // The two counters are added because the sound may be played or come as a beep; either way
  // exactly one is expected.
  const int32_t sounds = tb::GetSndPlayCount() + tb::GetSysBeepCount();
  PolySubRec sub{};
  Coord start{250, 200};
  ASSERT_TRUE(AppendPolyContour(&start, &sub, false, 0));
  EXPECT_EQ(tb::GetSndPlayCount() + tb::GetSysBeepCount(), sounds + 1) << "the wand's sound";
  Pts coords;
  std::vector<int32_t> ends;
  std::vector<PolyArc> arcs;
  ReadPoly(sub, &coords, &ends, &arcs);
  // Two opposite points of the circle and the closing point, joined by arcs from 1 to 2 and from 2
  // to 3.
  EXPECT_EQ(coords.size(), 3u);
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_EQ(arcs[0].begInd, 1);
  EXPECT_EQ(arcs[1].endInd, 3) << "the second half ends on the closing point";
  EXPECT_EQ(sub.arcCount, 2);
  // Arcs divided: 36 chords.
  ContourSets().arcsToSegs = 1;
  ASSERT_TRUE(AppendPolyContour(&start, &sub, false, 0));
  // 36 chords need 36 points and the closing one. The count is not 3 + 37: without the hole flag
  // the new contour replaces the polygon already in sub.
  EXPECT_EQ(sub.pointCount, 37);
  EXPECT_EQ(sub.arcCount, 0);
  // Nothing under the cursor.
  CursorHit() = SelItem{};
  EXPECT_FALSE(AppendPolyContour(&start, &sub, false, 0));
}

// ---- Turning of the contours ----------------------------------------------------------------------

TEST_F(PolyInputTest, ContoursAreTurnedOuterCounterClockwiseHolesClockwise) {
  struct Case {
    const char* what;
    Pts outer;  // without closing points
    Pts hole;
    bool outerReversed;
    bool holeReversed;
  } const cases[] = {
      {"already right", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 4}, {4, 4}, {4, 2}}, false, false},
      {"both wrong", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Entry 0 is a filler, as in the POLY block, so the contours take 1 to 5 and 6 to 10.
    Pts coords{{0, 0}};
    coords.insert(coords.end(), c.outer.begin(), c.outer.end());
    coords.push_back(c.outer.front());
    coords.insert(coords.end(), c.hole.begin(), c.hole.end());
    coords.push_back(c.hole.front());
    const int32_t ends[3] = {0, 5, 10};
    // An arc on the first edge of each contour.
    PolyArc arcs[2] = {{1, 2, 0.5}, {6, 7, -0.5}};
    EXPECT_EQ(NormContourOrient(coords.data(), ends, 10, 2, arcs, 2), 0);
    // Reversing all five entries keeps the first point in place, since the closing point is equal
    // to it; just the three between change order.
    const Pts wantOuter = c.outerReversed ? Pts{c.outer[0], c.outer[3], c.outer[2], c.outer[1], c.outer[0]}
                                          : Pts{c.outer[0], c.outer[1], c.outer[2], c.outer[3], c.outer[0]};
    const Pts wantHole = c.holeReversed ? Pts{c.hole[0], c.hole[3], c.hole[2], c.hole[1], c.hole[0]}
                                        : Pts{c.hole[0], c.hole[1], c.hole[2], c.hole[3], c.hole[0]};
    EXPECT_TRUE(SamePts(Pts(coords.begin() + 1, coords.begin() + 6), wantOuter));
    EXPECT_TRUE(SamePts(Pts(coords.begin() + 6, coords.end()), wantHole));
    // A reversed contour's arc now sits on the last edge, turning the other way.
    EXPECT_EQ(arcs[0].begInd, c.outerReversed ? 4 : 1);
    // Reversing sends index i of the outer contour to 6 - i, so the arc from 1 to 2 becomes 5 to 4
    // and is stored as 4 to 5. In the hole i goes to 16 - i, so 6 to 7 becomes 9 to 10.
    EXPECT_EQ(arcs[0].endInd, c.outerReversed ? 5 : 2);
    EXPECT_DOUBLE_EQ(arcs[0].arcAng, c.outerReversed ? -0.5 : 0.5);
    EXPECT_EQ(arcs[1].begInd, c.holeReversed ? 9 : 6);
    EXPECT_DOUBLE_EQ(arcs[1].arcAng, c.holeReversed ? 0.5 : -0.5);
  }
  // A contour of no area.
  Pts flat{{0, 0}, {0, 0}, {5, 0}, {10, 0}, {0, 0}};
  const int32_t ends[2] = {0, 4};
  // All points lie on y = 0, so no turning can be told and an error code comes back instead of 0.
  EXPECT_EQ(NormContourOrient(flat.data(), ends, 4, 1), 4);
  // A circle of two half arcs has its area from the arcs: run clockwise as the outer contour it is
  // turned round; without its arcs it would be a flat line.
  Pts circle{{0, 0}, {1, 0}, {-1, 0}, {1, 0}};
  // Unit circle from (1, 0) to (-1, 0) and back. The two chords cancel out, while the two half
  // discs give an area of -pi, which is clockwise.
  const int32_t circleEnds[2] = {0, 3};
  PolyArc halves[2] = {{1, 2, -std::numbers::pi}, {2, 3, -std::numbers::pi}};
  EXPECT_EQ(NormContourOrient(circle.data(), circleEnds, 3, 1), 4) << "no arcs given";
  EXPECT_EQ(NormContourOrient(circle.data(), circleEnds, 3, 1, halves, 2), 0);
  // The points read the same in both directions, so the changed sign of the angles is what shows
  // the reversal.
  EXPECT_DOUBLE_EQ(halves[0].arcAng, std::numbers::pi);
  EXPECT_DOUBLE_EQ(halves[1].arcAng, std::numbers::pi);
  // Running it again on the corrected contour must change nothing: the area is now +pi.
  EXPECT_EQ(NormContourOrient(circle.data(), circleEnds, 3, 1, halves, 2), 0);
  EXPECT_DOUBLE_EQ(halves[0].arcAng, std::numbers::pi) << "counter-clockwise stays";
}

}  // namespace

}  // namespace poly_input_test
