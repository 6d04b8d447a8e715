/*
 * Exercises the story list of a floor plan: inserting, deleting, renumbering and re-keying
 * stories, and what each of these does to the elements on them. The list holds an entry for each
 * story from first to last, plus a top entry at last + 1 that carries the level of the building's
 * top and has no key of its own. An edit must keep three things in step: the list, the story
 * numbers stored in the element records, and the shared story variables in StoryOps(). Tests build
 * a plan with MakeStories, add elements, make one edit and read the result back. Several make the
 * edit fail and check that the plan stays as it was.
 */
#include <cstring>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/toolbox/memory.h"
#include "base/tools_typesets.h"
#include "settings/default_settings.h"
#include "support/stories_fixture.h"

namespace stories_test {

namespace {

class Stories : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    ToolDefaults().wall.height = 2.5;
    ToolDefaults().wall2.height = 4.0;
    ToolDefaults().ceil.thick = 0.5;
  }
};

// Packs kind and index into one number, so kind 3 with index 2 is recorded as 3002. The two stay
// apart as long as the index is below 1000.
std::vector<std::pair<int32_t, int8_t>> gBinDataCalls;
void RecordBinData(int16_t kind, int32_t ind, int16_t) { gBinDataCalls.emplace_back(kind * 1000 + ind, 0); }

// Stories -1 to 2 hold keys 1 to 4, so the next free key is 5. The new story is numbered 3 and the
// top entry moves up to 4.
TEST_F(Stories, InsertAboveTheTopAddsAStoryAtTheOldTopLevel) {
  MakeStories(-1, 2);
  int32_t wall = AddOn(kWallType, 2);
  InsertStoryAbove(2);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, -1);
  EXPECT_EQ(info.last, 3);
  EXPECT_TRUE(IsStoryListSound(info));
  EXPECT_DOUBLE_EQ(Level(3), 9.0);          // the old top level
  EXPECT_DOUBLE_EQ(Level(4), 9.0 + 3.0);    // the top entry rises by the wall height 2.5 + slab 0.5
  EXPECT_EQ(Key(3), 5);                     // one above the previous highest key
  EXPECT_EQ(Key(4), kNoStory);
  EXPECT_EQ(info.lastKey, 5);
  EXPECT_EQ(StoryOf(kWallType, wall), 2);
  EXPECT_EQ(Entry(3).name[0], '\0');
  EXPECT_EQ(Entry(3).slab, 0);
}

// The switch is on just for the insertion, because it is shared state. The new story 1 takes the
// old top level 3.0, and the top goes to 7.5.
TEST_F(Stories, InsertedStoryTakesTheHeightOfTheWallTypeTheWallToolMakes) {
  MakeStories(0, 0);
  SetWall2Switch(1);
  InsertStoryAbove(0);
  SetWall2Switch(0);
  EXPECT_DOUBLE_EQ(Level(1), 3.0);
  EXPECT_DOUBLE_EQ(Level(2), 3.0 + 4.5);
}

// Story 0 keeps its number, so room for the new story is made downwards: -1 becomes -2 and -2
// becomes -3. kHeldStory is a marker and not a story number, so the renumbering has to pass it by
// even though it goes through the same field.
TEST_F(Stories, InsertBelowTheGroundFloorRenumbersTheBasementButNotHeldElements) {
  MakeStories(-2, 1);
  int32_t deep = AddOn(kWallType, -2);
  int32_t basement = AddOn(kColuType, -1);
  int32_t ground = AddOn(kLineType, 0);
  int32_t upper = AddOn(kHatchType, 1);
  int32_t held = AddOn(kLineType, kHeldStory);
  // A key stays with its story when the numbers shift, so it is read beforehand to show that entry
  // 0 is still the same story afterwards.
  int16_t oldKey0 = Key(0);
  InsertStoryBelow(0);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, -3);
  EXPECT_EQ(info.last, 1);
  EXPECT_TRUE(IsStoryListSound(info));
  EXPECT_EQ(StoryOf(kWallType, deep), -3);
  EXPECT_EQ(StoryOf(kColuType, basement), -2);
  EXPECT_EQ(StoryOf(kLineType, ground), 0);
  EXPECT_EQ(StoryOf(kHatchType, upper), 1);
  EXPECT_EQ(StoryOf(kLineType, held), kHeldStory);
  // The new story -1 lies right under story 0; the basement below it is lowered by its height.
  EXPECT_EQ(Key(0), oldKey0);
  EXPECT_EQ(Key(-1), 5);
  EXPECT_DOUBLE_EQ(Level(-1), 0.0 - 3.0);
  EXPECT_DOUBLE_EQ(Level(-2), -3.0 - 3.0);
  EXPECT_DOUBLE_EQ(Level(-3), -6.0 - 3.0);
  EXPECT_DOUBLE_EQ(Level(0), 0.0);
  EXPECT_DOUBLE_EQ(Level(2), 6.0);
  // The element stories' checksums were restamped.
  EXPECT_TRUE(IsElemCheckSumOK(GetWallRec(deep)));
}

