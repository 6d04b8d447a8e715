// Re-linking references by unique id after a plan was taken apart and joined again (a shared-project
// receive): dimension points, angular, radial and level dimensions, room boundaries and labels get
// their lost indexes back from the elements that now hold their targets' unique ids, with the lost
// details taken from the saved copy of the same record. Also: after a plan was appended, a dimension
// point whose element did not come along is detached.
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/room_edge_ref.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/stories.h"
#include "dimensions/dim_chain_fixture.h"
#include "planfile/model_append.h"
#include "planfile/unid_relink.h"
#include "platform/toolbox/memory.h"

namespace unid_relink_test {

namespace {

// Most tests here build a small model, save it with CopyDims(1), spoil references in the live
// records and let RelinkByUnId repair them. The save has to come before the damage, because
// details such as the part survive only in the saved copy. Two tests look at the saved copies
// alone, through GetOldDim and GetOldRoomData, and the last reaches the relinking through
// AppendModel. The copies, the memory ceiling and the story table are global state, so each is put
// back before the next test.
class UnIdRelink : public DimChainFixture {
 protected:
  // An ASSERT can leave a test early, so the copies and the ceiling are reset here and not only in
  // the test bodies.
  void TearDown() override {
    DisposeDimCopies();
    tb::SetMemoryCeiling(0);
    DimChainFixture::TearDown();
  }
  static int32_t UnIdOf(ElemTypeCode type, int32_t ind) { return GetElemRec(type, ind)->unId; }
  // The wall moves to a new slot with its unique id (as a receive renumbers it); the old slot is freed.
  static int32_t Renumber(int32_t wall) {
    const int32_t moved = AddRecord(kWallType, 1);
    // The copy brings the whole head along, the unique id included, so the slot number has to be
    // written again afterwards.
    std::memcpy(GetElemRec(kWallType, moved), GetElemRec(kWallType, wall), sizeof(Wall));
    R<Wall>(kWallType, moved)->head.index = moved;
    // The old slot still holds the same unique id in its bytes. Only its state of 0 tells a search
    // by id to pass it over.
    R<Wall>(kWallType, wall)->head.state = 0;
    return moved;
  }
};

TEST_F(UnIdRelink, LostDimensionReferencesFindTheirElementsByUniqueId) {
  const int32_t kept = AddWall({0, 0}, {4, 0});
  const int32_t gone = AddWall({0, 3}, {4, 3});
  const int32_t arc = AddRecord(kArcType, 1, NextId());
  const int32_t slab = AddRecord(kCeilType, 1, NextId());
  // In a DimRef the third value is the part and the fourth the element's index, so the first point
  // measures part 1 of the kept wall and the second part 2 of the wall that will vanish.
  const int32_t dim = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, kept}, {0, 0}}, {{1, 0, 2, gone}, {4, 3}}});
  const std::vector<int32_t> pts = Points(dim);
  const int32_t ang = AddRecord(kAngDimType, 1, NextId());
  // The four references get parts 1 to 4, so a repair that gave all of them the same saved details
  // would be noticed.
  for (int k = 0; k < 4; ++k) {
    R<AngDim>(kAngDimType, ang)->refs[k] = DimRef{1, 0, static_cast<int16_t>(k + 1), kept};
    R<AngDim>(kAngDimType, ang)->refUnIds[k] = static_cast<uint32_t>(UnIdOf(kWallType, kept));
  }
  const int32_t rad = AddRecord(kRadDimType, 1, NextId());
  R<RadDim>(kRadDimType, rad)->ref = DimRef{27, 0, 0, arc};
  R<RadDim>(kRadDimType, rad)->refValid = static_cast<uint32_t>(UnIdOf(kArcType, arc));
  const int32_t lev = AddRecord(kLevDimType, 1, NextId());
  R<LevDim>(kLevDimType, lev)->ceil = slab;
  // For a level dimension, word140 holds the unique id of the slab it measures.
  R<LevDim>(kLevDimType, lev)->word140 = static_cast<uint32_t>(UnIdOf(kCeilType, slab));
  const int32_t levGone = AddRecord(kLevDimType, 1, NextId());
  // No element here has this id, so the search must fail.
  R<LevDim>(kLevDimType, levGone)->word140 = 4242;
  // The ids go in before the save, so that the saved points still know their walls after the live
  // ones are cleared.
  for (int32_t p : pts) P(p)->refValid = static_cast<uint32_t>(UnIdOf(kWallType, P(p)->ref.index));
  ASSERT_TRUE(CopyDims(1));

  // Taken apart and joined: the kept wall moved, the other wall is gone, the references lost their
  // indexes and (except the kind) their details.
  const int32_t moved = Renumber(kept);
  R<Wall>(kWallType, gone)->head.state = 0;
  const int32_t arcMoved = AddRecord(kArcType, 1);
  std::memcpy(GetElemRec(kArcType, arcMoved), GetElemRec(kArcType, arc), sizeof(Arc));
  R<Arc>(kArcType, arc)->head.state = 0;
  // Index, part and id are all cleared, so the way back to the wall can only lead through the
  // saved point, found by the point's own unique id.
  for (int32_t p : pts) {
    P(p)->ref.index = 0;
    P(p)->ref.part = 0;
    P(p)->refValid = 0;
  }
  for (DimRef& r : R<AngDim>(kAngDimType, ang)->refs) r = DimRef{1, 0, 0, 0};
  std::memset(R<AngDim>(kAngDimType, ang)->refUnIds, 0, sizeof(AngDim::refUnIds));
  // The radial and level dimensions keep their target's id and lose just the index. Both -1 and 0
  // have to count as a lost index.
  R<RadDim>(kRadDimType, rad)->ref.index = -1;
  R<LevDim>(kLevDimType, lev)->ceil = 0;

  RelinkByUnId();
  EXPECT_EQ(P(pts[0])->ref.index, moved);
  EXPECT_EQ(P(pts[0])->ref.part, 1) << "the part comes from the saved point";
  EXPECT_EQ(P(pts[0])->refValid, static_cast<uint32_t>(UnIdOf(kWallType, moved)));
  // Relinking changes the bytes of the record, so its checksum must fit the new contents.
  EXPECT_TRUE(IsElemCheckSumOK(GetElemRec(kDimElemType, pts[0])));
  EXPECT_EQ(P(pts[1])->ref.index, 0) << "its wall is gone";
  EXPECT_EQ(P(pts[1])->refValid, 0u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(R<AngDim>(kAngDimType, ang)->refs[k].index, moved) << k;
    EXPECT_EQ(R<AngDim>(kAngDimType, ang)->refs[k].part, k + 1) << k;
  }
  EXPECT_EQ(R<RadDim>(kRadDimType, rad)->ref.index, arcMoved);
  // The slab never moved, so the search by id ends at its old index.
  EXPECT_EQ(R<LevDim>(kLevDimType, lev)->ceil, slab);
  EXPECT_EQ(R<LevDim>(kLevDimType, levGone)->ceil, -1) << "a slab that is gone";
  EXPECT_EQ(R<LevDim>(kLevDimType, levGone)->word140, 0u);
}

