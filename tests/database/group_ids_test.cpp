// Group ids read from a plan file may be as large as an int32 allows. The group-id maps and the map
// of copied groups hold only the ids in use, so a plan whose groups carry ids near 2^31 spreads a
// selection to its groups, ungroups and copies them exactly as one with small ids does.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "base/memory_blocks.h"
#include "base/handle_utils.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "support/core_database_fixture.h"

namespace group_ids_test {

namespace {

// A plan file may carry group ids as large as an int32 allows. The same nesting (an inner group in
// a top group, a member of the top itself, an ungrouped wall) under small ids and under ids near the
// limit spreads a selection, ungroups and copies alike: the maps hold only the ids in use.
struct IdCase {
  const char* name;
  int32_t top, inner;
};

class HugeGroupIdsTest : public CoreDatabaseFixture, public ::testing::WithParamInterface<IdCase> {
 protected:
  void SetUp() override {
    CoreDatabaseFixture::SetUp();
    top_ = GetParam().top;
    inner_ = GetParam().inner;
    topRec_ = AddGroup(top_, top_, 0);
    innerRec_ = AddGroup(inner_, top_, top_);
    w1_ = AddMember(inner_, top_);
    w2_ = AddMember(inner_, top_);
    w3_ = AddMember(top_, top_);
    loose_ = AddMember(0, 0);
  }
  // The two smallest ids from 1 up that the case's groups do not use: the copies' ids.
  std::pair<int32_t, int32_t> FreeIds() const {
    std::vector<int32_t> ids;
    for (int32_t id = 1; ids.size() < 2; ++id) {
      if (id != top_ && id != inner_) ids.push_back(id);
    }
    return {ids[0], ids[1]};
  }
  void TearDown() override {
    DisposeSelFlags();
    ClearSelList();
    ClearUndoLog();
    ResetGroupState();
    CoreDatabaseFixture::TearDown();
  }
  static int32_t AddGroup(int32_t id, int32_t top, int32_t parent) {
    const int32_t g = AddRecord(kGroupType, 1, 0, 0);
    Group* rec = reinterpret_cast<Group*>(GetGroupRec(g));
    rec->head.group = id;
    rec->head.topGroup = top;
    rec->parent = parent;
    return g;
  }
  static int32_t AddMember(int32_t own, int32_t top) {
    const int32_t w = AddRecord(kWallType, 1, 0, 0);
    GetElemRec(kWallType, w)->group = own;
    GetElemRec(kWallType, w)->topGroup = top;
    return w;
  }
  static std::pair<int32_t, int32_t> Ids(int32_t wall) {
    return {GetElemRec(kWallType, wall)->group, GetElemRec(kWallType, wall)->topGroup};
  }
  static void Select(std::initializer_list<int32_t> walls) {
    ClearSelList();
    for (int32_t w : walls) AppendSelElem(kWallType, w, 1);
  }
  // The live Group records: (id, top, parent), in table order.
  struct GroupRow {
    int32_t id, top, parent;
    bool operator==(const GroupRow&) const = default;
  };
  static std::vector<GroupRow> LiveGroups() {
    std::vector<GroupRow> v;
    for (int32_t i = 1; i <= GetElemCount(kGroupType, nullptr, false); ++i) {
      const Group* g = reinterpret_cast<const Group*>(GetGroupRec(i));
      if (g->head.state > 0) v.push_back({g->head.group, g->head.topGroup, g->parent});
    }
    return v;
  }
  int32_t top_ = 0, inner_ = 0, topRec_ = 0, innerRec_ = 0, w1_ = 0, w2_ = 0, w3_ = 0, loose_ = 0;
};

TEST_P(HugeGroupIdsTest, ASelectedMemberSelectsItsWholeTopGroup) {
  int32_t maxId = 0;
  tb::Handle map = nullptr;
  ASSERT_EQ(BuildGroupIdMap(&map, &maxId), 0);
  EXPECT_EQ(maxId, std::max(top_, inner_));
  EXPECT_EQ(GroupMapEntry(map, top_), topRec_);
  EXPECT_EQ(GroupMapEntry(map, inner_), innerRec_);
  EXPECT_EQ(GroupMapEntry(map, 5), 0);
  EXPECT_LE(GetHdlSize(map), 64) << "the map holds the ids in use, not an entry per id up to the largest";
  KillHandle(&map);

  ASSERT_EQ(NewSelFlags(), 0);
  SetElemSelFlag(kWallType, w1_, true);
  uint8_t constr = 0;
  PropagateGroupSel(false, &constr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsElemSelFlagged(kWallType, w2_));
  EXPECT_TRUE(IsElemSelFlagged(kWallType, w3_));
  EXPECT_FALSE(IsElemSelFlagged(kWallType, loose_));
  EXPECT_EQ(constr, 1);
  DisposeSelFlags();
}

TEST_P(HugeGroupIdsTest, UngroupingTakesOffTheTopLevel) {
  Select({w1_});
  UngroupSelection();
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{inner_, inner_, 0}}));
  EXPECT_EQ(Ids(w1_), std::make_pair(inner_, inner_));
  EXPECT_EQ(Ids(w2_), std::make_pair(inner_, inner_));
  EXPECT_EQ(Ids(w3_), std::make_pair(0, 0));
  EXPECT_EQ(Ids(loose_), std::make_pair(0, 0));
}

TEST_P(HugeGroupIdsTest, CopiesOfTheGroupsTakeTheSmallestFreeIds) {
  ASSERT_EQ(NewSelFlags(), 0);
  SetFlag(CurSelFlags().flags[kSfGroup], topRec_, true);
  SetFlag(CurSelFlags().flags[kSfGroup], innerRec_, true);
  DupSelGroups(GetElemCount(kGroupType, nullptr, false), 5, 0, 0);
  DisposeSelFlags();
  const auto [newTop, newInner] = FreeIds();
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{
                              {top_, top_, 0}, {inner_, top_, top_}, {newTop, newTop, 0}, {newInner, newTop, newTop}}));
  ElemHead rec = *GetElemRec(kWallType, w1_);
  RemapCopyGroupIds(&rec);
  EXPECT_EQ(std::make_pair(rec.group, rec.topGroup), std::make_pair(newInner, newTop));
  rec = *GetElemRec(kWallType, w3_);
  RemapCopyGroupIds(&rec);
  EXPECT_EQ(std::make_pair(rec.group, rec.topGroup), std::make_pair(newTop, newTop));
  rec = *GetElemRec(kWallType, loose_);
  RemapCopyGroupIds(&rec);
  EXPECT_EQ(std::make_pair(rec.group, rec.topGroup), std::make_pair(0, 0));
}

TEST_P(HugeGroupIdsTest, GroupingTheTopGroupWithALooseWallMakesANewTopUnderTheFirstFreeId) {
  Select({w3_, loose_});
  GroupSelection();
  const int32_t g = FreeIds().first;
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{g, g, 0}, {top_, g, g}, {inner_, g, top_}}));
  EXPECT_EQ(Ids(loose_), std::make_pair(g, g));
  EXPECT_EQ(Ids(w1_), std::make_pair(inner_, g));
  EXPECT_EQ(Ids(w3_), std::make_pair(top_, g));
}

INSTANTIATE_TEST_SUITE_P(Ids, HugeGroupIdsTest,
                         ::testing::Values(IdCase{"small", 1, 2}, IdCase{"atTheLimit", INT32_MAX, INT32_MAX - 1},
                                           IdCase{"hugeTopSmallInner", 1 << 30, 3}),
                         [](const ::testing::TestParamInfo<IdCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace group_ids_test
