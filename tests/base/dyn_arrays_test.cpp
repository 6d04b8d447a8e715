// Growable arrays and slot pools: growth by steps, element moves, and failed growth losing nothing.
#include "base/dyn_arrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "base/memory_blocks.h"
#include "platform/toolbox/memory.h"

namespace dyn_arrays_test {

namespace {

// The hook gives this value for every scripted call, whatever its kind or size. Tests change it
// midway to make growth fail, then set it back to kNone to show that the same array or pool can go
// on.
tb::MemFault gFault = tb::MemFault::kNone;
tb::MemFault ScriptedFault(tb::MemCall, tb::Size) { return gFault; }

// Each test starts with no fault, two cleared arrays and an empty pool. TearDown removes the hook
// before it frees, because DupAppendAndCopy ends with gFault still at kFail. It clears the memory
// error last, so a -108 does not reach the next test.
class DynArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    gFault = tb::MemFault::kNone;
    tb::SetMemFaultHook(ScriptedFault);
    ClearDynArr(&arr_);
    ClearDynArr(&other_);
    pool_ = SlotPool{};
  }
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    FreeDynArr(&arr_);
    FreeDynArr(&other_);
    FreeSlotPool(&pool_);
    ClearMemError();
  }
  // Item numbers start at 1. The reference points into the block of a handle, which may move when
  // the array grows, so use it at once and do not keep it across a call that adds items.
  int32_t& At(int32_t i) { return *reinterpret_cast<int32_t*>(DynArrItemPtr(&arr_, i)); }
  // Expects a freshly initialised array, since the numbers handed out must run from 1. Each value
  // is ten times its item number, so after a move the value tells where an item came from.
  void Fill(int32_t n) {
    for (int32_t i = 1; i <= n; ++i) {
      ASSERT_EQ(NewDynArrItem(&arr_), i);
      At(i) = i * 10;
    }
  }
  DynArr arr_{};
  DynArr other_{};
  SlotPool pool_{};
};

TEST_F(DynArrays, FirstItemGrowsAStepOneArray) {
  ASSERT_EQ(InitDynArr(&arr_, 1, 12), 0);
  // A step of 1 starts with room for one item. The count must stay below the capacity, so the
  // first item already grows the array to 2, and 2 * 12 bytes gives the 24 below.
  EXPECT_EQ(NewDynArrItem(&arr_), 1);
  EXPECT_EQ(arr_.capacity, 2);
  EXPECT_EQ(GetHdlSize(arr_.hdl), 24);
}

TEST_F(DynArrays, AddItemsGrowsToTheNextMultipleOfTheStep) {
  ASSERT_EQ(InitDynArr(&arr_, 10, 4), 0);
  // The result is the number of the first new item, not the count. 25 items at a step of 10 need a
  // capacity of 30, which is 30 * 4 = 120 bytes.
  EXPECT_EQ(AddDynArrItems(&arr_, 25), 1);
  EXPECT_EQ(arr_.count, 25);
  EXPECT_EQ(arr_.capacity, 30);
  EXPECT_EQ(GetHdlSize(arr_.hdl), 120);
  // Adding 0 items returns 26, the number the next item would get. Adding -3 returns the count of
  // 25 and removes nothing, as the 26 from the last call shows.
  EXPECT_EQ(AddDynArrItems(&arr_, 0), 26);
  EXPECT_EQ(arr_.count, 25);
  EXPECT_EQ(AddDynArrItems(&arr_, -3), 25);
  EXPECT_EQ(arr_.capacity, 30);
  EXPECT_EQ(AddDynArrItems(&arr_, 5), 26);
  EXPECT_EQ(arr_.capacity, 40) << "count 30 must stay below the capacity";
}

