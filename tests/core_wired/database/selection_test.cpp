// The selection list and the selected flags: growth, hole flags of picked polygon parts, the list
// queries, list <-> flags, picking and dropping whole groups, renumbering, and the flag walks along
// element links.
#include "database/selection.h"
#include "database/split_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/stories.h"
#include "database/elem_index_maps.h"
#include "geom/elem_record_fields.h"
#include "geom/elem_ref_points.h"
#include "geom/wall_geometry.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "plandraw/selection_marks.h"
#include "support/undo_fixture.h"

namespace selection_test {

namespace {

class SelectionTest : public UndoFixture {
 protected:
  // List positions start at 1. Deselected entries stay in the list with kind 0 and are skipped
  // here, so the result can be shorter than SelListCount(): three entries with two deselected give
  // one item while the count is still 3.
  static std::vector<SelItem> Items() {
    std::vector<SelItem> v;
    SelItem item;
    for (int32_t pos = 1; pos <= SelListCount(); ++pos) {
      if (GetSelItem(pos, &item) && item.kind != 0) v.push_back(item);
    }
    return v;
  }
  // Each flag array holds one byte per element, indexed by element number, so the walk starts at 1
  // and stops below the handle size. Slots without a handle are passed over. The second DimElem
  // slot is recorded under a negated type code to keep its pairs apart from those of kSfDimElem.
  static std::set<std::pair<ElemTypeCode, int32_t>> Flagged() {
    std::set<std::pair<ElemTypeCode, int32_t>> s;
    for (int slot = 0; slot < kSelFlagNum; ++slot) {
      tb::Handle h = CurSelFlags().flags[slot];
      ElemTypeCode type = SelFlagSlotType(slot);
      for (int32_t i = 1; h != nullptr && i < GetHdlSize(h); ++i) {
        if ((*h)[i] != 0) s.insert({slot == kSfDimElem2 ? ElemTypeCode(-type) : type, i});
      }
    }
    return s;
  }
  // Elements grouped by hand: group records with these ids, members' header fields set.
  static int32_t AddGroupRec(int32_t id, int32_t top, int32_t parent) {
    // The returned value is the record's table index, not the id its members carry. For
    // AddGroupRec(5, 5, 0) as the first group, the record is at index 1 while the members hold 5.
    int32_t g = AddElem(kGroupType);
    Group* rec = R<Group>(kGroupType, g);
    rec->head.group = id;
    rec->head.topGroup = top;
    rec->parent = parent;
    return g;
  }
  // The element's own group and its outermost group differ when groups are nested: Join(kWallType,
  // w1, 1, 2) puts the wall in group 1, which itself lies inside group 2. Both values are ids, not
  // table indexes.
  static void Join(ElemTypeCode type, int32_t ind, int32_t own, int32_t top) {
    GetElemRec(type, ind)->group = own;
    GetElemRec(type, ind)->topGroup = top;
  }
};

TEST_F(SelectionTest, ListGrowsWhenTheCountReachesTheCapacity) {
  EXPECT_EQ(CurSelList().capacity, 100);
  EXPECT_EQ(GetHdlSize(CurSelList().items), 800);
  // Growth happens on the append that brings the count up to the capacity, not on the one after
  // it. With 99 entries the capacity is still 100; the 100th append raises it to 200 entries,
  // which at 8 bytes each is 1600 bytes.
  for (int32_t i = 1; i <= 99; ++i) ASSERT_EQ(AppendSelEntry(32, i, 1), 0);
  EXPECT_EQ(CurSelList().capacity, 100);
  // With resizing set to move the block, a pointer kept across the growth would lead to wrong
  // items below.
  tb::SetMoveOnResize(true);
  ASSERT_EQ(AppendSelEntry(32, 100, 1), 0);
  EXPECT_EQ(CurSelList().capacity, 200);
  EXPECT_EQ(GetHdlSize(CurSelList().items), 1600);
  std::vector<SelItem> items = Items();
  ASSERT_EQ(items.size(), 100u);
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(items[static_cast<size_t>(i)].index, i + 1);
  SelItem after;
  // Byte 1200 lies in the added range 800 to 1599 and beyond the hundred entries in use.
  std::memcpy(&after, *CurSelList().items + 8 * 150, 8);
  EXPECT_EQ(after.kind, 0);  // the grown part is cleared
}

// Fails just the resize to 1600 bytes, which is 200 entries of 8 bytes, so other memory requests
// made during the append go through.
tb::MemFault FailListGrowth(tb::MemCall call, tb::Size requested) {
  return call == tb::MemCall::kSetHandleSize && requested == 1600 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(SelectionTest, FailedGrowthRestoresCountAndBeeps) {
  for (int32_t i = 1; i <= 99; ++i) ASSERT_EQ(AppendSelEntry(32, i, 1), 0);
  tb::SetMemFaultHook(FailListGrowth);
  int32_t beeps = tb::GetSysBeepCount();
  EXPECT_NE(AppendSelEntry(32, 100, 1), 0);
  // The hook comes off before the checks, because the last append of this test has to grow the
  // list successfully from the state the failed one left behind.
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(SelListCount(), 99);
  EXPECT_EQ(CurSelList().capacity, 100);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(AppendSelEntry(32, 100, 1), 0);
}

TEST_F(SelectionTest, PickedPolygonPartsKnowWhetherTheyLieInAHole) {
  int32_t room = AddElem(kRoomType);
  R<Room>(kRoomType, room)->poly.poly = AddPolyBlock(5, 1, 4);  // points 1..5, hole 6..9
  int32_t hatch = AddElem(kHatchType);
  R<Hatch>(kHatchType, hatch)->poly.poly = AddPolyBlock(5, 0, 0);
  struct Case {
    int16_t kind;
    int32_t index;
    int16_t part;
    uint8_t inHole;
  };
  // With the hole at points 6 to 9, part 5 is the last outer point and 6 the first hole point, so
  // the pair checks the boundary. The hatch has no hole. Kind 47 gets no hole flag even with the
  // same room and part, and room + 7 names no room added here, so its entry is stored with the
  // flag at 0.
  for (Case c : {Case{18, room, 7, 1}, Case{18, room, 5, 0}, Case{18, room, 6, 1}, Case{23, hatch, 4, 0},
                 Case{47, room, 7, 0}, Case{18, room + 7, 7, 0}}) {
    ClearSelList();
    ASSERT_EQ(AppendSelEntry(c.kind, c.index, c.part), 0);
    SelItem item;
    ASSERT_TRUE(GetSelItem(1, &item));
    EXPECT_EQ(item.kind, c.kind);
    EXPECT_EQ(item.part, c.part);
    EXPECT_EQ(item.index, c.index);
    EXPECT_EQ(item.inHole, c.inHole) << int(c.kind) << " part " << c.part;
  }
}

TEST_F(SelectionTest, QueriesSkipEmptyEntries) {
  EXPECT_EQ(GetLastSelInd(), 0);
  EXPECT_EQ(GetSingleSelInd(), 0);
  int32_t hot = AddElem(kHotType);
  int32_t dead = AddElem(kHotType, -1);
  int32_t cam = AddElem(kCameraType);
  AppendSelEntry(32, hot, 1);
  AppendSelEntry(32, dead, 1);
  AppendSelEntry(kSelKindCamera, cam, 1);
  // The last-entry query counts the deleted Hot and the camera as entries. The edit variants test
  // the element too, which is why the plan variant falls back from 3 past 2 to position 1.
  EXPECT_EQ(GetLastSelInd(), 3);
  EXPECT_EQ(GetLastEditSelInd(), 3);
  EXPECT_EQ(GetLastEditPlanSelInd(), 1);  // the camera is skipped, the deleted Hot is not editable
  EXPECT_EQ(GetSingleSelInd(), 0);
  EXPECT_EQ(GetSingleEditSelInd(), 0);
  int32_t editable = -1;
  EXPECT_EQ(CountSelEntries(&editable), 3);
  // The live Hot and the camera are editable; the Hot added with state -1 is not.
  EXPECT_EQ(editable, 2);
  // The search begins after the given position, so 2 leads to 3. When nothing is left, as at the
  // end of this test, the result is 0.
  EXPECT_EQ(NextSelInd(2, true), 3);
  // Deselecting empties an entry in place and later positions do not shift. That is why the first
  // Hot is still found at 1 and the count is still 3 once everything is deselected.
  DeselectSelEntry(3);
  DeselectSelEntry(2);
  EXPECT_EQ(GetSingleSelInd(), 1);
  EXPECT_EQ(GetSingleEditSelInd(), 1);
  int32_t pos = 0;
  EXPECT_TRUE(FindSelEntryOf(SelItem{32, 0, 1, hot}, &pos));
  EXPECT_EQ(pos, 1);
  // The index alone is not enough for a match: the same index under another kind is a different
  // element.
  EXPECT_FALSE(FindSelEntryOf(SelItem{24, 0, 1, hot}, &pos));
  DeselectSelEntry(1);
  EXPECT_EQ(SelListCount(), 3);
  EXPECT_EQ(GetLastSelInd(), 0);
  EXPECT_EQ(NextSelInd(0, false), 0);
}

TEST_F(SelectionTest, DimElemKindsGoToTheirOwnArrays) {
  int32_t a = AddElem(kDimElemType);
  int32_t b = AddElem(kDimElemType);
  // Both kinds refer to the same element table, so the kind of the entry is what decides which of
  // the two flag arrays is set.
  AppendSelEntry(kSelKindDimElem2, a, 1);
  AppendSelEntry(kSelKindDimElem, b, 1);
  ASSERT_EQ(NewSelFlags(), 0);
  EXPECT_TRUE(SelListToFlags(false, false, false, false));
  EXPECT_TRUE(IsFlagSet(CurSelFlags().flags[kSfDimElem2], a));
  EXPECT_FALSE(IsFlagSet(CurSelFlags().flags[kSfDimElem], a));
  EXPECT_TRUE(IsFlagSet(CurSelFlags().flags[kSfDimElem], b));
  EXPECT_FALSE(IsFlagSet(CurSelFlags().flags[kSfDimElem2], b));
  DisposeSelFlags();
}

TEST_F(SelectionTest, FlagsAndListAgree) {
  // Static storage lets the lambda below read the variable without a capture.
  static int16_t story = 0;
  UndoDbProcs procs{};
  procs.getCurStory = [] { return story; };
  SetUndoDbProcs(procs);
  std::set<std::pair<ElemTypeCode, int32_t>> picked;
  for (ElemTypeCode type : {kWallType, kWallType, kSymbType, kRoomType, kNewRoofType, kHatchType, kLineType,
                            kCutPlaneType, kCameraType, kVirtSyType, kWall2Type, kColuType, kLabelType}) {
    int32_t ind = AddElem(type);
    AppendSelElem(type, ind, 1);
    picked.insert({type, ind});
  }
  int32_t other = AddElem(kHotType);
  // This Hot is left out of picked on purpose: the current story is 0, so an element on story 2
  // must not be flagged by the conversion below.
  GetElemRec(kHotType, other)->story = 2;
  AppendSelElem(kHotType, other, 1);
  AppendSelEntry(32, 77, 1);                 // beyond the table
  AppendSelEntry(kSelKindCamSet, 1, 1);      // camera sets have no flags
  AppendSelEntry(kSelKindSpecial, 1, 1);

  ASSERT_EQ(NewSelFlags(), 0);
  EXPECT_TRUE(SelListToFlags(false, true, false, false));
  EXPECT_EQ(Flagged(), picked);
  // With the list emptied first, whatever is found afterwards was rebuilt from the flags.
  ClearSelList();
  SelFlagsToList();
  std::set<std::pair<ElemTypeCode, int32_t>> listed;
  ElemTypeCode lastType = 0;
  for (const SelItem& item : Items()) {
    ElemTypeCode type = KindToTypeCode(item.kind);
    // Converting kind to type and back must give the same kind, so the rebuilt list uses the
    // standard kind of each type. The part is 1 because the flags hold no part number.
    EXPECT_EQ(item.kind, TypeCodeToKind(type));
    EXPECT_EQ(item.part, 1);
    EXPECT_GE(type, lastType);  // type by type, ascending
    lastType = type;
    listed.insert({type, item.index});
  }
  EXPECT_EQ(listed, picked);
  DisposeSelFlags();

  // Only the editable ones: a deleted element is left out.
  int32_t wall = picked.begin()->second;
  // The set sorts by type code first, and its first pair is taken to be a wall. The list rebuilt
  // from the flags still has an entry for it, so the deleted state is what keeps it from being
  // flagged.
  SetRecState(kWallType, wall, -1);
  ASSERT_EQ(NewSelFlags(), 0);
  SelListToFlags(true, false, false, false);
  EXPECT_FALSE(IsElemSelFlagged(kWallType, wall));
  EXPECT_TRUE(IsElemSelFlagged(kSymbType, 1));
  DisposeSelFlags();
}

TEST_F(SelectionTest, SelectionByKindUsesTheSiblingsOfARole) {
  int32_t wall = AddElem(kWallType);
  int32_t arc = AddElem(kArcType);
  int32_t circ = AddElem(kCircType);
  AppendSelEntry(2, wall, 1);   // a wall picked in another role
  AppendSelEntry(28, arc, 1);
  AppendSelEntry(29, circ, 1);
  TypeSet set;
  EmptyTypeSet(&set);
  // The set names kinds 1 and 27, while the list holds 2, 28 and 29. Kind 2 is accepted as a
  // sibling of 1 and 28 as a sibling of 27; 29 belongs to neither, so the circle stays unflagged.
  AddToTypeSet(&set, 1);
  AddToTypeSet(&set, 27);
  ASSERT_EQ(NewSelFlags(), 0);
  EXPECT_TRUE(SelListToFlagsByKind(set, false, false, false));
  EXPECT_TRUE(IsElemSelFlagged(kWallType, wall));
  EXPECT_TRUE(IsElemSelFlagged(kArcType, arc));
  EXPECT_FALSE(IsElemSelFlagged(kCircType, circ));
  DisposeSelFlags();
}

TEST_F(SelectionTest, PickingAGroupMemberPicksTheWholeGroup) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  int32_t hot = AddElem(kHotType);
  int32_t dead = AddElem(kLineType, -1);
  int32_t loose = AddElem(kLineType);
  AddGroupRec(5, 5, 0);
  for (auto [type, ind] : {std::pair{kWallType, w1}, {kWallType, w2}, {kHotType, hot}, {kLineType, dead}}) {
    Join(type, ind, 5, 5);
  }
  // Four elements carry group 5, but the deleted line is left out, which gives three items. The
  // picked member comes last, and its part is 1 although 3 was asked for, because a group is
  // picked as a whole.
  ASSERT_EQ(AddSelEntry(1, w2, 3), 0);
  std::vector<SelItem> items = Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.back().kind, 1);
  EXPECT_EQ(items.back().index, w2);
  EXPECT_EQ(items.back().part, 1);
  // The order of the other members is left open by comparing them as a set.
  std::set<std::pair<int, int32_t>> others{{items[0].kind, items[0].index}, {items[1].kind, items[1].index}};
  EXPECT_EQ(others, (std::set<std::pair<int, int32_t>>{{1, w1}, {32, hot}}));

