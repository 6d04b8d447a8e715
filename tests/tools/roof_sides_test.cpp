// Side kinds of new roof edges and the trim of a roof against another: the summary of the kinds,
// the planes' normals and the angle that halves two roofs, the plane hit of an edge, the trim of a
// clicked roof's edge in one undo step, and the refusals that only beep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "edit/poly_edit_installs.h"
#include "edit/undo_redo.h"
#include "plandraw/disp_list.h"
#include "platform/toolbox/misc.h"
#include "support/probe_drawers.h"
#include "support/undo_fixture.h"
#include "support/window_rig.h"
#include "tools/point_script.h"
#include "tools/poly_blocks.h"
#include "tools/poly_edge_offset.h"
#include "tools/roof_sides.h"
#include "tools/tool_dispatch.h"

namespace roof_sides_test {

namespace {

// Builds side data as the tested code stores it: one entry of kRoofSideEntryBytes per point, the
// kind as a 16-bit value at byte 6. Entry 0 stays zero and is not used, so kinds[i] lands in entry
// i + 1; five kinds give six entries.
std::vector<uint8_t> Entries(const std::vector<int16_t>& kinds) {
  std::vector<uint8_t> e((kinds.size() + 1) * kRoofSideEntryBytes, 0);
  for (size_t i = 0; i < kinds.size(); ++i) std::memcpy(e.data() + (i + 1) * kRoofSideEntryBytes + 6, &kinds[i], 2);
  return e;
}

// A roof record (not stored) with its pivot line, rising side and slope.
NewRoof Roof(Coord beg, Coord end, int16_t side, double slope) {
  // Value-initialised, so the polygon and the side data reference are zero. Tests that need a
  // polygon pass this shape on to AddRoof.
  NewRoof r{};
  r.pivotBeg = beg;
  r.pivotEnd = end;
  r.side = side;
  r.slopeAngle = slope;
  r.thick = 0.3;
  return r;
}

}  // namespace

TEST(RoofSideKinds, TheSummaryIsTheCommonKindOrThree) {
  struct Case {
    const char* name;
    std::vector<int16_t> before;  // per point, closing point included
    // Counted from 1 like the polygon points, so edge 2 runs from point 2 to point 3 and its kind
    // sits in after[1].
    int32_t edge;
    int16_t kind;
    bool all;
    int16_t summary;
    std::vector<int16_t> after;
  };
  // A summary of 3 has two readings here: the angled kind itself, and kinds that differ. In the
  // fourth case no edge is angled, yet one square edge among vertical ones still gives 3.
  const std::vector<Case> cases = {
      {"angle on one edge", {0, 0, 0, 0, 0}, 2, 3, false, 3, {0, 3, 0, 0, 0}},
      {"vertical on all edges", {0, 3, 0, 2, 0}, 2, 1, true, 1, {1, 1, 1, 1, 1}},
      {"level on all edges is stored as square", {1, 1, 1, 1, 1}, 1, 2, true, 0, {0, 0, 0, 0, 0}},
      {"one edge differs", {1, 1, 1, 1, 1}, 3, 0, false, 3, {1, 1, 0, 1, 1}},
      {"the last differing edge made equal", {0, 0, 1, 0, 0}, 3, 0, false, 0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> e = Entries(c.before);
    const int32_t n = static_cast<int32_t>(c.before.size());
    // The range 1 to n takes in the closing point, whose entry is rewritten with the others when
    // all edges are set.
    EXPECT_EQ(SetRoofSideKindIn(&e, c.edge, c.kind, 30.0, c.all, 1, n), c.summary) << c.name;
    for (int32_t p = 1; p <= n; ++p) EXPECT_EQ(RoofSideKindAt(e, p), c.after[p - 1]) << c.name << " entry " << p;
  }
  std::vector<uint8_t> e = Entries({0, 0, 0, 0, 0});
  SetRoofSideKindIn(&e, 2, 3, 42.5, false, 1, 5);
  // The angle comes back exactly as given, so no tolerance is needed, and the neighbouring entry
  // keeps its zero.
  EXPECT_EQ(RoofSideAngleAt(e, 2), 42.5);
  EXPECT_EQ(RoofSideAngleAt(e, 1), 0.0);
}

TEST(RoofSideKinds, TheCutHalvesTheAngleBetweenTwoRoofsAndFollowsTheEdgeDirection) {
  // A gable: two 30 degree roofs rising towards the ridge from eaves 10 apart.
  const NewRoof a = Roof({0, 0}, {10, 0}, 1, 30);
  // This pivot runs towards smaller x, so its left side (side 1) faces smaller y. Both roofs
  // therefore climb towards y = 5 although they share the same side value.
  const NewRoof b = Roof({10, 10}, {0, 10}, 1, 30);
  const Coord3D na = RoofPlaneNormal(a);
  EXPECT_NEAR(na.x, 0.0, 1e-12);
  EXPECT_NEAR(na.y, -0.5, 1e-12);
  EXPECT_NEAR(na.z, std::sqrt(3.0) / 2, 1e-12);
  const double one = RoofBisectAngle(a, b, {1, 0, 0});
  const double other = RoofBisectAngle(a, b, {-1, 0, 0});
  // Reversing the edge direction turns the angle into its supplement, 60 against 120. The smaller
  // one is tested, so the check does not depend on which direction gives which.
  EXPECT_NEAR(one + other, 180.0, 1e-9);
  EXPECT_NEAR(std::min(one, other), 60.0, 1e-9);
  // Two coplanar roofs: a straight cut across.
  EXPECT_NEAR(RoofBisectAngle(a, a, {1, 0, 0}), 90.0, 1e-9);
  Coord3D dir{};
  // Both normals have no x part, so the planes meet along x. The sign of the direction is left
  // open, hence the absolute value. Parallel planes have no such line, and the call reports false.
  ASSERT_TRUE(RoofPlanesLine(a, b, &dir));
  EXPECT_NEAR(std::fabs(dir.x), 1.0, 1e-12);
  EXPECT_FALSE(RoofPlanesLine(a, a, &dir));
}

TEST(RoofSideKinds, EdgeHeightsMatchWithinTwoCentimetres) {
  const NewRoof a = Roof({0, 0}, {10, 0}, 1, 30);
  const RoofEdgeLine l = RoofEdgeLine3D(a, {0, 5}, {10, 5});
  // This edge runs the other way and covers just x = 2 to 8 of the first one. At y = 5 both are
  // level at the same height, so neither direction nor length spoils the match.
  RoofEdgeLine m = RoofEdgeLine3D(a, {8, 5}, {2, 5});
  EXPECT_TRUE(EdgesHeightsMatch(l, m));
  m.beg.z += 0.019;
  EXPECT_TRUE(EdgesHeightsMatch(l, m));
  // The offsets add up: 0.019 is still within the tolerance, 0.019 + 0.002 = 0.021 is past it.
  m.beg.z += 0.002;
  EXPECT_FALSE(EdgesHeightsMatch(l, m));
}

TEST(RoofSideKinds, PolygonPointsAndArcsNextToAVertex) {
  PolyBufs p;
  p.coords = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  p.ends = {0, 5};
  p.arcs = {{1, 2, 0.5}, {2, 3, 0.5}, {3, 4, 0.5}, {4, 5, 0.5}};
  // Points 1 and 5 are the same corner, the first and the closing point. Setting either must move
  // both, or the contour would come apart.
  SetPolyVertex(&p, 1, {-1, -1});
  EXPECT_EQ(p.coords[5].x, -1);
  SetPolyVertex(&p, 5, {-2, -2});
  EXPECT_EQ(p.coords[1].x, -2);
  DropEdgeArcs(&p, 2);  // the edges from 1, 2 and 3 go straight
  ASSERT_EQ(p.arcs.size(), 1u);
  EXPECT_EQ(p.arcs[0].begInd, 4);
}

class RoofTrimTest : public UndoFixture {
 protected:
  // The window is opened before SetCurWin, which takes whatever window is in front at that moment.
  void SetUp() override {
    UndoFixture::SetUp();
    window_.Open(9);
    SetCurWin(reinterpret_cast<tb::GrafPtr>(tb::FrontWindow()));
    ResetToolDispatch();
    InstallProbeDrawers();
    InitMemoHeap();
    InstallPolyEditHooks();
  }
  void TearDown() override {
    // The current window is cleared before window_ closes, so it does not go on pointing at a
    // closed window.
    SetCurWin(nullptr);
    DisposeDispLists();
    RemoveProbeDrawers();
    window_.Close();
    ResetToolDispatch();
    UndoFixture::TearDown();
  }
  // Stores a live record with the shape's pivot, side, slope and thickness, and gives it its own
  // polygon. The contour is passed without its closing point; four corners end up as five polygon
  // points. Returns the record's index.
  static int32_t AddRoof(const NewRoof& shape, const std::vector<Coord>& contour) {
    const int32_t ind = AddRecord(kNewRoofType, 1);
    NewRoof* r = reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, ind));
    r->head.layer = 1;
    r->pivotBeg = shape.pivotBeg;
    r->pivotEnd = shape.pivotEnd;
    r->side = shape.side;
    r->slopeAngle = shape.slopeAngle;
    r->thick = shape.thick;
    r->poly = NewPolySub({contour});
    return ind;
  }
  // A trim stores its result under a new index, so the search runs from the newest record down and
  // skips those with a state of 0 or less. Returns 0 when no other roof is live.
  static int32_t LiveRoofOtherThan(int32_t skip) {
    for (int32_t i = GetElemCount(kNewRoofType, nullptr, false); i >= 1; --i) {
      if (i != skip && GetElemRec(kNewRoofType, i)->state > 0) return i;
    }
    return 0;
  }
  static void Undo() {
    // DoUndoRedo gets the address of a copy of the log position, not of the log's own field.
    int32_t pos = CurUndoLog().position;
    DoUndoRedo(-1, &pos);
  }
  pointscript::PlanInputWindow window_;
};