TEST_F(DynArrays, FailedGrowthKeepsBlockContentsAndCounters) {
  ASSERT_EQ(InitDynArr(&arr_, 4, 4), 0);
  Fill(3);
  tb::Handle h = arr_.hdl;
  gFault = tb::MemFault::kFail;
  // Three items fit a capacity of 4, but a fourth would make the count equal to it, so this call
  // has to grow and meets the fault.
  EXPECT_EQ(NewDynArrItem(&arr_), -1111);
  EXPECT_EQ(arr_.hdl, h);
  EXPECT_TRUE(tb::IsValidHandle(h));
  EXPECT_EQ(arr_.count, 3);
  EXPECT_EQ(arr_.capacity, 4);
  EXPECT_EQ(GetMemError(), -108);
  EXPECT_EQ(AddDynArrItems(&arr_, 10), -1111);
  EXPECT_EQ(arr_.count, 3);
  gFault = tb::MemFault::kShortBlock;
  EXPECT_EQ(AddDynArrItems(&arr_, 10), -1111) << "a block of the wrong size is a failure too";
  EXPECT_EQ(arr_.capacity, 4);
  gFault = tb::MemFault::kNone;
  EXPECT_EQ(At(3), 30);
  EXPECT_EQ(NewDynArrItem(&arr_), 4);
  EXPECT_EQ(At(1), 10);
}

TEST_F(DynArrays, SizeOverflowIsRefused) {
  ASSERT_EQ(InitDynArr(&arr_, 4, 1 << 20), 0);
  // 4096 items of 1 MiB come to 4 GiB, more than a signed 32-bit size can hold. The request must
  // fail before the count changes.
  EXPECT_EQ(AddDynArrItems(&arr_, 1 << 12), -1111);
  EXPECT_EQ(arr_.count, 0);
  // The capacity is kept one above the size asked for, so INT32_MAX would overflow in that
  // addition, before any multiplication by the item size.
  EXPECT_EQ(SetDynArrSize(&arr_, 0, INT32_MAX), -1111);
  EXPECT_EQ(arr_.capacity, 4);
  FreeDynArr(&arr_);
  EXPECT_EQ(InitDynArr(&arr_, 0, 8), -1111) << "a step of 0 could never grow";
  EXPECT_EQ(NewDynArrItem(&arr_), -1111);
}

TEST_F(DynArrays, SetSizeResetAndTrim) {
  ASSERT_EQ(InitDynArr(&arr_, 10, 4), 0);
  EXPECT_EQ(SetDynArrSize(&arr_, 12, 40), 0);
  EXPECT_EQ(arr_.count, 12);
  EXPECT_EQ(arr_.capacity, 41);
  // A count of -1 keeps the present 12. The size of 3 is less than that, so the count wins and the
  // capacity becomes 12 + 1 = 13, or 52 bytes.
  EXPECT_EQ(SetDynArrSize(&arr_, -1, 3), 0);
  EXPECT_EQ(arr_.count, 12);
  EXPECT_EQ(arr_.capacity, 13);
  EXPECT_EQ(GetHdlSize(arr_.hdl), 52);

  EXPECT_EQ(SetDynArrSize(&arr_, 0, 149), 0);  // 15 steps
  // Reset cuts 15 steps back to 10, a capacity of 100, while the block keeps room for 101 items.
  // The 3 steps further down stay as they are.
  ResetDynArr(&arr_);
  EXPECT_EQ(arr_.count, 0);
  EXPECT_EQ(arr_.capacity, 100);
  EXPECT_EQ(GetHdlSize(arr_.hdl), 101 * 4);
  EXPECT_EQ(SetDynArrSize(&arr_, 5, 29), 0);  // 3 steps
  ResetDynArr(&arr_);
  EXPECT_EQ(arr_.count, 0);
  EXPECT_EQ(arr_.capacity, 30);

  EXPECT_EQ(SetDynArrSize(&arr_, 3, 99), 0);
  // Trimming leaves the 3 items plus one step of 10, so the next few additions need no growth.
  EXPECT_EQ(TrimDynArr(&arr_), 0);
  EXPECT_EQ(arr_.capacity, 13);
  EXPECT_EQ(GetHdlSize(arr_.hdl), 52);
}

TEST_F(DynArrays, DeleteMovesLaterItemsDown) {
  ASSERT_EQ(InitDynArr(&arr_, 4, 4), 0);
  Fill(5);
  EXPECT_EQ(DeleteDynArrItem(&arr_, 2), 0);
  EXPECT_EQ(arr_.count, 4);
  EXPECT_EQ(At(1), 10);
  EXPECT_EQ(At(2), 30);
  EXPECT_EQ(At(4), 50);
  // Item 4 is now the last one, so nothing moves and only the count drops. With 3 items left, both
  // 0 and 4 are then out of range.
  EXPECT_EQ(DeleteDynArrItem(&arr_, 4), 0);
  EXPECT_EQ(arr_.count, 3);
  EXPECT_EQ(At(3), 40);
  EXPECT_EQ(DeleteDynArrItem(&arr_, 0), -1111);
  EXPECT_EQ(DeleteDynArrItem(&arr_, 4), -1111);
}