TEST_F(UnIdRelink, RoomBoundariesAndLabelsFollowTheirWalls) {
  const int32_t wall = AddWall({0, 0}, {4, 0});
  const int32_t room = AddRecord(kRoomType, 1, NextId());
  // Boundary entries count from 1. Element 0 stays zeroed, and the count of 2 given to the block
  // leaves it out.
  RoomDataEntry entries[3] = {};
  for (int e = 1; e <= 2; ++e) {
    // Each entry meets the wall twice, arriving at a face and leaving at a corner, and both
    // references carry the wall's unique id as their last value.
    entries[e].arrive = RoomEdgeRef{kRoomRefFace, 0, kRoomFirstFace, wall, 0, 0, {}, UnIdOf(kWallType, wall)};
    entries[e].leave = RoomEdgeRef{kRoomRefCorner, 0, static_cast<int16_t>(e), wall, 1, 0, {}, UnIdOf(kWallType, wall)};
  }
  const int32_t block = NewRoomDataMemoInd();
  ASSERT_GT(block, 0);
  ASSERT_TRUE(PutRoomDataMemoFrom(block, entries, 2));
  R<Room>(kRoomType, room)->roomData = block;
  const int32_t label = AddRecord(kLabelType, 1, NextId());
  R<Label>(kLabelType, label)->ownerKind = kWallType;
  // For a label, rsv268 holds the unique id of its owner. The owner index is not set here, so the
  // id alone leads to the wall.
  R<Label>(kLabelType, label)->rsv268 = static_cast<uint32_t>(UnIdOf(kWallType, wall));
  const int32_t orphan = AddRecord(kLabelType, 1, NextId());
  R<Label>(kLabelType, orphan)->ownerKind = kWallType;
  R<Label>(kLabelType, orphan)->rsv268 = 99999;
  const int32_t loose = AddRecord(kLabelType, 1, NextId());
  R<Label>(kLabelType, loose)->ownerKind = 9;
  ASSERT_TRUE(CopyDims(1));

  const int32_t moved = Renumber(wall);
  char* data = GetRoomDataMemoData(block);
  ASSERT_NE(data, nullptr);
  for (int e = 1; e <= 2; ++e) {
    // The ids stay in both references. The arriving one also loses its part, while the leaving one
    // keeps it and must come through unchanged.
    RoomDataEntry lost = entries[e];
    lost.arrive.wall = 0;
    lost.arrive.part = 0;
    lost.leave.wall = -1;
    std::memcpy(data + e * sizeof(RoomDataEntry), &lost, sizeof lost);
  }
  RelinkByUnId();
  // The address is fetched again in case the block moved during the relinking.
  data = GetRoomDataMemoData(block);
  ASSERT_NE(data, nullptr);
  for (int e = 1; e <= 2; ++e) {
    RoomDataEntry got;
    std::memcpy(&got, data + e * sizeof(RoomDataEntry), sizeof got);
    EXPECT_EQ(got.arrive.wall, moved) << e;
    EXPECT_EQ(got.arrive.part, kRoomFirstFace) << e << ": the face comes from the saved boundary";
    EXPECT_EQ(got.leave.wall, moved) << e;
    EXPECT_EQ(got.leave.part, e) << e;
  }
  EXPECT_EQ(R<Label>(kLabelType, label)->owner, moved);
  EXPECT_EQ(R<Wall>(kWallType, moved)->label, label) << "the wall names its label again";
  EXPECT_EQ(State(kLabelType, orphan), 0) << "a label whose element is gone is deleted";
  EXPECT_EQ(State(kLabelType, loose), 1) << "a free label has no owner to look for";
}

