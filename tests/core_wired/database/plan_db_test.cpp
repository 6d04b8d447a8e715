/*
 * Checks that making, setting aside, swapping and disposing a plan database changes the global
 * state as a whole: element tables, record heap, story list, undo log, drawing scale and context
 * values. A window change runs as StoreDbGlobals, NewPlanDb, work, DisposePlanDb, LoadDbGlobals; a
 * temporary model in the same window uses StoreModel and RestoreModel with a SavedModel held by
 * the caller. In both, the temporary database is given up before the stored one returns. Handles
 * are compared by identity, so a copy with equal contents would not pass for the original block.
 */
#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/change_notify.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/toolbox/memory.h"
#include "database/shell_services.h"
#include "support/stories_fixture.h"
#include "database/window_services.h"

namespace plan_db_test {

namespace {

tb::CGrafPort gPlanWin{};  // a stand-in window: only its address is used
tb::CGrafPort gSectWin{};  // a stand-in window: only its address is used
WinRef PlanWin() { return &gPlanWin; }
WinRef SectWin() { return &gSectWin; }

class PlanDb : public StoriesFixture {
 protected:
  // The settings come before NewPlanDb because the new plan takes its drawing scale, undo step
  // limit and story height from them. The three scales differ so that a test can tell which one a
  // window kind picked.
  void SetUp() override {
    StoriesFixture::SetUp();
    ParamSettings().storyLength1 = 2.6;
    ParamSettings().storyLength2 = 0.4;
    ParamSettings().planScale = 100;
    ParamSettings().detailScale = 20;
    ParamSettings().calcScale = 500;
    ParamSettings().undoStepLimit = 7;
    // The fixture's tables and log give way to a plan made the way the program makes one.
    DisposePlanDb(kFloorPlanWinKind);
    NewPlanDb(PlanWin(), kFloorPlanWinKind, 0);
  }
  // A test stopped by a failed ASSERT can leave a second database current. It is disposed and the
  // floor plan loaded again, so that the base fixture tears down the database it expects. Memory
  // faults go off first, so the cleanup itself can allocate.
  void TearDown() override {
    SetMemoryFaults(false);
    if (DbWinKind() != kFloorPlanWinKind && DbWinKind() != 0) {
      DisposePlanDb(DbWinKind());
      LoadDbGlobals();
    }
    SetDbWinRef(nullptr);
    CurDrawScale() = DrawScaleRec{100, 0.1};
    CurDbContextValues() = DbContextValues{};
    StoriesFixture::TearDown();
  }
  // The hook ignores which call is made and how much is asked for, so each memory call that
  // consults it fails until it is removed with nullptr.
  static void SetMemoryFaults(bool on) {
    tb::MemFaultHook fail = [](tb::MemCall, tb::Size) { return tb::MemFault::kFail; };
    tb::SetMemFaultHook(on ? fail : nullptr);
  }
  // Wraps a single change in its own begin and end, so the log holds a complete step when the
  // caller reads its count.
  static void LogOne(int16_t code, int32_t ind) {
    BegUndoStep(1);
    LogElemChange(code, ind);
    EndUndoStep(1);
  }
};

TEST_F(PlanDb, ANewPlanIsEmptyWithOneStory) {
  for (ElemTypeCode t = kFirstElemType; t <= kLastElemType; ++t) {
    EXPECT_EQ(GetElemCount(t, nullptr, false), 0) << t;
    // Index 1 lies past a count of 0, and reading it yields the dummy record.
    EXPECT_EQ(GetElemRec(t, 1), DummyElemRec()) << t;
    // An empty table still owns a handle; null is the state after a disposal, or after a store
    // without new tables.
    EXPECT_NE(ElemHdls()[GetElemTableInfo(t)->slot], nullptr) << t;
  }
  // The record heap is one free block of 4000 bytes: a block of that size fits without growing it.
  int32_t heapSize = GetHdlSize(MemoHeapHdl());
  int32_t offset = 0;
  // 3992 bytes plus the 8-byte block header (owner and size) make exactly 4000.
  ASSERT_TRUE(AllocMemoBlock(MemoHeapHdl(), 3992, 1, &offset));
  EXPECT_EQ(GetHdlSize(MemoHeapHdl()), heapSize);
  EXPECT_EQ(DbWinKind(), kFloorPlanWinKind);
  EXPECT_EQ(DbWinRef(), PlanWin());
  EXPECT_EQ(CurDrawScale().denom, 100);
  EXPECT_DOUBLE_EQ(CurDrawScale().factor, 0.1);
  EXPECT_EQ(GetSectIdCounter(), 1);
  const UndoLogRec& log = CurUndoLog();
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(log.stepLimit, 7);
  EXPECT_EQ(log.word1, -1);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, 0);
  EXPECT_EQ(info.last, 0);
  EXPECT_EQ(info.current, 0);
  EXPECT_EQ(info.lastKey, 1);
  // One story needs two entries: its own and a closing one with key kNoStory, whose level is the
  // top of the story, 2.6 + 0.4 = 3.0.
  EXPECT_EQ(GetHdlSize(info.entries), 2 * kStoryEntrySize);
  EXPECT_EQ(Key(0), 1);
  EXPECT_DOUBLE_EQ(Level(0), 0.0);
  EXPECT_EQ(Key(1), kNoStory);
  EXPECT_DOUBLE_EQ(Level(1), 3.0);
}

TEST_F(PlanDb, TheDrawingScaleFollowsTheWindowKind) {
  const std::pair<int16_t, int32_t> cases[] = {{20, 100}, {21, 20}, {22, 100}, {23, 500}, {24, 20}, {0, 100}};
  for (auto [kind, denom] : cases) {
    EXPECT_EQ(PrefScaleOfKind(kind), denom) << kind;
    // Kind 22 is not passed on; kind 20 is reset in its place and also gives 100. For 22 itself
    // only PrefScaleOfKind is checked.
    ResetPlanDbState(PlanWin(), kind == 22 ? 20 : kind, false, 0);
    EXPECT_EQ(CurDrawScale().denom, kind == 22 ? 100 : denom) << kind;
  }
}

TEST_F(PlanDb, ASectionDatabaseSharesTheFloorPlansUndoLog) {
  int32_t wall = AddOn(kWallType, 0);
  LogOne(kWallChange, wall);
  int32_t planEntries = CurUndoLog().count;
  tb::Handle planLog = CurUndoLog().entries;
  tb::Handle planWalls = ElemHdls()[kWallSlot];
  // These values differ from those of a new database, so finding them again after LoadDbGlobals
  // shows they were stored and not just reset.
  CurDrawScale() = DrawScaleRec{50, 0.05};
  CurDbContextValues().value3 = 42;
  CurDbChange().changeCount = 3;
  // A high counter in the floor plan, so the section's first id of 2 cannot have come from it.
  SetUnIdCounter(100);

  // Must precede NewPlanDb, which puts the section's state in the same globals.
  StoreDbGlobals();
  NewPlanDb(SectWin(), kSectionWinKind, 15004);
  const StoryInfo& info = CurStoryInfo();
  EXPECT_EQ(info.first, 15004);
  EXPECT_EQ(info.last, 15004);
  EXPECT_EQ(info.current, 15004);
  EXPECT_EQ(Key(15004), 15004);
  EXPECT_EQ(info.lastKey, 15005);
  EXPECT_EQ(CurUndoLog().entries, planLog);
  EXPECT_EQ(CurUndoLog().count, planEntries);
  EXPECT_EQ(GetNewUnId(), 2);  // local ids of the section start above its counter's 1
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 0);
  EXPECT_EQ(GetPlanWallRec(wall, false)->state, 1);  // the floor plan stays readable
  EXPECT_EQ(CurDbContextValues().value3, 0);
  EXPECT_EQ(CurDbChange().changeCount, 0);