  ASSERT_EQ(AddSelEntry(25, loose, 2), 0);  // an ungrouped element alone, with its part
  EXPECT_EQ(Items().back().part, 2);
  // Kinds 24 and 57 are refused with -1 and must add nothing, which the size check after the group
  // is dropped relies on.
  EXPECT_EQ(AddSelEntry(24, 1, 1), -1);
  EXPECT_EQ(AddSelEntry(57, 1, 1), -1);

  // Dropping one member drops the group.
  DeselectEntryGroup(2);
  // Position 2 held one of the three group members. All three entries are emptied, and the loose
  // line at position 4 remains.
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ(Items()[0].index, loose);

  // Suspended groups: a member is picked alone, unless its group has an info block.
  ClearSelList();
  ToggleGroupSuspend(true);
  ASSERT_EQ(AddSelEntry(1, w1, 1), 0);
  EXPECT_EQ(Items().size(), 1u);
  ClearSelList();
  // Index 1 is the table position of the group record whose id is 5.
  R<Group>(kGroupType, 1)->grInfo = AddParBlock();
  ToggleGroupSuspend(false);
  ToggleGroupSuspend(true);  // refreshes the info flag
  // Groups count as in force here although they are suspended, because one group now has an info
  // block. Picking w1 therefore brings back all three live members.
  ASSERT_TRUE(GroupsInForce());
  ASSERT_EQ(AddSelEntry(1, w1, 1), 0);
  EXPECT_EQ(Items().size(), 3u);
}

TEST_F(SelectionTest, ExpandingToGroupsRebuildsTheList) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  int32_t h1 = AddElem(kHotType);
  AddGroupRec(1, 2, 2);
  AddGroupRec(2, 2, 0);
  // The wall is in the inner group 1 and the Hot directly in group 2. They share the top group 2,
  // so expanding from the wall must reach the Hot, while the ungrouped w2 is simply kept.
  Join(kWallType, w1, 1, 2);
  Join(kHotType, h1, 2, 2);
  AppendSelEntry(1, w1, 1);
  AppendSelEntry(1, w2, 1);
  ExpandSelToGroups(true);
  std::set<std::pair<int, int32_t>> got;
  for (const SelItem& i : Items()) got.insert({i.kind, i.index});
  EXPECT_EQ(got, (std::set<std::pair<int, int32_t>>{{1, w1}, {1, w2}, {32, h1}}));
  // The set above would hide duplicates, so the number of items is checked separately.
  EXPECT_EQ(Items().size(), 3u) << "the list is emptied before it is rebuilt";
  EXPECT_EQ(GetSelMarkUpdateCount(), 1) << "the marks are drawn afresh";
  // The flags used for the expansion are temporary: every handle must be released and null again.
  for (tb::Handle h : CurSelFlags().flags) EXPECT_EQ(h, nullptr);
}

