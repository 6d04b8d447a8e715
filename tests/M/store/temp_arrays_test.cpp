// The temporary arrays: set-up of the leading arrays, the refusal of a second set-up, appends,
// fetches and counts, copies and sorting, and what a faulty caller is refused, in memory and paged.
#include "M/store/temp_arrays.h"

#include <gtest/gtest.h>

#include <cstring>

#include "M/store/model_store.h"
#include "M/store/scratch_folder.h"
#include "base/memory_blocks.h"

namespace temp_arrays_test {

namespace {

using namespace m3d;

// A pair is a capacity and an element size in bytes. Two of the six places are used, so numbers 1
// and 2 are valid in the tests and 3 is the first that is not.
constexpr TempArrPair kTwo[kTempArrs] = {{100, 48}, {800, 32}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};

// The parameter is true for arrays in memory and false for paged ones; the tests run in both ways
// and ask the parameter only where the array's state differs.
class TempArrays : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) {
      // Paged arrays need scratch folder 0, so it must exist before the store is opened.
      ASSERT_TRUE(folder_.Make());
    }
    ASSERT_EQ(InitModelStore(nullptr, nullptr, GetParam()), 0);
    ASSERT_EQ(GetTempArrCount(), 0);
  }
  void TearDown() override {
    // The arrays go before the store. The folder is a member, destroyed after TearDown, so it
    // outlasts both.
    FreeTempArrs();
    ReleaseModelStore();
  }
  // Appends count records of n whose first int32 is value + their place.
  static void Fill(int16_t n, int32_t count, int32_t value) {
    // Larger than the biggest element used here, 48 bytes, since the append gets no length and
    // reads a whole element.
    char rec[64] = {};
    for (int32_t k = 0; k < count; k++) {
      const int32_t v = value + k;
      std::memcpy(rec, &v, sizeof v);
      ASSERT_GT(AddTempArrItem(n, rec), 0);
    }
  }
  static int32_t At(int16_t n, int32_t i) {
    void* p = nullptr;
    // EXPECT and not ASSERT, because a fatal check cannot stand in a function that returns a
    // value. Copying from p is still possible after a failure: a refused fetch points it at a
    // zeroed record.
    EXPECT_EQ(GetTempArrItem(n, &p, i), 0);
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  store_test_support::ScratchFolder folder_;
};

TEST_P(TempArrays, TheLeadingPairsAreSetUpOnceUntilDisposed) {
  ASSERT_EQ(InitTempArrays(kTwo), 0);
  EXPECT_EQ(GetTempArrCount(), 2);
  EXPECT_EQ(InitTempArrays(kTwo), -1111);
  EXPECT_EQ(GetTempArrCount(), 2);
  EXPECT_EQ(GetTempBigArr(1)->elemSize, 48);
  EXPECT_EQ(GetTempBigArr(2)->elemSize, 32);
  EXPECT_EQ(GetTempBigArr(2)->state == kBigArrInMemory, GetParam()) << "the store's paging choice";
  EXPECT_EQ(GetTempBigArr(3), nullptr);
  DisposeTempArrays();
  EXPECT_EQ(GetTempArrCount(), 0);
  // The third pair would be valid, but the set-up has already stopped at the second.
  const TempArrPair gap[kTempArrs] = {{10, 8}, {0, 0}, {10, 8}, {0, 0}, {0, 0}, {0, 0}};
  ASSERT_EQ(InitTempArrays(gap), 0);
  EXPECT_EQ(GetTempArrCount(), 1) << "a zero pair ends the set-up";
}