// A new story with a negative number pushes the ones beneath it down; one with number 0 or higher
// pushes those from that number on up. Inserting above -1 therefore gives the new story number 0
// and turns the old ground floor into story 1, while inserting above -2 gives it -2 and turns the
// old -2 into -3.
TEST_F(Stories, InsertionsInEveryBranchKeepLevelsRising) {
  struct Case {
    bool above;
    int16_t story;
    int16_t newStory;  // the number the inserted story gets
  };
  const Case cases[] = {{true, -2, -2}, {true, -1, 0}, {true, 1, 2}, {false, -1, -2}, {false, 0, -1}, {false, 2, 2}};
  for (const Case& c : cases) {
    MakeStories(-2, 2);
    InsertStoryAbove(0);  // a settled plan of stories -2 .. 3 to insert into
    // Cleared so that the check on low and high at the end of the loop sees what this one
    // insertion left behind.
    ResetStoryOps();
    std::vector<double> before;
    for (int16_t s = -2; s <= 4; ++s) before.push_back(Level(s));
    if (c.above) {
      InsertStoryAbove(c.story);
    } else {
      InsertStoryBelow(c.story);
    }
    const StoryInfo& info = CurStoryInfo();
    ASSERT_EQ(info.last - info.first, 6) << c.above << " " << c.story;
    ASSERT_TRUE(IsStoryListSound(info));
    // For the last story, s + 1 is the top entry, so the height of the uppermost story is checked
    // too.
    for (int16_t s = info.first; s <= info.last; ++s) {
      EXPECT_NEAR(Level(static_cast<int16_t>(s + 1)) - Level(s), 3.0, 1e-12) << c.above << c.story << " at " << s;
    }
    // MakeStories gave out keys 1 to 5 and the insertion that settled the plan took 6, so 7 can
    // belong only to the story just inserted.
    EXPECT_EQ(Key(c.newStory), 7) << c.above << " " << c.story;
    EXPECT_LE(StoryOps().low, StoryOps().high);
  }
}

// Stories under a deleted basement story move up by one in number and by its height in level.
// Story -3 at -9.0 becomes story -2 at -6.0 with its key unchanged, and the stories above the gap
// stay put.
TEST_F(Stories, DeletingABasementStoryRaisesTheStoriesBelow) {
  MakeStories(-3, 2);
  int32_t deep = AddOn(kWallType, -3);
  int32_t gone = AddOn(kWallType, -2);
  int32_t above = AddOn(kWallType, -1);
  int16_t keyDeep = Key(-3);
  DeleteStory(-2);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, -2);
  EXPECT_EQ(info.last, 2);
  EXPECT_TRUE(IsStoryListSound(info));
  EXPECT_EQ(StoryOf(kWallType, deep), -2);
  EXPECT_EQ(GetWallRec(gone)->state, 0);
  EXPECT_EQ(StoryOf(kWallType, above), -1);
  EXPECT_EQ(Key(-2), keyDeep);
  EXPECT_DOUBLE_EQ(Level(-2), -9.0 + 3.0);  // raised by the deleted story's height
  EXPECT_DOUBLE_EQ(Level(-1), -3.0);
}

// The mirror case: story 3 at 9.0 becomes story 2 at 6.0, and the top entry drops from 12.0 to
// 9.0. Story 1 still lies at 3.0, but it is now the former story 2.
TEST_F(Stories, DeletingAnUpperStoryLowersTheStoriesAbove) {
  MakeStories(-1, 3);
  int32_t top = AddOn(kCeilType, 3);
  DeleteStory(1);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, -1);
  EXPECT_EQ(info.last, 2);
  EXPECT_EQ(StoryOf(kCeilType, top), 2);
  EXPECT_DOUBLE_EQ(Level(2), 9.0 - 3.0);
  EXPECT_DOUBLE_EQ(Level(3), 12.0 - 3.0);
  EXPECT_DOUBLE_EQ(Level(1), 3.0);
}