TEST_F(SelectionTest, RenumberingFollowsTheIndexMaps) {
  int32_t wall = AddElem(kWallType);
  int32_t arc = AddElem(kArcType);
  // The extra circle makes circ 2 while arc is 1, so the index check below can tell the new index
  // from the old one.
  AddElem(kCircType);
  int32_t circ = AddElem(kCircType);
  int32_t de = AddElem(kDimElemType);
  int32_t hot = AddElem(kHotType);
  AppendSelEntry(1, wall, 1);
  AppendSelEntry(27, arc, 1);
  AppendSelEntry(kSelKindDimElem, de, 1);
  AppendSelEntry(32, hot, 1);
  ASSERT_TRUE(NewElemIndexMaps());
  auto map = [](ElemTypeCode type, int32_t from, int32_t to) {
    // A map holds one int32 per element at byte offset 4 * index. The maps must exist before this
    // writes to them.
    std::memcpy(*GetElemMarkHdl(type) + 4 * from, &to, 4);
  };
  // A positive entry is the new index within the same type.
  map(kWallType, wall, 7);
  map(kArcType, arc, -circ);  // the arc became a circle
  RenumberSelList();
  std::vector<SelItem> items = Items();
  ASSERT_EQ(items.size(), 3u);  // the DimElem entry is emptied
  EXPECT_EQ(items[0].index, 7);
  // The negative entry turns kind 27 into 29 and supplies the circle's index with its sign
  // removed. The old part does not carry over to the new shape and becomes 0.
  EXPECT_EQ(items[1].kind, 29);
  EXPECT_EQ(items[1].index, circ);
  EXPECT_EQ(items[1].part, 0);
  EXPECT_EQ(items[2].index, hot);  // no translation: kept
  DisposeElemIndexMaps();
}

