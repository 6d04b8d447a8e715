// The point commands of linear dimensions: a clicked point (or both faces of a clicked wall) added to
// the selected dimension, and a second dimension joined onto it, each as one replacement of the
// dimension.

#include <string>

#include "base/screen_mapping.h"
#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "dimensions/dim_point_cmds.h"
#include "geom/wall_geometry.h"
#include "tools/loop_tools.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "tools/tool_dispatch.h"
#include "support/cur_win_rig.h"

namespace dim_point_cmds_test {

namespace {

// Clicks and cursor hits are set directly in the tools' shared state, and the add and join
// commands then run on the dimension the selection names. Click stores the input point that
// AddDimPoint snaps against the grid, while JoinDims takes the dimension in CursorHit and puts its
// points onto the selected one. A change replaces the dimension by a new record and leaves the
// selection naming it, so the tests read the result through SelectedDim. Feet, texts and links of
// the new chain are then compared in chain order.
constexpr tb::Rect kGrid{0, 0, 200, 360};  // model x = h, y = -v, one unit a pixel

class DimPointCmds : public DimChainFixture {
 protected:
  // The snap grid, loop tools and cursor hit are shared by the tests, so each test starts from
  // cleared values. The grid needs its map made first, then its rectangle.
  void SetUp() override {
    DimChainFixture::SetUp();
    ResetScreenMapping();
    ResetSnapInputs();
    SnapInputs().gravity = 4;
    cur_.Use(20, false);  // a plan window current
    ASSERT_TRUE(NewSnapGridMap());
    ASSERT_TRUE(InitSnapGrid(&kGrid));
    ResetLoopTools();
    CursorHit() = SelItem{};
  }
  void TearDown() override {
    ClearSelList();
    DisposeSnapGrid();
    DisposeSnapGridMap();
    ResetSnapInputs();
    ResetLoopTools();
    CursorHit() = SelItem{};
    cur_.Drop();
    DimChainFixture::TearDown();
  }
  CurWinRig cur_;

