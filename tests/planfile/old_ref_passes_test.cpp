// The reference passes of old plans: story-relative references become whole-table indexes at each
// story end, drafting references counted within a story become whole-table ones after the last
// section, and a gable chain that loops reaches no wall.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "database/element_tables.h"
#include "planfile/old_ref_passes.h"
#include "support/undo_fixture.h"

namespace old_ref_passes_test {
namespace {

class OldRefPasses : public UndoFixture {
 protected:
  void TearDown() override {
    DropElemCounts();
    ResetOldMemoBases();
    UndoFixture::TearDown();
  }
  // A live record of the type on a story; its index.
  static int32_t Add(ElemTypeCode type, int16_t story = 0) {
    const int32_t i = AddElem(type);
    GetElemRec(type, i)->story = story;
    return i;
  }
  static int32_t Get(ElemTypeCode type, int32_t i, int off) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(GetElemRec(type, i)) + off, 4);
    return v;
  }
  static void Set(ElemTypeCode type, int32_t i, int off, int32_t v) {
    std::memcpy(reinterpret_cast<char*>(GetElemRec(type, i)) + off, &v, 4);
  }
  static void SetByte(ElemTypeCode type, int32_t i, int off, uint8_t v) {
    reinterpret_cast<uint8_t*>(GetElemRec(type, i))[off] = v;
  }
};

TEST_F(OldRefPasses, TheSecondStorysReferencesAreShiftedByTheFirstStorysCounts) {
  // The first block: three nodes, two walls, a window.
  for (int i = 0; i < 3; ++i) Add(kNodeType);
  Add(kWallType);
  Add(kWallType);
  Add(kWindType);
  SnapElemCounts();
  FixOldStoryRefs(4100, true, 0);  // the first block's references stand
  // The second block counts from its own records.
  Add(kNodeType, 1);
  Add(kNodeType, 1);
  const int32_t wall = Add(kWallType, 1);
  Set(kWallType, wall, 120, 1);
  Set(kWallType, wall, 124, 2);
  Set(kWallType, wall, 128, 0);
  Set(kWallType, wall, 132, INT32_MAX);
  const int32_t window = Add(kWindType, 1);
  Set(kWindType, window, 84, -1);
  Set(kWindType, window, 88, 0);
  const int32_t note = Add(kNoteType, 7);
  SetByte(kNoteType, note, 147, 0);
  Set(kNoteType, note, 116, 0);
  FixOldStoryRefs(4100, false, 1);

  EXPECT_EQ(Get(kWallType, wall, 120), 3 + 1);
  EXPECT_EQ(Get(kWallType, wall, 124), 3 + 2);
  EXPECT_EQ(Get(kWallType, wall, 128), 0) << "no reference stays none";
  EXPECT_EQ(Get(kWallType, wall, 132), 0) << "a sum beyond the int32 range is no reference";
  EXPECT_EQ(Get(kWindType, window, 84), -(2 + 1));
  EXPECT_EQ(Get(kWindType, window, 88), 0);
  EXPECT_EQ(GetElemRec(kNoteType, note)->story, 1) << "pass B stamps the story being read";
  // The snapshot took the counts: a third block counts from here.
  EXPECT_EQ(SnapCount(kNodeType), 5);
  EXPECT_EQ(SnapCount(kWallType), 3);
}

TEST_F(OldRefPasses, TheFirstBlockAndNewerVersionsRunNoPass) {
  Add(kNodeType);
  SnapElemCounts();
  const int32_t wall = Add(kWallType);
  Set(kWallType, wall, 120, 1);
  FixOldStoryRefs(4100, true, 0);
  EXPECT_EQ(Get(kWallType, wall, 120), 1);
  Add(kNodeType);
  const int32_t later = Add(kWallType);
  Set(kWallType, later, 120, 1);
  FixOldStoryRefs(4400, false, 1);  // pass A is for versions below 4176 only
  EXPECT_EQ(Get(kWallType, later, 120), 1);
  DropElemCounts();
  FixOldStoryRefs(4100, false, 2);  // without a snapshot nothing runs
  EXPECT_EQ(Get(kWallType, later, 120), 1);
}

TEST_F(OldRefPasses, GableChainsEndAtTheirWallOrAtNone) {
  const int32_t wall = Add(kWallType);
  const int32_t g1 = Add(kGableType), g2 = Add(kGableType), g3 = Add(kGableType), g4 = Add(kGableType);
  Set(kGableType, g1, 48, g2);
  Set(kGableType, g2, 48, -wall);
  Set(kGableType, g3, 48, g4);
  Set(kGableType, g4, 48, g3);
  EXPECT_EQ(GetGableWall(g1), wall);
  EXPECT_EQ(GetGableWall(g3), 0) << "a cycle";
  Set(kGableType, g2, 48, -99);
  EXPECT_EQ(GetGableWall(g1), 0) << "a wall beyond the table";
  Set(kGableType, g2, 48, INT32_MIN);
  EXPECT_EQ(GetGableWall(g1), 0);
  EXPECT_EQ(GetGableWall(99), 0);
}

TEST_F(OldRefPasses, DraftingReferencesCountFromTheirStorysFirstRecord) {
  // Hatches: five on story 0, then two on story 1 (the first of them at index 6).
  for (int i = 0; i < 5; ++i) Add(kHatchType, 0);
  Add(kHatchType, 1);
  Add(kHatchType, 1);
  const int32_t note = Add(kNoteType, 1);
  SetByte(kNoteType, note, 147, 3);
  Set(kNoteType, note, 116, 2);
  const int32_t outside = Add(kNoteType, 9);
  SetByte(kNoteType, outside, 147, 3);
  Set(kNoteType, outside, 116, 2);
  const int32_t dimElem = Add(kDimElemType, 1);
  SetByte(kDimElemType, dimElem, 104, 22);
  Set(kDimElemType, dimElem, 108, 1);
  ASSERT_TRUE(FixOldDraftRefs(0, 1));
  EXPECT_EQ(Get(kNoteType, note, 116), 2 + 5);
  EXPECT_EQ(Get(kNoteType, outside, 116), 2) << "a story outside the plan's range is left as read";
  EXPECT_EQ(Get(kDimElemType, dimElem, 108), 1 + 5);
}

TEST_F(OldRefPasses, MemoBasesShiftTheMemoReferences) {
  const int32_t hatch = Add(kHatchType);
  Set(kHatchType, hatch, 96, 3);
  const int32_t door = Add(kDoorType);
  Set(kDoorType, door, 72, 0);
  SetOldMemoBase(kPolyBase, 10);
  SetOldMemoBase(kParamBase, 20);
  FixOldMemoRefs();
  EXPECT_EQ(Get(kHatchType, hatch, 96), 13);
  EXPECT_EQ(Get(kDoorType, door, 72), 0) << "no parameter block stays none";
}

}  // namespace
}  // namespace old_ref_passes_test
