// Undo and redo: round trips that compare every table, the record heap and the log byte for byte,
// the refusals at the ends of the log, the replay across section databases (open windows and
// temporary files), group brackets, redrawing, and the abort flag.
#include "edit/undo_redo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/handle_utils.h"
#include "base/memory_blocks.h"
#include "edit/delete_elems.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/step_db.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/command_state.h"
#include "support/probe_drawers.h"
#include "undo_redo_fixture.h"
#include "walls/wall_link_services.h"
#include "windows/section_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace undo_redo_test {

namespace {

// An offscreen world standing for a window's port.
struct TestPort {
  tb::GWorldPtr world = nullptr;
  TestPort() {
    const tb::Rect bounds{0, 0, 40, 40};
    EXPECT_EQ(tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), tb::noErr);
  }
  ~TestPort() { tb::DisposeGWorld(world); }
  tb::GrafPtr port() const { return reinterpret_cast<tb::GrafPtr>(world); }
};

class UndoRedoTest : public DbOpsFixture {
 protected:
  void TearDown() override {
    tb::SetMemFaultHook(nullptr);
    DbOpsFixture::TearDown();
  }

  static void Undo() { DoUndoRedo(-1, &CurUndoLog().position); }
  static void Redo() { DoUndoRedo(1, &CurUndoLog().position); }

  // A block of the kind with a little payload, for the elements that own one.
  static int32_t TextBlock() {
    int32_t b = NewTextMemoInd();
    EXPECT_TRUE(PutTextMemoData(b, "text", nullptr, 4, 0));
    return b;
  }

  // One element of nearly every kind, each with what it owns, all selected.
  void BuildSceneAndSelect() {
    int32_t wall = AddWallAt({0, 0}, {5, 0});
    AddOpening(wall, 1);
    AddOpening(wall, 2);
    AddGable(wall);
    int32_t wallLabel = AddElem(kLabelType);
    R<Label>(kLabelType, wallLabel)->ownerKind = kWallType;
    R<Label>(kLabelType, wallLabel)->owner = wall;
    R<Wall>(kWallType, wall)->label = wallLabel;
    AppendSelElem(kWallType, wall, 1);

    int32_t lone = AddWallAt({0, 5}, {5, 5});
    int32_t door = AddOpening(lone, 1);
    AppendSelElem(kDoorType, door, 1);

    int32_t colu = AddElem(kColuType);
    AppendSelElem(kColuType, colu, 1);

    int32_t symb = AddElem(kSymbType);
    R<Symb>(kSymbType, symb)->kind = 3;
    R<Symb>(kSymbType, symb)->addPar = AddParBlock();
    AppendSelElem(kSymbType, symb, 1);

    int32_t slab = AddElem(kCeilType);
    R<Ceil>(kCeilType, slab)->poly.poly = AddPolyBlock(4, 1, 3);
    AppendSelElem(kCeilType, slab, 1);

    int32_t roof = AddElem(kNewRoofType);
    R<NewRoof>(kNewRoofType, roof)->poly.poly = AddPolyBlock(4, 0, 0);
    AppendSelElem(kNewRoofType, roof, 1);

    int32_t hatch = AddElem(kHatchType);
    int32_t area = AddElem(kNoteType);
    R<Note>(kNoteType, area)->owner = hatch;
    R<Note>(kNoteType, area)->ownerKind = 3;
    R<Hatch>(kHatchType, hatch)->poly.poly = AddPolyBlock(3, 0, 0);
    R<Hatch>(kHatchType, hatch)->areaNote = area;
    AppendSelElem(kHatchType, hatch, 1);

    int32_t line = AddElem(kLineType);
    R<Line>(kLineType, line)->arrow = AddElem(kArrowType);
    AppendSelElem(kLineType, line, 1);

    int32_t word = AddElem(kWordType);
    R<Word>(kWordType, word)->text = TextBlock();
    AppendSelElem(kWordType, word, 1);

    int32_t room = AddElem(kRoomType);
    R<Room>(kRoomType, room)->poly.poly = AddPolyBlock(4, 0, 0);
    R<Room>(kRoomType, room)->addPar = AddParBlock();
    AppendSelElem(kRoomType, room, 1);

    int32_t lev = AddElem(kLevDimType);
    R<LevDim>(kLevDimType, lev)->note1 = AddElem(kNoteType);
    AppendSelElem(kLevDimType, lev, 1);

    int32_t rad = AddElem(kRadDimType);
    R<RadDim>(kRadDimType, rad)->note = AddElem(kNoteType);
    AppendSelElem(kRadDimType, rad, 1);

    for (ElemTypeCode t : {kHotType, kCircType, kArcType, kElDimType, kAngDimType}) {
      AppendSelElem(t, AddElem(t), 1);
    }
    int32_t pict = AddElem(kPictObjType);
    AppendSelElem(kPictObjType, pict, 1);
    // Something not selected stays as it is throughout.
    AddLineAt({9, 9}, {10, 10});
  }
};

