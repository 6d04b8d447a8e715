// Groups: making and dissolving groups with their undo entries, nesting, the queries, extending a
// selection to whole groups, and freeing group records when their step is dropped.
#include "database/groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "platform/toolbox/misc.h"
#include "support/undo_fixture.h"

namespace groups_test {

namespace {

class GroupsTest : public UndoFixture {
 protected:
  // The pair is the group the element belongs to directly and the outermost group around it. The
  // two are equal without nesting, and both are 0 for an ungrouped element.
  static std::pair<int32_t, int32_t> Ids(ElemTypeCode type, int32_t ind) {
    return {GetElemRec(type, ind)->group, GetElemRec(type, ind)->topGroup};
  }
  static void Select(std::initializer_list<std::pair<ElemTypeCode, int32_t>> elems) {
    ClearSelList();
    for (auto [type, ind] : elems) AppendSelElem(type, ind, 1);
  }
  // The live Group records: (id, top, parent).
  struct GroupRow {
    // A top group names itself as top and has parent 0. The defaulted comparison lets the tests
    // compare whole lists.
    int32_t id, top, parent;
    bool operator==(const GroupRow&) const = default;
  };
  // Rows come in the order of the records, not of the ids, and the tests that compare whole lists
  // rely on that. Records with state 0 or below, freed or deleted, are left out.
  static std::vector<GroupRow> LiveGroups() {
    std::vector<GroupRow> v;
    for (int32_t i = 1; i <= GetElemCount(kGroupType, nullptr, false); ++i) {
      const Group* g = R<Group>(kGroupType, i);
      if (g->head.state > 0) v.push_back({g->head.group, g->head.topGroup, g->parent});
    }
    return v;
  }
  // Replays the last step backwards as the undo does for what groups log: Group records are toggled,
  // bracketed member entries replayed; every handled value changes sign.
  static void UndoLastStep() {
    UndoLogRec& log = CurUndoLog();
    UndoEntry e;
    // The position points one past the last entry, so the step's end mark is just below it.
    int32_t i = log.position - 1;
    ASSERT_TRUE(GetUndoEntry(i, &e));
    ASSERT_EQ(e.code, kStepEndCode);
    bool inBracket = false;
    int32_t bracket = 0;
    // The walk goes down from the end mark and stops at the first entry whose code is not
    // positive, or where the log runs out.
    for (--i; GetUndoEntry(i, &e) && e.code > 0; --i) {
      // Both brackets of a pair carry the group id, so the one met first on the way back can set
      // up the replay of the members, and the second merely closes it. The brackets keep their
      // sign because of the continue.
      if (e.code == kGroupBracketCode) {
        inBracket = !inBracket;
        if (inBracket) ReplayGroupEntry(e, &bracket);
        continue;
      }
      if (inBracket) {
        ReplayGroupEntry(e, &bracket);
      } else if (e.code == kGroupChange) {
        // The sign of the value tells the direction of the change, while NegateGroup wants the
        // plain record index.
        NegateGroup(e.value < 0 ? -e.value : e.value);
      }
      // Flipping the sign after the replay turns the entry into its own opposite, ready to be
      // replayed the other way.
      e.value = -e.value;
      SetUndoEntry(i, e);
    }
    log.position = i;
  }
};

TEST_F(GroupsTest, GroupingTwoWallsMakesOneTopGroupAndUndoRestoresThem) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  Select({{kWallType, w1}, {kWallType, w2}});
  GroupSelection();
  ASSERT_EQ(LiveGroups().size(), 1u);
  int32_t id = LiveGroups()[0].id;
  EXPECT_EQ(id, 1);
  EXPECT_EQ(LiveGroups()[0], (GroupRow{id, id, 0}));
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(id, id));
  EXPECT_EQ(Ids(kWallType, w2), std::make_pair(id, id));
  // The group fields are part of the wall's record, so grouping has to renew its checksum too.
  EXPECT_TRUE(IsElemCheckSumOK(GetWallRec(w1)));

