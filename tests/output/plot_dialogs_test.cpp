// The plot dialog's scale rules: the least scale at which a drawing fits, and which items of the
// scale menus are offered at it.
#include "output/plot_dialogs.h"

#include <gtest/gtest.h>

namespace plot_dialogs_test {

namespace {

TEST(PlotScale, TheLeastScaleRoundsTheLargerRatioUp) {
  EXPECT_EQ(LeastPlotScale(2000, 1000, 400, 277), 5) << "2000 / 400 = 5 exactly";
  EXPECT_EQ(LeastPlotScale(2001, 1000, 400, 277), 6);
  EXPECT_EQ(LeastPlotScale(1000, 2000, 400, 277), 8) << "2000 / 277 = 7.2";
  EXPECT_EQ(LeastPlotScale(10, 10, 400, 277), 1);
  EXPECT_EQ(LeastPlotScale(10, 10, 0, 277), 1) << "no printable area";
}

TEST(PlotScale, MenuItemsBelowTheLeastScaleAreNotOffered) {
  // At t = 5: the imperial 1:4 (item 2) is not offered, 1:8 (item 3) is; every metric one is.
  EXPECT_FALSE(PlotScaleItemOffered(true, 2, 5));
  EXPECT_TRUE(PlotScaleItemOffered(true, 3, 5));
  EXPECT_TRUE(PlotScaleItemOffered(true, 19, 5));
  for (int16_t item = 2; item <= 8; ++item) EXPECT_TRUE(PlotScaleItemOffered(false, item, 5)) << item;
  // At t = 150 the metric 25, 50 and 100 are not; 200 (item 5) is.
  EXPECT_FALSE(PlotScaleItemOffered(false, 4, 150));
  EXPECT_TRUE(PlotScaleItemOffered(false, 5, 150));
  // The imperial list is not sorted: once 192 (item 11) is offered, 120 (item 12) after it is too.
  EXPECT_TRUE(PlotScaleItemOffered(true, 12, 150));
  EXPECT_FALSE(PlotScaleItemOffered(false, 9, 5)) << "no such item";
  EXPECT_FALSE(PlotScaleItemOffered(false, 1, 5)) << "item 1 is any other value";
}

}  // namespace

}  // namespace plot_dialogs_test
