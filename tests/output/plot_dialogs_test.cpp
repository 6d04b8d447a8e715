// The plot dialog's scale rules: the least scale at which a drawing fits, and which items of the
// scale menus are offered at it; the setup dialog's paper sizes that fit a plotter and its models
// grouped by maker.
#include "output/plot_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "output/plot_models.h"
#include "output/plotter_setup_dialog.h"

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

TEST(PlotPreview, ThePaperFitsTheItemAndTheDrawingIsCentredOnThePrintableAreaAtTheScale) {
  struct Case {
    double paperW, paperH, margins[4], width, height;
    int32_t scale;
  } cases[] = {
      {420, 297, {10, 10, 10, 10}, 20000, 10000, 100},  // A3 landscape, a 20 x 10 m drawing at 1:100
      {297, 420, {0, 0, 0, 0}, 2000, 4000, 20},         // portrait, no margins: still a pixel inside
      {841, 594, {15, 20, 15, 20}, 100000, 100000, 1},  // far larger than the paper
  };
  const tb::Rect box{238, 300, 318, 460};
  for (const Case& c : cases) {
    PlotPreviewRects r{};
    ASSERT_TRUE(ComputePlotPreview(box, c.paperW, c.paperH, c.margins, c.width, c.height, c.scale, &r));
    const double k = std::min((box.right - box.left - 2) / c.paperW, (box.bottom - box.top - 2) / c.paperH);
    // One factor for both sides, inside the item.
    EXPECT_NEAR(r.paper.right - r.paper.left, c.paperW * k, 1.0);
    EXPECT_NEAR(r.paper.bottom - r.paper.top, c.paperH * k, 1.0);
    EXPECT_GE(r.paper.left, box.left);
    EXPECT_LT(r.paper.right, box.right);
    EXPECT_GE(r.paper.top, box.top);
    EXPECT_LT(r.paper.bottom, box.bottom);
    EXPECT_GE(r.printable.left, r.paper.left + 1);
    EXPECT_LE(r.printable.right, r.paper.right - 1);
    EXPECT_GE(r.printable.top, r.paper.top + 1);
    EXPECT_LE(r.printable.bottom, r.paper.bottom - 1);
    const double dw = std::max(1.0, c.width / c.scale * k), dh = std::max(1.0, c.height / c.scale * k);
    EXPECT_NEAR(r.drawing.right - r.drawing.left, std::min(dw, 30000.0), 1.5);
    EXPECT_NEAR(r.drawing.bottom - r.drawing.top, std::min(dh, 30000.0), 1.5);
    EXPECT_NEAR((r.drawing.left + r.drawing.right) / 2.0, (r.printable.left + r.printable.right) / 2.0, 1.0);
    EXPECT_NEAR((r.drawing.top + r.drawing.bottom) / 2.0, (r.printable.top + r.printable.bottom) / 2.0, 1.0);
  }
  PlotPreviewRects r{};
  const double none[4] = {};
  EXPECT_FALSE(ComputePlotPreview(box, 0, 297, none, 10, 10, 1, &r)) << "no paper";
  EXPECT_FALSE(ComputePlotPreview(box, 420, 297, none, 10, 10, 0, &r)) << "no scale";
}

TEST(PaperSizes, ThoseThatFitThePlotterAreOfferedAndTheFirstPreselected) {
  struct Case {
    int16_t kind;
    float maxLong, maxShort;
    uint16_t mask;
    int16_t first;
  } cases[] = {
      {1, 841, 594, 0x3E, 2},          // A0 does not fit: A1 to A5, A1 first
      {1, 1189, 841, 0x3F, 1},         // every size
      {1, 840.9f, 594, 0x3C, 3},       // A1 is a tenth of a millimetre too long
      {1, 841.0005f - 0.001f, 594, 0x3E, 2},  // within 0.001 mm counts as fitting
      {2, 841, 594, 0x0E, 2},
      {7, 841, 594, 0, 0},             // custom paper has no table sizes
      {1, 100, 100, 0, 0},
  };
  for (const Case& c : cases) {
    int16_t first = -1;
    EXPECT_EQ(FitPaperSizes(c.kind, c.maxLong, c.maxShort, &first), c.mask) << c.kind << " " << c.maxLong;
    EXPECT_EQ(first, c.first) << c.kind << " " << c.maxLong;
  }
}

TEST(PlotterModels, OneMakerIsOneGroupSortedByModel) {
  ASSERT_EQ(LoadPlotterModels(), 2) << "the reference driver file's two models";
  std::vector<int16_t> order;
  std::vector<MakerGroup> groups;
  SortPlotterModels(&order, &groups);
  ASSERT_EQ(order.size(), static_cast<size_t>(PlotterModelCount()));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].first, 0);
  EXPECT_EQ(groups[0].end, PlotterModelCount());
  for (size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(std::strcmp(GetPlotterModel(order[i - 1])->model, GetPlotterModel(order[i])->model), 0);
  }
}

}  // namespace

}  // namespace plot_dialogs_test