// A split table of one record (tool, selector, split flag, first and second value) followed by the
// int32 index lists.
TEST_F(SelectionTest, RenumberingReplacesSplitElementsByTheirPieces) {
  int32_t wall = AddElem(kWallType);
  int32_t moved = AddElem(kWallType);
  struct Case {
    uint8_t keepFirst;
    uint8_t multi;
    int16_t code;
    std::vector<int32_t> indexes;  // the moved wall's entry, then the split wall's pieces
  };
  // With lists, a set keepFirst picks 11, 12 and a clear one 13, 14, 15; the pieces follow the
  // moved wall's entry. Without lists the entry is replaced in place by one value of the record, 2
  // or 8. In the last case code 4 does not fit a wall, so the entry keeps its index and a beep
  // sounds.
  for (const Case& c : {Case{1, 1, 3, {9, 11, 12}}, Case{0, 1, 3, {9, 13, 14, 15}}, Case{0, 0, 3, {8, 9}},
                        Case{1, 0, 3, {2, 9}}, Case{1, 1, 4, {wall, 9}}}) {
    ClearSelList();
    AppendSelEntry(1, wall, 1);
    AppendSelEntry(2, moved, 1);
    ASSERT_TRUE(NewElemIndexMaps());
    ASSERT_TRUE(NewSplitLog());
    // It also takes record number 1, so the lookup has to use the number from the map to find
    // record 2.
    AddSplitLogRec(kWallChange, 1, 30, 31);  // another element's record first
    const int32_t k = c.multi ? AddSplitLogMulti(c.code, c.keepFirst, {11, 12}, {13, 14, 15})
                              : AddSplitLogRec(c.code, c.keepFirst, 2, 8);
    ASSERT_EQ(k, 2);
    // For a wall, a negative map entry is a split record number with its sign flipped, here -2,
    // whereas for the arc in the previous test it was a circle index.
    int32_t t = -k;
    std::memcpy(*GetElemMarkHdl(kWallType) + 4 * wall, &t, 4);
    t = 9;
    std::memcpy(*GetElemMarkHdl(kWallType) + 4 * moved, &t, 4);
    int32_t beeps = tb::GetSysBeepCount();
    RenumberSelList();
    // The log and the maps are both read during renumbering, so they are released after it. Each
    // case builds them anew.
    KillSplitLog();
    DisposeElemIndexMaps();
    std::vector<int32_t> indexes;
    for (const SelItem& i : Items()) indexes.push_back(i.index);
    EXPECT_EQ(indexes, c.indexes) << int(c.keepFirst) << int(c.multi) << c.code;
    EXPECT_EQ(tb::GetSysBeepCount(), beeps + (c.code != 3 ? 1 : 0));
    if (c.multi && c.code == 3) {
      // The moved wall was listed with kind 2 and the split wall with kind 1, so kind 1 at the end
      // shows that the pieces take the kind of the entry they replace.
      EXPECT_EQ(Items().back().kind, 1);
    }
  }
}

