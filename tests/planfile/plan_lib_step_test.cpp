// The library step of a plan open: the archive choice and the reconciling of the plan's library
// folders with the loaded library.
#include "planfile/plan_lib_step.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/cursors.h"
#include "base/standin_calls.h"
#include "database/record_layouts.h"
#include "library/lib_part_list.h"
#include "library/lib_folder_fixture.h"
#include "database/plan_read_state.h"
#include "planfile/plan_sections.h"
#include "planfile/settings_sects.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "database/shell_services.h"
#include "support/undo_fixture.h"
#include "shell/main_loop.h"

namespace plan_lib_step_test {

namespace {

int16_t gAnswer = 1;
int16_t Answer(bool, int16_t) { return gAnswer; }

class LibStep : public LibFolderFixtureOn<> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<>::SetUp();
    ResetPlanReadState();
    gAnswer = 1;
    SetLibFolderChoiceProc(Answer);
    PartFile("A", "Chair.gsm", "GSYM", 1000);
    PartFile("B", "Table.gsm", "GSYM", 1000);
    PartFile("Plan/Lib", "Stool.gsm", "GSYM", 1000);
  }
  void TearDown() override {
    ResetPlanReadState();
    LibFolderFixtureOn<>::TearDown();
  }
  bool Reconcile(tb::Handle list, const uint8_t* block, bool viaDocEvent) {
    ClearStandInCalls();
    return ReconcileLibFolders(nullptr, list, block, viaDocEvent, false, vol_, Folder("Plan"));
  }
  static bool Has(const char* title) { return FindLibPartByName(title, 0, false) > 0; }
  // The modes the folder choice was asked with, joined by blanks.
  static std::string AskedModes() {
    std::string out;
    for (const StandInCall& c : GetStandInCalls()) {
      if (c.name == "ChooseLibFolders" || c.name == "ChooseLibFolder") out += (out.empty() ? "" : " ") + std::to_string(c.value);
    }
    return out;
  }
};

TEST_F(LibStep, ThePlansOwnFoldersAreLoadedWhenTheyAllExist) {
  tb::Handle plan = ListOf({"A", "B"});
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_TRUE(Has("Chair") && Has("Table"));
  EXPECT_EQ(AskedModes(), "");
  // The same library again: nothing is loaded (a file added since stays unseen) ...
  PartFile("A", "Desk.gsm", "GSYM", 1000);
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_FALSE(Has("Desk"));
  // ... unless the plan comes by a document event or in a recovery open.
  EXPECT_TRUE(Reconcile(plan, nullptr, true));
  EXPECT_TRUE(Has("Desk"));
  PartFile("B", "Bed.gsm", "GSYM", 1000);
  SetPlanRecoveryOpen(true);
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_TRUE(Has("Bed"));
  tb::DisposeHandle(plan);
}

TEST_F(LibStep, AnotherLibraryBlockLoadsTheFoldersAgainAndAnUnusableOneAsks) {
  tb::Handle plan = ListOf({"A"});
  ASSERT_TRUE(Reconcile(plan, nullptr, false));
  PartFile("A", "Desk.gsm", "GSYM", 1000);
  // A block in use that names a folder on disk: another library, so the folders load again.
  uint8_t block[kLibInfoBlockSize] = {};
  block[kLibInfoInUse] = 1;
  std::strcpy(reinterpret_cast<char*>(block + kLibInfoText), root_.c_str());
  EXPECT_TRUE(Reconcile(plan, block, false));
  EXPECT_TRUE(Has("Desk"));
  EXPECT_EQ(std::memcmp(LoadedLibInfo(), block, sizeof block), 0);
  // A block that names a library not on disk (or an unterminated text) is unusable: the user chooses.
  std::strcpy(reinterpret_cast<char*>(block + kLibInfoText), (root_ + "/gone").c_str());
  EXPECT_TRUE(Reconcile(plan, block, false));
  EXPECT_EQ(AskedModes(), "3");
  std::memset(block + kLibInfoText, 'x', kLibInfoBlockSize - kLibInfoText);
  EXPECT_FALSE(CheckLibInfoBlock(block));
  tb::DisposeHandle(plan);
}

TEST_F(LibStep, AOneFolderPlanFindsItsFolderBesideThePlanFile) {
  // The plan's one folder is gone, but a folder of its name lies in the plan file's folder.
  tb::Handle plan = ListOf({"Old/Lib"});
  ASSERT_TRUE(emu::RemoveHostTree(root_ + "/Old"));
  EXPECT_TRUE(Reconcile(plan, nullptr, false));
  EXPECT_EQ(AskedModes(), "");
  EXPECT_TRUE(Has("Stool"));
  ASSERT_EQ(CountDirList(LibFolderList()), 1);
  int32_t dir = 0;
  GetDirListItem(LibFolderList(), 0, nullptr, &dir, nullptr, nullptr, nullptr);
  EXPECT_EQ(dir, Folder("Plan/Lib"));
  tb::DisposeHandle(plan);
}

