// Story tests of the element types with show flags, labels by what they are attached to, and the
// view-box tests of dimensions, notes and point lists.
#include <gtest/gtest.h>

#include <cstring>

#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "plandraw/story_tests.h"
#include "support/database_fixture.h"
#include "database/plan_db.h"
#include "support/window_rig.h"
#include "windows/view_contexts.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace story_tests_test {

namespace {

// Adds raw byte access to the database fixture, so one table of offsets can drive record types
// whose show flags sit at different places.
class StoryTestsTest : public DatabaseFixture {
 protected:
  // The offset counts bytes from the start of the record. The record is looked up again on each
  // call, so no pointer is kept between writes.
  static void SetByte(ElemTypeCode type, int32_t ind, int32_t offset, uint8_t value) {
    reinterpret_cast<uint8_t*>(GetElemRec(type, ind))[offset] = value;
  }
};

TEST_F(StoryTestsTest, ShowFlagsAllUpAndDown) {
  struct Kind {
    ElemTypeCode type;
    int32_t offset;
    bool (*test)(int32_t, int16_t);
  };
  // Each offset is the first of three neighbouring flag bytes: all stories, one story up, one
  // story down. The lambdas capture nothing, so they convert to plain function pointers and bind
  // the kind number that IsLibElemOnStory takes first.
  const Kind kinds[] = {
      {kSymbType, 130, [](int32_t i, int16_t s) { return IsLibElemOnStory(i, 3, s); }},
      {kLightType, 130, [](int32_t i, int16_t s) { return IsLibElemOnStory(i, 4, s); }},
      {kVirtSyType, 130, [](int32_t i, int16_t s) { return IsLibElemOnStory(i, 5, s); }},
      {kRoomType, 130, [](int32_t i, int16_t s) { return IsLibElemOnStory(i, 6, s); }},
      {kCeilType, 178, IsCeilOnStory},
      {kOldRoofType, 112, IsOldRoofOnStory},
      {kNewRoofType, 112, IsNewRoofOnStory},
  };
  for (const Kind& k : kinds) {
    // The element's own story is 3, so with one flag up it shows on 3 and 4, and with one flag
    // down on 2 and 3.
    const int32_t ind = AddRecord(k.type, 1, 0, 3);
    ASSERT_GT(ind, 0);
    EXPECT_TRUE(k.test(ind, 3)) << k.type;
    EXPECT_FALSE(k.test(ind, 4)) << k.type;
    SetByte(k.type, ind, k.offset + 1, 1);  // one story up only
    EXPECT_TRUE(k.test(ind, 4)) << k.type;
    EXPECT_FALSE(k.test(ind, 2)) << k.type;
    EXPECT_FALSE(k.test(ind, 5)) << k.type;
    // The up flag is cleared first, so that story 2 can only come from the down flag and story 4
    // must fail again.
    SetByte(k.type, ind, k.offset + 1, 0);
    SetByte(k.type, ind, k.offset + 2, 1);  // one story down only
    EXPECT_TRUE(k.test(ind, 2)) << k.type;
    EXPECT_FALSE(k.test(ind, 4)) << k.type;
    // The down flag stays set, but it reaches story 2 at most; story -7 therefore passes only
    // through the all-stories flag.
    SetByte(k.type, ind, k.offset, 1);  // all stories
    EXPECT_TRUE(k.test(ind, -7)) << k.type;
    EXPECT_FALSE(k.test(0, 3)) << k.type;
    EXPECT_FALSE(k.test(ind + 1, 3)) << k.type << " past the table";
  }
}

TEST_F(StoryTestsTest, LabelsShowWithWhatTheyAreAttachedTo) {
  const int32_t wall = AddRecord(kWallType, 1, 0, 5);
  const int32_t wind = AddRecord(kWindType, 1, 0, 0);
  // The link holds the wall's index negated. The window's own story is 0, so a match on story 5
  // must have come through this link to the wall.
  reinterpret_cast<Wind*>(GetElemRec(kWindType, wind))->ownerLink = -wall;
  const int32_t label = AddRecord(kLabelType, 1, 0, 0);
  auto* rec = reinterpret_cast<Label*>(GetElemRec(kLabelType, label));
  rec->ownerKind = static_cast<uint8_t>(kWindType);
  rec->owner = wind;
  EXPECT_TRUE(IsLabelOnStory(label, 5)) << "the story of the window's wall";
  EXPECT_FALSE(IsLabelOnStory(label, 0)) << "not the label's own story";
  rec = reinterpret_cast<Label*>(GetElemRec(kLabelType, label));
  rec->ownerKind = static_cast<uint8_t>(kWallType);
  rec->owner = wall;
  EXPECT_TRUE(IsLabelOnStory(label, 5));
  // Only one wall was added, so 99 lies past the wall table.
  rec->owner = 99;
  EXPECT_FALSE(IsLabelOnStory(label, 5)) << "an attached index out of range";
  rec->ownerKind = static_cast<uint8_t>(kLineType);
  EXPECT_TRUE(IsLabelOnStory(label, 0)) << "other codes: the label's own story";
}

TEST_F(StoryTestsTest, DimensionChainsFromAPlanStopAfterTheTableCount) {
  ResetScreenView();
  ShownRect() = Box{0, 0, 10, 10};
  const int32_t a = AddRecord(kDimElemType, 1);
  const int32_t b = AddRecord(kDimElemType, 1);
  auto* ra = reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, a));
  auto* rb = reinterpret_cast<DimElem*>(GetElemRec(kDimElemType, b));
  // Both points lie left of the view, whose edge is x = 0. A margin of 0.5 leaves b at -1 outside,
  // while 1.5 reaches it.
  ra->pt = Coord{-5, 5};
  rb->pt = Coord{-1, 6};
  ra->nextLink = b;
  EXPECT_FALSE(IsDimInView(a, 0.5));
  EXPECT_TRUE(IsDimInView(a, 1.5)) << "the box reaches the last element's point";
  rb->nextLink = 12345;  // out of the table: the chain ends at b
  EXPECT_TRUE(IsDimInView(a, 1.5));
  // With two records the walk goes a, b and back to a. The point at x = -5 then decides, and a
  // margin of 1.5 does not reach it.
  rb->nextLink = a;  // a damaged chain that runs in a circle ends after the table's count of steps
  EXPECT_FALSE(IsDimInView(a, 1.5)) << "the walk ends back at the first element";
  ResetScreenView();
}

TEST(ViewBoxTests, BoxesAndPointLists) {
  ResetScreenView();
  ShownRect() = Box{0, 0, 10, 10};
  const Box touching{10, 0, 20, 10};
  const Box apart{10.5, 0, 20, 10};
  const Box view{0, 0, 10, 10};
  EXPECT_FALSE(IsBoxOutside(&touching, &view)) << "touching edges overlap";
  EXPECT_TRUE(IsBoxOutside(&apart, &view));
  // The points span x from 10 to 12 and meet the view only at its edge x = 10; starting at 9
  // instead gives a real overlap.
  const Coord edge[2] = {{10, 2}, {12, 8}};
  EXPECT_FALSE(IsCoordsInView(2, edge)) << "point lists must overlap strictly";
  const Coord inside[2] = {{9, 2}, {12, 8}};
  EXPECT_TRUE(IsCoordsInView(2, inside));
  EXPECT_FALSE(IsCoordsInView(0, inside));
  ResetScreenView();
}

}  // namespace

}  // namespace story_tests_test