TEST_P(TempArrays, AFailedSetUpIsCountedAndDisposedSafely) {
  // A pair with just one zero does not end the list: it is tried and fails. The failed array is
  // counted, giving 2, so that the disposal covers it, and the third is not reached.
  const TempArrPair bad[kTempArrs] = {{10, 8}, {0, 8}, {10, 8}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_EQ(InitTempArrays(bad), -1111) << "a capacity of 0 cannot be set up";
  EXPECT_EQ(GetTempArrCount(), 2);
  DisposeTempArrays();
  EXPECT_EQ(GetTempArrCount(), 0);
  ASSERT_EQ(InitTempArrays(kTwo), 0);
}

TEST_P(TempArrays, AppendsFetchesAndCounts) {
  ASSERT_EQ(InitTempArrays(kTwo), 0);
  // Records count from 1: the values 100 to 104 are records 1 to 5, so record 3 holds 102.
  Fill(1, 5, 100);
  EXPECT_EQ(GetTempArrNum(1), 5);
  EXPECT_EQ(At(1, 3), 102);
  tb::Handle block = NewHdl(4 * 48);
  ASSERT_NE(block, nullptr);
  // Each record carries its own place in the block, which shows below which ones were taken.
  for (int32_t k = 0; k < 4; k++) std::memcpy(*block + k * 48, &k, sizeof k);
  int32_t first = 0, last = 0;
  ASSERT_EQ(AddTempArrItems(1, 3, block, &first, &last), 0);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(last, 8);
  EXPECT_EQ(At(1, 6), 1) << "record 0 of the block is not used";
  EXPECT_EQ(At(1, 8), 3);
  // Four items would be records 1 to 4, one past the block's end; the refusal must leave the count
  // at 8.
  EXPECT_EQ(AddTempArrItems(1, 4, block, &first, &last), -1111) << "the block holds records 0..3 only";
  EXPECT_EQ(GetTempArrNum(1), 8);
  DisposeHdl(block);
  EXPECT_EQ(NewTempArrIndex(2), 1);
  // Returns the first of the new places: after record 1 the four are 2 to 5.
  EXPECT_EQ(AddTempArrIndexes(2, 4), 2);
  EXPECT_EQ(GetTempArrNum(2), 5);
  // The count can be lowered or kept but not raised, so it cannot reach records that were never
  // added.
  EXPECT_EQ(SetTempArrNum(2, 6), -1111);
  EXPECT_EQ(SetTempArrNum(2, -1), -1111);
  EXPECT_EQ(SetTempArrNum(2, 5), 0);
  EXPECT_EQ(SetTempArrNum(2, 0), 0);
  EXPECT_EQ(GetTempArrNum(2), 0);
}

TEST_P(TempArrays, RangesCopiesAndSorting) {
  ASSERT_EQ(InitTempArrays(kTwo), 0);
  Fill(1, 50, 1);
  // A last index of 0 stands for the end of the array, here 50, as the paged case shows in its
  // access range.
  ASSERT_EQ(SetTempArrRange(1, 1, 0, kBigArrRead), 0);
  if (!GetParam()) {
    EXPECT_EQ(GetTempBigArr(1)->accFirst, 1);
    EXPECT_EQ(GetTempBigArr(1)->accLast, 50);
  }
  EXPECT_EQ(SetTempArrRange(1, 1, 51, kBigArrRead), -1111);
  EXPECT_EQ(SetTempArrRange(1, 1, 5, 4), -1111);
  EXPECT_EQ(CopyTempArrItems(2, 1, 1, 3), -1111) << "element sizes 32 and 48";
  EXPECT_EQ(GetTempArrNum(2), 0);
  // Gives array 2 the element size of array 1, without which the copies below would be refused.
  ASSERT_EQ(ReinitTempArray(2, 10, 48), 0);
  // Records 48 to 51 are asked for and the source ends at 50; nothing is copied, not even the
  // three that exist.
  EXPECT_EQ(CopyTempArrItems(2, 1, 48, 4), -1111) << "past the source's end";
  EXPECT_EQ(CopyTempArrItems(2, 1, 0, 1), -1111);
  EXPECT_EQ(GetTempArrNum(2), 0);
  ASSERT_EQ(CopyTempArrItems(2, 1, 48, 3), 0);
  EXPECT_EQ(GetTempArrNum(2), 3);
  EXPECT_EQ(At(2, 1), 48);
  EXPECT_EQ(At(2, 3), 50);
  ASSERT_EQ(SortTempArr(1, [](const void* a, const void* b) {
              int32_t x, y;
              std::memcpy(&x, a, 4);
              std::memcpy(&y, b, 4);
              // Sorts downwards. Comparing instead of subtracting avoids an overflow for values
              // far apart.
              return (y > x) - (y < x);
            }),
            0);
  EXPECT_EQ(At(1, 1), 50);
  EXPECT_EQ(At(1, 50), 1);
  EXPECT_EQ(SortTempArr(1, nullptr), -1111);
}

TEST_P(TempArrays, AFaultyCallerIsRefusedAndChangesNothing) {
  ASSERT_EQ(InitTempArrays(kTwo), 0);
  Fill(1, 5, 1);
  char rec[48] = {};
  void* p = nullptr;
  // 0 and 3 lie just outside the two arrays set up, 7 is beyond the table of six.
  for (int16_t bad : {0, 3, 7, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(AddTempArrItem(bad, rec), -1111);
    EXPECT_EQ(GetTempArrNum(bad), -1111);
    EXPECT_EQ(GetTempArrItem(bad, &p, 1), -1111);
    EXPECT_NE(p, nullptr) << "a zeroed scratch record";
    EXPECT_EQ(SetTempArrNum(bad, 0), -1111);
    EXPECT_EQ(NewTempArrIndex(bad), -1111);
    EXPECT_EQ(ReinitTempArray(bad, 10, 8), -1111);
    EXPECT_EQ(SetTempArrRange(bad, 1, 1, 1), -1111);
    EXPECT_EQ(CopyTempArrItems(bad, 1, 1, 1), -1111);
    EXPECT_EQ(CopyTempArrItems(1, bad, 1, 1), -1111);
  }
  // Just below the first record, just past the fifth, and negative. The caller still gets a full
  // element of zeros to read.
  for (int32_t index : {0, 6, -3}) {
    EXPECT_EQ(GetTempArrItem(1, &p, index), -1111);
    char zero[48] = {};
    EXPECT_EQ(std::memcmp(p, zero, sizeof zero), 0);
  }
  EXPECT_EQ(AddTempArrIndexes(1, -2), -1111);
  EXPECT_EQ(GetTempArrNum(1), 5);
  EXPECT_EQ(At(1, 5), 5);
}

TEST_P(TempArrays, ReinitKeepsTheArrayAndItsCount) {
  ASSERT_EQ(InitTempArrays(kTwo), 0);
  Fill(2, 10, 1);
  ASSERT_EQ(ReinitTempArray(2, 5, 16), 0);
  EXPECT_EQ(GetTempArrCount(), 2);
  EXPECT_EQ(GetTempArrNum(2), 0);
  EXPECT_EQ(GetTempBigArr(2)->elemSize, 16);
  // The new element size must not change whether the array is paged.
  EXPECT_EQ(GetTempBigArr(2)->state == kBigArrInMemory, GetParam());
  Fill(2, 3, 7);
  EXPECT_EQ(At(2, 3), 9);
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndPaged, TempArrays, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Bool() gives false and true; the names make a failing run show which
                           // storage it used.
                           return info.param ? "InMemory" : "Paged";
                         });

}  // namespace

}  // namespace temp_arrays_test