TEST_F(LibStep, WithoutUsableFoldersTheUserChooses) {
  struct Case {
    const char* name;
    bool viaDocEvent;
    int16_t answer;
    bool result;
    const char* modes;
    bool loadsCurrent;
  };
  const Case cases[] = {
      {"cancelled", false, 0, false, "3", false},
      {"go on without loading", false, 1, true, "3", false},
      {"a new list chosen", false, 2, true, "3", true},
      {"by a document event", true, 2, true, "2", true},
      {"any other answer", false, 7, true, "3", false},
  };
  for (const Case& c : cases) {
    ResetLoadedLib();
    tb::Handle current = ListOf({"B"});
    SetLibFolderList(&current);
    // Two folders, one of them gone.
    tb::Handle plan = ListOf({"A", "Gone"});
    ASSERT_TRUE(emu::RemoveHostTree(root_ + "/Gone"));
    gAnswer = c.answer;
    EXPECT_EQ(Reconcile(plan, nullptr, c.viaDocEvent), c.result) << c.name;
    EXPECT_EQ(AskedModes(), c.modes) << c.name;
    EXPECT_EQ(Has("Table"), c.loadsCurrent) << c.name;
    EXPECT_FALSE(Has("Chair")) << c.name;
    tb::DisposeHandle(plan);
  }
  // A plan without a list asks as well.
  ResetLoadedLib();
  gAnswer = 1;
  EXPECT_TRUE(Reconcile(nullptr, nullptr, false));
  EXPECT_EQ(AskedModes(), "3");
}

TEST_F(LibStep, TheArchiveChoiceDecidesExtractionAndLoading) {
  struct Case {
    int16_t answer;
    bool result;
    bool extract;
    bool loads;
  };
  const Case cases[] = {{1, true, false, false}, {2, true, false, true}, {3, true, true, true},
                        {4, true, true, true},   {0, false, false, false}, {5, false, false, false}};
  for (const Case& c : cases) {
    ResetLoadedLib();
    uint8_t block[kLibInfoBlockSize] = {};
    block[kLibInfoInUse] = 1;
    SetLoadedLibInfo(block);
    tb::Handle current = ListOf({"A"});
    SetLibFolderList(&current);
    gAnswer = c.answer;
    ClearStandInCalls();
    bool extract = !c.extract;
    EXPECT_EQ(ChooseArchiveLibs(nullptr, nullptr, c.answer == 2, &extract), c.result) << c.answer;
    EXPECT_EQ(extract, c.extract) << c.answer;
    EXPECT_EQ(Has("Chair"), c.loads) << c.answer;
    EXPECT_EQ(LoadedLibInfo()[kLibInfoInUse], 0) << c.answer;
    EXPECT_EQ(AskedModes(), c.answer == 2 ? "1" : "2") << c.answer;
  }
}

// The binding of a plan just read: the user break, the abort flag and the once-only rule.
class PlanPartBinding : public LibFolderFixtureOn<UndoFixture> {
 protected:
  void SetUp() override {
    LibFolderFixtureOn<UndoFixture>::SetUp();
    tb::SetVirtualTicks(true, 1000);
    ClearUserBreak();
    SetErrorFlag(false);
    // The file's list: 1 Chair, 2 Table; the loaded library: 1 Table, 2 Chair.
    Library({"Chair", "Table"});
    tb::Handle names = nullptr, index = nullptr;
    ASSERT_TRUE(BuildLibPartList(&names, &index));
    SetPlanLibPartList(names, index);
    SetPlanPartsBound(false);
    Library({"Table", "Chair"});
    chair_ = AddElem(kSymbType);
    R<Symb>(kSymbType, chair_)->libInd = 1;
  }
  void TearDown() override {
    ResetSettingSects();
    ClearUserBreak();
    SetErrorFlag(false);
    tb::ResetEventQueue();
    tb::SetVirtualTicks(false);
    LibFolderFixtureOn<UndoFixture>::TearDown();
  }
  static void Library(std::initializer_list<const char*> titles) {
    ResetLoadedLib();
    for (const char* t : titles) EnterLibPartFile(t, t, 1, 2, kLibKindObject, 1);
  }
  int32_t Chair() { return R<Symb>(kSymbType, chair_)->libInd; }
  int32_t chair_ = 0;
};

TEST_F(PlanPartBinding, ABreakIsNotedAndASetAbortFlagStopsTheBinding) {
  uint8_t abort = 1;
  BindPlanLibParts(0, &abort);
  EXPECT_EQ(Chair(), 1);
  EXPECT_FALSE(PlanPartsBound());
  // A break asked for while binding: noted in the flag and ErrorFlag; the elements are bound.
  SetBreakInterval(1);
  StartBreakTimer();
  tb::PostEventRecord(tb::EventRecord{tb::keyDown, '.', tb::TickCount(), {0, 0}, tb::cmdKey});
  tb::AdvanceTicks(5);
  abort = 0;
  BindPlanLibParts(0, &abort);
  EXPECT_EQ(abort, 1);
  EXPECT_TRUE(ErrorFlag());
  EXPECT_EQ(Chair(), FindLibPartByName("Chair", kLibKindObject, false));
  EXPECT_TRUE(PlanPartsBound());
  // Bound once, the elements are not moved through the list again.
  const int32_t bound = Chair();
  abort = 0;
  BindPlanLibParts(0, &abort);
  BindPlanLibParts(1, nullptr);
  EXPECT_EQ(Chair(), bound);
}

}  // namespace

}  // namespace plan_lib_step_test