  int32_t line = AddOn(kLineType, 15004);
  LogOne(kLineChange, line);  // a step logged in the section
  int32_t withSection = CurUndoLog().count;
  ASSERT_GT(withSection, planEntries);

  // Between this call and LoadDbGlobals no database is current: the kind is 0 and the window null,
  // while the shared log stays in place.
  DisposePlanDb(kSectionWinKind);
  EXPECT_EQ(DbWinKind(), 0);
  EXPECT_EQ(DbWinRef(), nullptr);
  EXPECT_EQ(CurUndoLog().count, withSection);  // the floor plan's log was kept
  LoadDbGlobals();
  EXPECT_EQ(DbWinKind(), kFloorPlanWinKind);
  EXPECT_EQ(DbWinRef(), PlanWin());
  EXPECT_EQ(ElemHdls()[kWallSlot], planWalls);
  EXPECT_EQ(CurUndoLog().count, withSection);  // the section's step is not lost on the way back
  EXPECT_EQ(CurDrawScale().denom, 50);
  EXPECT_EQ(CurDbContextValues().value3, 42);
  EXPECT_EQ(CurDbChange().changeCount, 3);
  EXPECT_EQ(CurStoryInfo().first, 0);
  EXPECT_EQ(Key(0), 1);
}

TEST_F(PlanDb, AnotherDrawingWindowHasAnUndoLogOfItsOwn) {
  int32_t wall = AddOn(kWallType, 0);
  LogOne(kWallChange, wall);
  int32_t planEntries = CurUndoLog().count;
  tb::Handle planLog = CurUndoLog().entries;
  StoreDbGlobals();
  NewPlanDb(SectWin(), 21, 0);
  EXPECT_EQ(CurUndoLog().count, 0);
  // A new log starts without a block.
  EXPECT_EQ(CurUndoLog().entries, nullptr);
  EXPECT_EQ(CurDrawScale().denom, 20);
  int32_t line = AddOn(kLineType, 0);
  LogOne(kLineChange, line);
  EXPECT_GT(CurUndoLog().count, 0);
  EXPECT_NE(CurUndoLog().entries, planLog);
  DisposePlanDb(21);
  LoadDbGlobals();
  EXPECT_EQ(CurUndoLog().entries, planLog);
  EXPECT_EQ(CurUndoLog().count, planEntries);
}