TEST_F(SelectionTest, FlagWalksAlongLinks) {
  int32_t wall = AddWall();
  int32_t d1 = AddOpening(wall, 1);
  int32_t d2 = AddOpening(wall, 1);
  int32_t w1 = AddOpening(wall, 2);
  int32_t other = AddWall();
  int32_t w2 = AddOpening(other, 2);
  int32_t freeLabel = AddElem(kLabelType);
  int32_t hatchNote = AddElem(kNoteType);
  int32_t hatch = AddElem(kHatchType);
  ASSERT_EQ(NewSelFlags(), 0);
  SetElemSelFlag(kWallType, wall, true);
  // The wall count sets how far the walk goes. Openings are flagged through their wall, so w2 in
  // the unselected second wall must stay clear.
  SelOpeningsOfSelWalls(GetElemCount(kWallType, nullptr, false));
  EXPECT_TRUE(IsElemSelFlagged(kDoorType, d1));
  EXPECT_TRUE(IsElemSelFlagged(kDoorType, d2));
  EXPECT_TRUE(IsElemSelFlagged(kWindType, w1));
  EXPECT_FALSE(IsElemSelFlagged(kWindType, w2));

  // The window goes into the list without being flagged, so its wall can be found only if
  // SelWallsOfSelOpenings reads the list entries.
  AppendSelEntry(5, w2, 1);
  SelWallsOfSelOpenings();
  EXPECT_TRUE(IsElemSelFlagged(kWallType, other));
  // Owner links that run in a circle name no wall.
  R<Wind>(kDoorType, d1)->ownerLink = d2;
  R<Wind>(kDoorType, d2)->ownerLink = d1;
  // Both doors now name each other as owner. The walk has to stop by itself and report 0 instead
  // of looping; an index beyond the table gives 0 as well.
  EXPECT_EQ(GetDoorWall(d2), 0);
  EXPECT_EQ(GetWindWall(w1), wall);
  EXPECT_EQ(GetWindWall(w1 + 50), 0);

  // The label of a selected door and the notes of the WinDim of a selected window are dropped.
  int32_t doorLabel = R<Wind>(kDoorType, d1)->label;
  R<Label>(kLabelType, doorLabel)->ownerKind = static_cast<uint8_t>(kDoorType);
  R<Label>(kLabelType, doorLabel)->owner = d1;
  R<Label>(kLabelType, freeLabel)->ownerKind = 9;
  SetElemSelFlag(kLabelType, doorLabel, true);
  SetElemSelFlag(kLabelType, freeLabel, true);
  // The door label goes because its owner d1 is still flagged from the wall walk. The other label
  // has owner kind 9, which ties it to no selected opening, so its flag stays.
  DeselDependentLabels();
  EXPECT_FALSE(IsElemSelFlagged(kLabelType, doorLabel));
  EXPECT_TRUE(IsElemSelFlagged(kLabelType, freeLabel));

  int32_t winDim = R<Wind>(kWindType, w2)->winDim;
  int32_t note = R<WinDim>(kWinDimType, winDim)->note1;
  // Owner kind 4 goes with a WinDim index here, and 3 with a hatch index. The first chain runs
  // from the note over the WinDim and window w2 to a flagged wall. The hatch was not flagged, so
  // its note keeps its flag.
  R<Note>(kNoteType, note)->ownerKind = 4;
  R<Note>(kNoteType, note)->owner = winDim;
  R<Note>(kNoteType, hatchNote)->ownerKind = 3;
  R<Note>(kNoteType, hatchNote)->owner = hatch;
  SetElemSelFlag(kNoteType, note, true);
  SetElemSelFlag(kNoteType, hatchNote, true);
  DropNotesOfSelOwners();
  EXPECT_FALSE(IsElemSelFlagged(kNoteType, note));  // its window's wall is selected
  EXPECT_TRUE(IsElemSelFlagged(kNoteType, hatchNote));
  DisposeSelFlags();
}