TEST_F(DynArrays, DeleteARangeMovesTheRestDownOnce) {
  ASSERT_EQ(InitDynArr(&arr_, 4, 4), 0);
  Fill(6);  // 10 20 30 40 50 60
  EXPECT_EQ(DeleteDynArrItems(&arr_, 2, 3), 0);
  EXPECT_EQ(arr_.count, 3);
  EXPECT_EQ(At(1), 10);
  EXPECT_EQ(At(2), 50);
  EXPECT_EQ(At(3), 60);
  EXPECT_EQ(DeleteDynArrItems(&arr_, 2, 2), 0);  // up to the last one
  EXPECT_EQ(arr_.count, 1);
  EXPECT_EQ(At(1), 10);
  // Ranges not inside the items change nothing.
  for (const auto& bad : {std::pair<int32_t, int32_t>{0, 1}, {1, 0}, {1, 2}, {2, 1}, {1, -1}}) {
    EXPECT_EQ(DeleteDynArrItems(&arr_, bad.first, bad.second), -1111) << bad.first << " " << bad.second;
    EXPECT_EQ(arr_.count, 1);
    EXPECT_EQ(At(1), 10);
  }
  EXPECT_EQ(DeleteDynArrItems(&arr_, 1, 1), 0);
  EXPECT_EQ(arr_.count, 0);
}

TEST_F(DynArrays, DupAppendAndCopy) {
  ASSERT_EQ(InitDynArr(&arr_, 2, 4), 0);
  Fill(3);
  // Going from 3 to 5 items outgrows the capacity of 4, so the block may move between reading the
  // request and copying. The source items must be found again after the growth.
  EXPECT_EQ(DupDynArrItems(&arr_, 2, 2), 0);
  EXPECT_EQ(arr_.count, 5);
  EXPECT_EQ(At(4), 20);
  EXPECT_EQ(At(5), 30);
  EXPECT_EQ(DupDynArrItems(&arr_, 5, 2), -1111) << "the source range must lie inside the array";
  EXPECT_EQ(arr_.count, 5);
  const int32_t more[2] = {7, 8};
  EXPECT_EQ(AppendDynArrItems(&arr_, more, 2), 0);
  EXPECT_EQ(At(7), 8);
  EXPECT_EQ(AppendDynArrItems(&arr_, nullptr, 0), 0);
  EXPECT_EQ(AppendDynArrItems(&arr_, nullptr, 1), -1111);

  EXPECT_EQ(CopyDynArr(&other_, &arr_), 0);
  ASSERT_NE(other_.hdl, nullptr);
  EXPECT_NE(other_.hdl, arr_.hdl);
  EXPECT_EQ(other_.count, 7);
  // The comparison runs over the whole block, so the spare room behind the 7 items has to be
  // copied too.
  EXPECT_EQ(std::memcmp(*other_.hdl, *arr_.hdl, static_cast<size_t>(GetHdlSize(arr_.hdl))), 0);
  EXPECT_EQ(CopyDynArr(&other_, &arr_), -1111) << "the destination already has a block";
  FreeDynArr(&other_);
  EXPECT_EQ(other_.hdl, nullptr);
  gFault = tb::MemFault::kFail;
  // A copy that gets no memory still returns 0. Callers must look at the handle or at GetMemError
  // to learn that there is no block.
  EXPECT_EQ(CopyDynArr(&other_, &arr_), 0);
  EXPECT_EQ(other_.hdl, nullptr);
  EXPECT_EQ(GetMemError(), -108);
}

TEST_F(DynArrays, OperationsWithoutBlockFail) {
  EXPECT_EQ(NewDynArrItem(&arr_), -1111);
  EXPECT_EQ(AddDynArrItems(&arr_, 1), -1111);
  EXPECT_EQ(SetDynArrSize(&arr_, 1, 1), -1111);
  EXPECT_EQ(TrimDynArr(&arr_), -1111);
  EXPECT_EQ(DeleteDynArrItem(&arr_, 1), -1111);
  EXPECT_EQ(CopyDynArr(&other_, &arr_), -1111);
  // These two return nothing and must accept an array that has no block.
  ResetDynArr(&arr_);
  FreeDynArr(&arr_);
}