  // The step: the new Group record, then the members between two brackets carrying the new id.
  std::vector<UndoEntry> log;
  UndoEntry e;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) log.push_back(e);
  // The seven entries are the start of the step, the group change, the opening bracket, two walls,
  // the closing bracket and the end mark.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0].cmdId, 1042);
  EXPECT_EQ(log[1].code, kGroupChange);
  EXPECT_GT(log[1].value, 0);
  for (int k : {2, 5}) {
    int32_t word;
    // The group id is stored in the first four bytes of aux and is copied out, since aux has
    // another type.
    std::memcpy(&word, &log[k].aux, 4);
    EXPECT_EQ(log[k].code, kGroupBracketCode);
    EXPECT_EQ(word, id);
  }
  // A member entry holds a tool number instead of the type code, and its value is positive when
  // the element was grouped.
  EXPECT_EQ(log[3].code, TypeCodeToTool(kWallType, nullptr, nullptr));
  EXPECT_EQ(log[3].value, w1);

  UndoLastStep();
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(0, 0));
  EXPECT_EQ(Ids(kWallType, w2), std::make_pair(0, 0));
  EXPECT_TRUE(LiveGroups().empty());
}

TEST_F(GroupsTest, GroupingAGroupWithAnElementNestsIt) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  int32_t hot = AddElem(kHotType);
  Select({{kWallType, w1}, {kWallType, w2}});
  GroupSelection();
  int32_t inner = Ids(kWallType, w1).first;
  // Picking one member brings the group along.
  ClearSelList();
  ASSERT_EQ(AddSelEntry(1, w1, 1), 0);
  ASSERT_EQ(AddSelEntry(32, hot, 1), 0);
  GroupSelection();
  std::vector<GroupRow> groups = LiveGroups();
  ASSERT_EQ(groups.size(), 2u);
  int32_t outer = Ids(kHotType, hot).first;
  EXPECT_NE(outer, inner);
  EXPECT_EQ(Ids(kHotType, hot), std::make_pair(outer, outer));
  // Nesting leaves the walls' own group alone and changes just their top, so the inner group can
  // come back when the outer one is dissolved.
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(inner, outer));
  EXPECT_EQ(Ids(kWallType, w2), std::make_pair(inner, outer));
  // The inner group keeps its id but gets the new one as top and parent. This is written to a new
  // record, so the table holds three: the old inner one, its replacement and the outer one.
  EXPECT_NE(std::find(groups.begin(), groups.end(), GroupRow{inner, outer, outer}), groups.end());
  EXPECT_NE(std::find(groups.begin(), groups.end(), GroupRow{outer, outer, 0}), groups.end());
  // The replaced inner record stays, deleted, for an undo.
  EXPECT_EQ(GetElemCount(kGroupType, nullptr, false), 3);
  EXPECT_EQ(State(kGroupType, 1), -1);

  // Grouping only the members of one group makes no new group.
  int32_t groupCount = GetElemCount(kGroupType, nullptr, false);
  UndoLogRec before = CurUndoLog();
  // The wall and the hot element already share the outer group, so there is nothing to join: no
  // record is made and nothing is logged.
  Select({{kWallType, w1}, {kHotType, hot}});
  GroupSelection();
  EXPECT_EQ(GetElemCount(kGroupType, nullptr, false), groupCount);
  EXPECT_EQ(CurUndoLog().count, before.count);
}

TEST_F(GroupsTest, NestedGroupsUngroupOneLevelAtATime) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  int32_t hot = AddElem(kHotType);
  Select({{kWallType, w1}, {kWallType, w2}});
  GroupSelection();
  int32_t inner = Ids(kWallType, w1).first;
  Select({{kWallType, w1}, {kHotType, hot}});
  GroupSelection();
  ASSERT_EQ(LiveGroups().size(), 2u);

  Select({{kHotType, hot}});
  UngroupSelection();
  // The hot element belonged directly to the outer group and is now free, while the walls fall
  // back to the inner group, which becomes its own top.
  EXPECT_EQ(Ids(kHotType, hot), std::make_pair(0, 0));
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(inner, inner));
  EXPECT_EQ(Ids(kWallType, w2), std::make_pair(inner, inner));
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{inner, inner, 0}}));

  // The ungroup entries are negated indexes carrying the new top id, bracketed by the old top.
  UndoEntry e;
  std::vector<UndoEntry> log;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) log.push_back(e);
  bool sawHot = false;
  for (const UndoEntry& x : log) {
    // Ungrouping logs the negated index, where grouping logs the positive one; the replay tells
    // the two apart by this sign.
    if (x.code == TypeCodeToTool(kHotType, nullptr, nullptr) && x.value == -hot) sawHot = true;
  }
  EXPECT_TRUE(sawHot);

  Select({{kWallType, w2}});
  // One selected member is enough to dissolve the group for both walls.
  UngroupSelection();
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(0, 0));
  EXPECT_EQ(Ids(kWallType, w2), std::make_pair(0, 0));
  EXPECT_TRUE(LiveGroups().empty());

  // Undoing the last ungroup gives the walls their group back.
  UndoLastStep();
  // Just the last step is taken back: the inner group returns as a top group, and the outer one
  // stays dissolved.
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(inner, inner));
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{inner, inner, 0}}));
}

