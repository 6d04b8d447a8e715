// The construction grid: the rhythm of one direction, the view's edges, records that would never
// end, and the drawing on screen and in plot passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "elem_draw_fixture.h"
#include "support/recording_plot_driver.h"
#include "plandraw/disp_list.h"
#include "plandraw/display_options.h"
#include "shell/menu_state.h"
#include "plandraw/draw_target.h"
#include "plandraw/grid_draw.h"

namespace grid_draw_test {

namespace {

void ExpectPositions(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

TEST(GridWalk, TwoSpacingsRepeatFromTheOrigin) {
  const GridAxis axis{2, 1, 1.0, 0.5};
  ExpectPositions(GridLinePositions(axis, -0.5, 6.0), {0.0, 1.0, 2.0, 2.5, 3.5, 4.5, 5.0, 6.0});
  // The period runs on to the left of the origin as well.
  ExpectPositions(GridLinePositions(axis, -3.0, -0.2), {-2.5, -1.5, -0.5});
}

TEST(GridWalk, LinesAtTheViewsEdges) {
  const GridAxis metres{1, 0, 1.0, 0.0};
  // A line within 0.0001 of the minimum is left out, one within 0.0001 of the maximum kept.
  ExpectPositions(GridLinePositions(metres, 0.0, 3.0), {1.0, 2.0, 3.0});
  ExpectPositions(GridLinePositions(metres, -0.00005, 2.99995), {1.0, 2.0, 3.0});
  ExpectPositions(GridLinePositions(metres, -0.5, 2.5), {0.0, 1.0, 2.0});
  ExpectPositions(GridLinePositions(GridAxis{0, 1, 9.0, 0.25}, 0.1, 0.8), {0.25, 0.5, 0.75});
}

TEST(GridWalk, DirectionsThatWouldNeverEndHaveNoLines) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    GridAxis axis;
    const char* what;
  };
  const Case cases[] = {
      {{0, 0, 1.0, 1.0}, "no counts"},
      {{2, 3, 0.00005, 0.0001}, "spacings not above 0.0001"},
      {{1, 1, 1.0, -2.0}, "a period below 0"},
      {{1, 1, 1.0, -1.0}, "a period of 0"},
      {{-1, 1, 1.0, 2.0}, "a negative count"},
      {{1, 0, nan, 0.0}, "a NaN spacing"},
      {{1, 1, inf, -inf}, "infinite spacings"},
      {{1, 0, 0.00011, 0.0}, "more lines than any view takes"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(GridLinePositions(c.axis, -1000.0, 1000.0).empty()) << c.what;
  }
  EXPECT_TRUE(GridAxisHasLines(GridAxis{1, 0, 0.00011, 0.0}));
  EXPECT_EQ(GridLinePositions(GridAxis{1, 0, 0.00011, 0.0}, 0.0, 100.0).size(), 909091u);
  // A negative spacing inside a positive period still walks and ends.
  ExpectPositions(GridLinePositions(GridAxis{1, 1, 3.0, -1.0}, 0.5, 5.0), {3.0, 2.0, 5.0, 4.0});
}

class GridDrawTest : public elemtest::ElemDrawTest {
 protected:
  // x: 2 lines of 1 m then 1 of 0.5 m; y: every 5 m.
  static ConstrGridRec Grid() {
    ConstrGridRec g{};
    g.plotPen = 7;
    g.xN1 = 2;
    g.xS1 = 1.0;
    g.xN2 = 1;
    g.xS2 = 0.5;
    g.yN1 = 1;
    g.yS1 = 5.0;
    return g;
  }
};

TEST_F(GridDrawTest, ColumnsFollowTheRhythmAndOneRecordHoldsThem) {
  DisplayOption5() = 1;
  SetView(-0.5, 0.0);  // x from -0.5 to 19.5: 10 pixels a metre, x = 0 at column 5
  gRecording() = 1;
  const ConstrGridRec g = Grid();
  DrwGrid(&g);
  // Lines at 0, 1, 2, 2.5, 3.5, 4.5, 5, 6 ... drawn in the 50% gray pattern: every column is there
  // on alternate rows, so row 75 or 76 carries it.
  std::vector<int> cols;
  for (int h = 0; h < 200; ++h) {
    if (IsInk(h, 75) || IsInk(h, 76)) cols.push_back(h);
  }
  ASSERT_GE(cols.size(), 8u);
  const std::vector<int> first{5, 15, 25, 30, 40, 50, 55, 65};
  EXPECT_EQ(std::vector<int>(cols.begin(), cols.begin() + 8), first);
  const auto recs = Records(gFillDispList());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].head.opcode, kDispGrid);
  EXPECT_EQ(recs[0].head.key, 1);
  EXPECT_EQ(recs[0].head.pen, 100);
  const DispGridRec rec = ReadDispRec<DispGridRec>(*gFillDispList().data);
  // x from 0 to 19.5 (the last at column 200, just outside): 8 periods of 3 lines; y at 5, 10 and 15.
  EXPECT_EQ(cols.size(), 23u);
  EXPECT_EQ(rec.lineCount, 24 + 3);
  EXPECT_EQ(rec.h.size, 24 + 8 * rec.lineCount);
  EXPECT_EQ(gMainDispList().used, 0);