TEST_F(SelectionTest, FlagSetsSplitMergeAndGrow) {
  int32_t a = AddElem(kHotType);
  int32_t b = AddElem(kHotType);
  ASSERT_EQ(NewSelFlags(), 0);
  SetElemSelFlag(kHotType, a, true);
  SetElemSelFlag(kHotType, b, true);
  // The copy has its own handles, so clearing b in the current set leaves the copy with both a and
  // b.
  SelFlags before;
  DupSelFlags(&before);
  SetElemSelFlag(kHotType, b, false);  // b deselected
  SplitRemovedSelFlags(CurSelFlags().flags[kSfGroup], &before);
  // Now the current set is the one after the deselection.
  EXPECT_TRUE(IsElemSelFlagged(kHotType, a));
  EXPECT_FALSE(IsElemSelFlagged(kHotType, b));

  SelFlags other;
  DupSelFlags(&other);
  ClearHandle(other.flags[kSfHot]);
  // From here other holds b and the current set holds a. Mode 2 toggles a on, giving a and b; mode
  // 3 then takes the current set's flags out again, leaving b.
  SetFlag(other.flags[kSfHot], b, true);
  MergeSelFlags(&other, 2);  // toggles a in other
  EXPECT_TRUE(IsFlagSet(other.flags[kSfHot], a));
  MergeSelFlags(&other, 3);
  EXPECT_FALSE(IsFlagSet(other.flags[kSfHot], a));
  EXPECT_TRUE(IsFlagSet(other.flags[kSfHot], b));
  for (tb::Handle& h : other.flags) KillHandle(&h);

  int32_t counts[kElemCountWords];
  // The counts have to be saved before the next element is added, since GrowSelFlags needs the old
  // sizes to know what is new.
  std::memcpy(counts, ElemCounts(), sizeof counts);
  int32_t c = AddElem(kHotType);
  GrowSelFlags(counts);
  // Byte 0 belongs to no element, so three Hots need four bytes. The new byte must be clear and
  // the older flags untouched.
  EXPECT_EQ(GetHdlSize(CurSelFlags().flags[kSfHot]), c + 1);
  EXPECT_FALSE(IsElemSelFlagged(kHotType, c));
  EXPECT_TRUE(IsElemSelFlagged(kHotType, a));
  EXPECT_FALSE(AnySelFlag(CurSelFlags().flags[kSfWall], 0));
  EXPECT_TRUE(AnySelFlag(CurSelFlags().flags[kSfHot], 1000));  // never reads past the handle
  DisposeSelFlags();
}