TEST_F(UnIdRelink, TheTwoSlotsKeepTheMembersAndTheOthersRecords) {
  const int32_t wall = AddWall({0, 0}, {4, 0});
  const int32_t dim = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, wall}, {0, 0}}, {{1, 0, 2, wall}, {4, 0}}});
  const int32_t p = Points(dim)[0];
  const int32_t id = UnIdOf(kDimElemType, p);
  ASSERT_TRUE(CopyDims(1));
  // 7 differs from the part 1 saved in slot 1, so the two copies can be told apart.
  P(p)->ref.part = 7;
  ASSERT_TRUE(CopyDims(0));
  DimElem got{};
  // The third argument picks the slot: true reads slot 1, which still has part 1, and false reads
  // slot 0, saved after the change to 7.
  ASSERT_TRUE(GetOldDim(kDimElemType, id, true, &got));
  EXPECT_EQ(got.ref.part, 1);
  ASSERT_TRUE(GetOldDim(kDimElemType, id, false, &got));
  EXPECT_EQ(got.ref.part, 7);
  // Lookups that find nothing.
  EXPECT_FALSE(GetOldDim(kWallType, UnIdOf(kWallType, wall), true, &got)) << "walls are not saved";
  EXPECT_FALSE(GetOldDim(kDimElemType, 0, true, &got));
  EXPECT_FALSE(GetOldDim(kDimElemType, 123456, true, &got));
  for (int32_t bad : {0, -1, 1, 1 << 30}) EXPECT_EQ(GetOldRoomData(bad, true, nullptr), nullptr) << bad;
  DisposeDimCopies();
  EXPECT_FALSE(GetOldDim(kDimElemType, id, true, &got)) << "nothing is kept after the copies are freed";
}