// With nothing above to move down, the basement moves up to fill number 0. Old story -1 rises from
// -3.0 to 0.0, and the top stays at 3.0.
TEST_F(Stories, DeletingStoryZeroOfAPlanWithoutUpperStoriesTakesTheBasementBranch) {
  MakeStories(-2, 0);
  int32_t below = AddOn(kWallType, -1);
  DeleteStory(0);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, -1);
  EXPECT_EQ(info.last, 0);
  EXPECT_EQ(StoryOf(kWallType, below), 0);
  EXPECT_DOUBLE_EQ(Level(0), -3.0 + 3.0);
  EXPECT_DOUBLE_EQ(Level(1), 3.0);
}

// A plan keeps at least one story, so the call does nothing, and the wall on that story is not
// freed either.
TEST_F(Stories, TheOnlyStoryIsNeverDeleted) {
  MakeStories(0, 0);
  int32_t wall = AddOn(kWallType, 0);
  DeleteStory(0);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(CurStoryInfo().last, 0);
  EXPECT_EQ(GetWallRec(wall)->state, 1);
  EXPECT_TRUE(IsStoryListSound(CurStoryInfo()));
}

// Old story 2 takes over number 1, so the held elements must have left that number before the
// renumbering, or the two groups would mix. heldStory then changes to the marker as well, since
// number 1 now means another story.
TEST_F(Stories, DeletingTheHeldStoryHoldsItsElements) {
  MakeStories(0, 2);
  int32_t line = AddOn(kLineType, 1);
  int32_t upper = AddOn(kLineType, 2);
  StoryOps().heldStory = 1;
  DeleteStory(1);
  EXPECT_EQ(GetLineRec(line)->state, 1);
  EXPECT_EQ(StoryOf(kLineType, line), kHeldStory);
  EXPECT_EQ(StoryOf(kLineType, upper), 1);
  EXPECT_EQ(StoryOps().heldStory, kHeldStory);
}

TEST_F(Stories, KeysAreNeverReusedAndStayBelowSectionIds) {
  MakeStories(0, 1);
  InsertStoryAbove(1);
  int16_t k1 = Key(2);
  DeleteStory(2);
  InsertStoryAbove(1);
  EXPECT_EQ(Key(2), k1 + 1);

  // The next key would be kFirstSectionKey, where the section ids begin, so the entry is refused
  // and reported through the memory-full flag. InsertStoryAbove then stops before it changes the
  // range.
  CurStoryInfo().lastKey = kFirstSectionKey - 1;
  ClearMemFullFlag();
  EXPECT_FALSE(InsertStoryEntry(1));
  EXPECT_EQ(MemFullFlag(), 1);
  InsertStoryAbove(2);
  EXPECT_EQ(CurStoryInfo().last, 2);
  EXPECT_TRUE(IsStoryListSound(CurStoryInfo()));
}

// Fresh keys run 1, 2, 3 ... from the bottom story up whatever the old ones were; the old keys come
// back in story order, the entry above the top keeps its mark, and a plan whose keys had reached the
// section ids can take a new story again. A list of the wrong size is left as it is.
TEST_F(Stories, FreshKeysRunFromTheBottomUpAndMakeRoomForNewStories) {
  MakeStories(-1, 1);
  CurStoryInfo().lastKey = kFirstSectionKey - 1;
  StoryEntry e{};
  // Keys in story order, index 0 being story -1. They are out of order and include the highest one
  // allowed, so neither their order nor their size can carry over into the fresh keys.
  const int16_t old[] = {kFirstSectionKey - 1, 7, 2};
  for (int16_t s = -1; s <= 1; ++s) {
    ASSERT_TRUE(GetStoryEntry(CurStoryInfo(), s, &e));
    e.key = old[s + 1];
    ASSERT_TRUE(PutStoryEntry(CurStoryInfo(), s, e));
  }
  ClearMemFullFlag();
  EXPECT_FALSE(InsertStoryEntry(2));
  std::vector<int16_t> before;
  ASSERT_TRUE(RenumberStoryKeys(&CurStoryInfo(), &before));
  EXPECT_EQ(before, (std::vector<int16_t>{kFirstSectionKey - 1, 7, 2}));
  for (int16_t s = -1; s <= 1; ++s) EXPECT_EQ(Key(s), s + 2);
  EXPECT_EQ(Key(2), kNoStory);
  EXPECT_EQ(CurStoryInfo().lastKey, 3);
  ClearMemFullFlag();
  InsertStoryAbove(1);
  EXPECT_EQ(MemFullFlag(), 0);
  EXPECT_EQ(Key(2), 4);

  // Three stories and the top need four entries; the handle is cut to two. Entry -1 still lies
  // inside it, so its key can be read below.
  ASSERT_EQ(SetHandleSizeErr(CurStoryInfo().entries, 2 * kStoryEntrySize), 0);
  const int16_t lastKey = CurStoryInfo().lastKey;
  EXPECT_FALSE(RenumberStoryKeys(&CurStoryInfo(), &before));
  EXPECT_EQ(CurStoryInfo().lastKey, lastKey);
  EXPECT_EQ(Key(-1), 1);
}

