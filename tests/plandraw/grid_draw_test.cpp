// The construction grid: the rhythm of one direction, the view's edges, records that would never
// end, and the drawing on screen and in plot passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plandraw/grid_draw.h"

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

}  // namespace