TEST_F(GroupsTest, CommandsThatCannotRunBeep) {
  int32_t w1 = AddElem(kWallType);
  int32_t label = AddElem(kLabelType);
  // The counter may not start at 0, so the checks compare with its value before the commands.
  int32_t beeps = tb::GetSysBeepCount();
  Select({{kWallType, w1}});
  GroupSelection();  // a single item
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  // The label is listed twice so that the command is refused for the type and not for having a
  // single item.
  Select({{kLabelType, label}, {kLabelType, label}});
  GroupSelection();  // nothing groupable
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 2);
  EXPECT_TRUE(LiveGroups().empty());
  // A refused command must leave no step in the log, or the next undo would appear to do nothing.
  EXPECT_EQ(CurUndoLog().count, 0);
  ToggleGroupSuspend(true);
  // Two walls could be grouped at any other time, so the beep here comes from the suspension.
  Select({{kWallType, w1}, {kWallType, AddElem(kWallType)}});
  GroupSelection();
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 3);
  EXPECT_TRUE(LiveGroups().empty());
}

TEST_F(GroupsTest, DroppedStepsFreeTheGroupRecordsTheyRemoved) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  Select({{kWallType, w1}, {kWallType, w2}});
  GroupSelection();
  // The record index is fetched while the group is live, because the record is checked again after
  // the group is gone.
  int32_t rec = FindGroupRecById(Ids(kWallType, w1).first);
  Select({{kWallType, w1}});
  UngroupSelection();
  // State -1 keeps the record for an undo. Once the step is dropped nothing can bring it back, so
  // it goes to 0 and can be reused.
  ASSERT_EQ(State(kGroupType, rec), -1);
  ClearUndoLog();
  EXPECT_EQ(State(kGroupType, rec), 0);
  EXPECT_EQ(R<Group>(kGroupType, rec)->head.group, 0);
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(0, 0));  // bracketed entries are not freed
  EXPECT_EQ(State(kWallType, w1), 1);
}

TEST_F(GroupsTest, GroupRecordsAndQueries) {
  tb::Handle info = NewHdlClear(24);
  (*info)[0] = 7;
  int32_t g = NewGroup(4, 0, 0, info, true);
  ASSERT_GT(g, 0);
  const Group* rec = R<Group>(kGroupType, g);
  EXPECT_EQ(rec->head.state, 1);
  EXPECT_EQ(rec->head.layer, 1);
  // Passing 0 as the top makes the group its own top, here 4.
  EXPECT_EQ(rec->head.topGroup, 4);
  EXPECT_EQ(rec->parent, 0);
  ASSERT_GT(rec->grInfo, 0);
  int32_t block = rec->grInfo;
  EXPECT_TRUE(AnyGroupHasInfo());
  int32_t child = NewGroup(6, 4, 0, nullptr, false);
  EXPECT_EQ(R<Group>(kGroupType, child)->parent, 4);  // defaults to the top
  // This is the highest id in use and not the number of groups, which is 2.
  EXPECT_EQ(GetMaxGroupId(), 6);

  int32_t wall = AddElem(kWallType);
  GetElemRec(kWallType, wall)->group = 4;
  GetElemRec(kWallType, wall)->topGroup = 4;
  EXPECT_EQ(GetElemTopGroup(kWallType, wall), 4);
  EXPECT_EQ(GetElemInfoGroup(kWallType, wall), 4);
  // Id 0, meaning no group, counts as suspended, so a caller need not test for it first.
  EXPECT_TRUE(IsGroupSuspended(0));
  EXPECT_FALSE(IsGroupSuspended(4));
  ToggleGroupSuspend(true);
  EXPECT_TRUE(GroupsInForce());     // a group with info keeps them in force
  EXPECT_FALSE(IsGroupSuspended(4));
  // Group 6 has no info of its own and is suspended, although its top group 4 has info and stays
  // in force.
  EXPECT_TRUE(IsGroupSuspended(6));
  // The same call switches the suspension off again, so it does not reach into the checks that
  // follow.
  ToggleGroupSuspend(true);

  RmveGroup(g);
  EXPECT_EQ(State(kGroupType, g), -1);
  // The info block follows its group: a deleted group's block has a negated owner, and restoring
  // the group turns the sign back. The block is kept all the while, so the undo finds its content.
  EXPECT_EQ(BlockOwner(block), -block);
  NegateGroup(g);
  EXPECT_EQ(BlockOwner(block), block);
  FreeGroupRec(g);
  // Freeing is final: the block is gone and the record's reference is set to 0, so that it cannot
  // lead to a block made later.
  EXPECT_EQ(GetMemoBlockAddr(block), nullptr);
  EXPECT_EQ(R<Group>(kGroupType, g)->grInfo, 0);
  EXPECT_TRUE(IsGroupableType(kWall2Type));
  EXPECT_FALSE(IsGroupableType(kRoomType));
}