TEST_F(Stories, AnEntryListThatCannotGrowStopsTheInsertionWithNothingChanged) {
  MakeStories(0, 1);
  int32_t wall = AddOn(kWallType, 1);
  // Fails just the resizing of handles; other memory calls go through. The hook is taken out again
  // right after the edit so that the checks run normally.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  InsertStoryBelow(1);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(CurStoryInfo().last, 1);
  EXPECT_TRUE(IsStoryListSound(CurStoryInfo()));
  // Inserting below story 1 would have moved this wall to story 2. The list has to grow before an
  // element is renumbered, or a failure would leave the two out of step.
  EXPECT_EQ(StoryOf(kWallType, wall), 1);
}

TEST_F(Stories, ANewStoryTakesOnlyTheLevelOfTheEntryItPushesUp) {
  MakeStories(0, 2);
  StoryEntry e = Entry(2);
  std::strcpy(e.name, "Roof");
  e.slab = 7;
  e.locked = 1;  // reserved by another member of a shared project
  // A pattern other than zero, so that bytes copied into the new entry from the one it pushes up
  // would show.
  std::memset(e.bytes41, 0x5A, sizeof e.bytes41);
  ASSERT_TRUE(PutStoryEntry(CurStoryInfo(), 2, e));
  InsertStoryAbove(1);
  StoryEntry added = Entry(2);
  EXPECT_DOUBLE_EQ(added.level, 6.0);
  EXPECT_EQ(added.name[0], '\0');
  EXPECT_EQ(added.slab, 0);
  EXPECT_EQ(added.locked, 0) << "a new story starts unlocked";
  for (uint8_t b : added.bytes41) EXPECT_EQ(b, 0);
  EXPECT_EQ(Entry(3).locked, 1) << "the story pushed up keeps its lock";
  EXPECT_STREQ(Entry(3).name, "Roof");
}

TEST_F(Stories, AListThatCannotShrinkStopsTheDeletionWithNothingChanged) {
  MakeStories(-1, 3);
  int32_t on = AddOn(kWallType, 1);
  int32_t above = AddOn(kWallType, 2);
  int32_t below = AddOn(kWallType, -1);
  std::vector<StoryEntry> before;
  // Runs to 4 to take in the top entry. Whole records are compared later, which covers names, keys
  // and locks as well as levels.
  for (int16_t s = -1; s <= 4; ++s) before.push_back(Entry(s));
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size) {
    return call == tb::MemCall::kSetHandleSize ? tb::MemFault::kFail : tb::MemFault::kNone;
  });
  DeleteStory(1);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(MemFullFlag(), 1);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, -1);
  EXPECT_EQ(info.last, 3);
  ASSERT_TRUE(IsStoryListSound(info));
  for (int16_t s = -1; s <= 4; ++s) {
    StoryEntry now = Entry(s);
    EXPECT_EQ(std::memcmp(&now, &before[static_cast<size_t>(s + 1)], sizeof now), 0) << "story " << s;
  }
  // A deletion that went ahead would have freed this wall and moved the one on story 2 down to 1.
  // The list must therefore shrink before any element is touched.
  EXPECT_EQ(GetWallRec(on)->state, 1);
  EXPECT_EQ(StoryOf(kWallType, on), 1);
  EXPECT_EQ(StoryOf(kWallType, above), 2);
  EXPECT_EQ(StoryOf(kWallType, below), -1);
}

