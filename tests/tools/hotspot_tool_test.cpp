// The hotspot tool: one Hot per click in an undo step of its own with any coordinate lock released,
// and the hotspot maker of the editing commands, which raises the memory flag when no record is free.
#include <gtest/gtest.h>

#include <cstring>

#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "platform/toolbox/memory.h"
#include "settings/default_settings.h"
#include "support/undo_fixture.h"
#include "tools/coord_lock.h"
#include "tools/hotspot_tool.h"
#include "tools/tool_dispatch.h"

namespace hotspot_tool_test {

namespace {

// Every test starts from reset tool defaults and a free lock. The pen of 7 is a recognisable
// value: a placed Hot must carry it in its head's state.
class HotspotToolTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    ResetToolDefaults();
    ResetHotToolSets();
    ResetCoordLock();
    // Counting must be on, which takes a counter above 0, or the new records would get no positive
    // unId.
    SetUnIdCounter(300);
    HotToolSets().pen = 7;
  }
  // The ceiling is lifted here too, as a failed ASSERT may end a test early.
  void TearDown() override {
    tb::SetMemoryCeiling(0);
    ResetCoordLock();
    UndoFixture::TearDown();
  }
  // Returns a copy of the whole record, so it stays valid when later clicks add records. The index
  // counts from 1.
  static Hot HotRec(int32_t ind) {
    Hot h;
    std::memcpy(&h, GetElemRec(kHotType, ind), sizeof h);
    return h;
  }
};

TEST_F(HotspotToolTest, EachClickPlacesOneHotInAStepOfItsOwnAndReleasesTheLock) {
  const Coord clicks[] = {{1.5, 2.0}, {-3.0, 4.25}};
  for (size_t i = 0; i < 2; ++i) {
    // Set again on each pass, because the click before has released it.
    SetCoordLockValue(kLockAngle, 30.0);
    ASSERT_EQ(CoordLock(), kLockAngle);
    InputHot(clicks[i]);
    EXPECT_EQ(CoordLock(), kLockNone) << i;
    ASSERT_EQ(GetElemCount(kHotType, nullptr, false), static_cast<int32_t>(i + 1));
    const Hot h = HotRec(static_cast<int32_t>(i + 1));
    EXPECT_EQ(h.head.state, 7);
    EXPECT_EQ(h.pt.x, clicks[i].x);
    EXPECT_EQ(h.pt.y, clicks[i].y);
    EXPECT_GT(h.head.unId, 0);
  }
  EXPECT_NE(HotRec(1).head.unId, HotRec(2).head.unId);
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], std::make_pair(int16_t{kHotChange}, int32_t{1}));
  EXPECT_EQ(changes[1], std::make_pair(int16_t{kHotChange}, int32_t{2}));
}

TEST_F(HotspotToolTest, NoFreeRecordMakesNothingAndOnlyTheMakerRaisesTheFlag) {
  ClearMemFullFlag();
  // Only 16 bytes above the present use are left, too few for a new record.
  tb::SetMemoryCeiling(tb::GetMemoryInUse() + 16);
  InputHot({1, 1});
  // Kept before the flag is cleared, so that the tool's result is not mixed with that of the maker
  // below.
  const bool toolFlag = MemFullFlag() != 0;
  ClearMemFullFlag();
  const int32_t made = NewHotAtPt({2, 2});
  tb::SetMemoryCeiling(0);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(MemFullFlag());
  EXPECT_FALSE(toolFlag);
  // An empty table passes, and so does a first record of state 0, which is no live element.
  EXPECT_EQ(GetElemCount(kHotType, nullptr, false) > 0 ? GetElemRec(kHotType, 1)->state : 0, 0);
  EXPECT_TRUE(LoggedChanges().empty());
  ClearMemFullFlag();
}

TEST_F(HotspotToolTest, TheMakerLogsIntoTheCallersStep) {
  const int32_t ind = NewHotAtPt({5, 6});
  ASSERT_GT(ind, 0);
  EXPECT_EQ(HotRec(ind).pt.y, 6.0);
  const auto changes = LoggedChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(int16_t{kHotChange}, ind));
}

}  // namespace

}  // namespace hotspot_tool_test
