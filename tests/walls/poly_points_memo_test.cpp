// A stored polygon's point lists read from its record-heap block, the owner's counts checked against
// what the block holds.
#include <gtest/gtest.h>

#include <vector>

#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "support/database_fixture.h"
#include "walls/poly_points_memo.h"

namespace poly_points_memo_test {

namespace {

class PolyPrimPointsMemo : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitMemoHeap();
  }
};

TEST_F(PolyPrimPointsMemo, StoredBlockIsReadAndItsOwnersCountsChecked) {
  const Coord pts[6] = {{0, 0}, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
  const int32_t ends[2] = {0, 5};
  const int32_t block = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(block, pts, ends, nullptr, 5, 1, 0));
  PrimPoints out;
  int16_t r = 99;
  ASSERT_TRUE(PolyToPrimPoints(1, 0, block, 5, true, &out, &r));
  EXPECT_EQ(r, kPolyPointsOk);
  EXPECT_EQ(out.status, (std::vector<int16_t>{15, 15, 15, 15, -1}));
  // An owner that claims more than the block holds.
  EXPECT_FALSE(PolyToPrimPoints(1, 0, block, 9, true, &out, &r));
  EXPECT_EQ(r, kPolyPointsBad);
  EXPECT_FALSE(PolyToPrimPoints(2, 0, block, 5, true, &out, &r));
  EXPECT_FALSE(PolyToPrimPoints(1, 1, block, 5, true, &out, &r));
  EXPECT_FALSE(PolyToPrimPoints(1, 0, block + 50, 5, true, &out, &r)) << "no such block";
  EXPECT_EQ(out.Count(), 0);
}

}  // namespace

}  // namespace poly_points_memo_test