TEST_F(Stories, AListOfTheWrongSizeIsNotRenumbered) {
  MakeStories(0, 2);
  // Stories 0 to 2 and the top need four entries and two remain. Both edits below must refuse such
  // a list, because shifting entries would reach past the end of the handle.
  ASSERT_EQ(SetHandleSizeErr(CurStoryInfo().entries, 2 * kStoryEntrySize), 0);
  int32_t wall = AddOn(kWallType, 2);
  DeleteStory(1);
  InsertStoryBelow(1);
  EXPECT_EQ(CurStoryInfo().last, 2);
  EXPECT_EQ(StoryOf(kWallType, wall), 2);
  StoryEntry e;
  EXPECT_FALSE(GetStoryEntry(CurStoryInfo(), 2, &e));  // the handle does not hold entry 2
  EXPECT_TRUE(GetStoryEntry(CurStoryInfo(), 1, &e));
}

// Both ends of the range count: with 2 to 3, heldStory at 2 and high at 3 move, while 5 and -1
// stay. Each value is tested on its own, so one call can move some and leave others.
TEST_F(Stories, ShiftStoryVarsMovesOnlyValuesInsideTheRange) {
  StoryOps() = StoryOpState{2, 5, -1, 3};
  ShiftStoryVars(2, 3, 1);
  EXPECT_EQ(StoryOps().heldStory, 3);
  EXPECT_EQ(StoryOps().savedCurrent, 5);
  EXPECT_EQ(StoryOps().low, -1);
  EXPECT_EQ(StoryOps().high, 4);
  ShiftStoryVars(-5, 10, -1);
  EXPECT_EQ(StoryOps().heldStory, 2);
  EXPECT_EQ(StoryOps().low, -2);
}

// Records of different kinds point to blocks in the record heap that do not go away with the
// record. Each must be given up before its record is freed, or nothing would refer to it any more.
// The ceiling on story 0 is the control: its block and its record must survive.
TEST_F(Stories, FreeingAStoryGivesUpTheRecordHeapBlocksOfEveryKind) {
  MakeStories(0, 1);
  int32_t ceil = AddOn(kCeilType, 1);
  int32_t ceilPoly = AddPolyBlock(4, 0, 0);
  R<Ceil>(kCeilType, ceil)->poly.poly = ceilPoly;
  int32_t symb = AddOn(kSymbType, 1);
  int32_t symbPar = AddParBlock();
  R<Symb>(kSymbType, symb)->addPar = symbPar;
  int32_t room = AddOn(kRoomType, 1);
  int32_t roomPar = AddParBlock();
  int32_t roomPoly = AddPolyBlock(4, 1, 3);
  R<Room>(kRoomType, room)->addPar = roomPar;
  R<Room>(kRoomType, room)->poly.poly = roomPoly;
  int32_t wall2 = AddOn(kWall2Type, 1);
  int32_t shape = AddPolyBlock(4, 0, 0);
  int32_t outline = AddPolyBlock(5, 0, 0);
  // This kind owns two polygon blocks, so both have to be released.
  R<Wall2>(kWall2Type, wall2)->baseOutline.poly = shape;
  R<Wall2>(kWall2Type, wall2)->workOutline.poly = outline;
  int32_t keptCeil = AddOn(kCeilType, 0);
  int32_t keptPoly = AddPolyBlock(4, 0, 0);
  R<Ceil>(kCeilType, keptCeil)->poly.poly = keptPoly;
  int32_t deletedLine = AddOn(kLineType, 1);
  // State -1 marks a line that is deleted but still keeps its record. It goes to 0 with the rest
  // of the story.
  SetRecState(kLineType, deletedLine, -1);
  int32_t cut = AddOn(kCutPlaneType, 1);  // no story code: left alone
  int32_t vs = AddOn(kVirtSyType, 1);

  gBinDataCalls.clear();
  ElemLinkProcs procs = GetElemLinkProcs();
  procs.freeElemBinData = RecordBinData;
  SetElemLinkProcs(procs);
  DeleteStoryElems(1);

  for (int32_t block : {ceilPoly, symbPar, roomPar, roomPoly, shape, outline}) {
    EXPECT_EQ(GetMemoBlockAddr(block), nullptr) << block;
  }
  EXPECT_NE(GetMemoBlockAddr(keptPoly), nullptr);
  EXPECT_EQ(GetCeilRec(ceil)->state, 0);
  EXPECT_EQ(GetSymbRec(symb)->state, 0);
  EXPECT_EQ(GetRoomRec(room)->state, 0);
  EXPECT_EQ(GetWall2Rec(wall2)->state, 0);
  EXPECT_EQ(GetLineRec(deletedLine)->state, 0);
  EXPECT_EQ(GetCeilRec(keptCeil)->state, 1);
  EXPECT_EQ(GetCutPlaneRec(cut)->state, 1);
  EXPECT_EQ(GetVirtSyRec(vs)->state, 1);
  // The evaluated library-part data of the object and the room was dropped, by their kinds.
  ASSERT_EQ(gBinDataCalls.size(), 2u);
  EXPECT_EQ(gBinDataCalls[0].first, 3 * 1000 + symb);
  EXPECT_EQ(gBinDataCalls[1].first, 6 * 1000 + room);
}