TEST_F(UndoRedoTest, DeleteUndoRedoUndoRestoresEveryTableAndTheHeapByteForByte) {
  BuildSceneAndSelect();
  UpdAllCheckSums(false);  // the records as stored, so that restamped checksums compare
  // Relinking a door stores its wall, which moves the wall's time stamp; undo keeps that stamp.
  bool stamping = IsTimeStampOn();
  TimeStampOff();
  DbSnapshot before = TakeSnapshot();
  DeleteSelection();
  DbSnapshot deleted = TakeSnapshot();
  ASSERT_NE(SnapshotDiff(before, deleted, false), "");
  Undo();
  DbSnapshot undone = TakeSnapshot();
  EXPECT_EQ(SnapshotDiff(before, undone, false), "");
  EXPECT_EQ(CurUndoLog().position, 0);
  Redo();
  DbSnapshot redone = TakeSnapshot();
  EXPECT_EQ(SnapshotDiff(deleted, redone), "");
  Undo();
  EXPECT_EQ(SnapshotDiff(undone, TakeSnapshot()), "");
  Redo();
  EXPECT_EQ(SnapshotDiff(deleted, TakeSnapshot()), "");
  if (stamping) TimeStampOn();
}

TEST_F(UndoRedoTest, AWallDeletionUndoneBringsBackItsOpeningsAndNodeUseCounts) {
  int32_t wall = AddWallAt({0, 0}, {5, 0});
  int32_t door = AddOpening(wall, 1);
  int32_t beg = R<Wall>(kWallType, wall)->begNode;
  NewPlanWin();
  AppendSelElem(kWallType, wall, 1);
  DeleteSelection();
  ASSERT_EQ(R<Node>(kNodeType, beg)->useCount, 0);
  ASSERT_LT(State(kDoorType, door), 0);
  // A wall ending on the deleted wall's axis is linked onto it again when it comes back.
  int32_t stem = AddWallAt({2, 3}, {2, 0});
  R<Wall>(kWallType, stem)->height = R<Wall>(kWallType, wall)->height = 3.0;
  ClearProbeDraws();
  Undo();
  EXPECT_EQ(State(kWallType, wall), 1);
  EXPECT_EQ(State(kDoorType, door), 1);
  EXPECT_EQ(State(kWinDimType, R<Wind>(kDoorType, door)->winDim), 1);
  EXPECT_EQ(R<Node>(kNodeType, beg)->useCount, 1);
  EXPECT_EQ(R<Wall>(kWallType, stem)->conWall2, wall);
  // The wall is erased once before and drawn again after, through the walls to redraw.
  EXPECT_EQ(CountProbeDraws(kWallType, wall, true), 1);
  const std::vector<ProbeDraw>& draws = ProbeDraws();
  const auto erased = std::find_if(draws.begin(), draws.end(), [&](const ProbeDraw& d) {
    return d.type == kWallType && d.index == wall && d.erase;
  });
  EXPECT_TRUE(std::any_of(erased, draws.end(), [&](const ProbeDraw& d) {
    return d.type == kWallType && d.index == wall && !d.erase;
  }));
  EXPECT_EQ(UndoRanFlag(), 1);
}

