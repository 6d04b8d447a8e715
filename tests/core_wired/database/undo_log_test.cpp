// The undo log: entries and their growth, the step brackets, dropping steps (which frees what they
// removed, never what an undo can still restore), story entries, and the change notification.
#include "database/undo_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/core_hooks.h"
#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/heap_blocks.h"
#include "database/change_notify.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/selection.h"
#include "database/stories.h"
#include "dimensions/assoc_dims.h"
#include "database/elem_index_maps.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "plandraw/selection_marks.h"
#include "database/shell_services.h"
#include "support/undo_fixture.h"
#include "database/window_services.h"

namespace undo_log_test {

namespace {

std::vector<UndoEntry> Entries() {
  std::vector<UndoEntry> v;
  UndoEntry e;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) v.push_back(e);
  return v;
}

std::vector<int16_t> Codes() {
  std::vector<int16_t> v;
  for (const UndoEntry& e : Entries()) v.push_back(e.code);
  return v;
}

// A Word with a TEXT block, as steps remove it.
int32_t AddWord(int32_t* block) {
  int32_t w = UndoFixture::AddElem(kWordType);
  int32_t b = NewTextMemoInd();
  const char text[] = "abc";
  PutTextMemoData(b, text, nullptr, 3, 0);
  UndoFixture::R<Word>(kWordType, w)->text = b;
  if (block != nullptr) *block = b;
  return w;
}

// The element changes the database hands to the change log's hook, recorded in place of the log.
struct ElemNote {
  int32_t ind;
  int16_t type;
};
std::vector<ElemNote> gElemNotes;

class UndoLogTest : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    saved_ = GetCoreHooks();
    CoreHooks h = saved_;
    h.elemChanged = [](int32_t ind, int16_t type) { gElemNotes.push_back(ElemNote{ind, type}); };
    SetCoreHooks(h);
    gElemNotes.clear();
  }
  void TearDown() override {
    SetCoreHooks(saved_);
    gElemNotes.clear();
    UndoFixture::TearDown();
  }

 private:
  CoreHooks saved_{};
};

TEST_F(UndoLogTest, EmptyCommandLeavesTheLogAsItWas) {
  int32_t word = AddWord(nullptr);
  BegUndoStep(100);
  RmveWord(word);
  EndUndoStep(100);
  std::vector<int16_t> before = Codes();
  UndoLogRec was = CurUndoLog();
  ASSERT_EQ(before, (std::vector<int16_t>{kStepBegCode, kWordChange, kStepEndCode}));

  BegUndoStep(101);
  EXPECT_EQ(CurUndoLog().count, was.count + 1);  // the begin marker
  EXPECT_FALSE(CloseUndoStep(101, false, true));
  DisposeSelFlags();
  DisposeElemIndexMaps();
  EXPECT_EQ(Codes(), before);
  EXPECT_EQ(CurUndoLog().position, was.position);
  EXPECT_EQ(CurUndoLog().stepCount, was.stepCount);

  // EndUndoStep takes the same path.
  BegUndoStep(102);
  EndUndoStep(102);
  EXPECT_EQ(Codes(), before);
  EXPECT_EQ(CurUndoLog().stepCount, 1);
}

TEST_F(UndoLogTest, StepMarkersCarryCommandStoryAndFlag) {
  static int16_t key = 7;
  UndoDbProcs procs{};
  procs.curStoryKey = [] { return key; };
  SetUndoDbProcs(procs);
  int32_t word = AddWord(nullptr);
  BegUndoStep(321);
  RmveWord(word);
  ASSERT_TRUE(CloseUndoStep(321, true, true));
  std::vector<UndoEntry> e = Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].code, kStepBegCode);
  EXPECT_EQ(e[0].cmdId, 321);
  EXPECT_EQ(e[0].storyKey, 7);
  EXPECT_EQ(e[0].value, 0);
  EXPECT_EQ(e[1].code, kWordChange);
  EXPECT_EQ(e[1].value, -word);
  EXPECT_EQ(e[1].storyKey, 0);
  EXPECT_EQ(e[2].code, kStepEndCode);
  EXPECT_EQ(e[2].cmdId, 321);
  EXPECT_EQ(e[2].value, 1);
  EXPECT_EQ(CurUndoLog().position, 3);
  MarkUndoStepDirty();
  EXPECT_EQ(Entries()[2].value, 1);
}

