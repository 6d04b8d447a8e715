// The arithmetic of the command click's roof edit and of the elevation dialog: a roof fitted through
// a point tilts about its pivot line, or is raised when the point lies on that line; the dialog's
// four values follow each other with the distance between top and bottom kept. Adjusting to a
// clicked line extends a selected Wall2 to it.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "database/stories.h"
#include "dialogs/elevate_sel_dlg.h"
#include "edit/command_click.h"
#include "geom/elem_extents.h"
#include "tools/wall_make.h"
#include "undo_redo_fixture.h"

namespace command_click_test {

namespace {

// Two fixtures on the shared database fixture and one plain test check arithmetic through its
// results. The roof tests fit a NewRoof held in a local variable and measure it again with
// GetNewRoofElev, so no roof enters the element tables. The dialog test passes plain numbers to
// FollowElevateItems. The adjust test works on real records: it creates a wall and a line, selects
// the wall, runs the adjustment and reads the wall table back.
class CommandClickRoof : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    MakeStories(0, 1);  // story 1 at level 3
    // The roof stands on story 1 while story 0 is current, so heights have to be converted with
    // the level of the roof's own story.
    CurStoryInfo().current = 0;
  }
  static NewRoof Roof(int16_t side) {
    NewRoof r{};
    r.head.state = 1;
    r.head.story = 1;
    r.pivotBeg = {0, 0};
    r.pivotEnd = {10, 0};
    r.side = side;
    r.slopeAngle = 30.0;
    r.pivotHeight = 0.5;
    r.thick = 0.2;
    return r;
  }
};

TEST_F(CommandClickRoof, FittedRoofPassesThePointAtTheHeight) {
  struct Case {
    const char* what;
    int16_t side;
    Coord pt;
    double h;
  };
  // The pivot lies at 3 + 0.5 = 3.5 absolute and each point is 2 m from it. Height 5.5 therefore
  // needs a rise of 2 over 2, a 45 degree slope, while 2.0 needs a drop of 1.5 over the same
  // distance.
  const Case cases[] = {
      {"side +1, point left of the pivot", 1, {5, 2}, 5.5},
      {"side +1, point right of the pivot", 1, {5, -2}, 2.0},
      {"side -1, point left of the pivot", -1, {5, 2}, 2.0},
      {"side -1, point right of the pivot", -1, {5, -2}, 4.5},
  };
  for (const Case& c : cases) {
    NewRoof r = Roof(c.side);
    FitRoofToPoint(&r, c.pt, c.h);
    double z = 0;
    // The elevation is computed back from the fitted record, so the check does not depend on how
    // the angle was found.
    GetNewRoofElev(&r, &z, c.pt.x, c.pt.y, nullptr);
    EXPECT_NEAR(z, c.h, 1e-9) << c.what;
    EXPECT_NEAR(r.pivotHeight, 0.5, 1e-12) << c.what << ": the pivot line stays";
  }
}

TEST_F(CommandClickRoof, PointOnThePivotLineRaisesThePivot) {
  NewRoof r = Roof(1);
  // At zero distance from the pivot line no angle can change the height, which leaves the pivot
  // height as the value to move: 7 - 3 = 4.
  FitRoofToPoint(&r, {4, 0}, 7.0);
  EXPECT_NEAR(r.slopeAngle, 30.0, 1e-12) << "the slope stays";
  EXPECT_NEAR(r.pivotHeight, 4.0, 1e-12) << "7 m absolute on a story at 3 m";
}