TEST_F(UndoRedoTest, NothingHappensWithoutAStepToReplay) {
  int32_t pos = 0;
  DoUndoRedo(-1, &pos);
  DoUndoRedo(1, &pos);
  EXPECT_EQ(pos, 0);
  int32_t line = AddLineAt({0, 0}, {1, 1});
  AppendSelElem(kLineType, line, 1);
  DeleteSelection();
  DbSnapshot deleted = TakeSnapshot();
  Redo();  // at the end of the log
  DoUndoRedo(2, &CurUndoLog().position);
  int32_t one = 1;
  DoUndoRedo(-1, &one);  // below 2
  EXPECT_EQ(SnapshotDiff(deleted, TakeSnapshot()), "");
  // A position that does not follow an end entry.
  int32_t mid = CurUndoLog().count - 1;
  DoUndoRedo(-1, &mid);
  EXPECT_EQ(mid, CurUndoLog().count - 1);
  EXPECT_EQ(SnapshotDiff(deleted, TakeSnapshot()), "");
  Undo();
  EXPECT_EQ(State(kLineType, line), 1);
  Undo();  // nothing left to undo
  EXPECT_EQ(State(kLineType, line), 1);
  EXPECT_EQ(CurUndoLog().position, 0);
}

TEST_F(UndoRedoTest, ALabelAndItsElementStayInStep) {
  int32_t wall = AddWallAt({0, 0}, {1, 0});
  int32_t label = AddElem(kLabelType);
  R<Label>(kLabelType, label)->ownerKind = kWallType;
  R<Label>(kLabelType, label)->owner = wall;
  R<Wall>(kWallType, wall)->label = label;
  AppendSelElem(kLabelType, label, 1);
  DeleteSelection();
  ASSERT_EQ(R<Wall>(kWallType, wall)->label, 0);
  Undo();
  EXPECT_EQ(State(kLabelType, label), 1);
  EXPECT_EQ(R<Wall>(kWallType, wall)->label, label);
  Redo();
  EXPECT_EQ(R<Wall>(kWallType, wall)->label, 0);
  EXPECT_LT(State(kLabelType, label), 0);
}

TEST_F(UndoRedoTest, AWall2ComesBackWithAllItsBlocks) {
  int32_t w = AddElem(kWall2Type);
  Wall2* wall = R<Wall2>(kWall2Type, w);
  wall->baseOutline.poly = AddPolyBlock(4, 0, 0);
  wall->workOutline.poly = AddPolyBlock(4, 0, 0);
  int32_t poly = wall->baseOutline.poly;
  AppendSelElem(kWall2Type, w, 1);
  UpdAllCheckSums(false);
  DbSnapshot before = TakeSnapshot();
  DeleteSelection();
  ASSERT_EQ(BlockOwner(poly), -poly);
  Undo();
  EXPECT_EQ(BlockOwner(poly), poly);
  EXPECT_EQ(SnapshotDiff(before, TakeSnapshot(), false), "");
}

// Deleting a Wall2 takes it out of its partner's connection list; the undo links them again on both
// sides.
TEST_F(UndoRedoTest, AWall2ComesBackLinkedToItsPartner) {
  auto band = [](Coord b, Coord e) {
    const int32_t i = AddElem(kWall2Type);
    Wall2* r = R<Wall2>(kWall2Type, i);
    r->begC = b;
    r->endC = e;
    r->height = 3.0;
    r->box3D = Box3D{std::min(b.x, e.x), std::min(b.y, e.y), std::max(b.x, e.x), std::max(b.y, e.y), 0.0, 3.0};
    return i;
  };
  const int32_t w = band({0, 0}, {4, 0});
  const int32_t v = band({4, 0}, {4, 3});
  UpdWall2Links(w, 1, 0);
  ASSERT_EQ(GetWall2LinkList(R<Wall2>(kWall2Type, v)->conn[kBegJoins]), std::vector<int32_t>{-w});
  AppendSelElem(kWall2Type, w, 1);
  UpdAllCheckSums(false);
  DeleteSelection();
  EXPECT_EQ(R<Wall2>(kWall2Type, v)->conn[kBegJoins], 0);
  Undo();
  EXPECT_EQ(GetWall2LinkList(R<Wall2>(kWall2Type, w)->conn[kEndJoins]), std::vector<int32_t>{v});
  EXPECT_EQ(GetWall2LinkList(R<Wall2>(kWall2Type, v)->conn[kBegJoins]), std::vector<int32_t>{-w});
}