TEST_F(UndoLogTest, LogGrowsByHundredEntriesWithTwoSpare) {
  struct Case {
    int32_t entries;
    int32_t capacity;
  };
  for (Case c : {Case{1, 100}, Case{97, 100}, Case{98, 100}, Case{99, 200}, Case{197, 200}, Case{199, 300}}) {
    ResetUndoLog();
    for (int32_t i = 0; i < c.entries; ++i) LogElemChange(kHotChange, i + 1);
    EXPECT_EQ(CurUndoLog().count, c.entries);
    EXPECT_EQ(CurUndoLog().capacity, c.capacity) << c.entries;
    EXPECT_EQ(GetHdlSize(CurUndoLog().entries), c.capacity * 12) << c.entries;
  }
  // The entries grown in are cleared and the old ones kept.
  UndoEntry e;
  ASSERT_TRUE(GetUndoEntry(150, &e));
  EXPECT_EQ(e.value, 151);
  EXPECT_EQ(0, std::memcmp(*CurUndoLog().entries + 12 * 199, "\0\0\0\0\0\0\0\0\0\0\0\0", 12));
}

tb::MemFault FailLogGrowth(tb::MemCall call, tb::Size requested) {
  return call == tb::MemCall::kSetHandleSize && requested == 2400 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(UndoLogTest, FailedGrowthKeepsCapacityAndTheLastEntryForTheEndMarker) {
  BegUndoStep(5);
  for (int32_t i = 1; i <= 97; ++i) LogElemChange(kHotChange, -i);
  ASSERT_EQ(CurUndoLog().count, 98);
  tb::SetMemFaultHook(FailLogGrowth);
  LogElemChange(kHotChange, -98);  // entry 98: growth fails, the entry still fits
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(CurUndoLog().capacity, 100);
  EXPECT_EQ(CurUndoLog().count, 99);
  LogElemChange(kHotChange, -99);  // would take the last entry: refused
  EXPECT_EQ(CurUndoLog().count, 99);
  EXPECT_TRUE(CloseUndoStep(5, false, true));
  EXPECT_EQ(CurUndoLog().count, 100);
  EXPECT_LE(CurUndoLog().count, CurUndoLog().capacity);
  EXPECT_EQ(Codes().back(), kStepEndCode);
  tb::SetMemFaultHook(nullptr);
}

// Undoes a Word removal: the record and its text block are live again.
void ReviveWord(int32_t ind) {
  Word* w = UndoFixture::R<Word>(kWordType, ind);
  w->head.state = static_cast<int8_t>(-w->head.state);
  SetMemoOwner(w->text, w->text);
}

// Undoes the open step the way the replay does for removals: the elements come back and the entry
// values change sign; the position goes back to the begin marker.
int gUndoCalls = 0;
void FakeUndo(int16_t dir, int32_t* pos) {
  ++gUndoCalls;
  ASSERT_EQ(dir, -1);
  int32_t i = *pos - 1;
  UndoEntry e;
  ASSERT_TRUE(GetUndoEntry(i, &e));
  ASSERT_EQ(e.code, kStepEndCode);
  for (--i; GetUndoEntry(i, &e) && e.code > 0; --i) {
    if (e.code == kWordChange) ReviveWord(-e.value);
    e.value = -e.value;
    SetUndoEntry(i, e);
  }
  *pos = i;
}

TEST_F(UndoLogTest, StepThatRanOutOfMemoryIsUndoneAndDropped) {
  int32_t block = 0;
  int32_t word = AddWord(&block);
  int32_t other = AddWord(nullptr);
  BegUndoStep(10);
  RmveWord(other);
  EndUndoStep(10);
  std::vector<int16_t> before = Codes();
  AppendSelEntry(54, word, 1);

  UndoDbProcs procs{};
  procs.doUndoRedo = FakeUndo;
  SetUndoDbProcs(procs);
  gUndoCalls = 0;
  int32_t beeps = tb::GetSysBeepCount();
  BegUndoStep(11);
  RmveWord(word);
  SetMemFullFlag();  // an allocation of the command failed
  EndUndoStep(11);
  EXPECT_EQ(gUndoCalls, 1);
  EXPECT_EQ(tb::GetSysBeepCount(), beeps + 1);
  EXPECT_EQ(Codes(), before);
  EXPECT_EQ(CurUndoLog().position, CurUndoLog().count);
  EXPECT_EQ(State(kWordType, word), 1);  // restored, and not freed by the drop
  EXPECT_EQ(BlockOwner(block), block);
  EXPECT_EQ(GetLastSelInd(), 0);
}

TEST_F(UndoLogTest, WithoutReplayTheFailedStepStaysForTheUser) {
  int32_t block = 0;
  int32_t word = AddWord(&block);
  BegUndoStep(11);
  RmveWord(word);
  SetMemFullFlag();
  EndUndoStep(11);
  EXPECT_EQ(Codes(), (std::vector<int16_t>{kStepBegCode, kWordChange, kStepEndCode}));
  EXPECT_EQ(State(kWordType, word), -1);
  EXPECT_EQ(BlockOwner(block), -block);
}

TEST_F(UndoLogTest, DroppingStepsFreesRemovedRecordsForGood) {
  int32_t block = 0;
  int32_t word = AddWord(&block);
  int32_t added = AddWord(nullptr);
  BegUndoStep(1);
  RmveWord(word);
  LogElemChange(kWordChange, added);  // an addition: stays
  EndUndoStep(1);
  ASSERT_EQ(State(kWordType, word), -1);
  ASSERT_EQ(BlockOwner(block), -block);

  ClearUndoLog();
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CurUndoLog().stepCount, 0);
  EXPECT_EQ(CurUndoLog().capacity, 96);  // the four entries were cut out of the handle
  EXPECT_EQ(GetHdlSize(CurUndoLog().entries), 96 * 12);
  EXPECT_EQ(State(kWordType, word), 0);
  EXPECT_EQ(GetMemoBlockAddr(block), nullptr);
  EXPECT_EQ(State(kWordType, added), 1);
  // The freed slot is found again.
  EXPECT_EQ(NewWordInd(), word);
}