TEST(ElevateSelDlgValues, EachItemMovesTheOthersWithTheDistanceKept) {
  const double level = 3.0, d = 2.5;
  struct Case {
    short item;
    double v;
    double want[4];  // top to story, top absolute, bottom to story, bottom absolute
  };
  // All four rows describe one position, entered through a different item each time: top 1 + 3 = 4
  // absolute, bottom 1 - 2.5 = -1.5, and -1.5 + 3 = 1.5 absolute.
  const Case cases[] = {
      {11, 1.0, {1.0, 4.0, -1.5, 1.5}},
      {12, 4.0, {1.0, 4.0, -1.5, 1.5}},
      {13, -1.5, {1.0, 4.0, -1.5, 1.5}},
      {14, 1.5, {1.0, 4.0, -1.5, 1.5}},
  };
  for (const Case& c : cases) {
    // The start value -9 occurs in no expected row, so a value left unwritten fails the
    // comparison.
    double out[4] = {-9, -9, -9, -9};
    FollowElevateItems(c.item, c.v, level, d, out);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.want[k], 1e-12) << "item " << c.item << " value " << k;
  }
  double untouched[4] = {1, 2, 3, 4};
  // An item outside 11 to 14 must leave the caller's values as they were.
  FollowElevateItems(15, 9.0, level, d, untouched);
  EXPECT_EQ(untouched[0], 1);
  EXPECT_EQ(untouched[3], 4);
}

class CommandClickAdjust : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    MakeStories(0, 1);
    CurStoryInfo().current = 0;
  }
  void TearDown() override {
    ClearSelList();
    DbOpsFixture::TearDown();
  }
  static int32_t Wall2From(Coord a, Coord b) {
    Wall2 rec{};
    rec.head.state = 1;
    rec.head.layer = 1;
    rec.refKind = 1;
    rec.begThick = rec.endThick = 0.3;
    rec.height = 3.0;
    rec.forwardFlag = 1;
    rec.refFaceVertex = 1;
    rec.faceVertex1 = 1;
    rec.faceVertex2 = 3;
    return NewWall2Rec(&rec, &a, &b);
  }
  // Scans the one-based table and skips records whose state is not positive. The test finds the
  // wall this way because it need not keep its index through the adjustment.
  static std::vector<std::pair<Coord, Coord>> LiveWall2s() {
    std::vector<std::pair<Coord, Coord>> out;
    for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
      const Wall2* w = R<Wall2>(kWall2Type, i);
      if (w->head.state > 0) out.emplace_back(w->begC, w->endC);
    }
    return out;
  }
};

TEST_F(CommandClickAdjust, ASelectedWall2IsExtendedToTheClickedLineButNotSplitByIt) {
  struct Case {
    const char* what;
    double lineX;
    double wantEndX;
  };
  const Case cases[] = {
      {"a line beyond the end: the end moves to it", 6.0, 6.0},
      {"a line across the wall: left as it is (no split of a Wall2 at a point)", 2.0, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t w = Wall2From({0, 0}, {4, 0});
    ASSERT_GT(w, 0);
    // The line stands upright across the wall's axis y = 0, so the two meet at (lineX, 0), which
    // is also the clicked point.
    const int32_t line = AddLineAt({c.lineX, -2}, {c.lineX, 2});
    R<Line>(kLineType, line)->head.layer = 1;
    ASSERT_EQ(AppendSelElem(kWall2Type, w, 1), 0);
    AdjustSelToClick(SelItem{25, 0, 1, line}, Coord{c.lineX, 0});
    const auto walls = LiveWall2s();
    // A split would leave two live walls, so the count is checked before the end points.
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_NEAR(walls[0].first.x, 0.0, 1e-9);
    EXPECT_NEAR(walls[0].second.x, c.wantEndX, 1e-9);
    // The next case starts on an empty plan.
    ClearSelList();
    // Both cases share one database. A wall left over from the first would make the count in the
    // second wrong.
    BegUndoStep(1038);
    for (int32_t i = 1; i <= GetElemCount(kWall2Type, nullptr, false); ++i) {
      if (GetElemRec(kWall2Type, i)->state > 0) RmveWall2(i);
    }
    RmveLine(line);
    EndUndoStep(1038);
  }
}

}  // namespace

}  // namespace command_click_test