TEST_F(GroupsTest, PropagatingASelectionToWholeGroups) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  int32_t hatch = AddElem(kHatchType);
  int32_t other = AddElem(kWallType);
  Select({{kWallType, w1}, {kWallType, w2}, {kHatchType, hatch}});
  GroupSelection();
  ASSERT_EQ(NewSelFlags(), 0);
  // Just one of the three members is flagged; the second wall and the hatch have to be reached
  // through their group.
  SetElemSelFlag(kWallType, w1, true);
  uint8_t constr = 0;
  uint8_t hatchChanged = 0;
  PropagateGroupSel(false, &constr, &hatchChanged, nullptr, nullptr);
  EXPECT_TRUE(IsElemSelFlagged(kWallType, w2));
  EXPECT_TRUE(IsElemSelFlagged(kHatchType, hatch));
  EXPECT_FALSE(IsElemSelFlagged(kWallType, other));
  // The two outputs tell the caller which kinds of element changed, here walls and a hatch.
  EXPECT_EQ(constr, 1);
  EXPECT_EQ(hatchChanged, 1);

  // A toggle over a marked group unselects its members.
  tb::Handle toggle = NewHdlClear(GetElemCount(kGroupType, nullptr, false) + 1);
  (*toggle)[FindGroupRecById(Ids(kWallType, w1).first)] = 1;
  // The toggle handle has one byte per group record. Indexes start at 1, hence the size of count +
  // 1. Outputs that are not wanted may be null.
  PropagateGroupSel(false, nullptr, nullptr, nullptr, toggle);
  EXPECT_FALSE(IsElemSelFlagged(kWallType, w2));
  EXPECT_FALSE(IsElemSelFlagged(kHatchType, hatch));
  DisposeHdl(toggle);
  DisposeSelFlags();
}

TEST_F(GroupsTest, GroupsOfTheSelectionReplaceTheirMembers) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  int32_t loose = AddElem(kWallType);
  Select({{kWallType, w1}, {kWallType, w2}});
  GroupSelection();
  ASSERT_EQ(NewSelFlags(), 0);
  SetElemSelFlag(kWallType, w1, true);
  SetElemSelFlag(kWallType, loose, true);
  tb::Handle groups = nullptr;
  // The call makes the handle, and the test has to dispose of it. The flag moves from the member
  // to the group's record, while a wall outside any group keeps its own flag.
  SelGroupsOfSel(&groups);
  ASSERT_NE(groups, nullptr);
  EXPECT_FALSE(IsElemSelFlagged(kWallType, w1));
  EXPECT_TRUE(IsElemSelFlagged(kWallType, loose));
  EXPECT_TRUE(IsFlagSet(groups, FindGroupRecById(Ids(kWallType, w2).first)));
  DisposeHdl(groups);
  DisposeSelFlags();
}

TEST_F(GroupsTest, DroppingInfoKeepsTheOldBlockForUndo) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  tb::Handle info = NewHdlClear(16);
  // The group is made directly and the walls are attached to it by hand below, so its info block
  // exists before the command runs.
  int32_t g = NewGroup(2, 0, 0, info, false);
  int32_t block = R<Group>(kGroupType, g)->grInfo;
  for (int32_t w : {w1, w2}) {
    GetElemRec(kWallType, w)->group = 2;
    GetElemRec(kWallType, w)->topGroup = 2;
  }
  Select({{kWallType, w1}});
  UngroupSelection();  // a kept group: only its info goes
  std::vector<GroupRow> groups = LiveGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], (GroupRow{2, 2, 0}));
  int32_t now = FindGroupRecById(2);
  // The group lives on under id 2 in a new record without info. The old record and its block are
  // set aside, as editing in place would leave the undo nothing to restore.
  EXPECT_NE(now, g);
  EXPECT_EQ(R<Group>(kGroupType, now)->grInfo, 0);
  EXPECT_EQ(BlockOwner(block), -block);
  EXPECT_EQ(Ids(kWallType, w1), std::make_pair(2, 2));
  // With the step dropped the old block is no longer needed, and this is the point where it is
  // released.
  ClearUndoLog();
  EXPECT_EQ(GetMemoBlockAddr(block), nullptr);
}

}  // namespace