TEST_F(UndoLogTest, BracketedEntriesAreNeverFreed) {
  int32_t a = AddElem(kHotType, -1);
  int32_t b = AddElem(kHotType, -1);
  int32_t c = AddElem(kHotType, -1);
  BegUndoStep(1042);
  LogElemChangeEx(kGroupBracketCode, 0, 9);
  LogElemChangeEx(kHotChange, -a, 9);
  LogElemChangeEx(kHotChange, -b, 9);
  LogElemChangeEx(kGroupBracketCode, 0, 9);
  LogElemChange(kHotChange, -c);
  EndUndoStep(1042);
  ClearUndoLog();
  EXPECT_EQ(State(kHotType, a), -1);
  EXPECT_EQ(State(kHotType, b), -1);
  EXPECT_EQ(State(kHotType, c), 0);
}

TEST_F(UndoLogTest, LiveRecordNamedByAStaleEntryIsNotFreed) {
  int32_t hot = AddElem(kHotType);
  BegUndoStep(1);
  LogElemChange(kHotChange, -hot);  // the log says removed, the table says live
  EndUndoStep(1);
  ClearUndoLog();
  EXPECT_EQ(State(kHotType, hot), 1);
}

TEST_F(UndoLogTest, StepLimitDropsTheOldestStepsAtTheNextBegin) {
  CurUndoLog().stepLimit = 3;
  std::vector<int32_t> words;
  for (int i = 0; i < 5; ++i) words.push_back(AddWord(nullptr));
  for (int i = 0; i < 5; ++i) {
    BegUndoStep(static_cast<int16_t>(200 + i));
    RmveWord(words[static_cast<size_t>(i)]);
    EndUndoStep(static_cast<int16_t>(200 + i));
    EXPECT_LE(CurUndoLog().stepCount, 3);
  }
  // The begin of step 5 trimmed to two steps, so steps 3, 4 and 5 remain.
  EXPECT_EQ(CurUndoLog().stepCount, 3);
  EXPECT_EQ(Entries().front().cmdId, 202);
  EXPECT_EQ(State(kWordType, words[0]), 0);
  EXPECT_EQ(State(kWordType, words[1]), 0);
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(State(kWordType, words[i]), -1);
  EXPECT_EQ(CurUndoLog().position, CurUndoLog().count);
}