TEST_F(RoofTrimTest, AnEdgeLineMeetsTheOtherRoofsPlaneAtTheRidge) {
  const int32_t b = AddRoof(Roof({10, 10}, {0, 10}, 1, 30), {{0, 5}, {10, 5}, {10, 10}, {0, 10}});
  const NewRoof other = *reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, b));
  const NewRoof clicked = Roof({0, 0}, {10, 0}, 1, 30);
  Coord hit{};
  // Along x = 2 the clicked roof is y * tan 30 high and the other (10 - y) * tan 30, so the two
  // are equal at y = 5.
  ASSERT_TRUE(RoofEdgePlaneHit(other, clicked, {2, 0}, {2, 9}, &hit));
  EXPECT_NEAR(hit.x, 2.0, 1e-9);
  EXPECT_NEAR(hit.y, 5.0, 1e-9);
  // A roof whose points all lie on its pivot line has no plane to meet.
  const int32_t flat = AddRoof(Roof({0, 0}, {10, 0}, 1, 30), {{0, 0}, {5, 0}, {10, 0}});
  const NewRoof none = *reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, flat));
  EXPECT_FALSE(RoofEdgePlaneHit(none, clicked, {2, 0}, {2, 9}, &hit));
}

TEST_F(RoofTrimTest, TheClickedRoofsSideEdgesEndAtTheSelectedRoofAndItsEdgeTakesTheJointCut) {
  // The selected roof covers the upper half and rises to the ridge at y = 5; the clicked roof runs
  // on to y = 8 and is trimmed back to the ridge along its top edge (from point 3 to point 4).
  const int32_t sel = AddRoof(Roof({10, 10}, {0, 10}, 1, 30), {{0, 5}, {10, 5}, {10, 10}, {0, 10}});
  const int32_t clicked = AddRoof(Roof({0, 0}, {10, 0}, 1, 30), {{0, 0}, {10, 0}, {10, 8}, {0, 8}});
  AppendSelEntry(15, sel, 1);
  // A hit of kind 16 names an edge: 3 is the edge number and the last value the roof's index. Kind
  // 15, used for the selection entry, stands for the roof as a whole.
  CursorHit() = SelItem{16, 0, 3, clicked};
  const int32_t beeps = tb::GetSysBeepCount();
  TrimRoofToRoof();
  EXPECT_EQ(tb::GetSysBeepCount(), beeps);
  const int32_t now = LiveRoofOtherThan(sel);
  // A higher index shows that the trimmed roof is a new record and that the old one was not
  // overwritten, which the undo below depends on.
  ASSERT_GT(now, clicked);
  NewRoof r;
  std::memcpy(&r, GetElemRec(kNewRoofType, now), sizeof r);
  PolyBufs p;
  ASSERT_TRUE(ReadPolyBufs(r.poly, &p));
  EXPECT_NEAR(p.coords[3].y, 5.0, 1e-9);
  EXPECT_NEAR(p.coords[4].y, 5.0, 1e-9);
  EXPECT_NEAR(p.coords[3].x, 10.0, 1e-9);
  EXPECT_NEAR(p.coords[4].x, 0.0, 1e-9);
  // The trimmed edge is cut at half the angle of the two roofs; the others stay square.
  ASSERT_GT(r.roofSide, 0);
  // The memo count leaves out the unused entry 0, so one is added. Four corners and the closing
  // point need 6 entries.
  std::vector<uint8_t> e(static_cast<size_t>(GetRoofSideMemoCount(r.roofSide) + 1) * kRoofSideEntryBytes);
  ASSERT_EQ(static_cast<int32_t>(e.size()), (r.poly.pointCount + 1) * kRoofSideEntryBytes);
  std::memcpy(e.data(), GetRoofSideMemoData(r.roofSide), e.size());
  EXPECT_EQ(RoofSideKindAt(e, 3), kRoofSideAngled);
  // Either 60 or 120 is right, depending on the direction in which the edge runs.
  EXPECT_NEAR(std::min(RoofSideAngleAt(e, 3), 180.0 - RoofSideAngleAt(e, 3)), 60.0, 1e-9);
  EXPECT_EQ(RoofSideKindAt(e, 1), 0);
  EXPECT_EQ(RoofSideSummary(&r), kRoofSideAngled);
  // One undo must bring back the clicked roof under its old index and take the trimmed one away.
  Undo();
  EXPECT_EQ(LiveRoofOtherThan(sel), clicked);
}