TEST_F(DynArrays, SlotPoolHandsOutLowestFreeSlot) {
  ASSERT_EQ(InitSlotPool(&pool_, 4, 8), 0);
  EXPECT_EQ(NewSlot(&pool_), 0);
  EXPECT_EQ(NewSlot(&pool_), 1);
  EXPECT_EQ(NewSlot(&pool_), 2);
  EXPECT_EQ(pool_.capacity, 4);
  // Slot numbers start at 0. Slot 3 is the last free one of four, so the pool adds a step of 4 to
  // keep a free slot in reserve.
  EXPECT_EQ(NewSlot(&pool_), 3);
  EXPECT_EQ(pool_.capacity, 8) << "grows while handing out the last slot";
  EXPECT_TRUE(IsSlotFree(&pool_, 7));
  EXPECT_EQ(NewSlot(&pool_), 4);
  FreeSlot(&pool_, 1);
  EXPECT_EQ(NewSlot(&pool_), 1);
  EXPECT_EQ(NewSlot(&pool_), 5);
  EXPECT_EQ(pool_.lastUsed, 5);
  FreeSlot(&pool_, 99);  // outside the pool: ignored
  FreeSlot(&pool_, -1);
  EXPECT_EQ(NewSlot(&pool_), 6);
}

TEST_F(DynArrays, SlotPoolWithStepOneStaysConsistent) {
  ASSERT_EQ(InitSlotPool(&pool_, 1, 4), 0);
  for (int32_t i = 0; i < 6; ++i) {
    ASSERT_EQ(NewSlot(&pool_), i);
    ASSERT_LT(pool_.freeHint, pool_.capacity);
  }
  // Every slot in use (a caller filled the free one) and the hint on a used slot: the pool grows and
  // hands out the first new slot, keeping the hint inside the pool.
  int32_t cap = pool_.capacity;
  // Zeroed bytes mark a slot as used, so this fills the pool without going through NewSlot.
  for (int32_t i = 0; i < cap; ++i) std::memset(SlotPtr(&pool_, i), 0, 4);
  pool_.freeHint = 0;
  EXPECT_EQ(NewSlot(&pool_), cap);
  EXPECT_GT(pool_.capacity, cap + 1);
  EXPECT_EQ(pool_.freeHint, cap + 1);
  EXPECT_TRUE(IsSlotFree(&pool_, pool_.freeHint));
}

TEST_F(DynArrays, SlotPoolGrowthFailureLosesNothing) {
  ASSERT_EQ(InitSlotPool(&pool_, 2, 4), 0);
  EXPECT_EQ(NewSlot(&pool_), 0);
  tb::Handle h = pool_.hdl;
  gFault = tb::MemFault::kFail;
  // Handing out slot 1 would leave no free slot, so growth comes first. When it fails, slot 1 must
  // still be free.
  EXPECT_EQ(NewSlot(&pool_), -1111);
  EXPECT_EQ(pool_.hdl, h);
  EXPECT_EQ(pool_.capacity, 2);
  EXPECT_TRUE(IsSlotFree(&pool_, 1));
  gFault = tb::MemFault::kNone;
  EXPECT_EQ(NewSlot(&pool_), 1);
  EXPECT_EQ(pool_.capacity, 4);
}

TEST_F(DynArrays, RecalcSlotPool) {
  ASSERT_EQ(InitSlotPool(&pool_, 8, 4), 0);
  for (int i = 0; i < 6; ++i) NewSlot(&pool_);
  FreeSlot(&pool_, 2);
  FreeSlot(&pool_, 4);
  FreeSlot(&pool_, 5);
  // A wrong hint, set on purpose. Slots 0, 1 and 3 are in use, so the recalculation must find 2 as
  // the lowest free slot and 3 as the last used one.
  pool_.freeHint = 7;
  EXPECT_EQ(RecalcSlotPool(&pool_), 0);
  EXPECT_EQ(pool_.freeHint, 2);
  EXPECT_EQ(pool_.lastUsed, 3);
  for (int i : {0, 1, 3}) FreeSlot(&pool_, i);
  RecalcSlotPool(&pool_);
  EXPECT_EQ(pool_.lastUsed, -1);
  EXPECT_EQ(pool_.freeHint, 0);
  EXPECT_EQ(NewSlot(&pool_), 0);
}

}  // namespace

}  // namespace dyn_arrays_test