TEST_F(UndoLogTest, BeginningAStepDropsTheRedoPart) {
  int32_t kept = AddWord(nullptr);
  BegUndoStep(1);
  RmveWord(kept);
  EndUndoStep(1);
  // Step 2 made a Hot, then was undone: the Hot is deleted and its entry now negative.
  int32_t hot = AddElem(kHotType);
  BegUndoStep(2);
  LogElemChange(kHotChange, hot);
  EndUndoStep(2);
  int32_t begin2 = 3;
  SetRecState(kHotType, hot, -1);
  UndoEntry e;
  ASSERT_TRUE(GetUndoEntry(begin2 + 1, &e));
  e.value = -e.value;
  SetUndoEntry(begin2 + 1, e);
  CurUndoLog().position = begin2;

  BegUndoStep(3);
  EXPECT_EQ(Codes(), (std::vector<int16_t>{kStepBegCode, kWordChange, kStepEndCode, kStepBegCode}));
  EXPECT_EQ(State(kHotType, hot), 0);
  EXPECT_EQ(State(kWordType, kept), -1);
  EXPECT_EQ(CurUndoLog().stepCount, 1);
  EndUndoStep(3);
}

TEST_F(UndoLogTest, LoggingOffChangesNothing) {
  SetUndoLogging(false);
  LogElemChange(kWallChange, -4);
  LogElemChangeEx(kWallChange, -4, 1);
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CurDbChange().winChanged, 0);
  EXPECT_TRUE(gElemNotes.empty());
  EXPECT_FALSE(UndoLoggedSomething());
  EXPECT_FALSE(CloseUndoStep(1, false, true));
}

TEST_F(UndoLogTest, ChangeCodesNotifyTheDependentCaches) {
  struct Case {
    int16_t code;
    ElemTypeCode type;  // 0: no notification
    bool noted;         // entered in the add-on change log
    bool model;         // the model-changed byte set
  };
  const Case cases[] = {
      {kWallChange, kWallType, true, true},        {kColuChange, kColuType, true, true},
      {kWindChange, kWindType, true, true},        {kNewRoofChange, kNewRoofType, true, true},
      {kCutPlaneChange, kCutPlaneType, true, false}, {kRoofEdgeHiddenChange, kOldRoofType, true, true},
      {kWall2Change, kWall2Type, false, true},     {kLineChange, 0, false, false},
      {kGroupChange, 0, false, false},
  };
  for (const Case& c : cases) {
    gElemNotes.clear();
    ResetChangeNotify();
    LogElemChange(c.code, -12);
    EXPECT_EQ(CurDbChange().winChanged, 1) << c.code;
    EXPECT_EQ(ModelChanged(), c.model ? 1 : 0) << c.code;
    EXPECT_EQ(UpdateFlags().model3D, c.model ? 1 : 0) << c.code;
    ASSERT_EQ(gElemNotes.size(), c.noted ? 1u : 0u) << c.code;
    if (c.noted) {
      EXPECT_EQ(gElemNotes[0].ind, 12);
      EXPECT_EQ(gElemNotes[0].type, c.type);
    }
  }
  ResetChangeNotify();
  LogElemChange(kHatchChange, 3);
  EXPECT_EQ(UpdateFlags().hatchChanged, 1);
  EXPECT_EQ(UpdateFlags().roomChanged, 0);
  LogElemChange(kRoomChange, 3);
  EXPECT_EQ(UpdateFlags().roomChanged, 1);
  EXPECT_EQ(UpdateFlags().roomChanged2, 1);
  EXPECT_EQ(ModelChanged(), 0);

  // The extended entry notifies without the 3D flag and keeps the caller's word.
  ResetChangeNotify();
  gElemNotes.clear();
  LogElemChangeEx(kWallChange, 6, 0x12345678);
  EXPECT_EQ(UpdateFlags().model3D, 0);
  EXPECT_EQ(gElemNotes.size(), 1u);
  UndoEntry e = Entries().back();
  int32_t word;
  std::memcpy(&word, &e.aux, 4);
  EXPECT_EQ(word, 0x12345678);
  EXPECT_EQ(e.value, 6);

  // Another window's database logs without notifying.
  BeginOtherDatabase(kSectionWinKind);
  gElemNotes.clear();
  ResetChangeNotify();
  LogElemChange(kWallChange, -2);
  EXPECT_TRUE(gElemNotes.empty());
  EXPECT_EQ(CurDbChange().winChanged, 1);
  EndOtherDatabase();
}