TEST_F(UndoRedoTest, DroppingAnUndoneStepFreesWhatItHadAdded) {
  int32_t slab = AddSlabWithHole(0, 0, 8);
  AppendSelEntry(12, slab, 7);
  GetSelItemPtr(1)->inHole = 1;
  DeleteSelection();
  int32_t copy = GetElemCount(kCeilType, nullptr, false);
  int32_t copyBlock = R<Ceil>(kCeilType, copy)->poly.poly;
  Undo();
  EXPECT_EQ(State(kCeilType, slab), 1);
  EXPECT_EQ(State(kCeilType, copy), -1);
  EXPECT_EQ(BlockOwner(copyBlock), -copyBlock);
  // A new step drops the redo part: the copy is freed for good, the original kept.
  TrimUndoLog();
  EXPECT_EQ(State(kCeilType, copy), 0);
  EXPECT_EQ(GetMemoBlockAddr(copyBlock), nullptr);
  EXPECT_EQ(State(kCeilType, slab), 1);
  EXPECT_NE(GetMemoBlockAddr(R<Ceil>(kCeilType, slab)->poly.poly), nullptr);
}

TEST_F(UndoRedoTest, AGroupBracketChangesOnlyGroupIdsAndChecksums) {
  int32_t a = AddLineAt({0, 0}, {1, 1});
  int32_t b = AddLineAt({0, 0}, {2, 2});
  // A step that put both lines into group 7: a bracket with the group id in its word, and each
  // member with its old top group (none).
  BegUndoStep(1042);
  LogElemChangeEx(kGroupBracketCode, 0, 7);
  LogElemChangeEx(kLineChange, a, 0);
  LogElemChangeEx(kLineChange, b, 0);
  LogElemChangeEx(kGroupBracketCode, 0, 7);
  for (int32_t l : {a, b}) {
    GetLineRec(l)->group = 7;
    GetLineRec(l)->topGroup = 7;
    UpdElemCheckSum(GetLineRec(l), false);
  }
  EndUndoStep(1042);
  DbSnapshot grouped = TakeSnapshot();
  Undo();
  EXPECT_EQ(GetLineRec(a)->group, 0);
  EXPECT_EQ(GetLineRec(b)->topGroup, 0);
  EXPECT_EQ(State(kLineType, a), 1);
  EXPECT_TRUE(IsElemCheckSumOK(GetLineRec(a)));
  Redo();
  EXPECT_EQ(SnapshotDiff(grouped, TakeSnapshot()), "");
}

TEST_F(UndoRedoTest, TheAbortFlagDuringTheReplayRestoresButDrawsNothing) {
  int32_t line = AddLineAt({0, 0}, {1, 1});
  NewPlanWin();
  AppendSelElem(kLineType, line, 1);
  DeleteSelection();
  ClearProbeDraws();
  // The window list of the replay cannot be made: the abort flag goes up.
  tb::SetMemFaultHook([](tb::MemCall call, tb::Size size) {
    return call == tb::MemCall::kNewHandleClear && size == static_cast<tb::Size>(sizeof(void*)) ? tb::MemFault::kFail
                                                                                                 : tb::MemFault::kNone;
  });
  Undo();
  tb::SetMemFaultHook(nullptr);
  EXPECT_EQ(State(kLineType, line), 1);
  EXPECT_EQ(CountProbeDraws(kLineType, line, false), 0);
  EXPECT_NE(MemFullFlag(), 0);
}

