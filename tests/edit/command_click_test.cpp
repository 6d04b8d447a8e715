// The arithmetic of the command click's roof edit and of the elevation dialog: a roof fitted through
// a point tilts about its pivot line, or is raised when the point lies on that line; the dialog's
// four values follow each other with the distance between top and bottom kept.
#include <gtest/gtest.h>

#include <cmath>

#include "database/record_layouts.h"
#include "database/stories.h"
#include "dialogs/elevate_sel_dlg.h"
#include "edit/command_click.h"
#include "geom/elem_extents.h"
#include "undo_redo_fixture.h"

namespace command_click_test {

namespace {

class CommandClickRoof : public DbOpsFixture {
 protected:
  void SetUp() override {
    DbOpsFixture::SetUp();
    MakeStories(0, 1);  // story 1 at level 3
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
    GetNewRoofElev(&r, &z, c.pt.x, c.pt.y, nullptr);
    EXPECT_NEAR(z, c.h, 1e-9) << c.what;
    EXPECT_NEAR(r.pivotHeight, 0.5, 1e-12) << c.what << ": the pivot line stays";
  }
}

TEST_F(CommandClickRoof, PointOnThePivotLineRaisesThePivot) {
  NewRoof r = Roof(1);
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
  const Case cases[] = {
      {11, 1.0, {1.0, 4.0, -1.5, 1.5}},
      {12, 4.0, {1.0, 4.0, -1.5, 1.5}},
      {13, -1.5, {1.0, 4.0, -1.5, 1.5}},
      {14, 1.5, {1.0, 4.0, -1.5, 1.5}},
  };
  for (const Case& c : cases) {
    double out[4] = {-9, -9, -9, -9};
    FollowElevateItems(c.item, c.v, level, d, out);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.want[k], 1e-12) << "item " << c.item << " value " << k;
  }
  double untouched[4] = {1, 2, 3, 4};
  FollowElevateItems(15, 9.0, level, d, untouched);
  EXPECT_EQ(untouched[0], 1);
  EXPECT_EQ(untouched[3], 4);
}

}  // namespace

}  // namespace command_click_test
