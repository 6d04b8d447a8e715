// The script host's output levels around an import: two at most, each with its mode word.
#include <gtest/gtest.h>

#include "scripthost/output_levels.h"

namespace output_levels_test {

TEST(OutputLevels, TwoLevelsAtMostAndAPopNeedsOne) {
  ASSERT_EQ(QZLOutputDepth(), 0);
  EXPECT_EQ(PopQZLOutputLevel(), -1111) << "none open";
  EXPECT_EQ(QZLOutputMode(), 0);
  ASSERT_EQ(PushQZLOutputLevel(kQZLImportOutputMode), 0);
  EXPECT_EQ(QZLOutputMode(), kQZLImportOutputMode);
  ASSERT_EQ(PushQZLOutputLevel(3), 0);
  EXPECT_EQ(QZLOutputMode(), 3);
  EXPECT_EQ(PushQZLOutputLevel(5), -1111) << "a third level";
  EXPECT_EQ(QZLOutputDepth(), 2);
  EXPECT_EQ(QZLOutputMode(), 3) << "the refused push changed nothing";
  EXPECT_EQ(PopQZLOutputLevel(), 0);
  EXPECT_EQ(QZLOutputMode(), kQZLImportOutputMode);
  EXPECT_EQ(PopQZLOutputLevel(), 0);
  EXPECT_EQ(QZLOutputDepth(), 0);
  EXPECT_EQ(PopQZLOutputLevel(), -1111);
}

}  // namespace output_levels_test