TEST_F(UndoRedoTest, AStepAcrossTwoSectionsReplaysTheClosedOneInItsTemporaryFile) {
  WinRef plan = NewPlanWin();
  // Section A stays open, section B is closed: its database lives in its temporary file.
  OpenElemWin(plan, kSectionWinKind, 15000, false);
  WinRef secA = FindWinById(kSectionWinKind, 15000);
  ASSERT_NE(secA, nullptr);
  ActivateWin(secA, true);
  int32_t lineA = AddElem(kLineType);
  GetLineRec(lineA)->story = 15000;
  // B's file holds one line.
  WinRef secB = OpenElemWin(plan, kSectionWinKind, 15001, false);
  ActivateWin(secB, true);
  int32_t lineB = AddElem(kLineType);
  GetLineRec(lineB)->story = 15001;
  ActivateWin(secA, true);
  CloseSectionWin(secB, true);
  ASSERT_EQ(FindWinById(kSectionWinKind, 15001), nullptr);

  // The step: in A, a line removed; then in B (loaded for the command), a line removed.
  BegUndoStep(5);
  RmveLine(lineA);
  ASSERT_TRUE(EnterStepDb(15001));
  LogStorySwitch();
  RmveLine(lineB);
  LeaveStepDb();
  ASSERT_EQ(DbWinRef(), secA);
  LogStorySwitch();
  EndUndoStep(5);
  ASSERT_EQ(SectionFiles().count(15001), 1u);
  ASSERT_EQ(SectionFiles()[15001].counts[kLineSlot], 1);
  EXPECT_EQ(SectionFiles()[15001].handles[kLineSlot][0], -1);

  // A is closed too and the plan is in front: the undo opens A and replays B from its file.
  ActivateWin(plan, true);
  CloseSectionWin(secA, true);
  ASSERT_EQ(FindWinById(kSectionWinKind, 15000), nullptr);
  int32_t reads = SectionFileReads();
  Undo();
  WinRef reopened = FindWinById(kSectionWinKind, 15000);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(FrontWin(), reopened);
  EXPECT_EQ(DbWinRef(), reopened);
  EXPECT_EQ(GetLineRec(lineA)->state, 1);
  EXPECT_GT(SectionFileReads(), reads);
  EXPECT_EQ(SectionFiles()[15001].handles[kLineSlot][0], 1);  // restored in the file
  EXPECT_EQ(FindWinById(kSectionWinKind, 15001), nullptr);
  EXPECT_EQ(CurUndoLog().position, 0);

  Redo();
  EXPECT_LT(GetLineRec(lineA)->state, 0);
  EXPECT_EQ(SectionFiles()[15001].handles[kLineSlot][0], -1);
  EXPECT_EQ(CurUndoLog().position, CurUndoLog().count);
}

TEST_F(UndoRedoTest, DeletingVirtualSymbolsDeletesThePlanElementsTheyStandForAndUndoBringsBothBack) {
  WinRef plan = NewPlanWin();
  int32_t wall = AddWallAt({0, 0}, {4, 0});
  GetWallRec(wall)->unId = 501;
  WinRef sec = OpenElemWin(plan, kSectionWinKind, 15000, false);
  ActivateWin(sec, true);
  int32_t vs = AddElem(kVirtSyType);
  VirtSy* v = R<VirtSy>(kVirtSyType, vs);
  v->kind = 5;
  v->vsTypeCode = kWallType;
  v->vsElemInd = 501;
  v->head.story = 15000;
  AppendSelElem(kVirtSyType, vs, 1);
  DeleteSelection();
  EXPECT_LT(State(kVirtSyType, vs), 0);
  EXPECT_EQ(DbWinRef(), sec);
  ActivateWin(plan, true);
  EXPECT_LT(State(kWallType, wall), 0);
  // The step switched to the plan and back.
  int32_t switches = 0;
  UndoEntry e;
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) switches += e.code == kStorySwitchCode;
  EXPECT_GE(switches, 2);
  Undo();
  EXPECT_EQ(FrontWin(), sec);
  EXPECT_EQ(State(kVirtSyType, vs), 1);
  ActivateWin(plan, true);
  EXPECT_EQ(State(kWallType, wall), 1);
  Redo();
  EXPECT_LT(State(kVirtSyType, vs), 0);
  ActivateWin(plan, true);
  EXPECT_LT(State(kWallType, wall), 0);
}

