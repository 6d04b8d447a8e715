// The section rebuild's rules that need no window: the marker's vertical range (limits only in order),
// the conversion's progress levels by the extra step and the polygon passes, the window id and the
// frozen bit stored into a marker, and when a window counts as out of date.
#include "views3d/sections/sect_rebuild.h"

#include <gtest/gtest.h>

#include <cstring>

#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "platform/toolbox/misc.h"
#include "support/database_fixture.h"
#include "windows/window_list.h"

namespace sect_rebuild_test {

namespace {

class SectRebuild : public DatabaseFixture {
 protected:
  void TearDown() override {
    ForgetSectWinState(FakeWindow());
    DatabaseFixture::TearDown();
  }
  // A window the state table keys on; it is no listed window (no marker is found through it).
  static tb::WindowPtr FakeWindow() {
    static char storage[8];
    return reinterpret_cast<tb::WindowPtr>(storage);
  }
  static int32_t AddMarker(int16_t winId, uint16_t flags) {
    const int32_t ind = NewCutPlaneInd();
    CutPlane c{};
    c.head.state = 1;
    c.head.layer = 1;
    c.winId = winId;
    c.SectFlags = flags;
    PutCutPlaneRec(ind, &c);
    return ind;
  }
  static CutPlane Marker(int32_t ind) {
    CutPlane c;
    std::memcpy(&c, GetPlanCutPlaneRec(ind, false), sizeof c);
    return c;
  }
};

TEST_F(SectRebuild, TheVerticalRangeTakesLimitsOnlyInOrder) {
  struct Case {
    uint8_t on;
    double low, high;
    double wantLow, wantHigh;
  } cases[] = {
      {1, 0.0, 3.0, 0.0, 3.0},    // limits on and in order
      {1, 2.0, 2.0, 1.0, -1.0},   // zLow = zHigh: no limits
      {1, 3.0, 1.0, 1.0, -1.0},   // reversed: no limits
      {0, 0.0, 3.0, 1.0, -1.0},   // limits off
      {1, 1.0, 1.00005, 1.0, -1.0},
  };
  for (const Case& k : cases) {
    CutPlane c{};
    c.bytes60[5] = k.on;
    c.elev = k.low;
    c.rsv304 = k.high;
    double low = 0, high = 0;
    SectVertRange(c, &low, &high);
    EXPECT_EQ(low, k.wantLow) << k.low << " " << k.high;
    EXPECT_EQ(high, k.wantHigh) << k.low << " " << k.high;
  }
}

TEST_F(SectRebuild, TheConversionLevelsFollowTheExtraStepAndThePolygonPasses) {
  EXPECT_EQ(SectConvLevels(false, false), 8);
  EXPECT_EQ(SectConvLevels(true, false), 9);
  EXPECT_EQ(SectConvLevels(false, true), 11);
  EXPECT_EQ(SectConvLevels(true, true), 12);
}

TEST_F(SectRebuild, TheWindowIdAndTheFrozenBitAreStoredIntoTheMarker) {
  const int32_t ind = AddMarker(0, 0x0004);
  SetMarkerWinId(ind, 15002, true);
  EXPECT_EQ(Marker(ind).winId, 15002);
  EXPECT_EQ(Marker(ind).SectFlags, 0x0005) << "the other flag bits stay";
  SetMarkerWinId(ind, 15002, false);
  EXPECT_EQ(Marker(ind).SectFlags, 0x0004);
  SetMarkerWinId(ind + 1, 15003, true);  // no such marker
  SetMarkerWinId(0, 15003, true);
  EXPECT_EQ(Marker(ind).winId, 15002);
}

TEST_F(SectRebuild, OutOfDateUnlessFrozenOrRebuiltSinceThePlanChanged) {
  SectWinState* st = GetSectWinState(FakeWindow());
  ASSERT_NE(st, nullptr);
  EXPECT_TRUE(IsSectOutOfDate(FakeWindow())) << "never rebuilt";
  st->flags = SectFrozen;
  EXPECT_FALSE(IsSectOutOfDate(FakeWindow())) << "a frozen section is never out of date";
  st->flags = 0;
  st->rebuiltSerial = FloorPlanChangeSerial() + 1;
  st->rebuiltTime = 1;
  EXPECT_FALSE(IsSectOutOfDate(FakeWindow())) << "rebuilt after the plan's last change";
  EXPECT_EQ(GetSectWinState(nullptr), nullptr);
}

// The plan changed after the last rebuild: out of date, unless the window's own drawing was edited
// after that plan change (and the marker was not modified since the rebuild); a frozen section never.
TEST_F(SectRebuild, AWindowEditedAfterThePlansLastChangeIsNotOutOfDate) {
  NotePlanChange();
  const uint32_t rebuilt = FloorPlanChangeSerial();
  NotePlanChange();
  const uint32_t planChange = FloorPlanChangeSerial();
  ASSERT_GT(planChange, rebuilt) << "the floor plan's database is the current one";
  struct Case {
    const char* name;
    uint32_t own;
    uint16_t flags;
    bool outOfDate;
  };
  const Case cases[] = {
      {"not edited since the rebuild", 0, 0, true},
      {"edited before the plan changed", rebuilt, 0, true},
      {"edited after the plan changed", planChange + 1, 0, false},
      {"frozen", 0, SectFrozen, false},
  };
  for (const Case& c : cases) {
    SectWinState* st = GetSectWinState(FakeWindow());
    ASSERT_NE(st, nullptr);
    *st = SectWinState{c.flags, rebuilt, 1, c.own};
    EXPECT_EQ(IsSectOutOfDate(FakeWindow()), c.outOfDate) << c.name;
  }
}

// Opening the section of a marker that is deleted (or of no marker, or without an owner) beeps and
// opens nothing.
TEST_F(SectRebuild, OpeningTheSectionOfADeletedMarkerBeepsAndOpensNothing) {
  const int32_t ind = AddMarker(15000, 0);
  CutPlane c = Marker(ind);
  c.head.unId = 4242;
  c.head.state = -1;
  PutCutPlaneRec(ind, &c);
  const int32_t windows = CountWinList();
  for (const int32_t id : {4242, 777}) {
    const int32_t beeps = tb::GetSysBeepCount();
    OpenSectWin(nullptr, id, FakeWindow());
    EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1) << id;
  }
  const int32_t beeps = tb::GetSysBeepCount();
  OpenSectWin(nullptr, 4242, nullptr);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1) << "no owner";
  EXPECT_EQ(CountWinList(), windows);
}