namespace {

class GroupTreeTest : public GroupsTest {
 protected:
  // Writes the fields directly instead of going through NewGroup, so that a test can build trees
  // with missing parents or other contradictions.
  static int32_t AddGroup(int32_t id, int32_t top, int32_t parent) {
    int32_t g = AddElem(kGroupType);
    Group* rec = R<Group>(kGroupType, g);
    rec->head.group = id;
    rec->head.topGroup = top;
    rec->parent = parent;
    return g;
  }
  // The own and the top group are stored as given and may contradict the group records.
  static int32_t AddMember(int32_t own, int32_t top) {
    int32_t w = AddElem(kWallType);
    GetElemRec(kWallType, w)->group = own;
    GetElemRec(kWallType, w)->topGroup = top;
    return w;
  }
};

TEST_F(GroupTreeTest, PruningFreesGroupsNoElementRefersTo) {
  AddGroup(1, 1, 0);             // top with a member
  AddGroup(2, 1, 5);             // its parent 5 is gone: the parent becomes the top
  int32_t lonely = AddGroup(3, 3, 0);  // no member
  AddGroup(4, 4, 7);             // a top group with a parent
  // No member names group 1 as its own group, but this one has it as its top, which is enough to
  // keep it.
  AddMember(2, 1);
  AddMember(4, 4);
  PruneGroups();
  EXPECT_EQ(State(kGroupType, lonely), 0);
  // Group 2 asked for the missing parent 5 and gets its top, 1. Group 4 is its own top, so its
  // parent 7 is cleared to 0. Group 3 is freed at once, with state 0, and not kept for an undo.
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{1, 1, 0}, {2, 1, 1}, {4, 4, 0}}));
  for (int32_t i : {2, 3, 4}) EXPECT_TRUE(IsElemCheckSumOK(GetGroupRec(i))) << i;  // the changed ones
}

TEST_F(GroupTreeTest, RenumberingClosesTheGaps) {
  AddGroup(7, 7, 0);
  AddGroup(3, 7, 7);
  AddGroup(9, 9, 0);
  int32_t a = AddMember(3, 7);
  int32_t b = AddMember(9, 9);
  int32_t c = AddMember(8, 9);  // names a group that does not exist
  RenumberGroupIds();
  // New ids follow the order of the records: 7 becomes 1, 3 becomes 2 and 9 becomes 3. Top and
  // parent are translated by the same table, so (3, 7, 7) turns into (2, 1, 1).
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{1, 1, 0}, {2, 1, 1}, {3, 3, 0}}));
  EXPECT_EQ(Ids(kWallType, a), std::make_pair(2, 1));
  EXPECT_EQ(Ids(kWallType, b), std::make_pair(3, 3));
  // Its own group 8 does not exist. Although its top 9 does, both fields are cleared, since half a
  // membership would be of no use.
  EXPECT_EQ(Ids(kWallType, c), std::make_pair(0, 0));
  // Dense ids are left alone.
  RenumberGroupIds();
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{1, 1, 0}, {2, 1, 1}, {3, 3, 0}}));
}