TEST_F(PlanDb, DisposingThePlanLeavesNoDatabase) {
  LogOne(kWallChange, AddOn(kWallType, 0));
  DisposePlanDb(kFloorPlanWinKind);
  EXPECT_EQ(DbWinKind(), 0);
  EXPECT_EQ(DbWinRef(), nullptr);
  EXPECT_EQ(CurUndoLog().entries, nullptr);
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CurStoryInfo().entries, nullptr);
  for (int slot = 0; slot < kElemHdlSlots; ++slot) EXPECT_EQ(ElemHdls()[slot], nullptr) << slot;
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 0);
  NewPlanDb(PlanWin(), kFloorPlanWinKind, 0);  // the fixture disposes a plan at the end
}

TEST_F(PlanDb, StoreAndRestoreBringBackTheExactDatabase) {
  MakeStories(-1, 2);
  CurStoryInfo().current = 1;
  CurStoryInfo().curCamSet = 3;
  int32_t w1 = AddOn(kWallType, 1);
  AddOn(kLineType, 2);
  int32_t poly = AddPolyBlock(4, 0, 0);
  // Plain copies of the arrays, since StoreModel overwrites the globals they are compared with
  // later.
  int32_t counts[kElemCountWords];
  tb::Handle hdls[kElemHdlSlots];
  std::memcpy(counts, ElemCounts(), sizeof counts);
  std::memcpy(hdls, ElemHdls(), sizeof hdls);
  tb::Handle stories = CurStoryInfo().entries;

  SavedModel saved{};
  // The first flag asks for fresh element tables, the second for a fresh story list.
  StoreModel(&saved, true, true);
  ASSERT_EQ(MemFullFlag(), 0);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 0);
  EXPECT_EQ(MemoIndCount(), 0);
  EXPECT_NE(ElemHdls()[kWallSlot], hdls[kWallSlot]);
  EXPECT_EQ(CurStoryInfo().curCamSet, 0);
  EXPECT_NE(CurStoryInfo().entries, stories);
  // The fresh list has no entries at all, not even the two of a new plan.
  EXPECT_EQ(GetHdlSize(CurStoryInfo().entries), 0);
  EXPECT_EQ(saved.bottom, -1);
  EXPECT_EQ(saved.top, 2);
  EXPECT_EQ(saved.current, 1);
  EXPECT_EQ(saved.camSet, 3);
  // A second database is built beside the plan, then given up.
  AddOn(kWallType, 0);
  AddOn(kWallType, 0);
  // The temporary tables and list go first, because RestoreModel puts the saved handles into the
  // same globals.
  DisposeElemTables();
  KillHandle(&CurStoryInfo().entries);

  RestoreModel(&saved, true);
  EXPECT_EQ(std::memcmp(counts, ElemCounts(), sizeof counts), 0);
  EXPECT_EQ(std::memcmp(hdls, ElemHdls(), sizeof hdls), 0);
  EXPECT_EQ(CurStoryInfo().entries, stories);
  EXPECT_EQ(CurStoryInfo().first, -1);
  EXPECT_EQ(CurStoryInfo().current, 1);
  EXPECT_EQ(CurStoryInfo().curCamSet, 3);
  // The restore empties the SavedModel, so each handle has one owner again.
  EXPECT_EQ(saved.stories, nullptr);
  for (tb::Handle h : saved.handles) EXPECT_EQ(h, nullptr);
  EXPECT_EQ(GetWallRec(w1)->story, 1);
  EXPECT_NE(GetMemoBlockAddr(poly), nullptr);
}

