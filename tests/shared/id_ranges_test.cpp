// Id ranges of the sign-in slots: adjacent blocks above every known id, nothing changed while the
// current range lasts, and never a range that hands ids out a second time.
#include "shared/id_ranges.h"

#include <cstring>

#include "base/memory_blocks.h"
#include "database/record_store.h"
#include "planfile/plan_services.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_records.h"
#include "shared/share_services.h"

namespace id_ranges_test {
namespace {

class IdRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetUnIdCounter();
    SetUnIdCounter(5000);
    table_ = NewHdlClear(kSlotCount * sizeof(UnIdRangeRec));
  }
  void TearDown() override {
    DisposeHdl(table_);
    SetUnIdCounter(saved_);
  }
  UnIdRangeRec At(int slot) {
    UnIdRangeRec r;
    std::memcpy(&r, *table_ + slot * sizeof r, sizeof r);
    return r;
  }
  void Put(int slot, const UnIdRangeRec& r) { std::memcpy(*table_ + slot * sizeof r, &r, sizeof r); }
  int32_t saved_ = 0;
  tb::Handle table_ = nullptr;
};

TEST_F(IdRanges, SlotsSetUpOneAfterTheOtherGetAdjacentBlocks) {
  EXPECT_EQ(SetUpRange(table_, 1), 105001u);
  UnIdRangeRec r = At(1);
  EXPECT_EQ(r.slot, 1);
  EXPECT_EQ(r.lastId, 5000u);
  EXPECT_EQ(r.curFirst, 5001u);
  EXPECT_EQ(r.curLast, 105000u);
  EXPECT_EQ(r.nextFirst, 105001u);
  EXPECT_EQ(r.nextLast, 205000u);
  EXPECT_EQ(SetUpRange(table_, 2), 305001u);
  r = At(2);
  EXPECT_EQ(r.curFirst, 205001u);
  EXPECT_EQ(r.curLast, 305000u);
  EXPECT_EQ(r.nextFirst, 305001u);
  EXPECT_EQ(r.nextLast, 405000u);
  EXPECT_EQ(SetUpRange(table_, 0), 0u);
  EXPECT_EQ(SetUpRange(table_, 101), 0u);
}

TEST_F(IdRanges, RenewalInsideTheCurrentRangeChangesNothing) {
  SetUpRange(table_, 1);
  UnIdRangeRec r = At(1);
  r.lastId = 100000;
  Put(1, r);
  std::vector<char> before(*table_, *table_ + GetHdlSize(table_));
  EXPECT_EQ(RenewRange(table_, 1, kIdRangeSize), 105001u);
  EXPECT_EQ(std::memcmp(before.data(), *table_, before.size()), 0);
}

TEST_F(IdRanges, UsedUpRangeMovesOnAndTheNewBlockIsAboveEveryOther) {
  SetUpRange(table_, 1);
  SetUpRange(table_, 2);
  UnIdRangeRec r = At(1);
  r.lastId = 105000;  // the current range used up
  Put(1, r);
  EXPECT_EQ(RenewRange(table_, 1, kIdRangeSize), 405001u);
  r = At(1);
  EXPECT_EQ(r.curFirst, 105001u);
  EXPECT_EQ(r.curLast, 205000u);
  EXPECT_EQ(r.lastId, 105000u);
  EXPECT_EQ(r.nextLast, 505000u);
}

TEST_F(IdRanges, IdsBeyondBothRangesAreNeverHandedOutAgain) {
  SetUpRange(table_, 1);
  UnIdRangeRec r = At(1);
  r.lastId = 250000;  // past the next range's end
  Put(1, r);
  RenewRange(table_, 1, kIdRangeSize);
  r = At(1);
  EXPECT_GE(r.lastId, 250000u) << "the last id never goes back";
  EXPECT_GT(r.curFirst, 250000u);
  EXPECT_EQ(r.curFirst, r.lastId + 1);
  EXPECT_EQ(r.nextFirst, r.curLast + 1);
}


TEST(MemberCopyRange, ACopyOpenedAgainHandsOutIdsAfterItsLastFromItsOwnRange) {
  // The record of a member copy as its plan file holds it: last id 5007 of the blocks 5001-105000
  // and 205001-305000.
  UnIdRangeRec range{};
  range.tag = kUnIdRangeTag;
  range.slot = 1;
  range.lastId = 5007;
  range.curFirst = 5001;
  range.curLast = 105000;
  range.nextFirst = 205001;
  range.nextLast = 305000;
  ShareInfoRec rec{};
  rec.memberId = 2;
  rec.value80 = 1;
  std::memcpy(rec.idBlock, &range, sizeof range);
  const MemberIdRange before = *GetMemberIdRange();
  *GetMemberIdRange() = {0, 0, 0, 0};
  TakeMemberRecord(rec);
  const MemberIdRange taken = *GetMemberIdRange();
  // The same sign-in's copy read back after more ids were handed out leaves the counter where it is.
  GetMemberIdRange()->current = 5020;
  TakeMemberRecord(rec);
  const int32_t again = GetMemberIdRange()->current;
  *GetMemberIdRange() = before;
  const UnIdRangeRec kept = Cohortix().range;
  ResetCohortixInfo(1);
  EXPECT_EQ(kept.lastId, 5007u);
  EXPECT_EQ(taken.current, 5007) << "the next id is 5008, not one of the ids already handed out";
  EXPECT_EQ(taken.end1, 105000);
  EXPECT_EQ(taken.start2, 205001);
  EXPECT_EQ(taken.end2, 305000);
  EXPECT_EQ(again, 5020) << "never back to ids already handed out";
}

}  // namespace
}  // namespace id_ranges_test
