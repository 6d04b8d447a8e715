#include <map>
#include <vector>

#include "database/db_temp_files.h"
#include "database/elem_links.h"
#include "database/plan_db.h"
#include "database/step_db.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/shell_services.h"
#include "support/stories_fixture.h"
#include "database/window_services.h"

namespace step_db_test {

namespace {

// The "files" of the section databases: the states of their lines.
std::map<int16_t, std::vector<int8_t>> gFiles;
int gReads = 0;

int16_t ReadLines(int16_t id, tb::Rect*, int16_t) {
  ++gReads;
  auto it = gFiles.find(id);
  if (it == gFiles.end()) return -43;
  for (int8_t state : it->second) {
    int32_t ind = StoriesFixture::AddOn(kLineType, id);
    GetLineRec(ind)->state = state;
  }
  return 0;
}

int16_t WriteLines(int16_t id, int16_t) {
  std::vector<int8_t> states;
  int32_t n = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) states.push_back(GetLineRec(i)->state);
  gFiles[id] = states;
  return 0;
}

int gWinLoads = 0;
int gWinStores = 0;
bool LoadOpenSection(int16_t id) {
  ++gWinLoads;
  return id == 15009;
}
void StoreWin() { ++gWinStores; }

tb::CGrafPort gPlanWin{};  // a stand-in window: only its address is used

class StepDb : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    DisposePlanDb(kFloorPlanWinKind);
    NewPlanDb(&gPlanWin, kFloorPlanWinKind, 0);
    SetTempFolder(TempFolderRec{1, 99});
    SetDbTempFileProcs(DbTempFileProcs{ReadLines, WriteLines});
    SetStepDbWinProcs(StepDbWinProcs{});
    InstallStoryServices();
    InstallStepDbProcs();
    gFiles.clear();
    gReads = 0;
    gWinLoads = 0;
    gWinStores = 0;
  }
  void TearDown() override {
    EXPECT_FALSE(InStepDb());
    if (DbWinKind() == kSectionWinKind) {
      DisposePlanDb(kSectionWinKind);
      LoadDbGlobals();
    }
    SetTempFolder(TempFolderRec{0, 0});
    SetDbTempFileProcs(DbTempFileProcs{});
    SetStepDbWinProcs(StepDbWinProcs{});
    StoriesFixture::TearDown();
  }
  // Makes a section database current the way the window code does, the floor plan saved.
  static void OpenSection(int16_t id) {
    StoreDbGlobals();
    NewPlanDb(nullptr, kSectionWinKind, id);
  }
  static void CloseSection() {
    DisposePlanDb(kSectionWinKind);
    LoadDbGlobals();
  }
};

TEST_F(StepDb, DroppingAStepOfAClosedSectionFreesItsElementsInTheSectionsFile) {
  OpenSection(15001);
  int32_t kept = AddOn(kLineType, 15001);
  int32_t removed = AddOn(kLineType, 15001);
  BegUndoStep(5);
  RmveLine(removed);
  EndUndoStep(5);
  ASSERT_EQ(GetLineRec(removed)->state, -1);
  ASSERT_EQ(WriteLines(15001, 1), 0);
  CloseSection();
  ASSERT_EQ(DbWinKind(), kFloorPlanWinKind);
  int32_t planLine = AddOn(kLineType, 0);
  tb::Handle planLines = ElemHdls()[kLineSlot];

  ASSERT_TRUE(DropUndoStep(0));
  EXPECT_EQ(gReads, 1);
  ASSERT_EQ(gFiles[15001].size(), 2u);
  EXPECT_EQ(gFiles[15001][kept - 1], 1);
  EXPECT_EQ(gFiles[15001][removed - 1], 0);  // freed for good in the section's own database
  EXPECT_EQ(DbWinKind(), kFloorPlanWinKind);
  EXPECT_EQ(ElemHdls()[kLineSlot], planLines);
  EXPECT_EQ(GetLineRec(planLine)->state, 1);
  EXPECT_EQ(CurUndoLog().count, 0);
  EXPECT_EQ(CurStoryInfo().first, 0);
}