TEST_F(UndoLogTest, AutosaveCountsClosedSteps) {
  ParamSettings().autosaveMode = 1;
  BegUndoStep(1);
  LogElemChange(kHotChange, AddElem(kHotType));
  EndUndoStep(1);
  EXPECT_EQ(CurDbChange().changeCount, 1);
  // The save after a time counts too: it saves only a window with changes.
  ParamSettings().autosaveMode = 2;
  BegUndoStep(1);
  LogElemChange(kHotChange, AddElem(kHotType));
  EndUndoStep(1);
  EXPECT_EQ(CurDbChange().changeCount, 2);
  ParamSettings().autosaveMode = 0;
  BegUndoStep(1);
  LogElemChange(kHotChange, AddElem(kHotType));
  EndUndoStep(1);
  EXPECT_EQ(CurDbChange().changeCount, 2);
}

// The dimension update that the end of a step runs, counted on its way to the program's own.
int gStepDimUpdates = 0;
void (*gProgramStepDimUpdate)() = nullptr;
void CountedStepDimUpdate() {
  ++gStepDimUpdates;
  if (gProgramStepDimUpdate != nullptr) gProgramStepDimUpdate();
}

// Puts the counter in for one test and the program's hooks back at its end.
struct CountStepDimUpdates {
  CountStepDimUpdates() : programHooks(GetCoreHooks()) {
    CoreHooks counted = programHooks;
    gStepDimUpdates = 0;
    gProgramStepDimUpdate = programHooks.updAssocDims;
    counted.updAssocDims = CountedStepDimUpdate;
    SetCoreHooks(counted);
  }
  ~CountStepDimUpdates() { SetCoreHooks(programHooks); }
  const CoreHooks programHooks;
};

TEST_F(UndoLogTest, BracketsPrepareAndFinishTheSelection) {
  const CountStepDimUpdates counting;
  // A slab of another story in the selection: the end of the step drops it, the slab of the
  // current story stays.
  const int32_t away = AddElem(kCeilType);
  const int32_t here = AddElem(kCeilType);
  GetElemRec(kCeilType, away)->story = static_cast<int16_t>(CurStoryInfo().current + 1);
  GetElemRec(kCeilType, here)->story = CurStoryInfo().current;
  auto selectBoth = [&] {
    ASSERT_EQ(ClearSelList(), 0);
    ASSERT_EQ(AppendSelEntry(11, away, 1), 0);
    ASSERT_EQ(AppendSelEntry(11, here, 1), 0);
  };
  selectBoth();
  BegUndoStep(1);
  EXPECT_NE(CurSelFlags().flags[kSfWall], nullptr);
  EXPECT_NE(GetElemMarkHdl(kWallType), nullptr);
  EXPECT_EQ(GetSelMarkState(), -1);
  LogElemChange(kHotChange, AddElem(kHotType));
  EndUndoStep(1);
  EXPECT_EQ(CurSelFlags().flags[kSfWall], nullptr);
  EXPECT_EQ(GetElemMarkHdl(kWallType), nullptr);
  EXPECT_EQ(GetSelMarkState(), 0);
  EXPECT_EQ(gStepDimUpdates, 1);
  SelItem item;
  ASSERT_TRUE(GetSelItem(1, &item));
  EXPECT_EQ(item.kind, 0) << "the slab of another story left the selection";
  EXPECT_EQ(GetLastSelInd(), 2);
  selectBoth();

  // Dimensions already brought up to date, and the group commands, skip the dimension update.
  BegUndoStep(2);
  SetDimsUpdatedInStep(true);
  EndUndoStep(2);
  BegUndoStep(1042);
  EndUndoStep(1042);
  EXPECT_EQ(gStepDimUpdates, 1);
  ASSERT_TRUE(GetSelItem(1, &item));
  EXPECT_EQ(item.kind, 0) << "dropped again by the later steps";
  EXPECT_EQ(GetLastSelInd(), 2);
}

int16_t gKey = 0;
int16_t Key() { return gKey; }

