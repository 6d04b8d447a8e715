// The memory reserve around system dialogs, the free-memory figure and the largest-block probe.
#include "base/reserve_block.h"

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace reserve_block_test {

namespace {

class ReserveBlock : public ::testing::Test {
 protected:
  void TearDown() override {
    tb::SetMemoryCeiling(0);
    DisposeMemReserve();
  }
};

TEST_F(ReserveBlock, ClearingTheDialogFlagTwiceMakesNoSecondReserve) {
  NewMemReserve();
  tb::Handle first = ::ReserveBlock();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetHdlSize(first), kReserveBlockSize);
  SetSysDlgOpen();
  EXPECT_TRUE(IsSysDlgOpen());
  ClearSysDlgOpen();
  ClearSysDlgOpen();
  EXPECT_FALSE(IsSysDlgOpen());
  EXPECT_EQ(::ReserveBlock(), first) << "the reserve that was never used stays the same block";
  // Given up while the dialog was open, it comes back when the dialog closes.
  SetSysDlgOpen();
  EXPECT_EQ(FreeReserveBlock(), kReserveBlockSize);
  ClearSysDlgOpen();
  EXPECT_NE(::ReserveBlock(), nullptr);
  DisposeMemReserve();
  EXPECT_EQ(::ReserveBlock(), nullptr);
  DisposeMemReserve();  // a second stop has nothing to dispose
}

TEST_F(ReserveBlock, ProbeRefusesSizesOfZeroOrLessAtOnce) {
  for (int32_t asked : {0, -1, -100000}) {
    int32_t size = asked;
    EXPECT_FALSE(ProbeMemBlock(&size)) << asked;
    EXPECT_EQ(size, 0) << asked;
  }
  EXPECT_FALSE(ProbeMemBlock(nullptr));
}

TEST_F(ReserveBlock, ProbeStepsDownByAFifthOfTheFirstSizeUntilABlockFits) {
  int32_t size = 2 * 1024 * 1024;
  ASSERT_TRUE(ProbeMemBlock(&size));
  EXPECT_EQ(size, 2 * 1024 * 1024) << "with room the first size is had at once";

  // Under a ceiling that leaves about 1.2 MB the probe of 2 MB settles on the first size that fits:
  // 2 MB less whole steps of 5 % of 2 MB, and nothing stays allocated.
  const int64_t inUse = tb::GetMemoryInUse();
  tb::SetMemoryCeiling(inUse + 1200 * 1024);
  const int32_t first = 2 * 1024 * 1024, step = first / 20;
  size = first;
  ASSERT_TRUE(ProbeMemBlock(&size));
  EXPECT_LT(size, first);
  EXPECT_LE(size, 1200 * 1024);
  EXPECT_GT(size, 1200 * 1024 - 2 * step);
  EXPECT_EQ((first - size) % step, 0);
  EXPECT_EQ(tb::GetMemoryInUse(), inUse);

  // With almost nothing left no size fits.
  tb::SetMemoryCeiling(inUse + 8);
  size = 1000;
  EXPECT_FALSE(ProbeMemBlock(&size));
  EXPECT_EQ(size, 0);
}

// The figure is the system's, not the emulated heap's: a tight ceiling of the heap does not change it.
TEST_F(ReserveBlock, FreeMemoryIsTheSystemsFigure) {
  const int32_t system = GetFreeMem();
  EXPECT_GT(system, 1024 * 1024);
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 100);
  EXPECT_LE(tb::FreeMem(), 100);
  EXPECT_GT(GetFreeMem(), 1024 * 1024);
}

}  // namespace

}  // namespace reserve_block_test