// A rebuild whose model cannot be built (here: no conversion installed, as before start-up fills
// it) is no success: it answers a failure, beeps once and leaves the window's rebuild record alone,
// so the section stays out of date and the next look at it tries again.
class SectRebuildModel : public SectRebuild {
 protected:
  void SetUp() override {
    SectRebuild::SetUp();
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    ASSERT_EQ(Init3DEnv(), 0);
    ResetEnv3D();
  }
  void TearDown() override {
    ResetEnv3D();
    m3d::ReleaseModelStore();
    SectRebuild::TearDown();
  }
};

TEST_F(SectRebuildModel, AFailingModelBuildKeepsTheWindowOutOfDate) {
  const SectRebuildProcs installed = GetSectRebuildProcs();
  SetSectRebuildProcs(nullptr);
  CutPlane marker{};
  marker.head.state = 1;
  marker.pointCount = 2;
  marker.pts[0] = Coord{0, 0};
  marker.pts[1] = Coord{4, 0};
  marker.depth = -1.0;
  SectWinState* st = GetSectWinState(FakeWindow());
  ASSERT_NE(st, nullptr);
  const uint32_t rebuilt = FloorPlanChangeSerial();
  *st = SectWinState{0, rebuilt, 77, 0};
  NotePlanChange();
  ASSERT_TRUE(IsSectOutOfDate(FakeWindow()));
  const int32_t beeps = tb::GetSysBeepCount();
  EXPECT_LT(RebuildSectWin(marker, nullptr, FakeWindow(), 15000, true, false), 0);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  st = GetSectWinState(FakeWindow());
  EXPECT_EQ(st->rebuiltSerial, rebuilt) << "the last rebuild's record kept";
  EXPECT_EQ(st->rebuiltTime, 77u);
  EXPECT_TRUE(IsSectOutOfDate(FakeWindow()));
  SetSectRebuildProcs(&installed);
}

}  // namespace

}  // namespace sect_rebuild_test