TEST_F(PlanDb, StoreWithoutNewTablesLeavesTheDatabaseEmpty) {
  AddOn(kWallType, 0);
  tb::Handle walls = ElemHdls()[kWallSlot];
  SavedModel saved{};
  StoreModel(&saved, false, false);
  EXPECT_EQ(ElemHdls()[kWallSlot], nullptr);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 0);
  EXPECT_NE(CurStoryInfo().entries, nullptr);  // the stories stay
  RestoreModel(&saved, false);
  EXPECT_EQ(ElemHdls()[kWallSlot], walls);
  EXPECT_EQ(GetElemCount(kWallType, nullptr, false), 1);
}

TEST_F(PlanDb, StoreUnderMemoryShortagePutsEverythingBack) {
  int32_t wall = AddOn(kWallType, 0);
  tb::Handle hdls[kElemHdlSlots];
  std::memcpy(hdls, ElemHdls(), sizeof hdls);
  tb::Handle stories = CurStoryInfo().entries;
  SavedModel saved{};
  // Faults cover the store alone. It has to undo its own work: the handles are checked without any
  // RestoreModel call.
  SetMemoryFaults(true);
  StoreModel(&saved, true, true);
  SetMemoryFaults(false);
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(std::memcmp(hdls, ElemHdls(), sizeof hdls), 0);
  EXPECT_EQ(GetWallRec(wall)->state, 1);
  EXPECT_EQ(CurStoryInfo().entries, stories);
}

TEST_F(PlanDb, AFailedNewStoryListKeepsTheListInUse) {
  SavedModel saved{};
  tb::Handle stories = CurStoryInfo().entries;
  StoreModel(&saved, true, false);
  ASSERT_EQ(MemFullFlag(), 0);
  SetMemoryFaults(true);
  EXPECT_FALSE(SaveModelStories(&saved, true));
  SetMemoryFaults(false);
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(CurStoryInfo().entries, stories);
  // The caller gives up the temporary tables and restores: the list is whole.
  DisposeElemTables();
  // Stories are asked for although the failed save left the list in use; the restore must keep
  // that same handle.
  RestoreModel(&saved, true);
  EXPECT_EQ(CurStoryInfo().entries, stories);
  EXPECT_EQ(Key(0), 1);
}

TEST_F(PlanDb, StoryListResetsAndSectionStories) {
  MakeStories(-2, 3);
  // Narrowing the range by hand leaves a list too long for one story and a stale counter of 9, and
  // the reset has to correct both.
  CurStoryInfo().first = 0;
  CurStoryInfo().last = 0;
  CurStoryInfo().lastKey = 9;
  ResetStoryList();
  EXPECT_EQ(GetHdlSize(CurStoryInfo().entries), 2 * kStoryEntrySize);
  EXPECT_EQ(CurStoryInfo().lastKey, 1);
  EXPECT_EQ(Key(0), 1);
  EXPECT_DOUBLE_EQ(Level(1), 3.0);

  StoryInfo bare{};
  InitSectStoryInfo(15009, &bare);
  EXPECT_EQ(bare.first, 15009);
  EXPECT_EQ(bare.current, 15009);
  EXPECT_EQ(bare.lastKey, 15009);  // no list: the counter is not raised
}

TEST_F(PlanDb, ClearLongsClearsWholeWords) {
  int32_t words[4] = {1, 2, 3, 4};
  // The count is in 32-bit words, not bytes: 3 clears 12 bytes, and the fourth word shows that
  // nothing beyond is touched.
  ClearLongs(words, 3);
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(words[2], 0);
  EXPECT_EQ(words[3], 4);
}

}  // namespace

}  // namespace plan_db_test