  // A view starting exactly at 0 leaves the line at 0 out.
  gRecording() = 0;
  Erase();
  SetView(0.0, 0.0);
  DrwGrid(&g);
  EXPECT_FALSE(IsInk(0, 75) || IsInk(0, 76));
  EXPECT_TRUE(IsInk(10, 75) || IsInk(10, 76));

  // Removal takes the record back.
  gRecording() = 1;
  gRemoving() = 1;
  DrwGrid(&g);
  EXPECT_EQ(gFillDispList().used, 0);
}

TEST_F(GridDrawTest, DenseOrHiddenGridsDrawNothing) {
  DisplayOption5() = 1;
  gRecording() = 1;
  ConstrGridRec g = Grid();
  g.xS2 = 0.35;  // 3.5 pixels
  DrwGrid(&g);
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(gFillDispList().used, 0) << "not even an empty record";
  g = Grid();
  g.yS1 = 0.3;  // the other direction too dense
  DrwGrid(&g);
  EXPECT_EQ(InkCount(), 0);
  g = Grid();
  g.xN2 = 0;
  g.xS2 = 0.1;  // unused spacings do not count
  DrwGrid(&g);
  EXPECT_GT(InkCount(), 0);
  Erase();
  DisplayOption5() = 0;
  DrwGrid(&g);
  EXPECT_EQ(InkCount(), 0);
}

TEST_F(GridDrawTest, ADirectionWithoutPositivePeriodLeavesTheOtherDrawn) {
  DisplayOption5() = 1;
  ConstrGridRec g = Grid();
  g.xN1 = 1;
  g.xS1 = 1.0;
  g.xN2 = 1;
  g.xS2 = -1.0;  // x period 0: no x lines
  DrwGrid(&g);
  int inRow100 = 0;
  for (int h = 0; h < 200; ++h) inRow100 += IsInk(h, 100);
  EXPECT_GE(inRow100, 99) << "the y line at 5, half its pixels in the gray pattern";
  int rowsWithInk = 0;
  for (int v = 0; v < 150; ++v) rowsWithInk += IsInk(100, v) || IsInk(101, v);
  EXPECT_LE(rowsWithInk, 3);
}

TEST_F(GridDrawTest, PlotPassPlotsWithItsPenEvenWhenHidden) {
  DisplayOption5() = 0;
  gPlotPass() = 1;
  ConstrGridRec g = Grid();
  g.xS2 = 0.01;  // no size test while plotting
  g.xN2 = 0;
  DrwGrid(&g);
  EXPECT_EQ(InkCount(), 0);
  int pens = 0, lines = 0;
  for (const std::string& s : GetPlotLog()) {
    pens += s == "pen 7";
    lines += s == "line";
  }
  EXPECT_GT(lines, 20);
  EXPECT_GE(pens, 1) << "the record's plot pen";
}

}  // namespace

}  // namespace grid_draw_test
