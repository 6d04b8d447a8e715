// Compaction: records that are not live leave the tables and the record heap, what is left keeps its
// order, and every reference between records follows the new numbers (or becomes 0 when its record
// went).
#include "database/compaction.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/memo_layouts.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/step_db.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "db_check_fixture.h"
#include "M/store/model_refs.h"
#include "platform/toolbox/memory.h"
#include "database/window_services.h"

namespace compaction_test {

namespace {

int32_t Rd32(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

class CompactionTest : public PlanCheckFixture {
 protected:
  static int32_t Count(ElemTypeCode type) { return GetElemCount(type, nullptr, false); }
  static int32_t Unid(ElemTypeCode type, int32_t ind) { return GetElemRec(type, ind)->unId; }
};

// A table of 16-byte records keyed by their first byte, compacted directly.
TEST_F(CompactionTest, CompactElemTableKeepsLiveRecordsInOrder) {
  struct Case {
    const char* name;
    std::vector<int8_t> states;
    std::vector<int32_t> map;  // expected map[1 .. n]
  };
  const Case cases[] = {
      {"nothing deleted", {1, 2, 3}, {1, 2, 3}},
      {"runs between deleted records", {1, -1, 2, 2, 0, 0, 5}, {1, 0, 2, 3, 0, 0, 4}},
      {"everything deleted", {0, -3, 0}, {0, 0, 0}},
      {"deleted first", {-1, 1, 1}, {0, 1, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t n = static_cast<int32_t>(k.states.size());
    tb::Handle h = NewHdlClear(16 * n);
    for (int32_t i = 0; i < n; ++i) {
      (*h)[16 * i] = static_cast<char>(k.states[static_cast<size_t>(i)]);
      std::memcpy(*h + 16 * i + 4, &i, 4);  // the record's old position, to see where it went
    }
    tb::Handle map = NewHdlClear(4 * (n + 1));
    int32_t count = n;
    EXPECT_EQ(CompactElemTable(h, &count, 16, 0, map), 0);
    int32_t kept = 0;
    for (int32_t i = 1; i <= n; ++i) {
      EXPECT_EQ(Rd32(*map + 4 * i), k.map[static_cast<size_t>(i - 1)]) << i;
      const int32_t to = Rd32(*map + 4 * i);
      if (to > 0) {
        ++kept;
        EXPECT_EQ(Rd32(*h + 16 * (to - 1) + 4), i - 1);
      }
    }
    EXPECT_EQ(count, kept);
    EXPECT_EQ(GetHdlSize(h), 16 * kept);
    DisposeHdl(h);
    DisposeHdl(map);
  }
}

TEST_F(CompactionTest, CompactElemTableReadsNoFurtherThanTheHandle) {
  tb::Handle h = NewHdlClear(16 * 2);
  (*h)[0] = 1;
  (*h)[16] = 1;
  int32_t count = 50;  // a count that the handle does not hold
  EXPECT_EQ(CompactElemTable(h, &count, 16, 0, nullptr), 0);
  EXPECT_EQ(count, 2);
  DisposeHdl(h);
}

TEST_F(CompactionTest, WallsOpeningsAndLabelsFollowTheNewNumbers) {
  const int32_t gone = AddWallAt({0, 0}, {1, 0});
  const int32_t w = AddWallAt({0, 0}, {5, 0});
  const int32_t door = AddOpening(w, 1);
  const int32_t win1 = AddOpening(w, 2);
  const int32_t win2 = AddOpening(w, 2);
  const int32_t gable = AddGable(w);
  const int32_t label = AddLive(kLabelType);
  R<Label>(kLabelType, label)->ownerKind = kWallType;
  R<Label>(kLabelType, label)->owner = w;
  R<Wall>(kWallType, w)->label = label;
  // Deleted records ahead of every kept one.
  SetRecState(kWallType, gone, -1);
  const int32_t goneWin = AddLive(kWindType);
  SetRecState(kWindType, goneWin, -1);
  R<Wall>(kWallType, w)->conWall1 = gone;
  const int32_t wUnid = Unid(kWallType, w);
  CompactPlanDb(false);
  ASSERT_EQ(Count(kWallType), 1);
  const Wall* wall = R<Wall>(kWallType, 1);
  EXPECT_EQ(wall->head.unId, wUnid);
  EXPECT_EQ(wall->head.index, 1);
  EXPECT_EQ(wall->conWall1, 0);  // the deleted wall went
  // The node of the dropped wall went too; the wall's own two nodes are 1 and 2 now.
  EXPECT_EQ(Count(kNodeType), 2);
  EXPECT_EQ(wall->begNode, 1);
  EXPECT_EQ(wall->endNode, 2);
  EXPECT_EQ(R<Node>(kNodeType, 1)->useCount, 1);
  // Window chain: the first window names its wall (minus its index), the second the first.
  ASSERT_EQ(Count(kWindType), 2);
  EXPECT_EQ(wall->firstWind, 1);
  EXPECT_EQ(R<Wind>(kWindType, 1)->ownerLink, -1);
  EXPECT_EQ(R<Wind>(kWindType, 1)->nextLink, 2);
  EXPECT_EQ(R<Wind>(kWindType, 2)->ownerLink, 1);
  EXPECT_EQ(wall->firstDoor, 1);
  EXPECT_EQ(R<Door>(kDoorType, 1)->ownerLink, -1);
  EXPECT_EQ(wall->firstGable, gable);
  // Each opening's window dimension and notes kept their links.
  const WinDim* wd = R<WinDim>(kWinDimType, R<Wind>(kWindType, 2)->winDim);
  EXPECT_EQ(wd->opening, 2);
  EXPECT_EQ(R<Note>(kNoteType, wd->note4)->head.state, 1);
  // The label was renumbered and the wall's label field follows it.
  const int32_t newLabel = wall->label;
  ASSERT_GE(newLabel, 1);
  EXPECT_EQ(R<Label>(kLabelType, newLabel)->owner, 1);
  EXPECT_EQ(R<Label>(kLabelType, newLabel)->ownerKind, kWallType);
  EXPECT_TRUE(IsElemCheckSumOK(GetWallRec(1)));
  EXPECT_EQ(ModelRefsStale(), 1);
  (void)door;
  (void)win1;
  (void)win2;
}

TEST_F(CompactionTest, LabelFieldsNeverNameAnotherElementsLabel) {
  // A label deleted on its own leaves its owner's label field behind; after compaction that number
  // would name another label.
  const int32_t goneLabel = AddLive(kLabelType);
  const int32_t symbLabel = AddLive(kLabelType);
  const int32_t w = AddWallAt({0, 0}, {2, 0});
  R<Wall>(kWallType, w)->label = goneLabel;
  R<Label>(kLabelType, goneLabel)->ownerKind = kWallType;
  R<Label>(kLabelType, goneLabel)->owner = w;
  SetRecState(kLabelType, goneLabel, -1);
  const int32_t symb = AddLive(kSymbType);
  R<Symb>(kSymbType, symb)->label = symbLabel;
  R<Label>(kLabelType, symbLabel)->ownerKind = kSymbType;
  R<Label>(kLabelType, symbLabel)->owner = symb;
  CompactPlanDb(false);
  ASSERT_EQ(Count(kLabelType), 1);
  EXPECT_EQ(R<Wall>(kWallType, 1)->label, 0);
  EXPECT_EQ(R<Symb>(kSymbType, 1)->label, 1);
  EXPECT_EQ(R<Label>(kLabelType, 1)->owner, 1);
}

TEST_F(CompactionTest, NodeUseCountsComeFromTheLiveWalls) {
  const int32_t a = AddWallAt({0, 0}, {1, 0});
  const int32_t b = AddWallAt({1, 0}, {2, 0});
  // Wall b starts at wall a's end node; its own begin node is then used by no wall.
  const int32_t shared = R<Wall>(kWallType, a)->endNode;
  R<Wall>(kWallType, b)->begNode = shared;
  GetElemRec(kWallType, b)->story = 3;
  CompactPlanDb(false);
  ASSERT_EQ(Count(kNodeType), 3);
  int32_t twice = 0;
  for (int32_t i = 1; i <= 3; ++i) {
    if (R<Node>(kNodeType, i)->useCount == 2) twice = i;
  }
  ASSERT_NE(twice, 0);
  EXPECT_EQ(R<Wall>(kWallType, 2)->begNode, twice);
  EXPECT_EQ(R<Wall>(kWallType, 1)->endNode, twice);
  EXPECT_EQ(GetNodeRec(R<Wall>(kWallType, 2)->endNode)->story, 3);
}

TEST_F(CompactionTest, HeapBlocksOfDroppedElementsGoAndReferencesFollow) {
  const int32_t goneText = AddText({"gone"});
  const int32_t keptText = AddText({"kept", "text"});
  const int32_t freeBlock = AddSquare();
  DisposePolyMemo(freeBlock);
  const int32_t poly = AddSquare(3.0);
  const int32_t w1 = AddLive(kWordType);
  const int32_t w2 = AddLive(kWordType);
  R<Word>(kWordType, w1)->text = goneText;
  R<Word>(kWordType, w2)->text = keptText;
  RmveWord(w1);
  ClearUndoLog();  // as saving does; frees the removed word for good
  const int32_t c = AddLive(kCeilType);
  R<Ceil>(kCeilType, c)->poly.poly = poly;
  CompactPlanDb(false);
  EXPECT_EQ(MemoIndCount(), 2);
  ASSERT_EQ(Count(kWordType), 1);
  const int32_t t = R<Word>(kWordType, 1)->text;
  ASSERT_EQ(t, 1);
  EXPECT_EQ(std::string(GetTextMemoStr(t), GetTextMemoLength(t)), "kept\rtext");
  const int32_t p = R<Ceil>(kCeilType, 1)->poly.poly;
  ASSERT_EQ(p, 2);
  EXPECT_EQ(GetPolyCoords(p)[3].x, 3.0);
  // Only the two kept blocks remain, each owned by its new number, the heap marked compacted.
  int32_t blocks = 0;
  const int32_t total = GetHdlSize(MemoHeapHdl());
  EXPECT_EQ(Rd32(*MemoHeapHdl()), total);
  EXPECT_EQ((*MemoHeapHdl())[5], 1);
  for (int32_t at = 8; at < total; at += Rd32(*MemoHeapHdl() + at + 4)) {
    ++blocks;
    const int32_t owner = Rd32(*MemoHeapHdl() + at);
    EXPECT_TRUE(owner == 1 || owner == 2) << owner;
  }
  EXPECT_EQ(blocks, 2);
  // The heap takes new blocks afterwards.
  EXPECT_NE(AddSquare(), 0);
}

TEST_F(CompactionTest, HeapCompactionWithoutAWholeTranslationTableIsRefused) {
  const int32_t a = AddText({"first"});
  const int32_t b = AddSquare();
  ASSERT_EQ(MemoIndCount(), 2);
  const int32_t size = GetHdlSize(MemoHeapHdl());
  const std::string heapBefore(*MemoHeapHdl(), static_cast<size_t>(size));
  tb::Handle shortMap = NewHdlClear(2 * 4);  // entries 0 and 1 only, for a count of 2
  EXPECT_FALSE(CompactMemo(nullptr));
  EXPECT_FALSE(CompactMemo(shortMap));
  DisposeHdl(shortMap);
  ASSERT_EQ(GetHdlSize(MemoHeapHdl()), size);
  EXPECT_EQ(std::string(*MemoHeapHdl(), static_cast<size_t>(size)), heapBefore) << "no block lost its owner";
  EXPECT_EQ(MemoIndCount(), 2);
  EXPECT_EQ(std::string(GetTextMemoStr(a), GetTextMemoLength(a)), "first");
  EXPECT_NE(GetPolyCoords(b), nullptr);
  tb::Handle map = NewHdlClear(3 * 4);
  EXPECT_TRUE(CompactMemo(map));
  EXPECT_EQ(Rd32(*map + 4), 1);
  EXPECT_EQ(Rd32(*map + 8), 2);
  DisposeHdl(map);
}

// A heap without blocks and an index without entries: the compacted index gets its entry 0, free (-1),
// never the bytes the memory held before (a saved plan writes the index as it is).
TEST_F(CompactionTest, AnEmptyIndexGrowsByAFreeEntryZero) {
  InitMemoHeap();
  ElemCounts()[kMemoCountWord] = 0;
  SetHdlSize(MemoIndexHdl(), 0);
  tb::Handle map = NewHdlClear(4);
  ASSERT_TRUE(CompactMemo(map));
  DisposeHdl(map);
  ASSERT_EQ(GetHdlSize(MemoIndexHdl()), 4);
  EXPECT_EQ(Rd32(*MemoIndexHdl()), -1);
  EXPECT_EQ(MemoIndCount(), 0);
  EXPECT_NE(AddSquare(), 0) << "the heap takes blocks afterwards";
}

TEST_F(CompactionTest, PrunedGroupReleasesItsOwnInfoBlockOnly) {
  // Heap indexes: 1 a removed word's text, 2 the info block of a group nothing uses, 3 and 4 live
  // words' texts. Once the heap is compacted, old index 2 would name a live text: the pruned group
  // must give up its block before that.
  const int32_t goneText = AddText({"gone"});
  const int32_t info = NewGrInMemoInd();
  const char infoData[16] = {1, 2, 3};
  ASSERT_TRUE(PutMemoBlock(info, nullptr, infoData, sizeof infoData, kMemoGrIn));
  const int32_t textA = AddText({"first"});
  const int32_t textB = AddText({"second"});
  ASSERT_EQ(info, 2);
  const int32_t gone = AddLive(kWordType);
  R<Word>(kWordType, gone)->text = goneText;
  for (int32_t t : {textA, textB}) R<Word>(kWordType, AddLive(kWordType))->text = t;
  const int32_t g = AddLive(kGroupType);
  R<Group>(kGroupType, g)->grInfo = info;
  GetElemRec(kGroupType, g)->group = 1;
  GetElemRec(kGroupType, g)->topGroup = 1;
  RmveWord(gone);
  ClearUndoLog();
  CompactPlanDb(false);
  EXPECT_EQ(Count(kGroupType), 0);
  EXPECT_EQ(MemoIndCount(), 2);
  ASSERT_EQ(Count(kWordType), 2);
  const char* expect[2] = {"first", "second"};
  for (int32_t w = 1; w <= 2; ++w) {
    const int32_t t = R<Word>(kWordType, w)->text;
    ASSERT_NE(GetTextMemoStr(t), nullptr) << w;
    EXPECT_EQ(std::string(GetTextMemoStr(t), GetTextMemoLength(t)), expect[w - 1]);
  }
}

TEST_F(CompactionTest, ItemReferencesFollowTheirElements) {
  const int32_t goneLine = AddLive(kLineType);
  const int32_t line = AddLive(kLineType);
  SetRecState(kLineType, goneLine, -1);
  const int32_t hot = AddLive(kHotType);
  struct Case {
    uint8_t kind;
    int32_t index;
    int32_t expect;
  };
  const Case cases[] = {
      {25, line, 1},   // a line, renumbered
      {25, goneLine, 0},
      {32, hot, hot},  // a hotspot: nothing before it went
      {33, 7, 7},      // a kind outside the list keeps its index
      {25, -4, -4},    // indexes of 0 or below are not translated
  };
  for (bool clear : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << " index " << k.index << " clear " << clear);
      ASSERT_TRUE(NewTransTables());
      int32_t counts[kElemCountWords];
      std::memcpy(counts, ElemCounts(), sizeof counts);
      // The line table as compaction leaves it: the deleted line dropped.
      const int32_t map[3] = {0, 0, 1};
      std::memcpy(*GetElemMarkHdl(kLineType) + 0, map, sizeof map);
      std::memcpy(*GetElemMarkHdl(kHotType) + 4 * hot, &hot, 4);
      StoredElemRef ref{k.kind, 0, 0, k.index};
      uint32_t valid = 0xFFFFFFFF;
      RemapItemRef(&ref, &valid, clear);
      EXPECT_EQ(ref.index, k.expect);
      EXPECT_EQ(valid, clear && k.expect <= 0 ? 0u : 0xFFFFFFFFu);
      DisposeTransTables();
    }
  }
}

TEST_F(CompactionTest, DimensionElementLosesItsDroppedElement) {
  const int32_t goneWall = AddWallAt({0, 0}, {1, 0});
  SetRecState(kWallType, goneWall, -1);
  const int32_t dim = AddLive(kDimType);
  const int32_t first = AddLive(kDimElemType);
  const int32_t second = AddLive(kDimElemType);
  R<Dim>(kDimType, dim)->firstDimElem = first;
  for (int32_t e : {first, second}) R<DimElem>(kDimElemType, e)->dim = dim;
  R<DimElem>(kDimElemType, first)->nextLink = second;
  R<DimElem>(kDimElemType, second)->prevLink = first;
  R<DimElem>(kDimElemType, first)->prevLink2 = -1000;
  R<DimElem>(kDimElemType, second)->ref = {1, 0, 0, goneWall};
  R<DimElem>(kDimElemType, second)->refValid = 5;
  CompactPlanDb(false);
  const DimElem* e = R<DimElem>(kDimElemType, 2);
  EXPECT_EQ(e->ref.index, 0);
  EXPECT_EQ(e->refValid, 5u);  // compaction leaves the validity word
  EXPECT_EQ(e->prevLink, 1);
  EXPECT_EQ(R<DimElem>(kDimElemType, 1)->prevLink2, -1000);
  EXPECT_EQ(R<Dim>(kDimType, 1)->firstDimElem, 1);
}

TEST_F(CompactionTest, MergedDimensionElementOfADroppedElementLosesItsValidity) {
  const int32_t goneWall = AddWallAt({0, 0}, {1, 0});
  const int32_t keptWall = AddWallAt({0, 1}, {1, 1});
  const int32_t gone = AddLive(kDimElemType);
  const int32_t kept = AddLive(kDimElemType);
  R<DimElem>(kDimElemType, gone)->ref = {1, 0, 0, goneWall};
  R<DimElem>(kDimElemType, kept)->ref = {1, 0, 0, keptWall};
  for (int32_t e : {gone, kept}) R<DimElem>(kDimElemType, e)->refValid = 5;
  // The tables as a merge fills them: the first wall dropped, the second becoming the first.
  ASSERT_TRUE(NewTransTables());
  int32_t counts[kElemCountWords];
  std::memcpy(counts, ElemCounts(), sizeof counts);
  const int32_t one = 1;
  std::memcpy(*GetElemMarkHdl(kWallType) + 4 * keptWall, &one, 4);
  RemapElemRefs(false, false, true, counts);
  DisposeTransTables();
  EXPECT_EQ(R<DimElem>(kDimElemType, gone)->ref.index, 0);
  EXPECT_EQ(R<DimElem>(kDimElemType, gone)->refValid, 0u);
  EXPECT_EQ(R<DimElem>(kDimElemType, kept)->ref.index, 1);
  EXPECT_EQ(R<DimElem>(kDimElemType, kept)->refValid, 5u);
}

TEST_F(CompactionTest, Wall2ConnectionListsAndChainsFollowTheirWall2s) {
  const int32_t gone = AddLive(kWall2Type);
  const int32_t a = AddLive(kWall2Type);
  const int32_t b = AddLive(kWall2Type);
  SetRecState(kWall2Type, gone, -1);
  // a's connection list names b, minus b and the deleted Wall2.
  std::vector<int32_t> conn = {3, b, -b, gone};
  tb::Handle h = NewHdl(16);
  std::memcpy(*h, conn.data(), 16);
  const int32_t block = NewConnMemoInd();
  ASSERT_TRUE(PutConnMemo(block, &h));
  R<Wall2>(kWall2Type, a)->conn[2] = block;
  const int32_t win = AddLive(kWindType);
  R<Wall2>(kWall2Type, b)->firstWind = win;
  R<Wind>(kWindType, win)->ownerLink = -b;
  CompactPlanDb(false);
  ASSERT_EQ(Count(kWall2Type), 2);
  const int32_t nb = R<Wall2>(kWall2Type, 1)->conn[2];
  ASSERT_GT(nb, 0);
  const int32_t* list = GetConnMemoData(nb);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[2], -2);
  EXPECT_EQ(list[3], 0);
  // The window of the Wall2 now numbered 2 names it, not the wall of that number.
  EXPECT_EQ(R<Wind>(kWindType, 1)->ownerLink, -2);
}

TEST_F(CompactionTest, StoryDataFollowsCamerasSplinesAndSlabs) {
  StoryInfo& info = CurStoryInfo();
  const StoryInfo saved = info;
  info.entries = NewHdlClear(3 * kStoryEntrySize);
  const int32_t goneCeil = AddLive(kCeilType);
  const int32_t ceil = AddLive(kCeilType);
  R<Ceil>(kCeilType, ceil)->poly.poly = AddSquare();
  SetRecState(kCeilType, goneCeil, -1);
  const int32_t slabs[3] = {ceil, goneCeil, 40};  // the last is above the old slab count
  for (int e = 0; e < 3; ++e) std::memcpy(*info.entries + e * kStoryEntrySize + 36, &slabs[e], 4);
  const int32_t goneSpline = AddLive(kSplineType);
  const int32_t spline = AddLive(kSplineType);
  SetRecState(kSplineType, goneSpline, -1);
  info.markSpline = spline;
  const int32_t goneSet = AddLive(kCamSetType);
  const int32_t set = AddLive(kCamSetType);
  SetRecState(kCamSetType, goneSet, -1);
  info.curCamSet = static_cast<int16_t>(set);
  CompactPlanDb(false);
  EXPECT_EQ(Rd32(*info.entries + 36), 1);
  EXPECT_EQ(Rd32(*info.entries + kStoryEntrySize + 36), 0);
  EXPECT_EQ(Rd32(*info.entries + 2 * kStoryEntrySize + 36), 0);
  EXPECT_EQ(info.markSpline, 1);
  EXPECT_EQ(info.curCamSet, 1);
  DisposeHdl(info.entries);
  info = saved;
}

TEST_F(CompactionTest, TheUndoLogIsClearedBeforeRecordsAreRenumbered) {
  AddWallAt({0, 0}, {1, 0});
  const int32_t w = AddWallAt({0, 0}, {2, 0});
  BegUndoStep(1);
  RmveWall(1);
  EndUndoStep(1);
  ASSERT_GT(CurUndoLog().count, 0);
  CompactPlanDb(false);
  EXPECT_EQ(CurUndoLog().count, 0);
  ASSERT_EQ(Count(kWallType), 1);
  EXPECT_EQ(Unid(kWallType, 1), w);
}

TEST_F(CompactionTest, NoCompactionWhileAnUndoStepsDatabaseIsEntered) {
  AddWallAt({0, 0}, {1, 0});
  AddWallAt({0, 0}, {2, 0});
  BegUndoStep(1);
  RmveWall(1);
  EndUndoStep(1);
  const int32_t logged = CurUndoLog().count;
  ASSERT_GT(logged, 0);
  ASSERT_TRUE(EnterStepDb(1));  // the floor plan, as a walk of the log enters it
  EXPECT_FALSE(CompactPlanDb(false));
  LeaveStepDb();
  EXPECT_EQ(CurUndoLog().count, logged);
  EXPECT_EQ(Count(kWallType), 2);
  EXPECT_EQ(State(kWallType, 1), -1);
  // Once the walk is over the compaction runs.
  EXPECT_TRUE(CompactPlanDb(false));
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(Count(kWallType), 1);
}

TEST_F(CompactionTest, EmptiedSectionDatabaseRestartsItsIds) {
  BeginOtherDatabase(kSectionWinKind);
  InitMemoHeap();
  ResetUndoLog();
  const int32_t hot = AddLive(kHotType);
  SetRecState(kHotType, hot, -1);
  SetSectIdCounter(40);
  CompactPlanDb(true);
  EXPECT_EQ(Count(kHotType), 0);
  EXPECT_EQ(GetSectIdCounter(), 1);
  DisposeUndoLog();
  EndOtherDatabase();
}

TEST_F(CompactionTest, NothingHappensWhileMemoryIsShort) {
  const int32_t line = AddLive(kLineType);
  SetRecState(kLineType, line, -1);
  SetMemFullFlag();
  CompactPlanDb(false);
  EXPECT_EQ(Count(kLineType), 1);
  ClearMemFullFlag();
}

int gClearAllocs = 0;
tb::MemFault FailTenthClearAlloc(tb::MemCall call, tb::Size) {
  if (call != tb::MemCall::kNewHandleClear) return tb::MemFault::kNone;
  return ++gClearAllocs >= 10 ? tb::MemFault::kFail : tb::MemFault::kNone;
}

TEST_F(CompactionTest, TranslationTablesThatCannotBeHadStopEverything) {
  const int32_t line = AddLive(kLineType);
  SetRecState(kLineType, line, -1);
  gClearAllocs = 0;
  tb::SetMemFaultHook(FailTenthClearAlloc);
  CompactPlanDb(false);
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(MemFullFlag(), 1);
  EXPECT_EQ(Count(kLineType), 1);
  for (ElemTypeCode type = kFirstElemType; type <= kLastElemType; ++type) {
    EXPECT_EQ(GetElemMarkHdl(type), nullptr) << type;
  }
  EXPECT_EQ(GetMemoTransTab(), nullptr);
  ClearMemFullFlag();
}

}  // namespace

}  // namespace compaction_test