TEST_F(RoofTrimTest, TrimsThatCannotBeDoneOnlyBeep) {
  const int32_t clicked = AddRoof(Roof({0, 0}, {10, 0}, 1, 30), {{0, 0}, {10, 0}, {10, 8}, {0, 8}});
  const int32_t flat = AddRoof(Roof({0, 10}, {10, 10}, 1, 30), {{0, 10}, {5, 10}, {10, 10}});
  struct Case {
    const char* name;
    SelItem hit;
  };
  AppendSelEntry(15, flat, 1);
  const std::vector<Case> cases = {
      {"a roof with no point off its pivot line", SelItem{16, 0, 3, clicked}},
      {"the selected roof itself", SelItem{16, 0, 1, flat}},
      {"not an edge", SelItem{15, 0, 3, clicked}},
      {"an edge number past the polygon", SelItem{16, 0, 40, clicked}},
  };
  for (const Case& c : cases) {
    // Beeps and log entries are counted afresh for each case, since both run on through the loop.
    // Exactly one beep is expected and no change to the log.
    const int32_t beeps = tb::GetSysBeepCount();
    const int32_t log = CurUndoLog().count;
    CursorHit() = c.hit;
    TrimRoofToRoof();
    EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1) << c.name;
    EXPECT_EQ(CurUndoLog().count, log) << c.name;
    EXPECT_EQ(LiveRoofOtherThan(flat), clicked) << c.name;
  }
}

}  // namespace roof_sides_test