TEST_F(StepDb, ASectionThatCannotBeReadIsSkippedAndNotWrittenBack) {
  EXPECT_FALSE(EnterStepDb(15002));
  EXPECT_TRUE(InStepDb());
  EXPECT_EQ(DbWinKind(), kSectionWinKind);
  LeaveStepDb();
  EXPECT_TRUE(gFiles.empty());
  EXPECT_EQ(DbWinKind(), kFloorPlanWinKind);
  EXPECT_EQ(DbWinRef(), &gPlanWin);
}

TEST_F(StepDb, FromASectionTheFloorPlanIsReachedThroughItsSavedGlobals) {
  int32_t planLine = AddOn(kLineType, 0);
  OpenSection(15003);
  AddOn(kLineType, 15003);
  tb::Handle sectionLines = ElemHdls()[kLineSlot];
  ASSERT_TRUE(EnterStepDb(1));  // a story key: the floor plan
  EXPECT_EQ(DbWinKind(), kFloorPlanWinKind);
  EXPECT_EQ(GetLineRec(planLine)->story, 0);
  int32_t added = AddOn(kLineType, 0);  // the walk changes the floor plan ...
  ASSERT_TRUE(EnterStepDb(15003));      // ... moves to the section it started in ...
  EXPECT_EQ(ElemHdls()[kLineSlot], sectionLines);
  EXPECT_EQ(GetPlanElemRec(kLineType, added, false), nullptr);  // lines are no plan elements here
  LeaveStepDb();                        // ... and ends there
  EXPECT_EQ(DbWinKind(), kSectionWinKind);
  EXPECT_EQ(CurStoryInfo().current, 15003);
  EXPECT_EQ(ElemHdls()[kLineSlot], sectionLines);
  EXPECT_TRUE(gFiles.empty());
  CloseSection();
  EXPECT_EQ(GetElemCount(kLineType, nullptr, false), 2);  // the floor plan kept the walk's change
}

TEST_F(StepDb, AnOpenSectionWindowIsLoadedByTheWindowCode) {
  SetStepDbWinProcs(StepDbWinProcs{LoadOpenSection, StoreWin});
  EXPECT_TRUE(EnterStepDb(15009));
  EXPECT_EQ(gReads, 0);
  EXPECT_TRUE(EnterStepDb(4));
  EXPECT_EQ(gWinStores, 1);
  LeaveStepDb();
  EXPECT_EQ(gWinLoads, 1);
  EXPECT_EQ(DbWinKind(), kFloorPlanWinKind);
}

// The windows whose context the walk stored and loaded again, in order.
std::vector<WinRef> gStoredWins, gReloadedWins;
void StoreWinRecorded() { gStoredWins.push_back(DbWinRef()); }
void ReloadWin(WinRef w) { gReloadedWins.push_back(w); }

TEST_F(StepDb, AWalkThroughAnOpenSectionWindowGivesTheOriginWindowItsWholeContextBack) {
  SetStepDbWinProcs(StepDbWinProcs{LoadOpenSection, StoreWinRecorded, ReloadWin});
  gStoredWins.clear();
  gReloadedWins.clear();
  // A walk over the plan and a closed section only: no window's context is loaded again.
  gFiles[15002] = {1};
  EXPECT_TRUE(EnterStepDb(3));
  EXPECT_TRUE(EnterStepDb(15002));
  LeaveStepDb();
  EXPECT_TRUE(gReloadedWins.empty());
  EXPECT_EQ(DbWinRef(), &gPlanWin);
  // Through the open window: the plan window's context is stored (its database in use then) before
  // the section window's is loaded, and loaded again once the walk ends, with the plan's database.
  gStoredWins.clear();
  EXPECT_TRUE(EnterStepDb(15002));
  EXPECT_TRUE(EnterStepDb(15009));
  EXPECT_TRUE(EnterStepDb(15009 - 7));
  LeaveStepDb();
  ASSERT_FALSE(gStoredWins.empty());
  EXPECT_EQ(gStoredWins.front(), &gPlanWin);
  EXPECT_EQ(gReloadedWins, std::vector<WinRef>{&gPlanWin});
  EXPECT_EQ(DbWinKind(), kFloorPlanWinKind);
  EXPECT_EQ(DbWinRef(), &gPlanWin);
  // The next walk through it stores and reloads again.
  EXPECT_TRUE(EnterStepDb(15009));
  LeaveStepDb();
  EXPECT_EQ(gReloadedWins.size(), 2u);
}

}  // namespace

}  // namespace step_db_test