TEST_F(UndoRedoTest, AHiddenRoofEdgeIsShownAgainByUndoAndHiddenByRedo) {
  int32_t roof = AddElem(kOldRoofType);
  Coord pts[5] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}};
  int16_t edges[2] = {0, 0};
  int16_t faces[2] = {0, 0};
  const void* parts[4] = {pts, edges, faces, nullptr};
  const int32_t bytes[4] = {sizeof pts, sizeof edges, sizeof faces, 0};
  int32_t block = NewNetMemoInd();
  ASSERT_TRUE(WriteNetMemo(block, nullptr, parts, bytes));
  R<OldRoof>(kOldRoofType, roof)->pointBlock = block;
  // The edge from point 2 to point 3: the low byte names the first point, the high byte the second.
  AppendSelEntry(14, roof, static_cast<int16_t>(2 | (3 << 8)));
  auto hidden = [block]() {
    tb::Handle a1 = nullptr, a2 = nullptr, a3 = nullptr, a4 = nullptr;
    std::vector<int16_t> v;
    if (GetNetMemo(block, &a1, &a2, &a3, &a4) && a4 != nullptr) {
      v.resize(static_cast<size_t>(GetHdlSize(a4) / 2));
      if (!v.empty()) std::memcpy(v.data(), *a4, v.size() * 2);
    }
    DisposeHdl4(&a1, &a2, &a3, &a4);
    return v;
  };
  DeleteSelection();
  EXPECT_EQ(hidden(), (std::vector<int16_t>{2, 3}));
  EXPECT_EQ(State(kOldRoofType, roof), 1);
  TestPort port;
  tb::GrafPtr before = nullptr;
  tb::GetPort(&before);
  tb::SetPort(port.port());
  ClearProbeDraws();
  Undo();
  EXPECT_TRUE(hidden().empty());
  // The roof is erased with the pen hidden, then drawn whole with the pen shown again.
  std::vector<ProbeDraw> roofDraws;
  for (const ProbeDraw& d : ProbeDraws()) {
    if (d.type == kOldRoofType && d.index == roof) roofDraws.push_back(d);
  }
  ASSERT_GE(roofDraws.size(), 2u);
  EXPECT_TRUE(roofDraws[roofDraws.size() - 2].erase);
  EXPECT_TRUE(roofDraws[roofDraws.size() - 2].penHidden);
  EXPECT_FALSE(roofDraws.back().erase);
  EXPECT_FALSE(roofDraws.back().penHidden);
  EXPECT_EQ(port.port()->pnVis, 0);
  tb::SetPort(before);
  Redo();
  EXPECT_EQ(hidden(), (std::vector<int16_t>{2, 3}));
}

TEST_F(UndoRedoTest, TheReplayDrawsInTheWindowOfEachDatabaseAndPutsThePortBack) {
  TestPort callerPort;
  tb::GrafPtr before = nullptr;
  tb::GetPort(&before);
  WinRef plan = NewPlanWin();
  InstallWinListProcs();  // the replay loads the open section window's database
  WinRef sec = OpenElemWin(plan, kSectionWinKind, 15000, false);
  ASSERT_NE(sec, nullptr);
  ActivateWin(sec, true);
  int32_t inSection = AddElem(kLineType);
  GetLineRec(inSection)->story = 15000;
  ActivateWin(plan, true);
  int32_t inPlan = AddLineAt({0, 0}, {1, 1});
  // One step: a line removed in the plan, then one in the section window's database.
  BegUndoStep(5);
  RmveLine(inPlan);
  ASSERT_TRUE(EnterStepDb(15000));
  LogStorySwitch();
  RmveLine(inSection);
  LeaveStepDb();
  ASSERT_EQ(DbWinRef(), plan);
  LogStorySwitch();
  EndUndoStep(5);

  tb::SetPort(callerPort.port());
  ClearProbeDraws();
  Undo();
  tb::GrafPtr after = nullptr;
  tb::GetPort(&after);
  EXPECT_EQ(after, callerPort.port()) << "the caller's port comes back";
  EXPECT_EQ(State(kLineType, inPlan), 1);
  const std::vector<ProbeDraw>& draws = ProbeDraws();
  bool planDrawn = false, sectionDrawn = false;
  for (const ProbeDraw& d : draws) {
    if (d.type != kLineType || d.erase) continue;
    if (d.index == inPlan && d.port == plan) planDrawn = true;
    if (d.index == inSection && d.port == sec) sectionDrawn = true;
  }
  EXPECT_TRUE(planDrawn) << "the plan's line is drawn in the plan window";
  EXPECT_TRUE(sectionDrawn) << "the section's line is drawn in the section window";
  tb::SetPort(before);
}