namespace roof_sides_test {

TEST_F(RoofTrimTest, ARoofWhoseSideDataDoNotFitItsPolygonBeepsAndStays) {
  const int32_t sel = AddRoof(Roof({10, 10}, {0, 10}, 1, 30), {{0, 5}, {10, 5}, {10, 10}, {0, 10}});
  const int32_t clicked = AddRoof(Roof({0, 0}, {10, 0}, 1, 30), {{0, 0}, {10, 0}, {10, 8}, {0, 8}});
  // Three entries for a polygon of five points.
  const std::vector<uint8_t> sides(3 * kRoofSideEntryBytes, 0);
  const int32_t memo = NewPolyMemoInd();
  // The count is 2 because entry 0 is not counted, while the polygon's five points would need a
  // count of 5.
  ASSERT_TRUE(PutRoofSideMemoFrom(memo, sides.data(), 2));
  reinterpret_cast<NewRoof*>(GetElemRec(kNewRoofType, clicked))->roofSide = memo;
  AppendSelEntry(15, sel, 1);
  CursorHit() = SelItem{16, 0, 3, clicked};
  const int32_t beeps = tb::GetSysBeepCount();
  const int32_t log = CurUndoLog().count;
  TrimRoofToRoof();
  EXPECT_GE(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(LiveRoofOtherThan(sel), clicked);
  EXPECT_EQ(CurUndoLog().count, log);
  PolyBufs p;
  ASSERT_TRUE(ReadPolyBufs(reinterpret_cast<const NewRoof*>(GetElemRec(kNewRoofType, clicked))->poly, &p));
  // Compared exactly: an untouched corner has been through no arithmetic.
  EXPECT_EQ(p.coords[3].y, 8);
}

}  // namespace roof_sides_test