TEST_F(SelectionTest, CamerasAreDeselectedByRange) {
  int32_t set = AddElem(kCamSetType);
  int32_t c1 = AddElem(kCameraType);
  int32_t c2 = AddElem(kCameraType);
  R<CamSet>(kCamSetType, set)->firstCam = c1;
  R<Camera>(kCameraType, c1)->nextCam = c2;
  R<Camera>(kCameraType, c2)->nextCam = c1;  // a damaged chain runs in a circle
  R<Camera>(kCameraType, c2)->prevCam = c1;
  int32_t hot = AddElem(kHotType);
  AppendSelEntry(kSelKindCamera, c1, 1);
  AppendSelEntry(kSelKindCamera, c2, 1);
  AppendSelEntry(32, hot, 1);
  SetCurCamSet(set);
  CamAnim().rangeOnly = 1;
  // The range begins at the second camera of the chain. The first call below therefore drops c2
  // and keeps c1, and must also finish although the chain runs in a circle.
  elemfields::Write<int32_t>(R<CamSet>(kCamSetType, set), elemfields::kCamSetFirstLimit, 2);
  DeselectCameras(true);
  std::vector<SelItem> items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].index, c1);
  // Without the range restriction the remaining camera goes too, and the Hot is left alone.
  DeselectCameras(false);
  ASSERT_EQ(Items().size(), 1u);
  EXPECT_EQ(Items()[0].kind, 32);
  // The current camera set outlives the test body, so it is put back to none.
  SetCurCamSet(0);
}

