// The print dialog's list of standard scales, read from the program's strings, and the page layout
// preview's geometry.
#include "output/print_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace print_dialog_test {

namespace {

TEST(PrintScaleList, MetricAndImperialScalesComeFromTheirStringsWithInchMarks) {
  const std::vector<PrintScaleEntry> metric = PrintScaleList(false);
  ASSERT_EQ(metric.size(), 8u);
  EXPECT_EQ(metric.front().label, "1:1");
  EXPECT_EQ(metric.front().scale, 1);
  EXPECT_EQ(metric[3].label, "1:100");
  EXPECT_EQ(metric[3].scale, 100);
  const std::vector<PrintScaleEntry> imperial = PrintScaleList(true);
  ASSERT_EQ(imperial.size(), 18u);
  EXPECT_EQ(imperial[2].label, "1\" = 1'");
  EXPECT_EQ(imperial[2].scale, 12);
  EXPECT_EQ(imperial.back().scale, 1920);
  for (const PrintScaleEntry& e : imperial) EXPECT_EQ(e.label.find('!'), std::string::npos) << e.label;
}

TEST(PrintPreview, PagesAreCellsOfThePagesProportionsOrOneFilledBlock) {
  const tb::Rect frame{232, 16, 296, 200};  // 184 x 64
  PrintPreviewRects r{};
  // 2 x 2 A4 portrait pages: four cells fitted to the frame's height.
  ASSERT_TRUE(ComputePrintPreview(frame, 2, 2, 210, 297, 300, 400, &r));
  EXPECT_FALSE(r.filled);
  EXPECT_LE(r.cellH * 2, 64);
  EXPECT_NEAR(r.cellW, r.cellH * 210.0 / 297.0, 1.0);
  EXPECT_EQ(r.block.right - r.block.left, r.cellW * 2);
  EXPECT_GE(r.block.left, frame.left);
  EXPECT_LE(r.block.right, frame.right);
  // The extent sits centred in the block, inside it.
  EXPECT_NEAR((r.extent.left + r.extent.right) / 2.0, (r.block.left + r.block.right) / 2.0, 1.0);
  EXPECT_GT(r.extent.left, r.block.left);
  EXPECT_LT(r.extent.right, r.block.right);
  // 200 x 200 pages: cells below 2 pixels become one filled block inside the frame.
  ASSERT_TRUE(ComputePrintPreview(frame, 200, 200, 210, 297, 40000, 58000, &r));
  EXPECT_TRUE(r.filled);
  EXPECT_GT(r.block.bottom - r.block.top, 0);
  EXPECT_LE(r.block.bottom - r.block.top, 64);
  EXPECT_GE(r.block.left, frame.left);
  // Nothing to show without pages.
  EXPECT_FALSE(ComputePrintPreview(frame, 0, 1, 210, 297, 1, 1, &r));
  EXPECT_FALSE(ComputePrintPreview(frame, 1, 1, 0, 297, 1, 1, &r));
}

}  // namespace

}  // namespace print_dialog_test