TEST_F(Stories, HoldingAndEmptiness) {
  MakeStories(0, 2);
  int32_t line = AddOn(kLineType, 2);
  int32_t label = AddOn(kLabelType, 1);
  int32_t cam = AddOn(kCameraType, 0);  // cameras do not make a story non-empty
  EXPECT_TRUE(StoryIsEmpty(0));
  EXPECT_FALSE(StoryIsEmpty(1));
  EXPECT_FALSE(StoryIsEmpty(2));
  // Holding changes the story number in the records and frees nothing, so story 2 becomes empty
  // while the line lives on under kHeldStory. The call after it frees one kind on one story, which
  // leaves the label and the camera alone.
  HoldStoryElems(2);
  EXPECT_EQ(StoryOf(kLineType, line), kHeldStory);
  EXPECT_TRUE(StoryIsEmpty(2));
  EXPECT_FALSE(StoryIsEmpty(kHeldStory));
  FreeStoryElems(21, kHeldStory);  // story table code 21: Line
  EXPECT_EQ(GetLineRec(line)->state, 0);
  EXPECT_EQ(GetLabelRec(label)->state, 1);
  EXPECT_EQ(GetCameraRec(cam)->state, 1);
}

TEST_F(Stories, FieldTablesNameTheStoryFieldAndTheMemoOfEachCode) {
  ASSERT_TRUE(NewStoryFieldTables());
  // The tables hold two-byte values indexed directly by code, so code 4 lies at byte 8 and slot 0
  // is not a code. memcpy reads the value without assuming alignment.
  auto at = [](tb::Handle h, int code) {
    int16_t v;
    std::memcpy(&v, *h + 2 * code, 2);
    return v;
  };
  for (int code = 1; code <= kStoryTableCodes; ++code) EXPECT_EQ(at(StoryFieldOffsets(), code), 20) << code;
  const std::pair<int, int16_t> memos[] = {{1, 0}, {4, 72}, {5, 72}, {6, 120}, {8, 128}, {9, 196}, {10, 176},
                                           {19, 120}, {20, 96}, {24, 96}, {26, 96}, {28, 0}, {31, 152}};
  for (auto [code, offset] : memos) EXPECT_EQ(at(StoryMemoOffsets(), code), offset) << code;
  EXPECT_EQ(StoryTableType(4), kWindType);
  EXPECT_EQ(StoryTableType(31), kWall2Type);
  // Codes just outside the table at either end give type 0 instead of reading past it.
  EXPECT_EQ(StoryTableType(0), 0);
  EXPECT_EQ(StoryTableType(32), 0);
  DisposeStoryFieldTables();
  EXPECT_EQ(StoryFieldOffsets(), nullptr);
}

// The store needs the story number for new records, while the undo log also takes the key, which
// still finds the story after an insertion or deletion has shifted the numbers.
TEST_F(Stories, ServicesGiveTheStoreTheCurrentStoryAndTheUndoLogItsKey) {
  MakeStories(-1, 2);
  CurStoryInfo().current = 1;
  InstallStoryServices();
  EXPECT_EQ(UndoCurStory(), 1);
  EXPECT_EQ(UndoCurStoryKey(), Key(1));
  // An arrow made by the store lands on the current story; a new camera set becomes the current one.
  uint8_t templ[120] = {2};
  int32_t arrow = NewArrowFromLine(templ, false);
  ASSERT_GT(arrow, 0);
  EXPECT_EQ(GetArrowRec(arrow)->story, 1);
  int32_t set = NewCamSet(1);
  ASSERT_GT(set, 0);
  EXPECT_EQ(CurStoryInfo().curCamSet, set);
  // The current story's slab, as the element links see it.
  StoryEntry e = Entry(1);
  e.slab = 7;
  // e is a copy, so the slab reaches the list only with this call. Clearing it through the link
  // procs must likewise write to the entry of the current story.
  PutStoryEntry(CurStoryInfo(), 1, e);
  EXPECT_EQ(GetElemLinkProcs().curStorySlab(), 7);
  GetElemLinkProcs().clearCurStorySlab();
  EXPECT_EQ(Entry(1).slab, 0);
}

}  // namespace

}  // namespace stories_test