TEST_F(SelectionTest, SummaryOfTheSelection) {
  int32_t w1 = AddElem(kWallType);
  int32_t w2 = AddElem(kWallType);
  int32_t g = AddGroupRec(3, 3, 0);
  Join(kWallType, w2, 3, 3);
  AppendSelEntry(1, w1, 1);
  AppendSelEntry(kSelKindSpecial, 0, 1);
  uint8_t valid, editable, single, grouped, editGrouped, kept;
  // The result is a list position, not a count. The special entry at 2 is passed over, so w1 at 1
  // is reported, and once w2 is appended at position 3 the result becomes 3. The special entry
  // does not stop the selection from counting as single.
  EXPECT_EQ(GetSelSummary(&valid, &editable, &single, &grouped, &editGrouped, &kept), 1);
  EXPECT_EQ(single, 1);
  EXPECT_EQ(grouped, 0);
  AppendSelEntry(1, w2, 1);
  EXPECT_EQ(GetSelSummary(&valid, &editable, &single, &grouped, &editGrouped, &kept), 3);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(editable, 1);
  EXPECT_EQ(single, 0);
  // One grouped wall is enough to set this, although w1 belongs to no group.
  EXPECT_EQ(grouped, 1);
  EXPECT_EQ(editGrouped, 1);
  EXPECT_EQ(kept, 0);
  R<Group>(kGroupType, g)->grInfo = AddParBlock();
  ToggleGroupSuspend(false);  // refreshes the info flag
  // Outputs the caller does not need may be null. The last one turns 1 once the group of a
  // selected element has an info block.
  GetSelSummary(nullptr, nullptr, nullptr, nullptr, nullptr, &kept);
  EXPECT_EQ(kept, 1);
}

}  // namespace

}  // namespace selection_test