// Ids read from a file may be as large as an int32 allows: pruning and renumbering give the same
// result as with small ids and allocate nothing sized by the largest id.
TEST_F(GroupTreeTest, HugeIdsArePrunedAndRenumberedLikeSmallOnes) {
  // The largest id also shows up code that adds 1 to an id or sizes a table by it, as both would
  // overflow.
  constexpr int32_t kBig = INT32_MAX;
  AddGroup(kBig, kBig, 0);
  AddGroup(kBig - 1, kBig, 5);                 // parent 5 is gone: the parent becomes the top
  int32_t lonely = AddGroup(kBig - 2, kBig - 2, 0);  // no member
  AddGroup(1000, 1000, 0);
  int32_t a = AddMember(kBig - 1, kBig);
  int32_t b = AddMember(1000, 1000);
  PruneGroups();
  EXPECT_EQ(State(kGroupType, lonely), 0);
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{kBig, kBig, 0}, {kBig - 1, kBig, kBig}, {1000, 1000, 0}}));
  // The freed group takes no number, so the ids run on without a gap: the largest becomes 1, the
  // one below it 2, and 1000 becomes 3.
  RenumberGroupIds();
  EXPECT_EQ(LiveGroups(), (std::vector<GroupRow>{{1, 1, 0}, {2, 1, 1}, {3, 3, 0}}));
  EXPECT_EQ(Ids(kWallType, a), std::make_pair(2, 1));
  EXPECT_EQ(Ids(kWallType, b), std::make_pair(3, 3));
  for (int32_t i = 1; i <= GetElemCount(kGroupType, nullptr, false); ++i) {
    // Renumbering changes the records, so the checksum of each live group must be renewed; freed
    // records are left out of the check.
    if (State(kGroupType, i) > 0) { EXPECT_TRUE(IsElemCheckSumOK(GetGroupRec(i))) << i; }
  }
}

int gTransforms = 0;
// Stands in for the real transform: it counts its calls and leaves the mode in the first byte,
// which tells a transformed block from an untouched one.
void MarkInfo(tb::Handle info, int16_t mode, int32_t, int32_t) {
  ++gTransforms;
  (*info)[0] = static_cast<char>(mode);
}

TEST_F(GroupTreeTest, CopiedGroupsGetNewIdsAndTransformedInfo) {
  tb::Handle info = NewHdlClear(16);
  int32_t top = NewGroup(1, 0, 0, info, false);
  int32_t inner = NewGroup(2, 1, 1, nullptr, false);
  int32_t other = NewGroup(3, 0, 0, nullptr, false);
  int32_t member = AddMember(2, 1);
  int32_t outsider = AddMember(3, 3);
  ASSERT_EQ(NewSelFlags(), 0);
  // Groups 1 and 2 are flagged for copying and group 3 is not, which decides how the members are
  // remapped at the end.
  SetFlag(CurSelFlags().flags[kSfGroup], top, true);
  SetFlag(CurSelFlags().flags[kSfGroup], inner, true);
  (void)other;
  SetGroupInfoTransformProc(MarkInfo);
  gTransforms = 0;
  // The record count is taken before any copy is appended, so it covers the originals alone. The 5
  // is the mode that the transform receives.
  DupSelGroups(GetElemCount(kGroupType, nullptr, false), 5, 0, 0);
  SetGroupInfoTransformProc(nullptr);
  DisposeSelFlags();
  std::vector<GroupRow> groups = LiveGroups();
  ASSERT_EQ(groups.size(), 5u);
  EXPECT_EQ(groups[3], (GroupRow{4, 4, 0}));
  // New ids go on after the highest in use, 3: group 1 becomes 4 and group 2 becomes 5. The copy's
  // top and parent point to the copied group 4, not to the original.
  EXPECT_EQ(groups[4], (GroupRow{5, 4, 4}));
  // Of the two copied groups just the top one has info, so the transform runs once.
  EXPECT_EQ(gTransforms, 1);
  const Group* copy = R<Group>(kGroupType, 4);
  ASSERT_GT(copy->grInfo, 0);
  EXPECT_NE(copy->grInfo, R<Group>(kGroupType, top)->grInfo);
  EXPECT_EQ(GetGrInMemoData(copy->grInfo)[0], 5);
  // The original still has 0 in its first byte, so the copy was given a block of its own before
  // the transform wrote to it.
  EXPECT_EQ(GetGrInMemoData(R<Group>(kGroupType, top)->grInfo)[0], 0);

  // A copy of the head is remapped, so the wall in the table keeps its old ids. The translation
  // from old to new ids outlives the selection flags, which are already disposed of here.
  ElemHead rec = *GetElemRec(kWallType, member);
  RemapCopyGroupIds(&rec);
  EXPECT_EQ(rec.group, 5);
  EXPECT_EQ(rec.topGroup, 4);
  rec = *GetElemRec(kWallType, outsider);
  RemapCopyGroupIds(&rec);
  // Group 3 was not copied, so a copy of its member belongs to no group instead of joining the
  // original one.
  EXPECT_EQ(rec.group, 0);
  EXPECT_EQ(rec.topGroup, 0);
}

}  // namespace

}  // namespace groups_test