TEST_F(UnIdRelink, ACopyThatCannotBeHadIsReportedAndLeavesNothing) {
  const int32_t wall = AddWall({0, 0}, {4, 0});
  const int32_t dim = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, wall}, {0, 0}}, {{1, 0, 2, wall}, {4, 0}}});
  const int32_t id = UnIdOf(kDimElemType, Points(dim)[0]);
  // The ceiling comes down only after the model is built, so the copy is what runs out of memory.
  tb::SetMemoryCeiling(1);
  EXPECT_FALSE(CopyDims(1));
  tb::SetMemoryCeiling(0);
  DimElem got{};
  EXPECT_FALSE(GetOldDim(kDimElemType, id, true, &got));
  EXPECT_FALSE(CopyDims(2)) << "only slots 0 and 1";
}

TEST_F(UnIdRelink, AfterAnAppendAPointWhoseElementStayedBehindIsDetached) {
  StoryInfo& info = CurStoryInfo();
  // The old block is freed first, since the assignment below overwrites the only handle to it held
  // here.
  KillHandle(&info.entries);
  info = StoryInfo{};
  ASSERT_EQ(NewHandleClearErr(&info.entries, 2 * kStoryEntrySize), 0);
  StoryEntry top{};
  top.level = 3;
  top.key = kNoStory;
  ASSERT_TRUE(PutStoryEntry(info, 1, top));
  info.lastKey = 1;
  // The plan: two walls.
  AddWall({0, 10}, {4, 10});
  AddWall({0, 20}, {4, 20});
  ModelBuf plan{};
  StoreModel(&plan, true, true);
  InitMemoHeap();
  // The second model: a wall measured at both ends, and a third point whose element stayed behind
  // (its reference lost, its unique id known).
  const int32_t w = AddWall({0, 0}, {4, 0});
  const int32_t d = MakeDim({1, 0}, {0, -1}, {{{1, 0, 1, w}, {0, 0}}, {{1, 0, 2, w}, {4, 0}}, {{1, 0, 1, 0}, {8, 0}}});
  const int32_t lost = Points(d)[2];
  // An id without an index marks a point that had an element, and 777 belongs to none in either
  // model.
  P(lost)->refValid = 777;
  ASSERT_EQ(AppendModel(0, 0, true, &plan, nullptr, false, true), 0);
  const int32_t merged = d + 0;  // the plan had no dimension
  const std::vector<int32_t> after = Points(merged);
  ASSERT_EQ(after.size(), 2u);
  // The plan's two walls keep the front slots, so every wall of the second model moves up by two.
  EXPECT_EQ(P(after[0])->ref.index, w + 2) << "the measured wall follows behind the plan's two";
  EXPECT_LE(State(kDimElemType, lost), 0) << "the point of the element left behind is taken out";
  EXPECT_FALSE(StrictRefAbsence()) << "the strict rule holds only during the update";
  KillHandle(&CurStoryInfo().entries);
  CurStoryInfo() = StoryInfo{};
}

}  // namespace

}  // namespace unid_relink_test