TEST_F(UndoRedoTest, ARoomLosesAHoleWithItsWallDataAndGetsItBackByUndo) {
  // The slab outline of AddSlabWithHole serves as the room polygon: 5 outer points and a hole of 5.
  int32_t slab = AddSlabWithHole(0, 0, 8);
  int32_t poly = R<Ceil>(kCeilType, slab)->poly.poly;
  R<Ceil>(kCeilType, slab)->head.state = 0;
  int32_t room = AddElem(kRoomType);
  Room* r = R<Room>(kRoomType, room);
  r->poly.poly = poly;
  r->poly.pointCount = 10;
  r->poly.contourCount = 2;
  r->addPar = AddParBlock();
  // Wall data: one 32-byte entry per point (entry 0 included), each tagged with its point number.
  std::vector<int32_t> data(11 * 8, 0);
  for (int32_t i = 0; i <= 10; ++i) data[static_cast<size_t>(i) * 8] = i;
  int32_t rd = NewRoomDataMemoInd();
  ASSERT_TRUE(PutRoomDataMemoFrom(rd, data.data(), 10));
  R<Room>(kRoomType, room)->roomData = rd;
  AppendSelEntry(18, room, 8);
  GetSelItemPtr(1)->inHole = 1;
  DeleteSelection();
  DbSnapshot deleted = TakeSnapshot();
  int32_t copy = GetElemCount(kRoomType, nullptr, false);
  ASSERT_GT(copy, room);
  EXPECT_LT(State(kRoomType, room), 0);
  const Room* c = R<Room>(kRoomType, copy);
  EXPECT_EQ(c->poly.pointCount, 5);
  EXPECT_NE(c->addPar, R<Room>(kRoomType, room)->addPar);
  tb::Handle h = nullptr;
  ASSERT_TRUE(GetRoomDataMemo(c->roomData, &h));
  ASSERT_EQ(GetHdlSize(h), 6 * 32);
  int32_t last;
  std::memcpy(&last, *h + 5 * 32, 4);
  EXPECT_EQ(last, 5);
  DisposeHdl(h);
  Undo();
  EXPECT_EQ(State(kRoomType, room), 1);
  EXPECT_LT(State(kRoomType, copy), 0);
  DbSnapshot undone = TakeSnapshot();
  Redo();
  EXPECT_EQ(SnapshotDiff(deleted, TakeSnapshot()), "");
  Undo();
  EXPECT_EQ(SnapshotDiff(undone, TakeSnapshot()), "");
}

TEST_F(UndoRedoTest, UndoingAStepOfAnotherStorySwitchesToIt) {
  MakeStories(0, 1);
  CurStoryInfo().current = 1;
  int32_t line = AddLineAt({0, 0}, {1, 1});
  AppendSelElem(kLineType, line, 1);
  DeleteSelection();
  CurStoryInfo().current = 0;
  NewPlanWin();
  Undo();
  EXPECT_EQ(CurStoryInfo().current, 1);
  EXPECT_EQ(State(kLineType, line), 1);
}

TEST_F(UndoRedoTest, KeysTurnIntoStoriesOfTheDatabaseInUse) {
  MakeStories(-1, 2);  // keys 1 .. 4 from story -1 up
  EXPECT_EQ(UndoKeyToStory(2), 0);
  EXPECT_EQ(UndoKeyToStory(4), 2);
  EXPECT_EQ(UndoKeyToStory(15003), 15003);
  EXPECT_EQ(UndoKeyToStory(99), kNoStory);
  SetDbWinKind(23);
  EXPECT_EQ(UndoKeyToStory(3), 1);
  EXPECT_EQ(UndoKeyToStory(15003), kNoStory);
  SetDbWinKind(kFloorPlanWinKind);
}

}  // namespace

}  // namespace undo_redo_test