TEST_F(UndoLogTest, StorySwitchesInsideAStep) {
  UndoDbProcs procs{};
  procs.curStoryKey = Key;
  SetUndoDbProcs(procs);
  gKey = 1;
  // A step that only switched story is dropped like an empty one.
  BegUndoStep(1);
  gKey = 2;
  LogStorySwitch();
  EXPECT_EQ(Codes(), (std::vector<int16_t>{kStepBegCode, kStorySwitchCode}));
  EXPECT_EQ(Entries()[1].aux, 1);
  gKey = 3;
  LogStorySwitch();  // updates the story entry at the end
  EXPECT_EQ(Entries()[1].storyKey, 3);
  EXPECT_FALSE(CloseUndoStep(1, false, true));
  EXPECT_EQ(CurUndoLog().count, 0);

  DisposeSelFlags();
  DisposeElemIndexMaps();

  // A step that passed through two other stories gets a story entry back to its own at the end.
  gKey = 1;
  BegUndoStep(2);
  gKey = 2;
  LogStorySwitch();
  LogElemChange(kHotChange, AddElem(kHotType));
  gKey = 3;
  LogStorySwitch();
  LogElemChange(kHotChange, AddElem(kHotType));
  EXPECT_TRUE(CloseUndoStep(2, false, true));
  DisposeSelFlags();
  DisposeElemIndexMaps();
  std::vector<UndoEntry> e = Entries();
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[3].aux, 2);
  EXPECT_EQ(e[5].code, kStorySwitchCode);
  EXPECT_EQ(e[5].storyKey, 1);
  EXPECT_EQ(e[5].aux, 3);
  EXPECT_EQ(e[6].code, kStepEndCode);
  EXPECT_EQ(e[6].storyKey, 1);

  // Outside an open step a story switch empties the log.
  LogStorySwitch();
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CurUndoLog().stepCount, 0);
}

TEST_F(UndoLogTest, DroppingTheStepsOfAStory) {
  UndoDbProcs procs{};
  procs.curStoryKey = Key;
  SetUndoDbProcs(procs);
  std::vector<int32_t> hots;
  for (int16_t key : {1, 2, 1, 3}) {
    gKey = key;
    hots.push_back(AddElem(kHotType));
    BegUndoStep(key);
    RmveHot(hots.back());
    EndUndoStep(key);
  }
  DropUndoStepsOfStory(2);  // the oldest two steps go, through the last one of story 2
  EXPECT_EQ(CurUndoLog().stepCount, 2);
  EXPECT_EQ(CurUndoLog().position, CurUndoLog().count);
  EXPECT_EQ(State(kHotType, hots[0]), 0);
  EXPECT_EQ(State(kHotType, hots[1]), 0);
  EXPECT_EQ(State(kHotType, hots[2]), -1);
  EXPECT_EQ(Entries().front().storyKey, 1);
}

int gEnter = 0;
int gLeave = 0;
bool gLoads = false;
bool Enter(int16_t) {
  ++gEnter;
  return gLoads;
}
void Leave() { ++gLeave; }

TEST_F(UndoLogTest, StepsOfAnotherDatabaseFreeOnlyWhenItLoads) {
  UndoDbProcs procs{};
  procs.curStoryKey = Key;
  SetUndoDbProcs(procs);
  int32_t hot = AddElem(kHotType);
  gKey = 15001;  // a section window's step
  BegUndoStep(1);
  RmveHot(hot);
  EndUndoStep(1);
  gKey = 0;

  ClearUndoLog();  // no database services: nothing can be loaded
  EXPECT_EQ(State(kHotType, hot), -1);
  EXPECT_EQ(CurUndoLog().count, 0);

  for (bool loads : {false, true}) {
    SetRecState(kHotType, hot, 1);
    gKey = 15001;
    BegUndoStep(1);
    RmveHot(hot);
    EndUndoStep(1);
    gKey = 0;
    procs.enterStepDb = Enter;
    procs.leaveStepDb = Leave;
    SetUndoDbProcs(procs);
    gEnter = gLeave = 0;
    gLoads = loads;
    ClearUndoLog();
    EXPECT_EQ(gEnter, 1);
    EXPECT_EQ(gLeave, 1);
    EXPECT_EQ(State(kHotType, hot), loads ? 0 : -1);
  }
}

TEST_F(UndoLogTest, FreeElemListFreesPairsWithinTheirTables) {
  int32_t word = AddWord(nullptr);
  int32_t hot = AddElem(kHotType);
  int32_t pairs[] = {kWordType, word, kHotType, hot, kHotType, 99, 77, 1};
  tb::Handle h = NewHdl(sizeof pairs);
  std::memcpy(*h, pairs, sizeof pairs);
  FreeElemList(h);
  DisposeHdl(h);
  EXPECT_EQ(State(kWordType, word), 0);
  EXPECT_EQ(State(kHotType, hot), 0);
}

}  // namespace

}  // namespace undo_log_test
