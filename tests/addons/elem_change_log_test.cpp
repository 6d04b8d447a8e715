// The element change log: what an element change enters, the one entry per element a mode query
// leaves, when an incremental build is allowed, and stamps beyond 32 bits.
#include "addons/elem_change_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "M/store/model_build_state.h"
#include "M/store/model_store.h"
#include "walls/wall_fixture.h"

namespace elem_change_log_test {

namespace {

// A clock the test moves: starts beyond what 32 bits hold, so that stamps are compared as 64-bit values.
int64_t gNow = 0;
int64_t TestClock() { return gNow; }

class ElemChangeLog : public WallFixture {
 protected:
  void SetUp() override {
    WallFixture::SetUp();
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    gNow = (int64_t{1} << 32) + 5000;
    SetChangeLogClock(TestClock);
    ResetChangeLog(true);
  }
  void TearDown() override {
    ResetChangeLog(true);
    SetChangeLogClock(nullptr);
    m3d::ReleaseModelStore();
    WallFixture::TearDown();
  }
  // Gives every record of the type a unique id: base + its index.
  static void Ids(ElemTypeCode type, int32_t base) {
    const int32_t n = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= n; i++) GetElemRec(type, i)->unId = base + i;
  }
  // (type, unique id, flags) of the entries, sorted.
  static std::set<std::tuple<int16_t, int32_t, int16_t>> Entries() {
    std::set<std::tuple<int16_t, int32_t, int16_t>> s;
    for (const ChangeLogEntry& e : GetChangeLogEntries()) s.insert({e.type, e.unId, e.flags});
    return s;
  }
  // A model built at the current clock: its stamp is the build's.
  static void BuildModel() { SetModelBuildState(nullptr, 0, 1); }
};

TEST_F(ElemChangeLog, AWallBringsItsOpeningsAndOnARealEditTheColumnsItTouches) {
  const int32_t wall = WallAt({0, 0}, {6, 0}, 0.0, 0.3);
  const int32_t other = WallAt({0, 5}, {6, 5}, 0.0, 0.3);
  const int32_t door = AddRecord(kDoorType, 1), w1 = AddRecord(kWindType, 1), w2 = AddRecord(kWindType, 1);
  MakeOpening(wall, door, 1.0, 0.9, 1);
  MakeOpening(wall, w1, 3.0, 1.0, 2);
  MakeOpening(wall, w2, 4.5, 1.0, 2);
  const int32_t column = Column({6.0, 0.15}, 0.5, 0.5);
  Ids(kWallType, 100), Ids(kDoorType, 200), Ids(kWindType, 300), Ids(kColuType, 400);

  // Stopped: nothing is logged.
  EXPECT_EQ(LogModelChange(wall, kWallType, 0, true, 0), 0);
  EXPECT_TRUE(GetChangeLogEntries().empty());

  ASSERT_EQ(ResetChangeLog(false), 0);
  EXPECT_EQ(LogModelChange(wall, kWallType, 0, true, 0), 0);
  EXPECT_EQ(Entries(), (std::set<std::tuple<int16_t, int32_t, int16_t>>{{kDoorType, 200 + door, 2},
                                                                        {kWindType, 300 + w1, 2},
                                                                        {kWindType, 300 + w2, 2},
                                                                        {kWallType, 100 + wall, 1},
                                                                        {kColuType, 400 + column, 1}}));
  // Not a real edit: the wall depends on another change, its columns are not logged.
  ResetChangeLog(false);
  LogModelChange(wall, kWallType, 0, false, 0);
  EXPECT_EQ(Entries().count({kWallType, 100 + wall, 2}), 1u);
  EXPECT_EQ(Entries().count({kColuType, 400 + column, 1}) + Entries().count({kColuType, 400 + column, 2}), 0u);
  // A window brings its wall; the other wall is not touched.
  ResetChangeLog(false);
  LogModelChange(w1, kWindType, 0, true, 0);
  EXPECT_EQ(Entries(), (std::set<std::tuple<int16_t, int32_t, int16_t>>{{kWallType, 100 + wall, 2},
                                                                        {kWindType, 300 + w1, 1}}));
  (void)other;
}

TEST_F(ElemChangeLog, NothingIsLoggedForASectionMarkerOrAnElementWithoutId) {
  const int32_t wall = WallAt({0, 0}, {6, 0}, 0.0, 0.3);  // unique id 0
  const int32_t marker = AddRecord(kCutPlaneType, 1, 77);
  ASSERT_EQ(ResetChangeLog(false), 0);
  EXPECT_EQ(LogModelChange(wall, kWallType, 0, true, 0), 0);
  EXPECT_EQ(LogModelChange(marker, kCutPlaneType, 0, true, 0), 0);
  EXPECT_EQ(LogModelChange(9999, kSymbType, 0, true, 0), 0) << "an index outside the table";
  EXPECT_TRUE(GetChangeLogEntries().empty());
}

TEST_F(ElemChangeLog, AModeQueryLeavesOneEntryPerElementItsLatestChange) {
  std::vector<int32_t> walls;
  for (int i = 0; i < 30; i++) walls.push_back(WallAt({0, 2.0 * i}, {6, 2.0 * i}, 0.0, 0.3));
  Ids(kWallType, 1000);
  ASSERT_EQ(ResetChangeLog(false), 0);
  EXPECT_EQ(GetChangeLogMode(), kChangeLogFullBuild) << "no model built yet";
  BuildModel();
  for (int k = 0; k < 3; k++) {
    gNow += 10;
    LogModelChange(walls[4], kWallType, 0, true, 0);
  }
  ASSERT_EQ(GetChangeLogEntries().size(), 3u);
  EXPECT_EQ(GetChangeLogMode(), kChangeLogIncremental);
  ASSERT_EQ(GetChangeLogEntries().size(), 1u);
  EXPECT_EQ(GetChangeLogEntries()[0].stamp, gNow);
  EXPECT_EQ(GetChangeLogEntries()[0].unId, 1000 + walls[4]);
  // Changed since a stamp: the latest change counts; an unchanged wall is not changed.
  EXPECT_TRUE(IsElemChangedSince(1000 + walls[4], gNow - 1));
  EXPECT_FALSE(IsElemChangedSince(1000 + walls[4], gNow));
  EXPECT_FALSE(IsElemChangedSince(1000 + walls[5], 0));
  // A further change after the query is found too.
  gNow += 10;
  LogModelChange(walls[7], kWallType, 0, true, 0);
  EXPECT_TRUE(IsElemChangedSince(1000 + walls[7], gNow - 1));
  // Stopped, every element counts as changed.
  StopChangeLog();
  EXPECT_EQ(GetChangeLogMode(), kChangeLogStopped);
  EXPECT_TRUE(IsElemChangedSince(1000 + walls[5], gNow + 1000));
}

TEST_F(ElemChangeLog, MoreThanATenthOfTheElementsChangedAsksForAFullBuild) {
  std::vector<int32_t> walls;
  for (int i = 0; i < 100; i++) walls.push_back(WallAt({0, 2.0 * i}, {6, 2.0 * i}, 0.0, 0.3));
  Ids(kWallType, 1000);
  struct Case {
    int moved;
    int16_t mode;
  };
  for (const Case c : {Case{1, kChangeLogIncremental}, Case{10, kChangeLogIncremental}, Case{11, kChangeLogFullBuild}}) {
    ASSERT_EQ(ResetChangeLog(false), 0);
    BuildModel();
    gNow += 100;
    for (int i = 0; i < c.moved; i++) LogModelChange(walls[static_cast<size_t>(i) * 9], kWallType, 0, true, 0);
    EXPECT_EQ(GetChangeLogMode(), c.mode) << c.moved << " walls moved";
  }
}

TEST_F(ElemChangeLog, AnEditedWallBringsTheWallsThatCrossItAtTheNextQuery) {
  std::vector<int32_t> walls;
  for (int i = 0; i < 30; i++) walls.push_back(WallAt({0, 2.0 * i}, {6, 2.0 * i}, 0.0, 0.3));
  const int32_t crossing = WallAt({3, -1}, {3, 3}, 0.0, 0.3);  // across the first two
  Ids(kWallType, 1000);
  ASSERT_EQ(ResetChangeLog(false), 0);
  BuildModel();
  gNow += 100;
  LogModelChange(walls[0], kWallType, 0, true, 0);
  EXPECT_FALSE(IsElemChangedSince(1000 + crossing, gNow - 1));
  EXPECT_EQ(GetChangeLogMode(), kChangeLogIncremental);
  EXPECT_TRUE(IsElemChangedSince(1000 + crossing, gNow - 1)) << "it crosses the edited wall";
  EXPECT_FALSE(IsElemChangedSince(1000 + walls[2], 0)) << "it crosses nothing edited";
}

TEST_F(ElemChangeLog, StoppingClearsTheKeptModelsStampsAndStartsNothing) {
  const int32_t wall = WallAt({0, 0}, {6, 0}, 0.0, 0.3);
  Ids(kWallType, 100);
  ASSERT_EQ(ResetChangeLog(false), 0);
  BuildModel();
  ASSERT_NE(m3d::GetModelStamp(), 0);
  LogModelChange(wall, kWallType, 0, true, 0);
  StopChangeLog();
  EXPECT_FALSE(IsChangeLogRunning());
  EXPECT_TRUE(GetChangeLogEntries().empty());
  int64_t low = -1, current = -1;
  m3d::GetOldestStamp(&low, &current);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(LogModelChange(wall, kWallType, 0, true, 0), 0);
  EXPECT_TRUE(GetChangeLogEntries().empty()) << "a stopped log stays stopped";
}

}  // namespace

}  // namespace elem_change_log_test