  // A free dimension along x at height y through the given x positions.
  static int32_t FreeDim(double y, std::vector<double> xs) {
    std::vector<PointSpec> pts;
    for (double x : xs) pts.push_back(PointSpec{DimRef{}, Coord{x, y}});
    return MakeDim({1, 0}, {0, y}, pts);
  }
  // The list is cleared first so that the dimension is its only entry and therefore also the last
  // one, which SelectedDim reads.
  static void Select(int32_t dim) {
    ClearSelList();
    AppendSelEntry(20, dim, 1);
  }
  // The dimension the selection names now.
  static int32_t SelectedDim() {
    SelItem item{};
    EXPECT_TRUE(GetSelItem(GetLastSelInd(), &item));
    EXPECT_EQ(item.kind, 20);
    return item.index;
  }
  // The feet are listed in chain order, so comparing with an ascending list checks the sorting as
  // well as the positions.
  static std::vector<double> Xs(int32_t dim) {
    std::vector<double> out;
    for (int32_t p : Points(dim)) out.push_back(Foot(p).x);
    return out;
  }
  // Points without a value text are skipped. A text belongs to the segment ending at its point, so
  // a chain of three points gives two texts.
  static std::vector<std::string> Texts(int32_t dim) {
    std::vector<std::string> out;
    for (int32_t p : Points(dim)) {
      if (P(p)->note1 > 0) out.push_back(NoteRec(P(p)->note1)->text);
    }
    return out;
  }
  static void Click(Coord at) { LoopTools().inputPoint = at; }
};

TEST_F(DimPointCmds, AFreePointIsSortedIntoPlaceWithTheTextsOfBothSegments) {
  const int32_t d = FreeDim(-50, {20, 60});
  Select(d);
  Click({35, -30});  // nothing to snap to
  AddDimPoint();
  const int32_t now = SelectedDim();
  ASSERT_NE(now, d);
  EXPECT_LT(State(kDimType, d), 0);  // replaced undoably
  // The click at 35 falls between 20 and 60, so the old segment of 40 is split into 35 - 20 = 15
  // and 60 - 35 = 25.
  EXPECT_EQ(Xs(now), (std::vector<double>{20, 35, 60}));
  EXPECT_EQ(Texts(now), (std::vector<std::string>{"15.00", "25.00"}));
  const DimElem* added = P(Points(now)[1]);
  EXPECT_EQ(added->ref.kind, 0);
  // The measured place keeps the height of the click, -30, although the foot lies on the dimension
  // line at -50.
  EXPECT_COORD(added->measuredPt, 35, -30);
  // The first point's backward link holds the negated number of points in the chain, here -3.
  EXPECT_EQ(P(Points(now)[0])->prevLink, -3);
  EXPECT_EQ(R<Note>(kNoteType, added->note1)->owner, Points(now)[1]);
}

TEST_F(DimPointCmds, AWallAcrossTheLineAddsBothFacesOneAtAnAngleNothing) {
  struct Case {
    const char* what;
    Coord wallEnd;
    size_t points;
  };
  // The first wall runs at a right angle to the dimension line and adds two points to the two
  // there. The second is oblique: the dimension is still replaced, but it keeps its two points.
  for (const Case& c : {Case{"across", {40, -90}, 4}, Case{"at an angle", {80, -90}, 2}}) {
    SCOPED_TRACE(c.what);
    // Emptying the grid keeps the segment of the previous case's wall from being found by this
    // case's click.
    ResetSnapGrid(&kGrid);
    const int32_t d = FreeDim(-50, {20, 60});
    const Coord a{40, -10};
    const int32_t wall = AddWall(a, c.wallEnd);
    // The wall's reference line registered as its edge, as drawing the wall does.
    AddSnapSegment(CoordToPt(a), CoordToPt(c.wallEnd), a, c.wallEnd, SnapRef{2, 0, 1, wall});
    Select(d);
    // Halfway along the wall is where it crosses y = -50: (40, -50) for the first wall and (60,
    // -50) for the second.
    const Coord on{a.x + (c.wallEnd.x - a.x) * 0.5, a.y + (c.wallEnd.y - a.y) * 0.5};
    Click(on);
    AddDimPoint();
    const int32_t now = SelectedDim();
    ASSERT_NE(now, d);
    EXPECT_LT(State(kDimType, d), 0);
    const std::vector<int32_t> pts = Points(now);
    EXPECT_EQ(CursorHit().kind, 2);  // the click found the wall
    EXPECT_EQ(CursorHit().index, wall);
    ASSERT_EQ(pts.size(), c.points);
    if (c.points == 4) {
      Coord f1{}, f2{};
      GetWallFaceMid(wall, 0, &f1);
      GetWallFaceMid(wall, 1, &f2);
      // Parts 10 and 20 are the two faces, matching sides 0 and 1 of GetWallFaceMid. The order of
      // the new points is left open, so each face is searched for.
      for (int16_t part : {10, 20}) {
        const Coord want = part == 10 ? f1 : f2;
        bool found = false;
        for (int32_t p : pts) {
          if (P(p)->ref.kind == 2 && P(p)->ref.index == wall && P(p)->ref.part == part) {
            found = true;
            EXPECT_NEAR(Foot(p).x, want.x, 1e-9) << part;
            EXPECT_NEAR(Foot(p).y, -50, 1e-9) << part;
          }
        }
        EXPECT_TRUE(found) << "face " << part;
      }
    }
  }
}

TEST_F(DimPointCmds, AJoinedDimensionMovesOntoTheSelectedLine) {
  const int32_t b = FreeDim(-50, {20, 40});
  const int32_t a = FreeDim(-60, {50, 70});
  ClearSelList();
  AppendSelEntry(20, a, 1);
  // The dimension to keep is appended last; the one named by CursorHit is joined onto it.
  AppendSelEntry(20, b, 1);
  CursorHit() = SelItem{20, 0, 1, a};
  JoinDims();
  const int32_t now = SelectedDim();
  ASSERT_NE(now, b);
  EXPECT_LT(State(kDimType, b), 0);
  EXPECT_LT(State(kDimType, a), 0);
  EXPECT_EQ(Xs(now), (std::vector<double>{20, 40, 50, 70}));
  for (int32_t p : Points(now)) {
    EXPECT_NEAR(Foot(p).y, -50, 1e-9);
    EXPECT_EQ(P(p)->dim, now);
  }
  // The middle text is new: the gap from 40 to 50 between the two old chains becomes a segment of
  // 10.
  EXPECT_EQ(Texts(now), (std::vector<std::string>{"20.00", "10.00", "20.00"}));
  EXPECT_EQ(P(Points(now)[0])->prevLink, -4);
  // The selection no longer names the joined dimension.
  for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
    // Positions in the selection list count from 1. An emptied entry of kind 0 may remain, but one
    // naming the old record may not.
    SelItem item{};
    ASSERT_TRUE(GetSelItem(pos, &item));
    EXPECT_TRUE(item.kind == 0 || item.index == now) << pos;
  }
}

TEST_F(DimPointCmds, JoiningADimensionWithItselfDoesNothing) {
  const int32_t b = FreeDim(-50, {20, 40});
  // The record count is compared afterwards because a copy made and then discarded would still
  // have added a record.
  const int32_t dims = GetElemCount(kDimType, nullptr, false);
  Select(b);
  CursorHit() = SelItem{20, 0, 1, b};
  JoinDims();
  EXPECT_EQ(SelectedDim(), b);
  EXPECT_GT(State(kDimType, b), 0);
  EXPECT_EQ(GetElemCount(kDimType, nullptr, false), dims);
}

TEST_F(DimPointCmds, JoinedPointsWhoseElementsAreGoneAreDropped) {
  const int32_t b = FreeDim(-50, {20, 40});
  const int32_t line = AddLine({50, -60}, {70, -60});
  const int32_t a = MakeDim({1, 0}, {0, -60}, {PointSpec{DimRef{25, 0, 1, line}, Coord{50, -60}},
                                             PointSpec{DimRef{25, 0, 2, line}, Coord{70, -60}}});
  // State 0 marks the line as deleted. Both points of the second dimension refer to it, so neither
  // can be placed and the selected chain keeps its own two points.
  R<Line>(kLineType, line)->head.state = 0;
  Select(b);
  CursorHit() = SelItem{20, 0, 1, a};
  JoinDims();
  const int32_t now = SelectedDim();
  ASSERT_GT(State(kDimType, now), 0);
  EXPECT_EQ(Xs(now), (std::vector<double>{20, 40}));
  EXPECT_EQ(P(Points(now)[0])->prevLink, -2);
  EXPECT_EQ(Texts(now), (std::vector<std::string>{"20.00"}));
}

}  // namespace

}  // namespace dim_point_cmds_test
